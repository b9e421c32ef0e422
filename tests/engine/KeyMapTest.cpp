/*
 * Checks two lookups against hand-picked tables: one turns keyboard scancodes into the game's
 * keys, the other does the same for gamepad buttons. Several inputs may share a key, as both shift
 * keys and the right shoulder button do, and an input with no use in the game gives Key::None.
 */
#include <gtest/gtest.h>

#include "engine/window/KeyMap.h"

namespace dl {
namespace {

TEST(KeyMap, PhysicalKeysAndGamepadButtonsBecomeTheGamesKeys) {
    struct Case {
        SDL_Scancode code;
        Key key;
    } keys[] = {{SDL_SCANCODE_A, Key::A},         {SDL_SCANCODE_Z, Key::Z},         {SDL_SCANCODE_1, Key::Num1},
                {SDL_SCANCODE_9, Key::Num9},      {SDL_SCANCODE_0, Key::Num0},      {SDL_SCANCODE_F1, Key::F1},
                {SDL_SCANCODE_F11, Key::F11},     {SDL_SCANCODE_LSHIFT, Key::Shift}, {SDL_SCANCODE_RSHIFT, Key::Shift},
                {SDL_SCANCODE_KP_ENTER, Key::Return}, {SDL_SCANCODE_BACKSPACE, Key::Backspace}, {SDL_SCANCODE_LEFT, Key::Left},
                {SDL_SCANCODE_CAPSLOCK, Key::None}};
    // The scancode's name is printed on a failure, since the compared values alone don't tell
    // which row broke.
    for (const Case& c : keys) EXPECT_EQ(keyFromScancode(c.code), c.key) << SDL_GetScancodeName(c.code);
    struct Pad {
        SDL_GameControllerButton button;
        Key key;
    } pads[] = {{SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::Left}, {SDL_CONTROLLER_BUTTON_A, Key::Return},
                {SDL_CONTROLLER_BUTTON_B, Key::Escape},       {SDL_CONTROLLER_BUTTON_X, Key::Space},
                {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::Shift}, {SDL_CONTROLLER_BUTTON_GUIDE, Key::None}};
    for (const Pad& p : pads) EXPECT_EQ(keyFromGamepadButton(p.button), p.key) << static_cast<int>(p.button);
}

}  // namespace
}  // namespace dl
