// The window's keys in the game's terms: physical key positions (so WASD stays WASD on any layout)
// to platform Keys, gamepad buttons to the keys they stand for in menus and to the riding actions
// they drive, and the riding controls the player has set.
#pragma once
#include <SDL.h>

#include "platform/Controls.h"
#include "platform/Input.h"

namespace dl {

Key keyFromScancode(SDL_Scancode s);

// A gamepad button as a key, for menus: the D-pad as arrows, A as Return, B and Start as Escape,
// X as Space, Y as R, the right shoulder as Shift, Back as Tab. Key::None otherwise.
Key keyFromGamepadButton(SDL_GameControllerButton b);

// A gamepad button as a riding action, whatever the keys are bound to: the D-pad steers and
// throttles, X brakes, the right shoulder is nitro, Y resets, Start pauses, the left shoulder takes
// the bike back to the track. Count otherwise.
RideAction actionFromGamepadButton(SDL_GameControllerButton b);

}  // namespace dl
