// Replays: the recording of every ride into the data directory's replays/ folder, and
// `--replay FILE` headless: the ride ridden again from its recorded controls, its result printed
// and checked against the recording's.
#pragma once
#include <iosfwd>

#include "apps/dustline/Options.h"
#include "scripting/ScriptRunner.h"
#include "content/GameApp.h"
#include "game/ReplayRecorder.h"

namespace dl {

// The recorder on its surviving object, hooked to the frame's start; once a process.
ReplayRecorder* installRideRecording(Engine& engine);

// Exit status 0 when the ride ended with the recorded result and the final pose to the last bit,
// 1 when it diverged, 2 for a file that is not a replay of this game (one line on `err`).
int runHeadlessReplay(const Options& o, const LaunchOptions& launch, std::ostream& out, std::ostream& err);

// --replay FILE --to-script OUT: the ride written as a scenario script that starts the same level,
// holds the recorded controls frame by frame and expects the recorded result. Exit status 0
// written, 1 not written, 2 for a file that is not a replay of this game (one line on `err`).
int writeReplayScript(const Options& o, std::ostream& out, std::ostream& err);

// What a scenario script's `level` and `seed` need from the app.
script::RideHooks scriptRideHooks();

}  // namespace dl
