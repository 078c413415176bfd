// Keys the game reacts to. The platforms map their own key codes here: Escape, Backspace
// and the phone's back key all arrive as Back.
#pragma once

namespace eng {

// clang-format off
enum class KeyCode {
    None,
    Back,
    Escape,  // kept for completeness; the platforms deliver Escape as Back
    Enter,
    Space,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Menu,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    PageUp, PageDown, Home, End,
};
// clang-format on

}  // namespace eng
