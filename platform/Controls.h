// The riding controls as the player has set them: two keys for each riding action, whether a
// gamepad rides too, and how strongly steering answers. The window reads them every frame, so a
// change rides at once.
#pragma once
#include <array>
#include <cstddef>

#include "platform/Input.h"

namespace dl {

// Back to the track comes last so that the bindings stored before it keep their places.
enum class RideAction { Throttle, Brake, Left, Right, Handbrake, Nitro, Reset, Pause, BackToTrack, Count };
inline constexpr size_t kRideActions = static_cast<size_t>(RideAction::Count);
inline constexpr int kKeysPerAction = 2;

// "Throttle", "Brake / reverse", ... as the settings show them.
const char* rideActionLabel(RideAction a);

struct RideControls {
    std::array<std::array<Key, kKeysPerAction>, kRideActions> keys = defaultKeys();
    bool gamepad = true;
    float steeringSensitivity = 1;  // the steering input is multiplied by this, then held to -1..1
    // While on, key presses reach only the game's key queries (a rebind waiting for its key),
    // not the menus, the riding actions or the window's own keys.
    bool capturingKey = false;
    // With a window, the first key pressed while capturing, in the order the presses came
    // (a key that pressed the rebind control itself is not it); headless the game's key queries
    // show the presses.
    Key capturedKey = Key::None;
    bool windowFeedsCapture = false;

    static std::array<std::array<Key, kKeysPerAction>, kRideActions> defaultKeys();
    Key& key(RideAction a, int slot) { return keys[static_cast<size_t>(a)][static_cast<size_t>(slot)]; }
    Key key(RideAction a, int slot) const { return keys[static_cast<size_t>(a)][static_cast<size_t>(slot)]; }
    bool bound(RideAction a, Key k) const;
};

namespace Controls {
RideControls& current();
}

}  // namespace dl
