// Replays: the recording of every ride into the data directory's replays/ folder, and
// `--replay FILE` headless: the ride ridden again from its recorded controls, its result printed
// and checked against the recording's.
#pragma once
#include <iosfwd>
#include <string>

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

// Reads the ride of `o.replay`: 0, or 2 with one line on `err` for a file that is no ride of a level.
int readRide(const Options& o, replay::Ride& ride, std::ostream& err);
// A fresh app's engine readied to ride `ride` again: an in-memory recorder, the player, the frame
// hook that puts the recorded controls on the bike.
ReplayPlayer* installReplay(Engine& engine, const replay::Ride& ride);
// The ride's level started as the ride began it: the store restored, the level handed over as the
// menu does, the store restored again, the race varied by the ride's seed. False with `message`.
bool startRide(Engine& engine, const replay::Ride& ride, std::string& message);
// The re-ride's ending against the recording's: outcome, result text and final pose to the bit.
bool sameEnding(const replay::Ending& got, const replay::Ending& want);

// What a scenario script's `level` and `seed` need from the app.
script::RideHooks scriptRideHooks();

}  // namespace dl
