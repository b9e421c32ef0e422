/*
 * Keeps the tree of game objects and takes their components through life. Objects that become
 * active gather in pendingActivation_; when the outermost BuildScope closes, their components get
 * awake, then onEnable, and are queued for start. runPendingStarts calls start and enters each
 * component in the lists of the passes it takes part in. Destroying only queues: flushDestroyed
 * later runs onDisable and onDestroy, drops the components from the pass lists and then frees the
 * memory. Parents own their children, and World owns the objects without a parent.
 */
#include "engine/core/World.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scheduler.h"
#include "platform/Debug.h"
#include "platform/Event.h"

namespace dl {

namespace {
// The lists of objects the activation steps walk, reused, so switching an object on or off in the
// middle of a race allocates nothing. Activation nests (an awake may switch another object on),
// so each level takes a list of its own from the spare ones and gives it back.
std::vector<std::vector<GameObject*>>& spareLists() {
    static std::vector<std::vector<GameObject*>> s;
    return s;
}
class ScratchList {
public:
    ScratchList() {
        auto& s = spareLists();
        if (!s.empty()) {
            v_ = std::move(s.back());
            s.pop_back();
        }
    }
    // clear keeps the vector's capacity, so the next user of this list can fill it without
    // allocating.
    ~ScratchList() {
        v_.clear();
        spareLists().push_back(std::move(v_));
    }
    ScratchList(const ScratchList&) = delete;
    ScratchList& operator=(const ScratchList&) = delete;
    std::vector<GameObject*>& get() { return v_; }

private:
    std::vector<GameObject*> v_;
};
}  // namespace

// ---- GameObject -----------------------------------------------------------------------------------

GameObject::GameObject(std::string n) : name(std::move(n)) {}

GameObject::~GameObject() {
    // Components first: their destructors may still look at the object.
    components_.clear();
    // Children are owned through plain pointers, so deleting an object frees its whole subtree. It
    // does not unlink itself from its own parent; World calls detach before it deletes.
    for (GameObject* c : children_) delete c;
}

// The descriptor is built once, on the first call, and is never freed, because the registry and
// views keep pointers to it.
const TypeDesc& GameObject::staticType() {
    static const TypeDesc* t = [] {
        auto* d = new TypeDesc;
        d->name = "GameObject";
        d->kind = Kind::Record;
        Describer<GameObject> b(*d);
        b.field("name", &GameObject::name).field("tag", &GameObject::tag);
        b.field("localPosition", &GameObject::localPosition).field("localRotation", &GameObject::localRotation);
        b.field("localScale", &GameObject::localScale);
        Registry::get().add(d);
        return d;
    }();
    return *t;
}

namespace {
uint64_t g_hierarchyRevision = 1;  // objects start with 0: nothing kept yet
}  // namespace

// One global counter makes the kept activeInHierarchy answer of every object out of date at once,
// so no walk down the tree is needed. Code that writes templateRoot directly has to call this too.
void GameObject::hierarchyChanged() { ++g_hierarchyRevision; }

void GameObject::setParentRaw(GameObject* p) {
    parent_ = p;
    hierarchyChanged();
}

// Sets the flag without telling the components. setActive adds the callbacks, while cloneTree uses
// this bare form for copies that have not been woken yet.
void GameObject::setActiveRaw(bool a) {
    active_ = a;
    hierarchyChanged();
}

void GameObject::setActive(bool a) {
    if (a == active_) return;
    // The effective state is compared, not the flag: switching a child on under an inactive parent
    // changes active_, but was and now are both false and no callback runs.
    bool was = activeInHierarchy();
    setActiveRaw(a);
    bool now = activeInHierarchy();
    if (was != now && Engine::exists()) Engine::current().world().onActiveChanged(*this, now);
}

// An object is active when its own flag and those of all its ancestors are on and none of them is
// a template root. The answer is kept together with the revision it was worked out for, so
// repeated calls cost one comparison until the hierarchy changes somewhere.
bool GameObject::activeInHierarchy() const {
    if (activeRevision_ == g_hierarchyRevision) return activeKept_;
    bool active = true;
    for (const GameObject* g = this; g; g = g->parent_)
        if (!g->active_ || g->templateRoot) {
            active = false;
            break;
        }
    activeKept_ = active;
    activeRevision_ = g_hierarchyRevision;
    return active;
}

// Looks at the topmost ancestor only, since create sets the flag just on objects without a parent.
bool GameObject::isTemplate() const {
    const GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g->templateRoot;
}

GameObject* GameObject::findChild(std::string_view n) const {
    for (GameObject* c : children_)
        if (c->name == n) return c;
    return nullptr;
}

GameObject* GameObject::root() {
    GameObject* g = this;
    while (g->parent_) g = g->parent_;
    return g;
}

// Moves the object under p, or makes it a root when p is null. The local position, rotation and
// scale are kept, so the object may move in the world.
void GameObject::setParent(GameObject* p) {
    if (p == parent_) return;
    // The walk starts at p itself, so making an object its own parent is refused as well.
    for (GameObject* a = p; a; a = a->parent_)
        if (a == this) return;  // would make a cycle
    // Has to be read before detach, which already changes the ancestors the answer depends on.
    bool was = activeInHierarchy();
    World& w = Engine::current().world();
    w.detach(this);
    w.adopt(this, p);
    bool now = activeInHierarchy();
    if (was != now) w.onActiveChanged(*this, now);
}

Vec3 GameObject::position() const {
    Vec3 p = localPosition;
    // Each step up applies the parent's scale, then its rotation, then its offset. A child at (1,
    // 0, 0) under an unrotated parent at (10, 0, 0) with scale 2 ends at (12, 0, 0).
    for (const GameObject* g = parent_; g; g = g->parent_) p = g->localPosition + g->localRotation * scale(g->localScale, p);
    return p;
}

Quat GameObject::rotation() const {
    Quat q = localRotation;
    // The parent's rotation goes on the left, so the child's own rotation is applied first.
    for (const GameObject* g = parent_; g; g = g->parent_) q = g->localRotation * q;
    return q;
}

Vec3 GameObject::lossyScale() const {
    Vec3 s = localScale;
    for (const GameObject* g = parent_; g; g = g->parent_) s = scale(s, g->localScale);
    return s;
}

void GameObject::setPosition(Vec3 p) {
    if (!parent_) { localPosition = p; return; }
    // Undoes the steps of position in reverse order: offset, rotation, scale. For a parent at (10,
    // 0, 0) with scale 2, a target of (12, 0, 0) gives a local x of 2 / 2 = 1.
    Vec3 rel = parent_->rotation().inverse() * (p - parent_->position());
    Vec3 s = parent_->lossyScale();
    // An axis scaled to 0 cannot be divided out, so its local coordinate becomes 0.
    localPosition = {s.x != 0 ? rel.x / s.x : 0, s.y != 0 ? rel.y / s.y : 0, s.z != 0 ? rel.z / s.z : 0};
}

void GameObject::setRotation(Quat q) {
    // Normalised so that rounding errors do not build up over repeated calls.
    localRotation = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
}

// Gives the first match in the order the components are stored. Asking for a base type also finds
// derived ones, and components already marked destroyed are passed over though they may still be
// in the list.
Component* GameObject::getComponent(const TypeDesc& t) const {
    for (auto& c : components_)
        if (c->type().isA(&t) && !c->engineState().destroyed) return c.get();
    return nullptr;
}

// ---- Component ------------------------------------------------------------------------------------

Component::Component(const Component& o) : Object(o), enabled_(o.enabled_) {}

Component::~Component() = default;

void Component::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (owner_ && Engine::exists()) Engine::current().world().onEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && !state_.destroyed && owner_->activeInHierarchy();
}

void Component::invoke(float seconds, std::function<void()> fn) {
    Engine::current().scheduler().invoke(this, seconds, std::move(fn));
}
void Component::cancelInvokes() { Engine::current().scheduler().cancelInvokes(this); }
RoutineId Component::startRoutine(Routine r) { return Engine::current().scheduler().start(this, std::move(r)); }
void Component::stopRoutine(RoutineId id) { Engine::current().scheduler().stop(id); }
void Component::stopAllRoutines() { Engine::current().scheduler().stopAll(this); }

Component* addComponentTo(GameObject& g, std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // The owner is set and the component stored before World hears of it, because onComponentAdded
    // asks for its object and may call awake straight away.
    raw->setOwner(&g);
    g.mutableComponents().push_back(std::move(c));
    Engine::current().world().onComponentAdded(*raw);
    return raw;
}

// ---- copies ---------------------------------------------------------------------------------------

namespace {

using RemapTable = std::unordered_map<const Object*, Object*>;

// Redirects references that point into the copied tree to the matching copies. If A refers to its
// child B, the copy of A then refers to the copy of B; a reference to something outside the tree
// is not in the map and stays as it is.
void remapValue(ValueRef v, const RemapTable& map) {
    if (!v) return;
    switch (v.type->kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef: {
            auto* r = static_cast<RefBase*>(v.ptr);
            if (Object* o = r->object()) {
                auto it = map.find(o);
                if (it != map.end()) r->reset(it->second);
            }
            break;
        }
        case Kind::Record:
            // Inherited fields sit in the base descriptors, so the whole chain is walked. Static
            // fields are shared between instances and must not be touched for the sake of one
            // copy.
            for (const TypeDesc* t = v.type; t; t = t->base)
                for (const FieldDesc& f : t->fields)
                    if (!f.isStatic) remapValue(fieldOf(v, f), map);
            break;
        case Kind::List: {
            size_t n = v.type->count(v.ptr);
            const TypeDesc* e = v.type->element();
            for (size_t i = 0; i < n; ++i) remapValue({e, v.type->at(v.ptr, i)}, map);
            break;
        }
        case Kind::Event: {
            auto* ev = static_cast<SceneEvent*>(v.ptr);
            // Only the target object of a call is redirected; it is visited as an ordinary object
            // reference.
            for (auto& call : ev->calls) remapValue({typeOf<Ref<GameObject>>(), &call.target}, map);
            break;
        }
        default: break;
    }
}

// Copies field by field what the descriptors know about. Both sides must have the very same
// descriptor, otherwise nothing is copied. Opaque values are skipped, so they keep what the new
// object was built with.
void copyValue(ValueRef dst, ValueRef src) {
    if (!dst || !src || dst.type != src.type) return;
    switch (src.type->kind) {
        case Kind::ObjectRef:
        case Kind::ComponentRef: *static_cast<RefBase*>(dst.ptr) = *static_cast<RefBase*>(src.ptr); break;
        case Kind::Record:
            for (const TypeDesc* t = src.type; t; t = t->base)
                for (const FieldDesc& f : t->fields)
                    if (!f.isStatic) copyValue(fieldOf(dst, f), fieldOf(src, f));
            break;
        case Kind::List: {
            size_t n = src.type->count(src.ptr);
            // The target list must have its final length before its elements can be addressed.
            src.type->resize(dst.ptr, n);
            const TypeDesc* e = src.type->element();
            for (size_t i = 0; i < n; ++i) copyValue({e, dst.type->at(dst.ptr, i)}, {e, src.type->at(src.ptr, i)});
            break;
        }
        case Kind::Event: static_cast<SceneEvent*>(dst.ptr)->calls = static_cast<SceneEvent*>(src.ptr)->calls; break;
        case Kind::Opaque: break;
        default:
            // The remaining kinds go through Scalar; a kind that readScalar cannot read is left
            // alone.
            if (auto s = readScalar(src)) writeScalar(dst, *s);
            break;
    }
}

// Copies an object with its components and children, without any callbacks. Each original is
// entered in the map with its copy, and the new components are listed in comps, so that the caller
// can redirect references once the whole tree exists.
GameObject* cloneTree(const GameObject& src, RemapTable& map, std::vector<Component*>& comps) {
    auto* g = new GameObject(src.name);
    map[&src] = g;
    g->tag = src.tag;
    g->setActiveRaw(src.activeSelf());
    g->localPosition = src.localPosition;
    g->localRotation = src.localRotation;
    g->localScale = src.localScale;
    g->hasRect = src.hasRect;
    g->rect = src.rect;
    for (auto& c : src.components()) {
        if (c->engineState().destroyed) continue;
        std::unique_ptr<Component> copy = c->clone();
        // The copy starts with a fresh state, so it gets its own awake, onEnable and start
        // whatever the original has been through.
        copy->engineState() = Component::State{};
        copy->setOwner(g);
        map[c.get()] = copy.get();
        comps.push_back(copy.get());
        g->mutableComponents().push_back(std::move(copy));
    }
    for (GameObject* ch : src.children()) {
        GameObject* cc = cloneTree(*ch, map, comps);
        cc->setParentRaw(g);
        g->mutableChildren().push_back(cc);
    }
    return g;
}

}  // namespace

// Makes a second component of the same type by adding a fresh one to a temporary object and
// copying the described fields. Returns null when the type has no addTo. The holder dies on
// return, so the caller must set a new owner, as cloneTree does.
std::unique_ptr<Component> cloneByFields(const Component& c) {
    const TypeDesc& t = c.type();
    if (!t.addTo) return nullptr;
    // A detached holder gives the new component an owner while its fields are copied.
    GameObject holder("clone");
    // A template is never active in the hierarchy, so onComponentAdded returns early and the new
    // component is not woken here.
    holder.templateRoot = true;
    GameObject::hierarchyChanged();
    Component* fresh = t.addTo(holder);
    copyValue(viewOf(fresh), viewOf(const_cast<Component*>(&c)));
    // Takes ownership out of the holder, whose destructor would otherwise free the component.
    std::unique_ptr<Component> out = std::move(holder.mutableComponents().back());
    holder.mutableComponents().pop_back();
    // The enabled flag is not reached through the fields. As the component has not been woken,
    // setting it calls neither onEnable nor onDisable.
    out->setEnabled(c.enabled());
    return out;
}

// ---- World ----------------------------------------------------------------------------------------

// Room for a race's components up front, so those that start mid-race allocate nothing.
World::World() {
    pendingStarts_.reserve(4096);
    for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_}) list->reserve(4096);
}

// Only frees the objects; onDisable and onDestroy are not called from here.
World::~World() {
    for (GameObject* g : roots_) delete g;
    for (GameObject* g : persistent_) delete g;
}

World::BuildScope::~BuildScope() {
    // Inner scopes only count down, so a nested build is woken together with the outermost one.
    // The depth is already back at zero while the callbacks below run.
    if (--w_.buildDepth_ == 0) {
        ScratchList pendingList, objList;
        std::vector<GameObject*>& pending = pendingList.get();
        // The list is taken away first, so an activation started by one of the callbacks gathers
        // its objects in an empty list.
        pending.swap(w_.pendingActivation_);
        // Every object's awake, then every object's onEnable, in hierarchy order.
        std::vector<GameObject*>& objs = objList.get();
        // Every object made in the build is pending, each with the objects under it: each is
        // taken once, where it first comes.
        const uint64_t pass = ++w_.collectPasses_;
        for (GameObject* root : pending)
            if (root->activeInHierarchy()) w_.collectActive(*root, objs, pass);
        for (GameObject* g : objs)
            for (size_t i = 0; i < g->components().size(); ++i) {
                // Indexed, and the size is read anew each time, because awake may add components
                // to this very object.
                Component* c = g->components()[i].get();
                // Checked again for each component, since an earlier awake may have switched the
                // object off. It is then woken when the object next becomes active.
                if (!c->engineState().awoken && g->activeInHierarchy()) {
                    c->engineState().awoken = true;
                    c->awake();
                }
            }
        for (GameObject* g : objs)
            for (size_t i = 0; i < g->components().size(); ++i) {
                Component* c = g->components()[i].get();
                // Covers objects switched on again as well: their components are already awake and
                // only get onEnable. The flag keeps a component that heard it during an awake from
                // hearing it twice.
                if (c->engineState().awoken && !c->engineState().enabledNotified && c->isActiveAndEnabled()) {
                    c->engineState().enabledNotified = true;
                    c->onEnable();
                    // start comes once in a component's life, so one that has started or is
                    // already queued is not queued again.
                    if (!c->engineState().started && !c->engineState().startQueued) {
                        c->engineState().startQueued = true;
                        w_.pendingStarts_.push_back(c);
                    }
                }
            }
    }
}

size_t World::objectCount() const {
    size_t n = 0;
    forEachObject([&](GameObject*) { ++n; return true; }, true);
    return n;
}

GameObject* World::create(std::string name, GameObject* parent, bool asTemplate) {
    auto* g = new GameObject(std::move(name));
    // Only an object without a parent can be a template root; with a parent the request is
    // ignored.
    g->templateRoot = asTemplate && !parent;
    GameObject::hierarchyChanged();
    // Set before adopt, which chooses the list for a root by its scene handle.
    g->sceneHandle = activeScene;
    adopt(g, parent);
    if (building()) pendingActivation_.push_back(g);
    // An empty new object has no components yet: nothing to wake.
    return g;
}

// Links an object that is in no list yet. Under a parent it takes over the parent's scene; without
// one it goes to persistent_ when its handle is 0 and to roots_ otherwise.
void World::adopt(GameObject* g, GameObject* parent) {
    g->setParentRaw(parent);
    if (parent) {
        parent->mutableChildren().push_back(g);
        g->sceneHandle = parent->sceneHandle;
    } else if (g->sceneHandle == 0) {
        persistent_.push_back(g);
    } else {
        roots_.push_back(g);
    }
}

void World::detach(GameObject* g) {
    if (GameObject* p = g->parent()) {
        auto& ch = p->mutableChildren();
        ch.erase(std::remove(ch.begin(), ch.end(), g), ch.end());
        g->setParentRaw(nullptr);
    } else {
        // A root is in one of the two lists, and removing it from the other does nothing.
        roots_.erase(std::remove(roots_.begin(), roots_.end(), g), roots_.end());
        persistent_.erase(std::remove(persistent_.begin(), persistent_.end(), g), persistent_.end());
    }
}

// Works on the whole tree the object belongs to. Handle 0 and the move to persistent_ keep it out
// of destroyScene, which looks through roots_ only.
void World::markDontDestroyOnLoad(GameObject* g) {
    GameObject* r = g->root();
    // A tree already moved must not be entered twice, or the destructor of World would delete it
    // twice.
    if (r->sceneHandle == 0 && std::find(persistent_.begin(), persistent_.end(), r) != persistent_.end()) return;
    roots_.erase(std::remove(roots_.begin(), roots_.end(), r), roots_.end());
    std::vector<GameObject*> tree;
    collectTree(*r, tree);
    for (GameObject* t : tree) t->sceneHandle = 0;
    persistent_.push_back(r);
}

// Copies a tree, links it under the parent or into the active scene, places it and wakes it last,
// so that awake already sees the final references, parent and position.
GameObject* World::instantiate(const GameObject& original, GameObject* parent, const Vec3* pos, const Quat* rot) {
    RemapTable map;
    std::vector<Component*> comps;
    GameObject* copy = cloneTree(original, map, comps);
    // Has to wait until the whole tree is copied, because a component may refer to an object that
    // is cloned after it.
    for (Component* c : comps) remapValue(viewOf(c), map);
    copy->templateRoot = false;
    GameObject::hierarchyChanged();
    copy->sceneHandle = 0;
    std::vector<GameObject*> tree;
    collectTree(*copy, tree);
    uint32_t handle = parent ? parent->sceneHandle : activeScene;
    for (GameObject* t : tree) t->sceneHandle = handle;
    adopt(copy, parent);
    // Follows adopt because position and rotation are given in world space and are converted
    // through the parent.
    if (pos) copy->setPosition(*pos);
    if (rot) copy->setRotation(*rot);
    if (building()) pendingActivation_.push_back(copy);
    else if (copy->activeInHierarchy()) activateTree(*copy);
    return copy;
}

// Lists parents before their children and includes inactive objects.
void World::collectTree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (GameObject* c : g.children()) collectTree(*c, out);
}

// Tests only the object's own flag, so the caller must know that the ancestors are active; the
// BuildScope destructor checks this for each starting object.
void World::collectActive(GameObject& g, std::vector<GameObject*>& out, uint64_t pass) {
    // Already taken with an ancestor in this pass: its whole active subtree is in `out` already.
    if (!g.activeSelf() || g.collectPass == pass) return;
    g.collectPass = pass;
    out.push_back(&g);
    for (GameObject* c : g.children()) collectActive(*c, out, pass);
}

void World::activateTree(GameObject& root) {
    // The waking happens when this scope ends, after the object has been added. Inside a larger
    // build it is left to the outer scope.
    BuildScope scope(*this);
    pendingActivation_.push_back(&root);
}

// Routines stop with their objects; enabled components hear onDisable, in the order given.
void World::stopAndDisable(const std::vector<GameObject*>& objs) {
    Scheduler& s = Engine::current().scheduler();
    for (GameObject* g : objs)
        for (size_t i = 0; i < g->components().size(); ++i) {
            Component* c = g->components()[i].get();
            // Done for disabled components too: disabling a component alone does not stop its
            // routines.
            s.stopAll(c);
            if (c->engineState().enabledNotified) {
                // Cleared before the call, so a change made inside onDisable cannot cause a second
                // one. A component that never got onEnable gets no onDisable.
                c->engineState().enabledNotified = false;
                c->onDisable();
            }
        }
}

void World::deactivateTree(GameObject& root) {
    ScratchList list;
    std::vector<GameObject*>& objs = list.get();
    // The subtree's objects whose own flags are on below the root: they were active before.
    objs.push_back(&root);
    // Indexed because the list grows during the walk. A child whose own flag is off was inactive
    // before, so its branch is left out.
    for (size_t i = 0; i < objs.size(); ++i)
        for (GameObject* c : objs[i]->children())
            if (c->activeSelf()) objs.push_back(c);
    stopAndDisable(objs);
}

void World::onActiveChanged(GameObject& g, bool now) {
    if (g.isTemplate()) return;
    if (now) {
        if (building()) pendingActivation_.push_back(&g);
        else activateTree(g);
    } else {
        deactivateTree(g);
    }
}

// Sends onEnable or onDisable only when the effective state differs from what the component last
// heard. One that is not awake yet is skipped; it is told when its object is woken.
void World::onEnabledChanged(Component& c) {
    auto& st = c.engineState();
    if (!st.awoken || st.destroyed) return;
    if (c.isActiveAndEnabled()) {
        if (!st.enabledNotified) {
            st.enabledNotified = true;
            c.onEnable();
            if (!st.started && !st.startQueued) {
                st.startQueued = true;
                pendingStarts_.push_back(&c);
            }
        }
    } else if (st.enabledNotified) {
        st.enabledNotified = false;
        c.onDisable();
    }
}

void World::onComponentAdded(Component& c) {
    GameObject& g = c.gameObject();
    if (!g.activeInHierarchy()) return;  // woken when its object becomes active
    if (building()) {
        pendingActivation_.push_back(&g);  // woken with the tree being built
        return;
    }
    // Set before awake, so a component that disables and enables itself in there is already
    // handled by onEnabledChanged.
    c.engineState().awoken = true;
    c.awake();
    onEnabledChanged(c);
}

void World::runPendingStarts() {
    // Only those queued by now are started; what a start adds waits for the next call and is kept
    // by the erase below.
    size_t n = pendingStarts_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = pendingStarts_[i].get();
        if (!c) continue;
        auto& st = c->engineState();
        // Cleared even if the component is skipped for being inactive, so it can be queued again
        // when it is next enabled.
        st.startQueued = false;
        if (st.started || st.destroyed || !c->isActiveAndEnabled()) continue;
        st.started = true;
        const uint8_t steps = c->type().steps;
        // A component joins only the passes its type asks for, so the lists hold no idle entries
        // for the others. It stays listed while disabled, and the passes check its state before
        // each call.
        if (steps & TypeDesc::kFixedUpdate) fixedUpdates_.push_back(c);
        if (steps & TypeDesc::kUpdate) updates_.push_back(c);
        if (steps & TypeDesc::kLateUpdate) lateUpdates_.push_back(c);
        c->start();
    }
    pendingStarts_.erase(pendingStarts_.begin(), pendingStarts_.begin() + static_cast<long>(n));
}

void World::fixedUpdatePass() {
    // The size is fixed first, so a component added during the pass has its first turn in the next
    // one. The other two passes do the same.
    size_t n = fixedUpdates_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = fixedUpdates_[i];
        if (c && c->isActiveAndEnabled()) c->fixedUpdate();
    }
}

void World::updatePass() {
    size_t n = updates_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = updates_[i];
        if (c && c->isActiveAndEnabled()) c->update();
    }
}

void World::lateUpdatePass() {
    size_t n = lateUpdates_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = lateUpdates_[i];
        if (c && c->isActiveAndEnabled()) c->lateUpdate();
    }
}

void World::broadcastApplicationPause(bool paused) {
    std::vector<Component*> targets;
    forEachObject([&](GameObject* g) {
        for (auto& c : g->components())
            if (c->isActiveAndEnabled() && c->engineState().awoken) targets.push_back(c.get());
        return true;
    }, false);
    // The targets are gathered first and held as references, because a handler may change the tree
    // or free a component that is still to come.
    std::vector<Ref<Component>> refs(targets.begin(), targets.end());
    for (auto& r : refs)
        if (Component* c = r.get()) c->onApplicationPause(paused);
}

// Only marks and queues the object, so it remains usable until flushDestroyed. The mark keeps it
// from being queued twice.
void World::queueDestroy(GameObject* g) {
    if (!g || g->destroyQueued) return;
    g->destroyQueued = true;
    destroyQueue_.push_back(g);
}

void World::queueDestroy(Component* c) {
    if (!c || c->engineState().destroyQueued) return;
    c->engineState().destroyQueued = true;
    componentDestroyQueue_.push_back(c);
}

// Runs onDisable over the whole tree first and only then onDestroy, parents before children.
// Nothing is freed here.
void World::runDestroySteps(GameObject& root) {
    std::vector<GameObject*> tree;
    collectTree(root, tree);
    stopAndDisable(tree);
    for (GameObject* g : tree)
        for (size_t i = 0; i < g->components().size(); ++i) {
            Component* c = g->components()[i].get();
            if (c->engineState().awoken && !c->engineState().destroyed) {
                // Set before the callback, so getComponent and isActiveAndEnabled already treat
                // the component as gone.
                c->engineState().destroyed = true;
                c->onDestroy();
            }
            // A component that was never woken gets no onDestroy, but it is marked all the same.
            c->engineState().destroyed = true;
        }
}

void World::destroyComponentNow(Component* c) {
    Engine::current().scheduler().stopAll(c);
    auto& st = c->engineState();
    if (st.enabledNotified) {
        st.enabledNotified = false;
        c->onDisable();
    }
    if (st.awoken && !st.destroyed) {
        st.destroyed = true;
        c->onDestroy();
    }
    st.destroyed = true;
    // Tells flushDestroyed that the pass lists may hold this component and must be swept before it
    // is freed.
    startedDirty_ = true;
}

void World::destroyNow(GameObject* g) {
    runDestroySteps(*g);
    startedDirty_ = true;
}

void World::dropDestroyedFromPasses() {
    for (auto* list : {&fixedUpdates_, &updates_, &lateUpdates_})
        std::erase_if(*list, [](Component* c) { return c->engineState().destroyed; });
}

void World::flushDestroyed() {
    // Destroy steps may destroy more; run until the queues are empty.
    std::vector<GameObject*> objs;
    std::vector<Component*> comps;
    // Each round takes the queues as they stand, and what its callbacks add comes in the next. The
    // limit of 16 ends a chain that keeps destroying more; the rest stays queued for a later call.
    for (int round = 0; round < 16 && (!destroyQueue_.empty() || !componentDestroyQueue_.empty()); ++round) {
        objs.swap(destroyQueue_);
        comps.swap(componentDestroyQueue_);
        destroyQueue_.clear();
        componentDestroyQueue_.clear();
        std::vector<Ref<Component>> compRefs(comps.begin(), comps.end());
        for (auto& r : compRefs)
            if (Component* c = r.get()) destroyComponentNow(c);
        std::vector<Ref<GameObject>> objRefs(objs.begin(), objs.end());
        for (auto& r : objRefs)
            if (GameObject* g = r.get()) destroyNow(g);
        // Drop them from the update list before freeing them.
        if (startedDirty_) {
            dropDestroyedFromPasses();
            startedDirty_ = false;
        }
        // Components go before objects, so the object that holds each one still exists.
        for (auto& r : compRefs) {
            Component* c = r.get();
            if (!c) continue;
            auto& list = c->gameObject().mutableComponents();
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == c) { list.erase(it); break; }
        }
        for (auto& r : objRefs) {
            GameObject* g = r.get();
            // Empty when the object was freed with an ancestor: if a parent and its child are both
            // queued, deleting the parent takes the child along.
            if (!g) continue;
            // The parent or the root list holds a plain pointer, which must be removed before the
            // object is freed.
            detach(g);
            delete g;
        }
        objs.clear();
        comps.clear();
    }
}

void World::destroyScene(uint32_t handle) {
    // Gathered in a list of its own, because detach changes roots_.
    std::vector<GameObject*> doomed;
    for (GameObject* r : roots_)
        if (r->sceneHandle == handle) doomed.push_back(r);
    for (GameObject* r : doomed) runDestroySteps(*r);
    dropDestroyedFromPasses();
    // Queued starts of the dying components are dropped before their objects are freed.
    std::erase_if(pendingStarts_, [](const Ref<Component>& c) { return !c || c->engineState().destroyed; });
    for (GameObject* r : doomed) {
        detach(r);
        delete r;
    }
    std::erase_if(destroyQueue_, [](GameObject* g) { return Ref<GameObject>(g).get() == nullptr; });
}

// ---- the scene graph's free functions ------------------------------------------------------------

GameObject* createObject(std::string name, GameObject* parent) {
    return Engine::current().world().create(std::move(name), parent, false);
}

GameObject* createTemplate(std::string name) {
    return Engine::current().world().create(std::move(name), nullptr, true);
}

// Without a position and rotation the copy keeps the original's local ones, now relative to the
// new parent.
GameObject* instantiate(const GameObject& original, GameObject* parent) {
    return Engine::current().world().instantiate(original, parent, nullptr, nullptr);
}

GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    return Engine::current().world().instantiate(original, parent, &position, &rotation);
}

void destroy(GameObject* g) { if (g) Engine::current().world().queueDestroy(g); }
void destroy(Component* c) { if (c) Engine::current().world().queueDestroy(c); }
void dontDestroyOnLoad(GameObject* g) { if (g) Engine::current().world().markDontDestroyOnLoad(g); }

GameObject* findWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    Engine::current().world().forEachObject([&](GameObject* g) {
        // Returning false ends the walk at the first match.
        if (g->tag == tag && g->activeInHierarchy()) { found = g; return false; }
        return true;
    }, false);
    return found;
}

// Adds to the end of out without clearing it, so the caller can collect several tags in one list.
void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) {
    Engine::current().world().forEachObject([&](GameObject* g) {
        if (g->tag == tag && g->activeInHierarchy()) out.push_back(g);
        return true;
    }, false);
}

Component* findObjectOfType(const TypeDesc& t, bool includeInactive) {
    Component* found = nullptr;
    Engine::current().world().forEachObject([&](GameObject* g) {
        // Objects waiting to be destroyed are passed over, though their components are not marked
        // yet.
        if (g->destroyQueued) return true;
        for (auto& c : g->components()) {
            if (c->engineState().destroyed || !c->type().isA(&t)) continue;
            if (!includeInactive && !c->isActiveAndEnabled()) continue;
            found = c.get();
            return false;
        }
        return true;
    }, includeInactive);
    return found;
}

}  // namespace dl
