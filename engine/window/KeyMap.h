// The window's keys in the game's terms: physical key positions (so WASD stays WASD on any layout)
// to platform Keys, and gamepad buttons to the keys they stand for.
#pragma once
#include <SDL.h>

#include "platform/Input.h"

namespace dl {

Key keyFromScancode(SDL_Scancode s);

// A gamepad button as a key: the D-pad as arrows, A as Return, B and Start as Escape, X as Space
// (brake), Y as R (reset), the right shoulder as Shift (nitro), Back as Tab. Key::None otherwise.
Key keyFromGamepadButton(SDL_GameControllerButton b);

}  // namespace dl
