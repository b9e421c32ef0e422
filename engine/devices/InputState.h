// Keyboard and riding-axis state. Backends (the window, a script) feed it; the frame start makes
// this frame's presses visible to getKeyDown.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Input.h"

namespace dl {

class InputState {
public:
    // The window reports a key's real state as it changes.
    void setKey(Key k, bool down);
    // A tap: down on the next frame, up on the frame after (as a script's `key`).
    void tap(Key k);
    void setAxis(const std::string& name, float v) { axes_[name] = v; }
    float axis(const std::string& name) const;
    void beginFrame();
    // Runs at the end of beginFrame, once the frame's keys are in: where a ride's recording reads
    // the frame's controls and a replay puts the recorded ones back.
    using FrameHook = void (*)(void* user, InputState& in);
    void setFrameHook(FrameHook hook, void* user) { hook_ = hook, hookUser_ = user; }
    // The keys held this frame, one bit a key; setting them keeps the previous frame's, so a
    // replayed press still reads as a press.
    uint64_t heldMask() const;
    void setHeldMask(uint64_t mask);

    bool held(Key k) const { return now_[idx(k)]; }
    bool down(Key k) const { return now_[idx(k)] && !before_[idx(k)]; }
    bool up(Key k) const { return !now_[idx(k)] && before_[idx(k)]; }

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t N = static_cast<size_t>(Key::Count);
    static_assert(N <= 64, "a frame's held keys are kept in 64 bits");
    std::array<bool, N> raw_{}, now_{}, before_{};
    std::vector<Key> taps_, releases_;
    std::unordered_map<std::string, float> axes_;
    FrameHook hook_ = nullptr;
    void* hookUser_ = nullptr;
};

}  // namespace dl
