// Keyboard state of the current frame.
#pragma once
#include <string_view>

namespace dl {
enum class Key {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    Escape, Space, Return, Tab, Backspace, Shift, Left, Right, Up, Down,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};
Key keyFromName(std::string_view name);  // "A", "7", "Escape", "F11"; Key::None when unknown
const char* keyName(Key k);
}  // namespace dl

namespace dl::Input {
bool getKey(Key k);      // held this frame
bool getKeyDown(Key k);  // went down this frame
bool getKeyUp(Key k);    // went up this frame
// Analog riding axes, -1..1, from keyboard, gamepad or on-screen controls.
float axis(std::string_view name);
}  // namespace dl::Input
