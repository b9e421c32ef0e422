// Every level of every mode ridden by the bot and recorded, then ridden again from its recording
// the way `dustline --headless --replay FILE` rides it: the same result, and the same final pose to
// the last bit. Each level rides in a child process of its own: the recorder and the player are
// one a process, as in the game, and outlive the engine that made them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/dustline/LevelStart.h"
#include "apps/dustline/Options.h"
#include "apps/dustline/ReplayMode.h"
#include "content/GameApp.h"
#include "core/PrefKeys.h"
#include "game/ReplayFile.h"
#include "platform/Prefs.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct Level {
    int mode;
    int level;   // counted from 1
    int ground;  // the arena's: 0 green, 1 snow, 2 desert
};

const char* const kGroundNames[] = {"Green", "Snow", "Desert"};
// The arena panel's levels, one a ground.
constexpr int kArenaLevels = 3;

// What the child saw, handed back through a file.
struct Seen {
    int rideStatus = -1;
    std::string rideOut, rideErr;
    std::string file, readError;
    int outcome = -1;
    std::string recordedResult;
    size_t frames = 0;
    double gameSeconds = 0;
    int replayStatus = -1;
    std::string replayOut, replayErr;
    double rideWall = 0, replayWall = 0;
};

void put(std::ostream& o, const std::string& s) { o << s.size() << '\n' << s; }
std::string get(std::istream& in) {
    size_t n = 0;
    in >> n;
    in.get();
    std::string s(n, '\0');
    in.read(s.data(), static_cast<std::streamsize>(n));
    return s;
}

void save(const Seen& s, const fs::path& to) {
    std::ofstream o(to, std::ios::binary);
    put(o, std::to_string(s.rideStatus));
    put(o, s.rideOut);
    put(o, s.rideErr);
    put(o, s.file);
    put(o, s.readError);
    put(o, std::to_string(s.outcome));
    put(o, s.recordedResult);
    put(o, std::to_string(s.frames));
    put(o, std::to_string(s.gameSeconds));
    put(o, std::to_string(s.replayStatus));
    put(o, s.replayOut);
    put(o, s.replayErr);
    put(o, std::to_string(s.rideWall));
    put(o, std::to_string(s.replayWall));
}

bool load(Seen& s, const fs::path& from) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    s.rideStatus = std::stoi(get(in));
    s.rideOut = get(in);
    s.rideErr = get(in);
    s.file = get(in);
    s.readError = get(in);
    s.outcome = std::stoi(get(in));
    s.recordedResult = get(in);
    s.frames = std::stoul(get(in));
    s.gameSeconds = std::stod(get(in));
    s.replayStatus = std::stoi(get(in));
    s.replayOut = get(in);
    s.replayErr = get(in);
    s.rideWall = std::stod(get(in));
    s.replayWall = std::stod(get(in));
    return static_cast<bool>(in);
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The child's work: the bot's ride as `dustline --headless --autoplay --mode M --level N` rides it,
// recording on; then the recording ridden again as `--headless --replay FILE`.
Seen rideAndReplay(const Level& l, const fs::path& dir) {
    Seen s;
    dl::Options o;
    o.headless = true;
    o.autoplay = true;
    o.mode = l.mode;
    o.level = l.level;
    o.ground = l.mode == 3 ? l.ground : -1;
    {
        dl::LaunchOptions lo;
        lo.dataDir = dir / "data";
        lo.offline = true;
        lo.echoLog = false;
        dl::GameApp app;
        std::string message;
        if (!app.open(lo, &message)) {
            s.rideErr = message;
            return s;
        }
        dl::Prefs::setInt(Keys::Selected, (l.level + l.ground) % 6);  // bikes of both rider lists in turn
        dl::installRideRecording(app.engine());
        std::ostringstream out, err;
        auto t0 = std::chrono::steady_clock::now();
        s.rideStatus = dl::runAutoplayLevel(app.engine(), o, out, err);
        s.rideWall = since(t0);
        s.rideOut = out.str();
        s.rideErr = err.str();
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "data" / "replays", ec))
        if (e.path().extension() == ".dlr") s.file = e.path().string();
    if (s.file.empty()) return s;
    dl::replay::Ride ride;
    if (!dl::replay::readFile(s.file, ride, s.readError)) return s;
    s.outcome = static_cast<int>(ride.ending.outcome);
    s.recordedResult = ride.ending.result;
    s.frames = ride.frames.size();
    for (const auto& f : ride.frames) s.gameSeconds += f.dt;

    dl::Options r;
    r.headless = true;
    r.replay = s.file;
    dl::LaunchOptions lo;
    std::ostringstream out, err;
    auto t0 = std::chrono::steady_clock::now();
    s.replayStatus = dl::runHeadlessReplay(r, lo, out, err);
    s.replayWall = since(t0);
    s.replayOut = out.str();
    s.replayErr = err.str();
    return s;
}

class ReplayEveryLevelTest : public ::testing::TestWithParam<Level> {};

TEST_P(ReplayEveryLevelTest, TheBotsRideReplaysToItsResultAndPose) {
    const Level l = GetParam();
    dl::test::TempDir dir("dl-replay-level");
    const fs::path report = dir.path() / "seen";
    std::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0) << "fork failed";
    if (child == 0) {
        int code = 0;
        try {
            save(rideAndReplay(l, dir.path()), report);
        } catch (...) {
            code = 3;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the ride's process ended with status " << status;
    Seen s;
    ASSERT_TRUE(load(s, report));

    ASSERT_EQ(s.rideStatus, 0) << s.rideOut << s.rideErr;
    ASSERT_FALSE(s.file.empty()) << "the ride left no recording in replays/";
    ASSERT_EQ(s.readError, "");
    EXPECT_EQ(s.outcome, static_cast<int>(dl::replay::Outcome::Complete)) << s.recordedResult;
    EXPECT_EQ(s.replayStatus, 0) << s.replayErr;
    EXPECT_EQ(s.replayOut, s.recordedResult);
    // Nothing on the error stream but the one line of the replay's own timing.
    EXPECT_EQ(s.replayErr.rfind("dustline: replayed " + std::to_string(s.frames) + " frames, ", 0), 0u) << s.replayErr;
    EXPECT_EQ(s.replayErr.find('\n'), s.replayErr.size() - 1) << s.replayErr;

    const prefs::ModeInfo* m = prefs::modeByNumber(l.mode);
    std::printf("%s level %d%s: %zu frames (%.1f s of game time); ridden in %.2f s, replayed in %.2f s (%.0fx real time)\n",
                m->word, l.level, l.mode == 3 ? (std::string(" on ") + kGroundNames[l.ground]).c_str() : "", s.frames,
                s.gameSeconds, s.rideWall, s.replayWall, s.replayWall > 0 ? s.gameSeconds / s.replayWall : 0.0);
}

// Each level of the menu's lists, and each arena ground's course.
std::vector<Level> everyLevel() {
    std::vector<Level> v;
    for (int mode : {1, 2, 4})
        for (int level = 1; level <= prefs::modeByNumber(mode)->levelsOffered; ++level) v.push_back({mode, level, 0});
    // Each arena ground rides its own course.
    for (int level = 1; level <= kArenaLevels; ++level) v.push_back({3, level, (level - 1) % 3});
    return v;
}

std::string levelName(const ::testing::TestParamInfo<Level>& i) {
    static const char* modes[] = {"", "Race", "Stunt", "Arena", "Challenge"};
    std::string n = std::string(modes[i.param.mode]) + std::to_string(i.param.level);
    return i.param.mode == 3 ? n + kGroundNames[i.param.ground] : n;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, ReplayEveryLevelTest, ::testing::ValuesIn(everyLevel()), levelName);

}  // namespace
