// Watching a recorded ride in the window (`--replay FILE` without --headless): the ride ridden
// again exactly as the headless replay rides it, on a data directory of its own, one recorded
// frame after another at the recorded time steps, paced by the window's clock at ×0.25 to ×4;
// paused, sought by riding again from the start as fast as the machine goes, seen from the game's
// chase camera or a free one, with a line of status over the picture and the result at the end.
// Nothing of it is recorded.
#pragma once
#include "apps/dustline/Options.h"
#include "content/GameApp.h"

namespace dl {

// Exit status 0 when the ride was watched to its end with the recorded result and final pose (or
// the window closed before the end), 1 when it diverged, 2 for a bad file, 3 when the window fails.
int runReplayWindow(const Options& o, const LaunchOptions& launch);

// Starts the viewer of `file` as a process of its own beside the running game (the result panel's
// "Watch replay"), in a window of `width`×`height` or full screen; the game keeps its own state.
// The process id, or -1 when it could not start (logged).
int startReplayWindow(const std::filesystem::path& file, int width, int height, bool fullscreen);
// Whether the process started that way still runs; reaps it once it has ended.
bool replayWindowRunning(int pid);

}  // namespace dl
