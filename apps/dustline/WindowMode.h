// The game in a window: the real desktop device, the window's input, drawing and sound, from the
// first scene (or the one --scene names) until the player quits; with --screenshot, the picture
// of frame N on the fixed clock. A scenario script with --screenshot runs exactly as it does
// headless, drawn in a window, and saves the picture of its last frame.
#pragma once
#include "apps/dustline/Options.h"
#include "content/GameApp.h"

namespace dl {

// `app` is open and no scene is loaded yet. Returns the exit status.
int runWindow(GameApp& app, const Options& o);

// Runs the scenario of `o.script` on its own fresh game, drawn in a window, then writes the last
// frame to `o.screenshot`. Returns the script's exit status (0, 1, 2), or 3 when the window or the
// screenshot fails.
int runScriptWindow(const Options& o, const LaunchOptions& launch);

}  // namespace dl
