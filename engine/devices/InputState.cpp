/*
 * Turns raw key reports and queued taps into one snapshot a frame. Reports change only raw_;
 * beginFrame keeps the last snapshot in before_ and copies raw_ into now_, so key queries hold
 * steady between frames and presses show as differences between the two.
 */
#include "engine/devices/InputState.h"

#include "engine/core/Engine.h"

namespace dl {

namespace {
const char* const kNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Escape", "Space", "Return", "Tab", "Backspace", "Shift", "Left", "Right", "Up", "Down",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
static_assert(std::size(kNames) == static_cast<size_t>(Key::Count));
}  // namespace

Key keyFromName(std::string_view name) {
    // Starts past entry 0, so "None" and unknown names both end at Key::None.
    for (size_t i = 1; i < std::size(kNames); ++i)
        if (name == kNames[i]) return static_cast<Key>(i);
    return Key::None;
}

const char* keyName(Key k) {
    size_t i = static_cast<size_t>(k);
    return i < std::size(kNames) ? kNames[i] : "None";
}

void InputState::setKey(Key k, bool d) { raw_[idx(k)] = d; }

void InputState::tap(Key k) { taps_.push_back(k); }

float InputState::axis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

void InputState::beginFrame() {
    before_ = now_;
    // Old taps are released before new ones are pressed: a tap queued in frame 1 is down in frame
    // 2 and up in frame 3, but one repeated during frame 2 stays held through frame 3.
    for (Key k : releases_) raw_[idx(k)] = false;
    releases_.clear();
    for (Key k : taps_) {
        raw_[idx(k)] = true;
        releases_.push_back(k);
    }
    taps_.clear();
    now_ = raw_;
    if (hook_) hook_(hookUser_, *this);
}

uint64_t InputState::heldMask() const {
    uint64_t m = 0;
    for (size_t i = 0; i < N; ++i)
        if (now_[i]) m |= uint64_t{1} << i;
    return m;
}

void InputState::setHeldMask(uint64_t mask) {
    // Writing raw_ too keeps these keys held after the next beginFrame copies it.
    for (size_t i = 0; i < N; ++i) now_[i] = raw_[i] = (mask >> i) & 1;
}

namespace Input {
bool getKey(Key k) { return Engine::current().input().held(k); }
bool getKeyDown(Key k) { return Engine::current().input().down(k); }
bool getKeyUp(Key k) { return Engine::current().input().up(k); }
float axis(std::string_view name) { return Engine::current().input().axis(std::string(name)); }
}  // namespace Input

}  // namespace dl
