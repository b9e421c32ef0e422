#include "apps/dustline/ReplayMode.h"

#include <cstring>
#include <ostream>

#include "apps/dustline/LevelStart.h"
#include "apps/dustline/ProfileRace.h"
#include "apps/dustline/ScriptSession.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/InputState.h"
#include "engine/Scenes.h"
#include "engine/World.h"
#include "platform/Prefs.h"

namespace dl {

namespace {

// The frame's start: a replay puts its recorded controls on the bike first, then the recorder
// reads what the bike was given.
void onFrameStart(void*, InputState& in) {
    if (ReplayPlayer* p = ReplayPlayer::active(); p && !p->done()) in.setHeldMask(p->frameStarted());
    if (ReplayRecorder* r = ReplayRecorder::active()) r->frameStarted(Engine::current().time().unscaledDeltaTime, in.heldMask());
}

Button* findButton(const std::string& path) {
    // The first button whose object path matches, active ones first, as a player sees them.
    Button* inactive = nullptr;
    Button* found = nullptr;
    Engine::current().world().forEachObject([&](GameObject* o) {
        if (found) return false;
        Button* b = o->getComponent<Button>();
        if (!b) return true;
        std::string p = o->name;
        for (const GameObject* a = o->parent(); a; a = a->parent()) p = a->name + "/" + p;
        if (p != path) return true;
        if (o->activeInHierarchy()) found = b;
        else if (!inactive) inactive = b;
        return true;
    }, true);
    return found ? found : inactive;
}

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

bool sameBits(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

}  // namespace

ReplayRecorder* installRideRecording(Engine& engine) {
    if (ReplayRecorder* r = ReplayRecorder::active()) return r;
    ReplayRecorder* r = ReplayRecorder::install(engine.dataDir() / "replays");
    engine.input().setFrameHook(&onFrameStart, nullptr);
    return r;
}

int runHeadlessReplay(const Options& o, const LaunchOptions& launch, std::ostream& out, std::ostream& err) {
    replay::Ride ride;
    std::string error;
    if (!replay::readFile(o.replay, ride, error)) {
        err << "dustline: " << o.replay.string() << ": " << error << "\n";
        return 2;
    }
    if (!prefs::modeByNumber(ride.mode) || ride.frames.empty()) {
        err << "dustline: " << o.replay.string() << ": the replay holds no ride of a level\n";
        return 2;
    }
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
        GameApp app;
        if (!app.open(lo, &error)) {
            err << "dustline: " << error << "\n";
        } else {
            Engine& engine = app.engine();
            ReplayRecorder* rec = ReplayRecorder::install({});
            engine.input().setFrameHook(&onFrameStart, nullptr);
            ReplayPlayer* player = ReplayPlayer::install(ride, &findButton);
            restorePrefs(ride);
            Options start;
            start.mode = ride.mode;
            start.level = ride.level + 1;
            start.ground = ride.ground;
            // The level handed over as the menu does, then the store exactly as the ride began.
            if (!startLevel(engine, start, error)) {
                err << "dustline: " << o.replay.string() << ": " << error << "\n";
                status = 2;
            } else {
                restorePrefs(ride);
                if (ride.hasSeed) varyRace(engine.world(), *GameManager::Instance, ride.seed);
                while (!player->done() && (rec->riding() || rec->ridesRecorded == 0)) {
                    player->pressBeforeFrame();
                    engine.frame(player->nextDt());
                }
                rec->finishNow();
                const replay::Ending& want = ride.ending;
                const replay::Ending& got = rec->ride().ending;
                out << got.result;
                bool same = got.outcome == want.outcome && got.result == want.result && sameBits(got.pose, want.pose, 7) &&
                            player->framesPlayed() == ride.frames.size();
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

}  // namespace dl
