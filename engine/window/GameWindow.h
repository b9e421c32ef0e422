// The game in a window: one loop that turns SDL events into the engine's input (keys, riding axes,
// pointer and text for the UI, gamepads), steps the engine by the real frame time (capped, or a
// fixed step for screenshots), draws each frame through the engine's render hook, plays the sound,
// paces frames to the game's target rate, and raises the app pause notification when the window
// is minimised or hidden (the resume when it comes back; losing focus alone raises nothing).
//
// Riding axes it keeps up to date from the player's key bindings (platform/Controls.h; by default
// WASD and the arrows): "Horizontal" (steer left −1 … right +1, or the left stick) and "Vertical"
// (brake/reverse −1 … throttle +1, or the right trigger minus the left one, or the stick).
// They ride the bike of the object tagged "Player": before each frame its MotorbikeController's
// throttle and steer (times the steering sensitivity) take the axes, brake is the handbrake
// binding (gamepad X) and boost the nitro one (right shoulder); a bot that drives the bike in its
// own frame tick overrides them. The reset binding (gamepad Y) calls the reset operation the app
// names, as the on-screen reset button does; held on for a second, or the back-to-the-track binding
// (gamepad left shoulder) pressed, calls the back-to-the-track one. The pause binding (gamepad
// Start) presses the pause or resume button. With the gamepad switched off its events are ignored.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/window/Window.h"
#include "platform/Input.h"

namespace dl {

class Engine;
namespace render {
class Overlay;
}

struct GameWindowOptions {
    WindowSettings window;
    // Stop after this many frames (-1: when the game quits or the window closes).
    int frames = -1;
    // Write the last frame's picture here (as PNG) before stopping.
    std::filesystem::path screenshot;
    // Seconds each frame advances; 0: the real time since the last frame, at most maxStep.
    double fixedStep = 0;
    double maxStep = 0.1;
    bool audio = true;
    // Called before each frame with its number (from 1), e.g. to drive a script.
    std::function<void(int frame)> beforeFrame;
    // Drawn above the game's UI (the ads); it takes the presses on its boxes first.
    render::Overlay* overlay = nullptr;
    // "Type.Operation" called on the first live component of that type when R goes down during a
    // ride; empty: R only reaches the game's key queries.
    std::string resetOperation;
    // The same for the back-to-the-track binding, and for the reset binding held this long.
    std::string backToTrackOperation;
    double resetHoldSeconds = 1.0;
    // Names of the buttons the pause key presses during a ride: the first one on screen that can
    // be pressed (resume before pause, so the key also resumes).
    std::vector<std::string> pauseButtons;
    // The keyboard and gamepad ride the player's bike; off when the autoplay bot rides it.
    bool rideFromInput = true;
    // Off: the game's buttons and other controls are neither drawn nor pressed (a replay's viewer).
    bool drawControls = true;

    // A player of its own in front of the game (a replay's viewer). Each hook returns true when it
    // used the event, which the game then never hears.
    // A key going down (not its repeats) or up: the game's key, or Key::None for one the game has
    // no name for; `name` is the key's name either way ("[", "=", "Home", "Space").
    std::function<bool(Key k, const std::string& name, bool down)> keyHook;
    // The pointer in drawable pixels: the left button, its moves, the wheel.
    struct Pointer {
        enum Kind { Down, Up, Move, Wheel } kind;
        float x = 0, y = 0;
        float wheel = 0;  // notches, away from the player positive
        bool leftHeld = false;
    };
    std::function<bool(const Pointer&)> pointerHook;
    // Steps the engine for a window frame of `realDt` seconds in place of one engine frame of it
    // (none while paused, several at a faster speed); the window draws the world once after it.
    std::function<void(double realDt)> step;
};

// Adds the gamepad mappings of an SDL mappings file (one pad a line), when it exists, to those SDL
// knows; the number added (0 without the file or on a bad one, which is logged).
int addGamepadMappings(const std::filesystem::path& file);

// Runs until the game quits, the window closes or the frame count is reached. Returns 0, or 1
// with a message when the window, the renderer or the screenshot fails.
int runGameWindow(Engine& engine, const GameWindowOptions& options, std::string* message);

}  // namespace dl
