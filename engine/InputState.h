// Keyboard and riding-axis state. Backends (the window, a script) feed it; the frame start makes
// this frame's presses visible to getKeyDown.
#pragma once
#include <array>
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

    bool held(Key k) const { return now_[idx(k)]; }
    bool down(Key k) const { return now_[idx(k)] && !before_[idx(k)]; }
    bool up(Key k) const { return !now_[idx(k)] && before_[idx(k)]; }

private:
    static size_t idx(Key k) { return static_cast<size_t>(k); }
    static constexpr size_t N = static_cast<size_t>(Key::Count);
    std::array<bool, N> raw_{}, now_{}, before_{};
    std::vector<Key> taps_, releases_;
    std::unordered_map<std::string, float> axes_;
};

}  // namespace dl
