/*
 * Builds game objects from JSON scene files in two passes. A `Loader` lives for one load: `run`
 * creates the templates and then the objects, recursing through children and included files, and
 * writes plain field values as it goes. References and events are queued in `pending` and resolved
 * once the whole file is built, so an entry may refer to one further down. Ids live in a `Scope`
 * per file, and those of the top file are kept in `sceneIds` for files loaded later. The first
 * error stops the load and is the one logged.
 */
#include "engine/scene/SceneFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "platform/Debug.h"
#include "platform/Event.h"
#include "platform/GameObject.h"

namespace dl {

using json = nlohmann::json;

namespace {

// The ids of one file. An included file sees its own ids first and then those of the files around
// it through `outer`; the including file does not see the ids inside. `dir` is the file's own
// folder, from which its includes and binary files are found.
struct Scope {
    std::map<std::string, Object*, std::less<>> ids;
    Scope* outer = nullptr;
    std::filesystem::path dir;
};

// Ids of the files loaded so far while building the current scene, so a later file can refer to
// an earlier one's objects.
std::map<std::string, RefBase, std::less<>>& sceneIds() {
    static std::map<std::string, RefBase, std::less<>> ids;
    return ids;
}

// Where a value sits in the scene file ("object Bike.Rigidbody.mass", "...points[3]"), kept as a
// chain of the keys on the way down and written out only for a message: most values never need it.
struct FieldPath {
    // Points into the callers' stack frames and `key` borrows its text, so a path is valid during
    // the call it is passed to and must not be stored. What has to last, such as
    // `PendingField::where`, takes the string from `str()` instead.
    const FieldPath* parent = nullptr;
    std::string_view key;  // a field's name, or the text the path starts from
    long index = -1;       // a list's element when not negative
    std::string str() const {
        std::string s = parent ? parent->str() : std::string();
        // An index is attached without a dot, a key with one: "object Bike", then "Path", "points"
        // and index 3 give "object Bike.Path.points[3]".
        if (index >= 0) return s + "[" + std::to_string(index) + "]";
        if (parent) s += ".";
        return s.append(key);
    }
};

// A reference or event to fill in after the build. `target` is the address of the field itself, so
// the list or component that holds it must not move or be resized between queueing and `resolve`.
struct PendingField {
    ValueRef target;
    json value;
    Scope* scope;
    std::string where;
};

struct Loader {
    // Held by pointer so that a `Scope` keeps its address while the vector grows; `outer` and
    // `PendingField::scope` rely on that.
    std::vector<std::unique_ptr<Scope>> scopes;
    std::vector<PendingField> pending;
    // Object ids from this file and its includes in one flat table, for `lastLoaded`. When two
    // scopes use the same id, the object finished later wins.
    std::map<std::string, Ref<GameObject>> lastIds;
    std::map<std::string, std::vector<uint8_t>> binaries;  // packed numbers' files, by path
    // Reused from one packed list to the next to save allocations; its contents last until the
    // next list is read.
    std::vector<float> scratchFloats;
    std::string error;
    int depth = 0;

    // Keeps the first message, so a failure reported further out cannot hide the cause. Returning
    // false lets callers write `return fail(...)`.
    bool fail(const std::string& m) {
        if (error.empty()) error = m;
        return false;
    }

    // Searches from the innermost file outwards and then among earlier loaded files, so a nearer
    // id hides a farther one of the same name.
    Object* lookup(Scope* s, const std::string& id) {
        for (; s; s = s->outer) {
            auto it = s->ids.find(id);
            if (it != s->ids.end()) return it->second;
        }
        auto it = sceneIds().find(id);
        return it == sceneIds().end() ? nullptr : it->second.object();
    }

    // Needs exactly `n` numbers. Callers pass the address of a first member such as `x`, so the
    // members behind it must be adjacent floats. On a non-number partway, the values before it
    // have already been written.
    bool readFloats(const json& j, float* out, size_t n) {
        if (!j.is_array() || j.size() != n) return false;
        for (size_t i = 0; i < n; ++i) {
            if (!j[i].is_number()) return false;
            out[i] = j[i].get<float>();
        }
        return true;
    }

    // The integer test comes before the general number test, which integers would pass as well: 3
    // becomes an int64_t and 3.0 a double. Null, objects and lists holding a non-number become the
    // empty monostate.
    Scalar scalarOf(const json& j) {
        if (j.is_boolean()) return j.get<bool>();
        if (j.is_number_integer()) return j.get<int64_t>();
        if (j.is_number()) return j.get<double>();
        if (j.is_string()) return j.get<std::string>();
        if (j.is_array()) {
            std::vector<double> v;
            for (auto& e : j) {
                if (!e.is_number()) return std::monostate{};
                v.push_back(e.get<double>());
            }
            return v;
        }
        return std::monostate{};
    }

    // A long list of numbers (a terrain's heights) as little-endian 32-bit floats, read without
    // parsing each number: base64 in the scene file, or a run of a binary file beside it (most of a
    // big scene's bytes, which the JSON reader would otherwise have to walk through one by one).
    bool setPackedFloats(ValueRef v, const json& data, Scope* scope, const FieldPath& at) {
        // The cast to `float*` below depends on this check. The list is resized after the numbers
        // have been read and checked, so bad data leaves it as it was.
        if (v.type->element()->kind != Kind::Float) return fail(at.str() + ": only a list of numbers can be packed");
        std::vector<float>& numbers = scratchFloats;
        if (!readPacked(data, scope, at, numbers)) return false;
        v.type->resize(v.ptr, numbers.size());
        for (size_t i = 0; i < numbers.size(); ++i) *static_cast<float*>(v.type->at(v.ptr, i)) = numbers[i];
        return true;
    }

    // The numbers of {"f32": ...} (base64 or a file's run), every one finite.
    bool readPacked(const json& data, Scope* scope, const FieldPath& at, std::vector<float>& out) {
        // `bytes` points either into `decoded` or into a file held in `binaries`; both outlive the
        // loop below. `n` counts floats, not bytes.
        const uint8_t* bytes = nullptr;
        size_t n = 0;
        std::vector<uint8_t> decoded;
        if (data.is_string()) {
            if (!decodeBase64(data.get_ref<const std::string&>(), decoded) || decoded.size() % 4 != 0)
                return fail(at.str() + ": \"f32\" needs base64 of 32-bit floats");
            bytes = decoded.data();
            n = decoded.size() / 4;
        } else if (data.is_object()) {
            if (!bytesInFile(data, scope, at, bytes, n)) return false;
        } else {
            return fail(at.str() + ": \"f32\" needs base64 of 32-bit floats or {\"file\", \"offset\", \"count\"}");
        }
        out.resize(n);
        for (size_t i = 0; i < n; ++i) {
            // Built byte by byte, so the result does not depend on the machine's byte order and
            // the data may start at an unaligned offset. Bytes 00 00 80 3F give 0x3F800000, which
            // is 1.0.
            uint32_t bits = uint32_t{bytes[4 * i]} | uint32_t{bytes[4 * i + 1]} << 8 | uint32_t{bytes[4 * i + 2]} << 16 |
                            uint32_t{bytes[4 * i + 3]} << 24;
            std::memcpy(&out[i], &bits, sizeof bits);
            if (!std::isfinite(out[i])) return fail(at.str() + "[" + std::to_string(i) + "]: not a finite number");
        }
        return true;
    }

    // "points": {"name": "WP", "first": 1, "positions": {"f32": ...}}: children WP1, WP2, ... at
    // those positions, three numbers each (a path's waypoints, without an object entry apiece).
    bool buildPoints(const json& j, GameObject* parent, Scope* scope, const FieldPath& at) {
        const FieldPath here{&at, "points"};
        auto name = j.find("name");
        auto first = j.find("first");
        auto positions = j.find("positions");
        if (!j.is_object() || name == j.end() || !name->is_string() || positions == j.end() || !positions->is_object() ||
            !positions->contains("f32") || (first != j.end() && !first->is_number_integer()))
            return fail(here.str() + ": needs {\"name\": text, \"first\": number, \"positions\": {\"f32\": ...}}");
        std::vector<float> xyz;
        if (!readPacked((*positions)["f32"], scope, FieldPath{&here, "positions"}, xyz)) return false;
        if (xyz.size() % 3 != 0) return fail(here.str() + ".positions: " + std::to_string(xyz.size()) + " numbers, not three to a point");
        const std::string& prefix = name->get_ref<const std::string&>();
        // Numbering starts at 0 when `first` is absent. With "WP", first 1 and six numbers, WP1
        // takes numbers 0 to 2 and WP2 takes 3 to 5. The points get no ids, so references cannot
        // name them.
        const int64_t from = first == j.end() ? 0 : first->get<int64_t>();
        for (size_t i = 0; i < xyz.size() / 3; ++i) {
            GameObject* g = createObject(prefix + std::to_string(from + static_cast<int64_t>(i)), parent);
            g->localPosition = Vec3{xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]};
        }
        return true;
    }

    // {"file": "race.f32", "offset": bytes, "count": floats}: the file is read once a load.
    bool bytesInFile(const json& ref, Scope* scope, const FieldPath& at, const uint8_t*& bytes, size_t& n) {
        auto file = ref.find("file");
        auto offset = ref.find("offset");
        auto count = ref.find("count");
        if (file == ref.end() || !file->is_string() || offset == ref.end() || !offset->is_number_unsigned() ||
            count == ref.end() || !count->is_number_unsigned())
            return fail(at.str() + ": \"f32\" needs base64 of 32-bit floats or {\"file\", \"offset\", \"count\"}");
        // Relative to the file that holds the entry, so an included file finds its data beside
        // itself.
        std::filesystem::path path = scope->dir / file->get<std::string>();
        auto it = binaries.find(path.string());
        if (it == binaries.end()) {
            // `ate` opens at the end so that tellg gives the size; a failed tellg returns -1,
            // which the max turns into 0. The read then has to go back to the start.
            std::ifstream in(path, std::ios::binary | std::ios::ate);
            std::vector<uint8_t> all(in ? static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())) : 0);
            if (!in || !in.seekg(0) || !in.read(reinterpret_cast<char*>(all.data()), static_cast<std::streamsize>(all.size())))
                return fail(at.str() + ": cannot read " + path.string());
            // Map entries stay in place when others are added, so pointers handed out earlier
            // remain valid for the rest of the load.
            it = binaries.emplace(path.string(), std::move(all)).first;
        }
        const std::vector<uint8_t>& all = it->second;
        uint64_t from = offset->get<uint64_t>(), floats = count->get<uint64_t>();
        // Subtracts and divides instead of multiplying, so huge counts cannot overflow; checking
        // `from` first keeps the subtraction from wrapping. In a file of 100 bytes, offset 20
        // leaves room for 20 floats, and 21 are refused.
        if (from > all.size() || floats > (all.size() - from) / 4)
            return fail(at.str() + ": " + std::to_string(floats) + " numbers from byte " + std::to_string(from) + " run past the end of " +
                        path.string() + " (" + std::to_string(all.size()) + " bytes)");
        bytes = all.data() + from;
        n = static_cast<size_t>(floats);
        return true;
    }

    // Gathers six bits per character and puts out a byte whenever eight are ready. "AACAPw==" has
    // six characters of data, 36 bits, which give the four bytes 00 00 80 3F and four spare bits
    // that are dropped.
    static bool decodeBase64(const std::string& text, std::vector<uint8_t>& out) {
        auto sextet = [](char c) -> int {
            if (c >= 'A' && c <= 'Z') return c - 'A';
            if (c >= 'a' && c <= 'z') return c - 'a' + 26;
            if (c >= '0' && c <= '9') return c - '0' + 52;
            if (c == '+') return 62;
            if (c == '/') return 63;
            return -1;
        };
        size_t len = text.size();
        while (len > 0 && text[len - 1] == '=') --len;
        // The length with padding must be a multiple of 4, with at most two "=" at the end. One
        // elsewhere fails in `sextet`. Empty text passes and gives no bytes.
        if (text.size() % 4 != 0 || text.size() - len > 2) return false;
        out.clear();
        out.reserve(len * 3 / 4);
        uint32_t acc = 0;
        int bits = 0;
        for (size_t i = 0; i < len; ++i) {
            int s = sextet(text[i]);
            if (s < 0) return false;
            acc = (acc << 6) | static_cast<uint32_t>(s);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                // Old bits may run off the top of `acc`: fewer than eight are still waiting at
                // this point, and the cast keeps just the byte wanted.
                out.push_back(static_cast<uint8_t>(acc >> bits));
            }
        }
        return true;
    }

    // Writes one value by the kind of its target and recurses into records and lists. Fields
    // missing from the JSON keep the value they had, while a name the type does not know is an
    // error, which catches misspelt keys.
    bool setValue(ValueRef v, const json& j, Scope* scope, const FieldPath& at) {
        switch (v.type->kind) {
            case Kind::ObjectRef:
            case Kind::ComponentRef:
            case Kind::Event:
                pending.push_back({v, j, scope, at.str()});  // after every id is known
                return true;
            case Kind::Record:
                if (!j.is_object()) return fail(at.str() + ": expected an object");
                for (auto& [k, val] : j.items()) {
                    const FieldDesc* f = v.type->findField(k);
                    if (!f) return fail(at.str() + ": " + v.type->name + " has no field " + k);
                    if (!setValue(fieldOf(v, *f), val, scope, FieldPath{&at, k})) return false;
                }
                return true;
            case Kind::List: {
                if (j.is_object() && j.contains("f32")) return setPackedFloats(v, j["f32"], scope, at);
                if (!j.is_array()) return fail(at.str() + ": expected a list");
                // Resized once, before any element is set, because elements may queue their own
                // addresses in `pending`.
                v.type->resize(v.ptr, j.size());
                const TypeDesc* e = v.type->element();
                for (size_t i = 0; i < j.size(); ++i)
                    if (!setValue({e, v.type->at(v.ptr, i)}, j[i], scope, FieldPath{&at, {}, static_cast<long>(i)})) return false;
                return true;
            }
            case Kind::Opaque: return fail(at.str() + ": cannot be set from scene data");
            default:
                if (!writeScalar(v, scalarOf(j))) return fail(at.str() + ": bad value " + j.dump());
                return true;
        }
    }

    // Null means either a JSON null, which is a valid empty reference, or a failure; callers tell
    // them apart by `error`. The id may name an object or a component, and the result is adapted
    // to what the field wants.
    Object* resolveRef(const json& j, const TypeDesc* target, Scope* scope, const std::string& where) {
        if (j.is_null()) return nullptr;
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string()) {
            fail(where + ": expected {\"ref\": \"id\"}");
            return nullptr;
        }
        std::string id = j["ref"];
        Object* o = lookup(scope, id);
        if (!o) {
            fail(where + ": unknown id " + id);
            return nullptr;
        }
        bool wantObject = target == &GameObject::staticType();
        if (auto* g = dynamic_cast<GameObject*>(o)) {
            if (wantObject && !j.contains("component")) return g;
            // An object's id in a component field finds the component of the field's own type on
            // that object; "component" in the JSON names another type to look for.
            const TypeDesc* t = target;
            if (j.contains("component")) t = Registry::get().find(j["component"].get<std::string>());
            if (!t) { fail(where + ": unknown component type"); return nullptr; }
            Component* c = g->getComponent(*t);
            if (!c) fail(where + ": " + id + " has no " + t->name);
            return c;
        }
        // Scopes hold game objects and components and nothing else, so what is not a GameObject
        // must be a Component.
        auto* c = static_cast<Component*>(o);
        if (wantObject) return &c->gameObject();
        if (!c->type().isA(target)) {
            fail(where + ": " + id + " is a " + c->type().name + ", not a " + target->name);
            return nullptr;
        }
        return c;
    }

    bool resolve(PendingField& p) {
        if (p.target.type->kind == Kind::Event) {
            auto* ev = static_cast<SceneEvent*>(p.target.ptr);
            if (!p.value.is_array()) return fail(p.where + ": expected a list of calls");
            for (auto& c : p.value) {
                PersistentCall call;
                // Asking for a GameObject makes a component's id stand for the object it sits on,
                // which the cast below needs. A missing "target" becomes an empty id and goes
                // through the same lookup.
                Object* t = resolveRef(json{{"ref", c.value("target", "")}}, &GameObject::staticType(), p.scope, p.where);
                if (!t) return false;
                call.target = static_cast<GameObject*>(t);
                std::string name = c.value("call", "");
                // Split at the first dot: "Door.Open" gives type "Door" and operation "Open".
                // Unknown types and operations fail here, at load, except for calls on GameObject,
                // which are not looked up.
                auto dot = name.find('.');
                if (dot == std::string::npos) return fail(p.where + ": call must be Type.Operation");
                call.typeName = name.substr(0, dot);
                call.opName = name.substr(dot + 1);
                if (call.typeName != "GameObject") {
                    const TypeDesc* td = Registry::get().find(call.typeName);
                    if (!td || !td->findOp(call.opName)) return fail(p.where + ": unknown operation " + name);
                }
                if (c.contains("args"))
                    for (auto& a : c["args"]) call.args.push_back(scalarOf(a));
                ev->calls.push_back(std::move(call));
            }
            return true;
        }
        Object* o = resolveRef(p.value, p.target.type->target(), p.scope, p.where);
        // Tests the message rather than `o`, since a null `o` is also how a field is deliberately
        // cleared.
        if (!error.empty()) return false;
        static_cast<RefBase*>(p.target.ptr)->reset(o);
        return true;
    }

    std::optional<json> readFile(const std::filesystem::path& file) {
        std::ifstream in(file);
        if (!in) { fail("cannot read " + file.string()); return std::nullopt; }
        std::stringstream ss;
        ss << in.rdbuf();
        // The false turns exceptions off; bad JSON comes back as a discarded value, tested on the
        // next line.
        json j = json::parse(ss.str(), nullptr, false);
        if (j.is_discarded()) { fail(file.string() + ": not valid JSON"); return std::nullopt; }
        return j;
    }

    // Changes just what the entry mentions, so an include entry can move or rename the included
    // root and leave the rest as its file set it. Failures are recorded without stopping;
    // `buildObject` checks `error` at its end.
    void applyPose(GameObject* g, const json& j, const std::string& where) {
        if (j.contains("position") && !readFloats(j["position"], &g->localPosition.x, 3)) fail(where + ": bad position");
        if (j.contains("euler")) {
            Vec3 e;
            if (!readFloats(j["euler"], &e.x, 3)) fail(where + ": bad euler");
            g->localRotation = Quat::euler(e);
        }
        // Applied after "euler", so "rotation" wins when an entry has both.
        if (j.contains("rotation") && !readFloats(j["rotation"], &g->localRotation.x, 4)) fail(where + ": bad rotation");
        if (j.contains("scale") && !readFloats(j["scale"], &g->localScale.x, 3)) fail(where + ": bad scale");
        if (j.contains("active")) g->setActive(j["active"].get<bool>());
        if (j.contains("name")) g->name = j["name"].get<std::string>();
        if (j.contains("tag")) g->tag = j["tag"].get<std::string>();
    }

    // Builds one entry with everything under it. Null means the whole load has failed, which is
    // why the early returns need not restore `depth`.
    GameObject* buildObject(const json& j, GameObject* parent, bool asTemplate, Scope* scope) {
        if (!j.is_object()) { fail("an object entry is not a JSON object"); return nullptr; }
        // Also ends a file that includes itself, directly or through others. An include uses two
        // levels, one for its entry and one for the root of the included file.
        if (++depth > 64) { fail("objects nested too deep"); return nullptr; }
        GameObject* g = nullptr;
        if (j.contains("include")) {
            auto file = scope->dir / j["include"].get<std::string>();
            auto inc = readFile(file);
            if (!inc) return nullptr;
            auto s = std::make_unique<Scope>();
            s->outer = scope;
            s->dir = file.parent_path();
            Scope* inner = s.get();
            scopes.push_back(std::move(s));
            g = buildObject(*inc, parent, asTemplate, inner);
            if (!g) return nullptr;
            applyPose(g, j, "include " + file.string());
        } else {
            std::string name = j.value("name", std::string("GameObject"));
            // The root alone is created as a template; its children are made as ordinary objects
            // under it. An include at the top of a template passes `asTemplate` on with no parent,
            // so its root becomes the template.
            g = asTemplate && !parent ? createTemplate(name) : createObject(name, parent);
            std::string where = "object " + name;
            if (j.contains("rect")) {
                const json& r = j["rect"];
                g->hasRect = true;
                if (r.contains("anchorMin")) readFloats(r["anchorMin"], &g->rect.anchorMin.x, 2);
                if (r.contains("anchorMax")) readFloats(r["anchorMax"], &g->rect.anchorMax.x, 2);
                if (r.contains("pivot")) readFloats(r["pivot"], &g->rect.pivot.x, 2);
                if (r.contains("pos")) readFloats(r["pos"], &g->rect.anchoredPosition.x, 2);
                if (r.contains("size")) readFloats(r["size"], &g->rect.sizeDelta.x, 2);
            }
            if (j.contains("components")) {
                for (auto& cj : j["components"]) {
                    std::string type = cj.value("type", "");
                    const TypeDesc* t = Registry::get().find(type);
                    if (!t || !t->isComponent || !t->addTo) { fail(where + ": unknown component type " + type); return nullptr; }
                    Component* c = t->addTo(*g);
                    if (cj.contains("enabled")) c->setEnabled(cj["enabled"].get<bool>());
                    if (cj.contains("id")) scope->ids[cj["id"].get<std::string>()] = c;
                    const FieldPath object{nullptr, where};
                    // `where` and `type` are borrowed by the path here, so both must stay alive
                    // until `setValue` returns.
                    if (cj.contains("fields") && !setValue(viewOf(c), cj["fields"], scope, FieldPath{&object, type})) return nullptr;
                }
            }
            if (j.contains("children"))
                for (auto& ch : j["children"])
                    if (!buildObject(ch, g, false, scope)) return nullptr;
            // After "children", so the numbered points are created behind any children listed by
            // hand.
            if (j.contains("points") && !buildPoints(j["points"], g, scope, FieldPath{nullptr, where})) return nullptr;
            applyPose(g, j, where);
        }
        // Uses the scope of the entry, not of the included file: an id on an include entry lets
        // the including file refer to the included root, whose own id stays inside.
        if (j.contains("id")) {
            std::string id = j["id"];
            scope->ids[id] = g;
            lastIds[id] = g;
        }
        --depth;
        return error.empty() ? g : nullptr;
    }

    // The order matters: all objects exist and all ids are known before the first reference is
    // resolved.
    bool run(const json& doc, const std::filesystem::path& dir) {
        auto s = std::make_unique<Scope>();
        s->dir = dir;
        Scope* top = s.get();
        scopes.push_back(std::move(s));
        if (!doc.is_object()) return fail("a scene file holds a JSON object");
        if (doc.contains("templates"))
            for (auto& t : doc["templates"])
                if (!buildObject(t, nullptr, true, top)) return false;
        if (doc.contains("objects"))
            for (auto& o : doc["objects"])
                if (!buildObject(o, nullptr, false, top)) return false;
        for (auto& p : pending)
            if (!resolve(p)) return false;
        // Reached when everything has resolved, so a failed file adds no ids for later ones. Ids
        // inside includes are not passed on, and an id already present now points to the newer
        // object.
        for (auto& [id, o] : top->ids) sceneIds()[id].reset(o);
        return true;
    }
};

std::map<std::string, Ref<GameObject>>& lastIdTable() {
    static std::map<std::string, Ref<GameObject>> t;
    return t;
}

}  // namespace

namespace SceneFile {

// `baseDir` stands in for the file's folder when includes and binary files are looked up. The
// table behind `lastLoaded` is replaced even on failure, and text that is not valid JSON leaves it
// empty.
bool loadText(std::string_view text, const std::filesystem::path& baseDir) {
    json doc = json::parse(text, nullptr, false);
    Loader l;
    bool ok = !doc.is_discarded() ? l.run(doc, baseDir) : l.fail("scene data is not valid JSON");
    lastIdTable() = l.lastIds;
    if (!ok) Debug::error("Scene data: " + l.error);
    return ok;
}

// A file that cannot be read or parsed returns before the table is replaced, so `lastLoaded` still
// answers for the load before it.
bool load(const std::filesystem::path& file) {
    Loader l;
    auto doc = l.readFile(file);
    if (!doc) {
        Debug::error("Scene data: " + l.error);
        return false;
    }
    bool ok = l.run(*doc, file.parent_path());
    lastIdTable() = l.lastIds;
    if (!ok) Debug::error("Scene data: " + file.string() + ": " + l.error);
    return ok;
}

// Call before the first file of a new scene; otherwise its references could still find ids from
// the previous one.
void beginScene() { sceneIds().clear(); }

// Covers the latest load alone, including ids inside its included files. Components are not in the
// table, and an unknown id gives null.
GameObject* lastLoaded(const std::string& id) {
    auto it = lastIdTable().find(id);
    if (it == lastIdTable().end()) return nullptr;
    return it->second.get();
}

}  // namespace SceneFile

}  // namespace dl
