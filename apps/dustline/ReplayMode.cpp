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
    if (ReplayPlayer* p = ReplayPlayer::active(); p && !p->done()) in.setHeldMask(p->frameStarted());
    if (ReplayRecorder* r = ReplayRecorder::active()) r->frameStarted(Engine::current().time().unscaledDeltaTime, in.heldMask());
}

Button* findButton(const std::string& path) { return script::findButtonByPath(Engine::current(), path); }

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

int readRide(const Options& o, replay::Ride& ride, std::ostream& err) {
    std::string error;
    if (!replay::readFile(o.replay, ride, error)) {
        err << "dustline: " << o.replay.string() << ": " << error << "\n";
        return 2;
    }
    if (!prefs::modeByNumber(ride.mode) || ride.frames.empty()) {
        err << "dustline: " << o.replay.string() << ": the replay holds no ride of a level\n";
        return 2;
    }
    return 0;
}

ReplayPlayer* installReplay(Engine& engine, const replay::Ride& ride) {
    ReplayRecorder::install({});
    engine.input().setFrameHook(&onFrameStart, nullptr);
    return ReplayPlayer::install(ride, &findButton);
}

bool startRide(Engine& engine, const replay::Ride& ride, std::string& message) {
    restorePrefs(ride);
    Options start;
    start.mode = ride.mode;
    start.level = ride.level + 1;
    start.ground = ride.ground;
    // The level handed over as the menu does, then the store exactly as the ride began.
    if (!startLevel(engine, start, message)) return false;
    restorePrefs(ride);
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
                while (!player->done() && (rec->riding() || rec->ridesRecorded == 0)) {
                    player->pressBeforeFrame();
                    ridden += player->nextDt();
                    engine.frame(player->nextDt());
                }
                rec->finishNow();
                // The ride's own cost, without the start-up and the level's load, as --profile-race counts a race.
                double work = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                char timing[160];
                std::snprintf(timing, sizeof timing, "dustline: replayed %zu frames, %.1f s of game time in %.3f s (%.0fx real time)\n",
                              player->framesPlayed(), ridden, work, work > 0 ? ridden / work : 0.0);
                err << timing;
                const replay::Ending& want = ride.ending;
                const replay::Ending& got = rec->ride().ending;
                out << got.result;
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

std::string g9(float v) {
    // Nine significant digits read back to the same float.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string keyWord(const std::string& k) {
    bool bare = !k.empty() && !(k[0] >= '0' && k[0] <= '9');
    for (char c : k)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) bare = false;
    return bare ? k : script::quoteText(k);
}

bool sameControls(const replay::FrameControls& a, const replay::FrameControls& b) {
    return std::memcmp(&a.dt, &b.dt, sizeof(float)) == 0 && std::memcmp(&a.throttle, &b.throttle, sizeof(float)) == 0 &&
           std::memcmp(&a.steer, &b.steer, sizeof(float)) == 0 && a.brake == b.brake && a.nitro == b.nitro && a.keys == b.keys;
}

std::string holdLine(const replay::FrameControls& f, size_t frames) {
    std::string l = "hold " + std::to_string(frames);
    if (f.throttle != 0) l += " throttle " + g9(f.throttle);
    if (f.steer != 0) l += " steer " + g9(f.steer);
    if (f.brake) l += " brake";
    if (f.nitro) l += " nitro";
    if (f.keys) {
        l += " keys";
        for (size_t i = 0; i < 64; ++i)
            if ((f.keys >> i) & 1) l += std::string(" ") + keyName(static_cast<Key>(i));
    }
    // The script's own clock is 1/60 s a frame; another step (a window's frame) is written out.
    if (f.dt != static_cast<float>(1.0 / 60)) l += " dt " + g9(f.dt);
    return l + "\n";
}

// "X.XXs" as the result prints a time: expected within the rounding of its two decimals.
void expectAround(std::ostream& s, const std::string& ref, const std::string& text) {
    double v = 0;
    if (std::sscanf(text.c_str(), "%lf", &v) != 1) return;
    char buf[160];
    std::snprintf(buf, sizeof buf, "expect %s >= %.3f\nexpect %s <= %.3f\n", ref.c_str(), v - 0.005, ref.c_str(), v + 0.005);
    s << buf;
}

std::vector<std::string> columns(const std::string& line) {
    // The result's columns are parted by two blanks or more.
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        size_t gap = line.find("  ", i);
        out.push_back(line.substr(i, gap - i));
        if (gap == std::string::npos) break;
        i = line.find_first_not_of(' ', gap);
    }
    return out;
}

std::string scriptOf(const replay::Ride& ride, const std::string& source) {
    static const char* const grounds[] = {"green", "snow", "desert"};
    const prefs::ModeInfo* m = prefs::modeByNumber(ride.mode);
    const bool arena = ride.mode == 3;
    const int ground = ride.ground >= 0 && ride.ground < 3 ? ride.ground : 0;
    std::ostringstream s;
    s << "# A recorded ride, written as a scenario from the replay " << source << "\n";
    s << "# level: " << m->word << " level " << ride.level + 1 << (arena ? std::string(" (ground ") + grounds[ground] + ")" : "")
      << "; bike: " << (ride.bike.empty() ? "(none)" : ride.bike) << "; seed: " << (ride.hasSeed ? std::to_string(ride.seed) : "none")
      << "; game version: " << ride.version << "\n";
    s << "# " << ride.frames.size() << " frames; the recording ended:\n";
    for (size_t a = 0, b; a < ride.ending.result.size(); a = b + 1) {
        b = ride.ending.result.find('\n', a);
        if (b == std::string::npos) b = ride.ending.result.size();
        s << "#   " << ride.ending.result.substr(a, b - a) << "\n";
    }
    s << "\n# The store as the ride began.\nprefs-clear\n";
    for (const replay::Pref& p : ride.prefs) {
        switch (static_cast<PreferenceStore::Type>(p.type)) {
            case PreferenceStore::Type::Int: s << "prefs-set " << keyWord(p.key) << " int " << p.i << "\n"; break;
            case PreferenceStore::Type::Float:
                if (std::isfinite(p.f)) s << "prefs-set " << keyWord(p.key) << " float " << g9(p.f) << "\n";
                break;
            case PreferenceStore::Type::Text: s << "prefs-set " << keyWord(p.key) << " text " << script::quoteText(p.s) << "\n"; break;
            default: break;
        }
    }
    s << "level " << m->word << " " << ride.level + 1 << (arena ? std::string(" ground ") + grounds[ground] : "") << "\n";
    if (ride.hasSeed) s << "seed " << ride.seed << "\n";
    s << "\n# The controls, frame by frame.\n";
    size_t press = 0;
    const size_t n = ride.frames.size();
    for (size_t f = 0; f < n;) {
        for (; press < ride.presses.size() && ride.presses[press].frame == f; ++press) {
            const replay::Press& p = ride.presses[press];
            const char* when = p.phase == replay::Phase::InFrame ? " in-frame" : "";
            if (p.kind == replay::PressKind::Reset) s << "reset-bike" << when << "\n";
            else s << "click " << script::quoteText(p.path) << when << "\n";
        }
        size_t end = f + 1;
        const size_t nextPress = press < ride.presses.size() ? ride.presses[press].frame : n;
        while (end < n && end < nextPress && sameControls(ride.frames[end], ride.frames[f])) ++end;
        s << holdLine(ride.frames[f], end - f);
        f = end;
    }

    s << "\n# How it ended.\n";
    const replay::Outcome o = ride.ending.outcome;
    s << "expect GameManager.CompletePanel.activeInHierarchy == " << (o == replay::Outcome::Complete ? "true" : "false") << "\n";
    s << "expect GameManager.FailPanel.activeInHierarchy == " << (o == replay::Outcome::Lost ? "true" : "false") << "\n";
    size_t row = 0;
    for (size_t a = ride.ending.result.find('\n'), b; a != std::string::npos && a + 1 < ride.ending.result.size(); a = b) {
        b = ride.ending.result.find('\n', a + 1);
        std::string line = ride.ending.result.substr(a + 1, (b == std::string::npos ? ride.ending.result.size() : b) - a - 1);
        std::vector<std::string> cols = columns(line);
        if (cols.size() == 2 && cols[0] == "Coins") s << "expect pref " << Keys::Coin << " == " << cols[1] << "\n";
        else if (cols.size() == 2 && cols[0] == "Time left") expectAround(s, "GameManager.CountDown.timeRemaining", cols[1]);
        else if (cols.size() == 2 && cols[0] == "Best" && cols[1] != "N/A") {
            if (const char* key = prefs::bestTimeKey(ground)) expectAround(s, std::string("pref ") + key, cols[1]);
        } else if (ride.mode == 1 && o == replay::Outcome::Complete && cols.size() == 3) {
            // The finish table, row by row as the result panel shows it.
            std::string i = std::to_string(row++);
            s << "expect GameManager.ai_Rank[" << i << "].text == " << script::quoteText(cols[0]) << "\n";
            s << "expect GameManager.ai_name[" << i << "].text == " << script::quoteText(cols[1]) << "\n";
            s << "expect GameManager.ai_Score[" << i << "].text == " << script::quoteText(cols[2]) << "\n";
        } else if (ride.mode == 1 && o == replay::Outcome::Lost && cols.size() == 2) {
            s << "expect GameManager.aiNames[" << row++ << "] == " << script::quoteText(cols[1]) << "\n";
        }
    }
    const float* p = ride.ending.pose;
    s << "expect player.position == " << g9(p[0]) << " " << g9(p[1]) << " " << g9(p[2]) << "\n";
    return s.str();
}

bool startLevelHook(Engine& engine, int mode, int level, int ground, std::string& message) {
    Options start;
    start.mode = mode;
    start.level = level;
    start.ground = ground;
    return startLevel(engine, start, message);
}

bool varyRaceHook(Engine& engine, uint32_t seed, std::string& message) {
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
    const std::string text = scriptOf(ride, o.replay.filename().string());
    // Written beside it under a temporary name, then renamed: no half script is ever left.
    std::filesystem::path tmp = o.toScript;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << text;
        f.close();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            err << "dustline: cannot write " << o.toScript.string() << "\n";
            return 1;
        }
    }
    std::error_code ec;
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
