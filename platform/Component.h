// Base of every component. The engine calls the lifecycle steps in this order (see DESIGN.md):
//   awake      once, when the object is first active in the hierarchy (at a scene load: every
//              object's awake, then every object's onEnable, parents before children)
//   onEnable   after awake, and each time the component becomes enabled and active again
//   start      once, at the beginning of the next frame, before the first update
//   fixedUpdate / update / lateUpdate   every fixed step / frame while enabled and active
//   onDisable  when it stops being enabled or active (also before onDestroy)
//   onDestroy  once, at the end of the frame in which it or its object was destroyed
#pragma once
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/Object.h"
#include "platform/Reflect.h"
#include "platform/Routine.h"

namespace dl {

class GameObject;
class Collider;

class Component : public Object {
public:
    Component() = default;
    Component(const Component& o);
    ~Component() override;

    virtual const TypeDesc& type() const = 0;
    virtual std::unique_ptr<Component> clone() const = 0;

    GameObject& gameObject() const { return *owner_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;

    // Delayed call after `seconds` of scaled time; a no-op once this component is destroyed.
    void invoke(float seconds, std::function<void()> fn);
    void cancelInvokes();
    // Runs the routine at once up to its first wait; it stops when the object is deactivated or destroyed.
    RoutineId startRoutine(Routine r);
    void stopRoutine(RoutineId id);
    void stopAllRoutines();

    // Lifecycle steps, called by the engine only.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onApplicationPause(bool) {}

    // Engine bookkeeping.
    struct State {
        bool awoken = false;
        bool enabledNotified = false;  // onEnable ran and onDisable has not since
        bool started = false;
        bool startQueued = false;
        bool destroyQueued = false;
        bool destroyed = false;
    };
    State& engineState() { return state_; }
    void setOwner(GameObject* g) { owner_ = g; }

private:
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    State state_;
};

// Copies a component through its copy constructor when it has one, otherwise through its described fields.
std::unique_ptr<Component> cloneByFields(const Component& c);

template <class C>
std::unique_ptr<Component> cloneComponent(const C& c) {
    if constexpr (std::is_copy_constructible_v<C>) return std::make_unique<C>(c);
    else return cloneByFields(c);
}

// Which of the per-frame steps a class declares, from the types of its members' addresses: one
// only inherited from Component is a member of Component. (Named inside the class's own
// staticType, so a private override counts too.)
template <class Fixed, class Update, class Late>
constexpr uint8_t declaredSteps() {
    using Inherited = void (Component::*)();
    return static_cast<uint8_t>((std::is_same_v<Fixed, Inherited> ? 0 : TypeDesc::kFixedUpdate) |
                                (std::is_same_v<Update, Inherited> ? 0 : TypeDesc::kUpdate) |
                                (std::is_same_v<Late, Inherited> ? 0 : TypeDesc::kLateUpdate));
}

template <class C>
TypeDesc* makeComponentType(const char* name, const TypeDesc* base, void (*describe)(Describer<C>&), uint8_t steps) {
    auto* t = new TypeDesc;
    t->name = name;
    t->kind = Kind::Record;
    t->isComponent = true;
    t->base = base;
    t->steps = steps;
    if constexpr (std::is_default_constructible_v<C> && !std::is_abstract_v<C>) t->addTo = [](GameObject& g) -> Component* { return addComponentTo(g, std::make_unique<C>()); };
    Describer<C> d(*t);
    describe(d);
    Registry::get().add(t);
    return t;
}
Component* addComponentTo(GameObject& g, std::unique_ptr<Component> c);

}  // namespace dl

// In a component class body.
#define DL_COMPONENT(C)                                                                              \
public:                                                                                              \
    static const ::dl::TypeDesc& staticType();                                                       \
    const ::dl::TypeDesc& type() const override { return staticType(); }                             \
    std::unique_ptr<::dl::Component> clone() const override { return ::dl::cloneComponent(*this); } \
    friend void dlDescribe_##C(::dl::Describer<C>& d);                                              \
                                                                                                     \
private:

// In the component's source file: DL_DESCRIBE(GameManager, dl::Component) { d.field(...); d.op(...); }
#define DL_DESCRIBE(C, BASE)                                                                         \
    void dlDescribe_##C(::dl::Describer<C>& d);                                                     \
    const ::dl::TypeDesc& C::staticType() {                                                          \
        static const ::dl::TypeDesc* t = ::dl::makeComponentType<C>(                                 \
            #C, ::dl::baseTypeOf<BASE>(), &dlDescribe_##C,                                           \
            ::dl::declaredSteps<decltype(&C::fixedUpdate), decltype(&C::update), decltype(&C::lateUpdate)>()); \
        return *t;                                                                                   \
    }                                                                                                \
    static ::dl::AutoRegister dlAutoRegister_##C(&C::staticType);                                    \
    void dlDescribe_##C([[maybe_unused]] ::dl::Describer<C>& d)

namespace dl {
template <class B>
const TypeDesc* baseTypeOf() {
    if constexpr (std::is_same_v<B, Component>) return nullptr;
    else return &B::staticType();
}
}  // namespace dl
