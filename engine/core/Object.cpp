/*
 * Gives each live object a numbered slot with a generation, so that a stale reference can be told
 * from a good one. The constructor takes a freed slot or adds one, the destructor raises the
 * generation, and lookup answers only when both numbers match.
 */
#include "platform/Object.h"

#include <vector>

namespace dl {

namespace {
struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
};
// Slot 0 stays empty so a zero reference is always absent.
std::vector<Slot>& slots() {
    static std::vector<Slot> s(1);
    return s;
}
std::vector<uint32_t>& freeSlots() {
    static std::vector<uint32_t> f;
    return f;
}
}  // namespace

Object::Object() {
    auto& s = slots();
    auto& f = freeSlots();
    if (!f.empty()) {
        slot_ = f.back();
        f.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(s.size());
        s.emplace_back();
    }
    s[slot_].ptr = this;
    gen_ = s[slot_].gen;
}

// A copy is an object of its own, so it takes a new slot.
Object::Object(const Object&) : Object() {}

Object::~Object() {
    auto& s = slots();
    s[slot_].ptr = nullptr;
    // Makes old references fail: slot 5 at generation 1 is reused at generation 2, so looking up
    // (5, 1) gives null.
    ++s[slot_].gen;
    freeSlots().push_back(slot_);
}

Object* Object::lookup(uint32_t slot, uint32_t gen) {
    auto& s = slots();
    if (slot == 0 || slot >= s.size()) return nullptr;
    const Slot& e = s[slot];
    return e.gen == gen ? e.ptr : nullptr;
}

}  // namespace dl
