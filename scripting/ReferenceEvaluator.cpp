/*
 * Turns a script's reference words into values in two stages: the text is parsed into a root and a
 * list of steps, and later, on each evaluation, those steps are walked through the live world
 * using the registry's type descriptions. A Node carries the walk, holding both the current value
 * and the type it has or would have. That is why a missing object yields an absent value and
 * success, while a misspelt name is still an error. Roots other than a member path are answered
 * directly by the engine, the tagged player or the ad network.
 */
#include "scripting/ReferenceEvaluator.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "platform/GameObject.h"
#include "platform/Services.h"
#include "services/HouseAdNetwork.h"

namespace dl::script {

namespace {

// ASCII only. Any other byte ends the name, and the path parser then rejects it unless it is '.'
// or '['.
bool isNameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// What a scene object shows, and the kinds of component that show it, in the order they are asked.
// When none of those kinds is on the object, the first component with a field of that name answers.
struct Property {
    const char* name;
    std::vector<const char*> kinds;
};
// Built once and kept for the life of the program, so the pointers findProperty hands out stay
// valid.
const std::vector<Property>& componentProperties() {
    static const std::vector<Property> p = {
        {"text", {"Text", "InputField"}},
        {"interactable", {"Button"}},
        {"value", {"Slider", "Scrollbar"}},
        {"size", {"Scrollbar"}},
        {"fillAmount", {"Image"}},
        {"color", {"Image"}},
        {"alpha", {"AlphaGroup"}},
        {"volume", {"AudioSource"}},
        {"mute", {"AudioSource"}},
        {"isKinematic", {"Rigidbody"}},
    };
    return p;
}
const Property* findProperty(const std::string& n) {
    for (auto& p : componentProperties())
        if (n == p.name) return &p;
    return nullptr;
}
// Read from the object itself, or from the first collider, scroll view or other component (enabled).
bool isObjectProperty(const std::string& n) {
    // These names need no table entry because objectProperty computes each of them in code. Both
    // lists together decide which names a path may use where the registry describes no such field.
    return n == "active" || n == "activeInHierarchy" || n == "position" || n == "euler" || n == "enabled";
}
bool isAnyProperty(const std::string& n) { return isObjectProperty(n) || findProperty(n); }

// Destruction can be queued on the component or on its whole object. Either one hides the
// component here, even though its memory still exists. A disabled component still counts as live.
bool isLive(Component& c) {
    return !c.engineState().destroyed && !c.engineState().destroyQueued && !c.gameObject().destroyQueued;
}

bool isComponentType(const TypeDesc* t) { return t && t->isComponent; }
bool isObjectType(const TypeDesc* t) { return t == &GameObject::staticType(); }

// Wording for error messages. Null, an unknown type, reads as "value", and kinds without a plain
// word fall back to the registered type name.
std::string kindName(const TypeDesc* t) {
    if (!t) return "value";
    switch (t->kind) {
        case Kind::Bool: return "flag";
        case Kind::Int: return "whole number";
        case Kind::Float: return "number";
        case Kind::Text: return "text";
        case Kind::Enum: return t->name;
        case Kind::Vec2: case Kind::Vec3: case Kind::Quat: case Kind::Color: return t->name;
        case Kind::List: return "list";
        case Kind::Event: return "event";
        default: return t->name;
    }
}

Value numbersOf(Vec3 v) { return Value::numbers({v.x, v.y, v.z}, true); }

}  // namespace

// On success pos stands after the last token used. A missing token, a non-word or a keyless pref
// fails with pos unmoved, but a malformed path fails after its word was consumed. Only the shape
// is checked here; whether the type and fields exist is decided during evaluation.
bool parseReference(const std::vector<Token>& tokens, size_t& pos, Reference& out, std::string& error) {
    out = Reference{};
    if (pos >= tokens.size()) {
        error = "a reference is missing";
        return false;
    }
    const Token& t = tokens[pos];
    if (t.kind != Token::Kind::Word) {
        error = "expected a reference, not " + (t.kind == Token::Kind::Text ? quoteText(t.text) : t.text);
        return false;
    }
    const std::string& w = t.text;
    out.written = w;
    if (w == "pref") {
        // The key may be quoted, so it can hold characters that a bare word cannot. It is a
        // separate token, which is why this form advances pos by two.
        if (pos + 1 >= tokens.size() || (tokens[pos + 1].kind != Token::Kind::Word && tokens[pos + 1].kind != Token::Kind::Text)) {
            error = "pref needs a key";
            return false;
        }
        out.root = Reference::Root::Pref;
        out.key = tokens[pos + 1].text;
        out.written = "pref " + out.key;
        pos += 2;
        return true;
    }
    ++pos;
    if (w == "timescale") { out.root = Reference::Root::TimeScale; return true; }
    if (w == "scene") { out.root = Reference::Root::Scene; return true; }
    if (w == "time") { out.root = Reference::Root::Time; return true; }

    // Type.field[.name | [i]]...
    size_t i = 0;
    // Reads the longest run of name characters at i and leaves i on the first character after it.
    // False means the run was empty.
    auto name = [&](std::string& n) {
        size_t b = i;
        while (i < w.size() && isNameChar(w[i])) ++i;
        n = w.substr(b, i - b);
        return !n.empty();
    };
    std::string root;
    if (!name(root)) {
        error = "bad reference '" + w + "'";
        return false;
    }
    // Each pass consumes one step. `Foo.items[2].name` gives the root Foo and three steps: the
    // name items, the index 2 and the name name.
    while (i < w.size()) {
        Reference::Step s;
        if (w[i] == '.') {
            ++i;
            if (!name(s.name)) {
                error = "bad reference '" + w + "': a name must follow '.'";
                return false;
            }
        } else if (w[i] == '[') {
            ++i;
            size_t b = i;
            while (i < w.size() && w[i] >= '0' && w[i] <= '9') ++i;
            // At most nine digits are accepted, so the largest index is 999999999. That fits even
            // a 32-bit unsigned long, and std::stoul cannot throw for range.
            if (i == b || i >= w.size() || w[i] != ']' || i - b > 9) {
                error = "bad reference '" + w + "': an index is a whole number in [ ]";
                return false;
            }
            s.isIndex = true;
            s.index = std::stoul(w.substr(b, i - b));
            ++i;
        } else {
            error = "bad reference '" + w + "'";
            return false;
        }
        out.steps.push_back(std::move(s));
    }
    // Member evaluation reads steps[0] as a field name without checking, so a bare `Foo` or a
    // leading `Foo[0]` has to be refused here.
    if (out.steps.empty() || out.steps[0].isIndex) {
        error = "a reference names Type.field, not '" + w + "'";
        return false;
    }
    // The root `player` is reserved, so a registered type with exactly that name could not be
    // reached. The property goes into typeName, and resolve tests that rather than the steps.
    if (root == "player") {
        const std::string& p = out.steps[0].name;
        if (out.steps.size() != 1 || (p != "position" && p != "euler" && p != "velocity")) {
            error = "player has .position, .euler and .velocity, not '" + w + "'";
            return false;
        }
        out.root = Reference::Root::Player;
        out.typeName = p;
        return true;
    }
    if (root == "ads") {
        const std::string& p = out.steps[0].name;
        if (out.steps.size() != 1 || (p != "shown" && p != "onscreen")) {
            error = "ads has .shown and .onscreen, not '" + w + "'";
            return false;
        }
        out.root = Reference::Root::Ads;
        out.typeName = p;
        return true;
    }
    out.root = Reference::Root::Member;
    out.typeName = root;
    return true;
}

// ---- evaluation -------------------------------------------------------------------------------------

struct ReferenceEvaluator::Node {
    // When synthetic is set it is the result and v is ignored. Otherwise v points into live engine
    // data, so a Node must not outlive the evaluation that made it.
    ValueRef v;                          // the current value; empty when absent
    const TypeDesc* declared = nullptr;  // what an absent value would have been, for checking names
    std::optional<Value> synthetic;      // a property that is not a described field
    std::string path;                    // as far as it has been read, for messages
};

const TypeDesc* ReferenceEvaluator::componentType(const std::string& name) {
    const TypeDesc* t = Registry::get().find(name);
    return isComponentType(t) ? t : nullptr;
}

// Runs in two passes, so an active object wins over an inactive one that comes earlier in the
// hierarchy. The visitor returns false to stop at the first match. isA also accepts derived types,
// so asking for a base class finds a subclass.
Component* ReferenceEvaluator::findInstance(const TypeDesc& type, bool includeInactive) const {
    Component* found = nullptr;
    auto visit = [&](GameObject* g) {
        if (g->destroyQueued) return true;
        for (auto& c : g->components())
            if (c->type().isA(&type) && isLive(*c)) {
                found = c.get();
                return false;
            }
        return true;
    };
    World& w = engine_.world();
    w.forEachObject(visit, false);
    if (!found && includeInactive) w.forEachObject(visit, true);
    return found;
}

// Follows a reference to what it names; an empty one becomes absent, remembering the target's type.
static void normalize(ValueRef& v, const TypeDesc*& declared) {
    // An already absent value keeps its declared type, which is the only knowledge left for
    // checking later names.
    if (!v) return;
    if (v.type->kind == Kind::ObjectRef || v.type->kind == Kind::ComponentRef) {
        // The target type is fetched before v is overwritten, since a null reference leaves
        // nothing to ask afterwards. With ScrollView.content null, v becomes empty but declared
        // becomes the GameObject type, so a misspelt name after it is still reported.
        const TypeDesc* target = v.type->target ? v.type->target() : nullptr;
        v = deref(v);
        declared = v ? v.type : target;
    } else {
        declared = v.type;
    }
}

// Fills either node.synthetic, for values computed on the spot, or node.v, for a view of a real
// field that further steps can enter. The built-in names are tried before the object's own
// described fields and so win over them.
bool ReferenceEvaluator::objectProperty(Node& node, GameObject& g, const std::string& name, std::string& error) const {
    if (name == "active") { node.synthetic = Value::boolean(g.activeSelf()); return true; }
    if (name == "activeInHierarchy") { node.synthetic = Value::boolean(g.activeInHierarchy()); return true; }
    if (name == "position") { node.synthetic = numbersOf(g.position()); return true; }
    if (name == "euler") { node.synthetic = numbersOf(g.eulerAngles()); return true; }
    // The order of components on the object decides, not the order of the kinds. With {"Text",
    // "InputField"}, an InputField placed before a Text is the one picked. Kinds missing from the
    // registry are skipped.
    auto firstOfKinds = [&](const std::vector<const char*>& kinds) -> Component* {
        for (auto& c : g.components()) {
            if (!isLive(*c)) continue;
            for (const char* k : kinds) {
                const TypeDesc* kt = Registry::get().find(k);
                if (kt && c->type().isA(kt)) return c.get();
            }
        }
        return nullptr;
    };
    // An object has no single enabled flag, so a collider or scroll view speaks for it, and
    // failing both, its first live component.
    if (name == "enabled") {
        Component* c = firstOfKinds({"Collider", "ScrollView"});
        for (auto it = g.components().begin(); !c && it != g.components().end(); ++it)
            if (isLive(**it)) c = it->get();
        if (!c) {
            error = "object '" + g.name + "' has no component, so no .enabled";
            return false;
        }
        node.synthetic = Value::boolean(c->enabled());
        return true;
    }
    if (const Property* p = findProperty(name)) {
        Component* c = firstOfKinds(p->kinds);
        const FieldDesc* f = c ? c->type().findField(name) : nullptr;
        // Runs when no listed kind is present, or when the one found does not describe the field.
        // c is reassigned together with f, because a field may only be viewed through the
        // component whose type declares it.
        for (auto it = g.components().begin(); !f && it != g.components().end(); ++it) {
            if (!isLive(**it)) continue;
            if ((f = (*it)->type().findField(name))) c = it->get();
        }
        if (!f) {
            error = "object '" + g.name + "' has no component with ." + name;
            return false;
        }
        node.v = fieldOf(viewOf(c), *f);
        node.declared = node.v.type;
        return true;
    }
    if (const FieldDesc* f = GameObject::staticType().findField(name)) {
        node.v = fieldOf(viewOf(&g), *f);
        node.declared = node.v.type;
        return true;
    }
    error = "a scene object has no ." + name + " (in " + node.path + ")";
    return false;
}

// Moves the node one step along the path. An absent value is no error: the step is checked against
// the declared type and the node stays absent with the type that step would have had.
bool ReferenceEvaluator::step(Node& node, const Reference::Step& s, std::string& error) const {
    if (node.synthetic) {
        error = node.path + " is a value; nothing may follow it";
        return false;
    }
    normalize(node.v, node.declared);
    const TypeDesc* t = node.v ? node.v.type : node.declared;
    // Messages about the value being entered use the path before this step, while messages about
    // the name itself use the extended one.
    std::string at = node.path;
    node.path += s.isIndex ? "[" + std::to_string(s.index) + "]" : "." + s.name;

    if (s.isIndex) {
        // An unknown type passes as well. It has no element type, so the result is absent and of
        // unknown type again.
        if (t && t->kind != Kind::List) {
            error = at + " is a " + kindName(t) + ", not a list, so it takes no [" + std::to_string(s.index) + "]";
            return false;
        }
        const TypeDesc* element = t && t->element ? t->element() : nullptr;
        if (node.v && s.index < node.v.type->count(node.v.ptr)) {
            node.v = {element, node.v.type->at(node.v.ptr, s.index)};
        } else {
            node.v = {};  // past the end reads as absent, so `until` can wait for a list to grow
        }
        node.declared = element;
        return true;
    }

    const std::string& n = s.name;
    if (t && t->kind == Kind::List) {
        if (n != "count") {
            error = at + " is a list: it takes [i] or .count, not ." + n;
            return false;
        }
        // The count of an absent list is absent, not 0, so a script can tell a missing owner from
        // an empty list. Either way the result is synthetic and ends the path.
        node.synthetic = node.v ? Value::integer(static_cast<int64_t>(node.v.type->count(node.v.ptr))) : Value::absent();
        return true;
    }
    if (!t) {
        // Nothing is known of an absent value's type (a property's field): accept the name.
        node.v = {};
        return true;
    }
    if (t->kind != Kind::Record) {
        error = at + " is a " + kindName(t) + "; it has no ." + n;
        return false;
    }
    if (const FieldDesc* f = t->findField(n)) {
        node.declared = f->type();
        // A static field needs no owner, so it can be read even through an absent value. An
        // instance field of an absent owner stays absent but keeps its declared type.
        node.v = node.v ? fieldOf(node.v, *f) : (f->isStatic ? fieldOf({}, *f) : ValueRef{});
        return true;
    }
    // Reached only when the type describes no field of that name, so a real field hides a property
    // with the same name.
    bool isObject = isObjectType(t), isComp = isComponentType(t);
    if ((isObject || isComp) && isAnyProperty(n)) {
        if (!node.v) {
            // Which component would have answered is unknown without the object, so the type is
            // forgotten and later steps are accepted unchecked.
            node.declared = nullptr;
            return true;
        }
        if (isComp) {
            auto* c = static_cast<Component*>(node.v.ptr);
            // On a component, enabled means that component's own flag. The other properties are
            // asked of its object: Button has no text field, so `Button.text` reads a Text on the
            // same object.
            if (n == "enabled") {
                node.synthetic = Value::boolean(c->enabled());
                return true;
            }
            return objectProperty(node, c->gameObject(), n, error);
        }
        return objectProperty(node, *static_cast<GameObject*>(node.v.ptr), n, error);
    }
    if (isObject) error = "a scene object has no ." + n + " (in " + node.path + ")";
    else error = t->name + " has no field '" + n + "'";
    return false;
}

// Picks the starting point of the walk and then applies the steps. The type and the first name are
// checked before any instance is looked for, so a typo fails even when the scene holds no such
// component.
bool ReferenceEvaluator::member(const Reference& ref, Node& node, std::string& error) const {
    const TypeDesc* type = Registry::get().find(ref.typeName);
    if (!type || type->kind != Kind::Record) {
        error = "unknown type '" + ref.typeName + "'";
        return false;
    }
    const std::string& fieldName = ref.steps[0].name;
    const FieldDesc* f = type->findField(fieldName);
    if (!f && type->isComponent && isAnyProperty(fieldName)) {
        // `Type.enabled`, `Type.position`...: a property of the component found, or of its object.
        node.path = ref.typeName;
        // Inactive objects are included, otherwise `Type.activeInHierarchy` could never read
        // false.
        Component* c = findInstance(*type, true);
        node.v = c ? viewOf(c) : ValueRef{};
        node.declared = type;
        // Starts at step 0, because the node stands on the component and the property itself is
        // still to be read. The field case below has already taken step 0 and starts at 1.
        for (const Reference::Step& s : ref.steps)
            if (!step(node, s, error)) return false;
        return true;
    }
    if (!f) {
        error = type->name + " has no field '" + fieldName + "'";
        return false;
    }
    node.path = ref.typeName + "." + fieldName;
    node.declared = f->type();
    if (f->isStatic) {
        node.v = fieldOf({}, *f);
    } else {
        // Only components can be found by searching the world. A plain record has no instance to
        // start from.
        if (!type->isComponent) {
            error = type->name + " is not a component; only its static fields can be read";
            return false;
        }
        Component* c = findInstance(*type, true);
        node.v = c ? fieldOf(viewOf(c), *f) : ValueRef{};
    }
    for (size_t i = 1; i < ref.steps.size(); ++i)
        if (!step(node, ref.steps[i], error)) return false;
    return true;
}

// Copies the value out, so the result does not depend on the object living on. The reference is
// followed on local copies, leaving the node as the walk left it.
Value ReferenceEvaluator::valueOf(const Node& node) const {
    if (node.synthetic) return *node.synthetic;
    ValueRef v = node.v;
    const TypeDesc* declared = node.declared;
    normalize(v, declared);
    if (!v) return Value::absent();
    switch (v.type->kind) {
        case Kind::Bool: return Value::boolean(*static_cast<bool*>(v.ptr));
        case Kind::Int: return Value::integer(*static_cast<int32_t*>(v.ptr));
        case Kind::Float: return Value::real(*static_cast<float*>(v.ptr), true);
        case Kind::Text: return Value::string(*static_cast<std::string*>(v.ptr));
        case Kind::Enum: {
            Value out;
            out.kind = Value::Kind::Enum;
            out.enumType = v.type;
            out.enumValue = v.type->enumGet(v.ptr);
            const char* name = v.type->enumName(out.enumValue);
            // A number that matches no enumerator is shown as its digits, so the text is still
            // usable in messages.
            out.text = name ? name : std::to_string(out.enumValue);
            return out;
        }
        case Kind::Vec2: case Kind::Vec3: case Kind::Quat: case Kind::Color: {
            auto s = readScalar(v);
            if (s)
                if (auto* l = std::get_if<std::vector<double>>(&*s)) return Value::numbers(*l, true);
            return Value::absent();
        }
        // Objects, components, records, lists and events have no scalar form. They report only
        // that they exist.
        default: return Value::present();
    }
}

// False always comes with an error text. A missing preference, object or list element is a success
// without a usable value, which lets a script wait for it to appear.
bool ReferenceEvaluator::resolve(const Reference& ref, Resolved& out, std::string& error) const {
    out = Resolved{};
    switch (ref.root) {
        case Reference::Root::Pref: {
            PreferenceStore& p = engine_.prefs();
            // The stored type is asked first, so an unset key reads as absent rather than as a
            // getter's default, and each key is read with the getter matching its type.
            switch (p.typeOf(ref.key)) {
                case PreferenceStore::Type::None: out.value = Value::absent(); break;
                case PreferenceStore::Type::Int: out.value = Value::integer(p.getInt(ref.key)); break;
                case PreferenceStore::Type::Float: out.value = Value::real(p.getFloat(ref.key), true); break;
                case PreferenceStore::Type::Text: out.value = Value::string(p.getString(ref.key)); break;
            }
            return true;
        }
        case Reference::Root::TimeScale: out.value = Value::real(engine_.time().timeScale, true); return true;
        case Reference::Root::Scene: out.value = Value::string(engine_.scenes().activeName()); return true;
        case Reference::Root::Time: out.value = Value::real(engine_.time().time); return true;
        case Reference::Root::Player: {
            GameObject* g = findWithTag("Player");
            out.object = g;
            // No tagged object is not an error: the player may not have been spawned yet, or the
            // scene may have none.
            if (!g) return true;
            if (ref.typeName == "position") out.value = numbersOf(g->position());
            else if (ref.typeName == "euler") out.value = numbersOf(g->eulerAngles());
            else {
                // The body the rider moves with: on its object or an ancestor's.
                const TypeDesc* body = Registry::get().find("Rigidbody");
                // Climbs from the tagged object towards the root and stops at the first Rigidbody
                // that describes a velocity. If no ancestor has one, the value stays unset while
                // out.object still names the player.
                for (GameObject* o = g; body && o; o = o->parent()) {
                    Component* rb = o->getComponent(*body);
                    const FieldDesc* f = rb ? rb->type().findField("velocity") : nullptr;
                    if (f) {
                        Node n;
                        n.v = fieldOf(viewOf(rb), *f);
                        out.value = valueOf(n);
                        break;
                    }
                }
            }
            return true;
        }
        case Reference::Root::Ads: {
            // Counted by the network itself, so a check sees every full-screen ad the player would.
            auto* net = dynamic_cast<HouseAdNetwork*>(service<ads::AdsService>());
            // The cast gives null both when no ad service was provided and when another
            // implementation was. Both are errors rather than absent, since waiting would not help
            // a script that reads ad counts.
            if (!net) {
                error = ref.written + ": this run has no local ad network";
                return false;
            }
            if (ref.typeName == "shown") out.value = Value::integer(net->fullScreensShown());
            else out.value = Value::boolean(net->screen().fullScreen.has_value());
            return true;
        }
        case Reference::Root::Member: break;
    }
    Node node;
    if (!member(ref, node, error)) return false;
    out.value = valueOf(node);
    // A synthetic value is a computed copy and names no object. Otherwise the final reference is
    // followed once more, so `ScrollView.content` gives the held object, and a path ending on a
    // component gives both it and its owner.
    if (!node.synthetic) {
        ValueRef v = node.v;
        const TypeDesc* declared = node.declared;
        normalize(v, declared);
        if (v && isObjectType(v.type)) out.object = static_cast<GameObject*>(v.ptr);
        if (v && isComponentType(v.type)) {
            out.component = static_cast<Component*>(v.ptr);
            out.object = &out.component->gameObject();
        }
    }
    return true;
}

}  // namespace dl::script
