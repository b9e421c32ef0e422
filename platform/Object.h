// Every scene object and component is an Object with a slot in one table.
// A Ref is a weak handle (slot plus generation): it reads as absent once its target is destroyed,
// so a stale reference can never be used by mistake.
#pragma once
#include <cstdint>
#include <cstddef>
#include <type_traits>

namespace dl {

class Object {
public:
    Object();
    // A copy is a new object with a slot of its own.
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    uint32_t slot() const { return slot_; }
    uint32_t generation() const { return gen_; }

    static Object* lookup(uint32_t slot, uint32_t gen);

private:
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

// Untyped part of a reference, so reflection can read and remap references of any type.
struct RefBase {
    uint32_t slot = 0;
    uint32_t gen = 0;
    Object* object() const { return slot ? Object::lookup(slot, gen) : nullptr; }
    void reset(const Object* o) {
        slot = o ? o->slot() : 0;
        gen = o ? o->generation() : 0;
    }
};

template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) { reset(p); }
    Ref(T& p) { reset(&p); }
    template <class U>
    Ref(const Ref<U>& o) { slot = o.slot; gen = o.gen; static_assert(std::is_base_of_v<T, U>); }

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
};

}  // namespace dl
