#include "engine/window/KeyMap.h"

#include <memory>

#include "platform/Services.h"

namespace dl {

// Letters, digits 1 to 9 and F-keys are mapped by offset: SDL_SCANCODE_D is 3 past SDL_SCANCODE_A,
// so it gives Key::A + 3. This holds only while Key keeps each of those runs contiguous and in
// SDL's order.
Key keyFromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    // The number row runs 1..9 then 0.
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) return static_cast<Key>(static_cast<int>(Key::Num1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
        case SDL_SCANCODE_0: return Key::Num0;
        case SDL_SCANCODE_ESCAPE: return Key::Escape;
        case SDL_SCANCODE_SPACE: return Key::Space;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER: return Key::Return;
        case SDL_SCANCODE_TAB: return Key::Tab;
        case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return Key::Shift;
        case SDL_SCANCODE_LEFT: return Key::Left;
        case SDL_SCANCODE_RIGHT: return Key::Right;
        case SDL_SCANCODE_UP: return Key::Up;
        case SDL_SCANCODE_DOWN: return Key::Down;
        default: return Key::None;
    }
}

Key keyFromGamepadButton(SDL_GameControllerButton b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return Key::Up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return Key::Down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return Key::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return Key::Right;
        case SDL_CONTROLLER_BUTTON_A: return Key::Return;
        case SDL_CONTROLLER_BUTTON_B:
        // Start backs out of menus like B, yet as a riding action it is Pause and B is nothing.
        case SDL_CONTROLLER_BUTTON_START: return Key::Escape;
        case SDL_CONTROLLER_BUTTON_X: return Key::Space;
        case SDL_CONTROLLER_BUTTON_Y: return Key::R;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return Key::Shift;
        case SDL_CONTROLLER_BUTTON_BACK: return Key::Tab;
        default: return Key::None;
    }
}

RideAction actionFromGamepadButton(SDL_GameControllerButton b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return RideAction::Throttle;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return RideAction::Brake;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return RideAction::Left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return RideAction::Right;
        case SDL_CONTROLLER_BUTTON_X: return RideAction::Handbrake;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return RideAction::Nitro;
        case SDL_CONTROLLER_BUTTON_Y: return RideAction::Reset;
        case SDL_CONTROLLER_BUTTON_START: return RideAction::Pause;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return RideAction::BackToTrack;
        default: return RideAction::Count;
    }
}

// ---- the riding controls ---------------------------------------------------------------------------

const char* rideActionLabel(RideAction a) {
    static const char* const labels[] = {"Throttle", "Brake / reverse", "Steer left", "Steer right",
                                         "Handbrake", "Nitro", "Reset bike", "Pause", "Back to track"};
    static_assert(std::size(labels) == kRideActions);
    size_t i = static_cast<size_t>(a);
    return i < kRideActions ? labels[i] : "";
}

std::array<std::array<Key, kKeysPerAction>, kRideActions> RideControls::defaultKeys() {
    return {{
        {Key::W, Key::Up},
        {Key::S, Key::Down},
        {Key::A, Key::Left},
        {Key::D, Key::Right},
        {Key::Space, Key::None},
        {Key::Shift, Key::None},
        {Key::R, Key::None},
        {Key::Escape, Key::P},
        {Key::T, Key::None},
    }};
}

bool RideControls::bound(RideAction a, Key k) const {
    // Empty slots hold Key::None, so without this test an unmapped key would count as bound to
    // Handbrake, Nitro and Reset by default. Count would index past the last row.
    if (k == Key::None || a == RideAction::Count) return false;
    for (Key b : keys[static_cast<size_t>(a)])
        if (b == k) return true;
    return false;
}

// One set per engine, so each test and each run starts from the defaults.
RideControls& Controls::current() {
    // The set is made on the first call and found again afterwards. The returned reference
    // outlives the local pointer only through the share handed to provide.
    if (auto* c = service<RideControls>()) return *c;
    auto c = std::make_shared<RideControls>();
    provide<RideControls>(c);
    return *c;
}

}  // namespace dl
