/*
 * Rides a recorded ride again in a fresh game and checks that it ends the same, and also turns a
 * recording into a scenario script. readRide loads the file, installReplay sets up the player and
 * a recorder, and startRide puts the level into its starting state; they must run in that order
 * before the first frame. On each frame one input hook feeds the recorded controls to the bike and
 * lets the recorder read them back, so the second ride produces an ending of its own, which
 * sameEnding compares with the recorded one.
 */
#include "apps/dustline/ReplayMode.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <ostream>

#include "apps/dustline/LevelStart.h"
#include "apps/dustline/ProfileRace.h"
#include "scripting/RideScript.h"
#include "scripting/ScriptRide.h"
#include "scripting/ScriptSession.h"
#include "scripting/ScriptValue.h"
#include "core/PrefKeys.h"
#include "engine/core/Engine.h"
#include "engine/devices/InputState.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "platform/Prefs.h"

namespace dl {

namespace {

// The frame's start: a replay puts its recorded controls on the bike first, then the recorder
// reads what the bike was given.
void onFrameStart(void*, InputState& in) {
    // Either object may be absent: plain recording has no player, and once the player is done the
    // held controls are left as they are.
    if (ReplayPlayer* p = ReplayPlayer::active(); p && !p->done()) in.setHeldMask(p->frameStarted());
    if (ReplayRecorder* r = ReplayRecorder::active()) r->frameStarted(Engine::current().time().unscaledDeltaTime, in.heldMask());
}

Button* findButton(const std::string& path) { return script::findButtonByPath(Engine::current(), path); }

// The store is emptied first, so a key that the ride did not have cannot survive and change the
// race. An entry of an unknown type is skipped.
void restorePrefs(const replay::Ride& ride) {
    PreferenceStore& s = Prefs::store();
    s.deleteAll();
    for (const replay::Pref& p : ride.prefs) {
        switch (static_cast<PreferenceStore::Type>(p.type)) {
            case PreferenceStore::Type::Int: s.setInt(p.key, p.i); break;
            case PreferenceStore::Type::Float: s.setFloat(p.key, p.f); break;
            case PreferenceStore::Type::Text: s.setString(p.key, p.s); break;
            default: break;
        }
    }
}

// Stricter than comparing with ==: 0.0 and -0.0 count as different, while two NaNs with the same
// bits count as equal.
bool sameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

}  // namespace

ReplayRecorder* installRideRecording(Engine& engine) {
    // A recorder that is already active is handed back as it is, so calling again changes neither
    // its folder nor the hook.
    if (ReplayRecorder* r = ReplayRecorder::active()) return r;
    ReplayRecorder* r = ReplayRecorder::install(engine.dataDir() / "replays");
    engine.input().setFrameHook(&onFrameStart, nullptr);
    return r;
}

int readRide(const Options& o, replay::Ride& ride, std::ostream& err) {
    std::string error;
    if (!replay::readFile(o.replay, ride, error)) {
        err << "dustline: " << o.replay.string() << ": " << error << "\n";
        return 2;
    }
    // A file can be read without error and still be of no use here: its mode must be one the game
    // knows, and it needs at least one frame to ride.
    if (!prefs::modeByNumber(ride.mode) || ride.frames.empty()) {
        err << "dustline: " << o.replay.string() << ": the replay holds no ride of a level\n";
        return 2;
    }
    return 0;
}

ReplayPlayer* installReplay(Engine& engine, const replay::Ride& ride) {
    // The replay needs a recorder too, since the new ending is read from it; the empty path gives
    // it no replays folder.
    ReplayRecorder::install({});
    engine.input().setFrameHook(&onFrameStart, nullptr);
    return ReplayPlayer::install(ride, &findButton);
}

bool startRide(Engine& engine, const replay::Ride& ride, std::string& message) {
    // Restored before the start so that the level loads under the ride's own settings, and again
    // afterwards because starting a level may itself change the store.
    restorePrefs(ride);
    Options start;
    start.mode = ride.mode;
    // A recording counts levels from 0 and the options from 1, so a ride on level 6 starts as
    // level 7.
    start.level = ride.level + 1;
    start.ground = ride.ground;
    // The level handed over as the menu does, then the store exactly as the ride began.
    if (!startLevel(engine, start, message)) return false;
    restorePrefs(ride);
    // Has to follow startLevel: the riders and particle systems it changes belong to the loaded
    // scene, and GameManager::Instance is used here without a check.
    if (ride.hasSeed) varyRace(engine.world(), *GameManager::Instance, ride.seed);
    return true;
}

bool sameEnding(const replay::Ending& got, const replay::Ending& want) {
    return got.outcome == want.outcome && got.result == want.result && sameBits(got.pose, want.pose, 7);
}

int runHeadlessReplay(const Options& o, const LaunchOptions& launch, std::ostream& out, std::ostream& err) {
    replay::Ride ride;
    std::string error;
    if (int bad = readRide(o, ride, err)) return bad;
    // The ride again on a data directory of its own: the player's saved progress is never touched.
    LaunchOptions lo = launch;
    lo.headless = true;
    lo.offline = true;
    lo.echoLog = false;
    lo.dataDir = script::makeTemporaryDataDir(error);
    if (lo.dataDir.empty()) {
        err << "dustline: " << error << "\n";
        return 1;
    }
    int status = 1;
    {
        // Kept in an inner block so that the app is gone before its data directory is deleted.
        GameApp app;
        if (!app.open(lo, &error)) {
            err << "dustline: " << error << "\n";
        } else {
            Engine& engine = app.engine();
            ReplayPlayer* player = installReplay(engine, ride);
            ReplayRecorder* rec = ReplayRecorder::active();
            if (!startRide(engine, ride, error)) {
                err << "dustline: " << o.replay.string() << ": " << error << "\n";
                status = 2;
            } else {
                auto began = std::chrono::steady_clock::now();
                double ridden = 0;
                // Before the ride begins riding() may still be false, so ridesRecorded == 0 keeps
                // the loop going until then. It stops when the controls run out or when the
                // recorder has finished its first ride, whichever comes first.
                while (!player->done() && (rec->riding() || rec->ridesRecorded == 0)) {
                    // Presses go in ahead of the frame that is to see them, and nextDt is added up
                    // before the frame moves the player on.
                    player->pressBeforeFrame();
                    ridden += player->nextDt();
                    engine.frame(player->nextDt());
                }
                // The loop can stop on player->done() with the recorder still riding, so the ride
                // is closed before its ending is read.
                rec->finishNow();
                // The ride's own cost, without the start-up and the level's load, as --profile-race counts a race.
                double work = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                char timing[160];
                std::snprintf(timing, sizeof timing, "dustline: replayed %zu frames, %.1f s of game time in %.3f s (%.0fx real time)\n",
                              player->framesPlayed(), ridden, work, work > 0 ? ridden / work : 0.0);
                err << timing;
                const replay::Ending& want = ride.ending;
                const replay::Ending& got = rec->ride().ending;
                // Only the result text goes to `out`; the timing and any report of a divergence go
                // to `err`, so the output can be compared as it stands.
                out << got.result;
                // The frame count matters as well: a ride that ended before all its controls were
                // used is a divergence even if the text and pose agree.
                bool same = sameEnding(got, want) && player->framesPlayed() == ride.frames.size();
                if (same) {
                    status = 0;
                } else {
                    status = 1;
                    err << "dustline: the replay diverged after " << player->framesPlayed() << " of " << ride.frames.size()
                        << " frames: the recording ended\n" << want.result << "at";
                    for (float v : want.pose) err << " " << v;
                    err << "\nand the replay at";
                    for (float v : got.pose) err << " " << v;
                    err << "\n";
                }
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(lo.dataDir, ec);
    return status;
}

namespace {

// The level is passed on unchanged, counted from 1 as the options take it, unlike startRide, which
// converts from a recording.
bool startLevelHook(Engine& engine, int mode, int level, int ground, std::string& message) {
    Options start;
    start.mode = mode;
    start.level = level;
    start.ground = ground;
    return startLevel(engine, start, message);
}

bool varyRaceHook(Engine& engine, uint32_t seed, std::string& message) {
    // A script can ask for a seed before any race has been started, so this case gets a message.
    if (!GameManager::Instance) {
        message = "there is no race (GameManager) to vary";
        return false;
    }
    varyRace(engine.world(), *GameManager::Instance, seed);
    return true;
}

}  // namespace

script::RideHooks scriptRideHooks() { return {&startLevelHook, &varyRaceHook}; }

int writeReplayScript(const Options& o, std::ostream& out, std::ostream& err) {
    replay::Ride ride;
    if (int bad = readRide(o, ride, err)) return bad;
    const std::string text = script::rideScript(ride, o.replay.filename().string());
    // Written beside it under a temporary name, then renamed: no half script is ever left.
    std::filesystem::path tmp = o.toScript;
    // Added to the full name, so ride.txt is written as ride.txt.tmp in the same directory and the
    // rename stays within one file system.
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        // Closed before the check because buffered text may reach the disk only now; a full disk
        // then shows up as a failed stream and not as a short script.
        f.close();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            err << "dustline: cannot write " << o.toScript.string() << "\n";
            return 1;
        }
    }
    std::error_code ec;
    // On Linux the rename replaces an existing script in one step, so a reader sees either the old
    // text or the new.
    std::filesystem::rename(tmp, o.toScript, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        err << "dustline: cannot write " << o.toScript.string() << ": " << ec.message() << "\n";
        return 1;
    }
    out << "wrote " << o.toScript.string() << "\n";
    return 0;
}

}  // namespace dl
