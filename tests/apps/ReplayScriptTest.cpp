// A recorded ride written as a scenario script (--replay FILE --to-script OUT) passes as a script,
// fails once one frame's controls change the ride, reads as a header and folded holds, and a bad
// replay is refused with one line. The script commands it uses are checked for their shape.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "scripting/ScriptParser.h"
#include "game/ReplayFile.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using dl::test::runGame;

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so
// the searches made on the result then fail instead of passing.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each mode goes round twice: ride, recording, script, scripted run. The first script comes from
// the untouched recording and must pass; the second comes from a copy with one altered frame and
// must fail, which shows that the script really checks the ride.
TEST(ReplayScriptTest, ABotRideWrittenAsAScriptPassesAndFailsOnceOneFrameChanges) {
    for (const char* mode : {"race", "stunt"}) {
        SCOPED_TRACE(mode);
        dl::test::TempDir dir("dl-toscript");
        auto ride = runGame(std::string("--headless --autoplay --mode ") + mode + " --data-dir " + dir.path().string());
        ASSERT_EQ(ride.status, 0) << ride.out << ride.err;
        fs::path file = fs::directory_iterator(dir.path() / "replays")->path();
        dl::replay::Ride rec;
        std::string error;
        ASSERT_TRUE(dl::replay::readFile(file, rec, error)) << error;

        fs::path script = dir.path() / "ride.dls";
        auto written = runGame("--replay " + file.string() + " --to-script " + script.string());
        ASSERT_EQ(written.status, 0) << written.err;
        std::string text = readAll(script);
        EXPECT_NE(text.find(std::string("# level: ") + mode + " level 1; bike: " + rec.bike + "; seed: none; game version: " + rec.version),
                  std::string::npos) << text;
        // Runs of equal controls are one line each: far fewer holds than frames, and some hold many.
        std::smatch m;
        // A line starting "hold 45" adds one to holds and offers 45 to longest; other lines count
        // for nothing.
        size_t holds = 0, longest = 0;
        std::regex hold("^hold ([0-9]+)");
        std::istringstream lines(text);
        for (std::string l; std::getline(lines, l);)
            if (std::regex_search(l, m, hold)) ++holds, longest = std::max(longest, static_cast<size_t>(std::stoul(m[1])));
        // A recording of 600 frames must fold into fewer than 300 hold lines, and at least one
        // hold must cover 31 frames or more.
        EXPECT_LT(holds, rec.frames.size() / 2);
        EXPECT_GT(longest, 30u);

        auto passed = runGame("--headless --script " + script.string());
        EXPECT_EQ(passed.status, 0) << passed.err;

        // The frame ReplayTest changes: full reverse and lock half a second into the throttle.
        size_t at = 0;
        while (at < rec.frames.size() && rec.frames[at].throttle < 0.5f) ++at;
        // If the throttle first reaches 0.5 at frame 40, frame 70 is changed. When no frame
        // reaches it, the loop stops at the frame count, so the bound check below catches that
        // case as well as a ride that ends too soon.
        at += 30;
        ASSERT_LT(at, rec.frames.size());
        // The copy keeps the ending of the untouched ride, which the altered controls no longer
        // lead to.
        dl::replay::Ride changed = rec;
        changed.frames[at].throttle = -1;
        changed.frames[at].steer = 1;
        fs::path bad = dir.path() / "changed.dlr", badScript = dir.path() / "changed.dls";
        // Encoding the ride anew keeps the file well formed. A byte patched in place would be
        // refused for its checksum, as ReplayTest shows, and no script would come of it.
        ASSERT_TRUE(dl::replay::writeFile(bad, changed, error)) << error;
        ASSERT_EQ(runGame("--replay " + bad.string() + " --to-script " + badScript.string()).status, 0);
        // The altered frame matches neither neighbour, so it cannot be folded into a longer run
        // and gets a hold of one frame.
        EXPECT_NE(readAll(badScript).find("hold 1 throttle -1 steer 1"), std::string::npos);
        auto failed = runGame("--headless --script " + badScript.string());
        // Status 1 is a script that ran and failed; refused input gives 2.
        EXPECT_EQ(failed.status, 1) << failed.err;
        EXPECT_EQ(failed.err.rfind("FAIL line ", 0), 0u) << failed.err;
    }
}

TEST(ReplayScriptTest, ABadReplayIsRefusedWithOneLineAndNoScript) {
    dl::test::TempDir dir("dl-toscript-bad");
    fs::path f = dir.path() / "bad.dlr", out = dir.path() / "out.dls";
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the game starts.
    std::ofstream(f, std::ios::binary) << "not a replay at all\n";
    auto r = runGame("--replay " + f.string() + " --to-script " + out.string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad header"), std::string::npos) << r.err;
    // The first newline must also be the last character, which means exactly one line. Empty
    // output would satisfy this too, since both sides wrap to the largest size_t; the search for
    // the message above rules that out.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
    // Asking for a script without naming a replay is refused as well.
    EXPECT_EQ(runGame("--headless --to-script " + out.string()).status, 2);
}

TEST(ReplayScriptTest, RideCommandsAreCheckedBeforeAnythingRuns) {
    struct Case {
        const char* line;
        const char* says;  // empty: accepted
    } cases[] = {
        {"hold 3", ""},
        {"hold 12 throttle 1 steer -0.25 brake nitro keys Left 7 dt 0.02", ""},
        {"hold 0", "frames from 1"},
        {"hold 2 throttle 1.5", "throttle needs a number from -1 to 1"},
        {"hold 2 steer", "steer needs a number"},
        {"hold 2 brake brake", "brake given twice"},
        {"hold 2 keys", "keys needs at least one key name"},
        {"hold 2 keys Banana", "unknown key 'Banana'"},
        {"hold 2 wheelie", "unknown control wheelie"},
        {"hold 2 dt 0", "dt needs a number of seconds above 0"},
        {"level race 1", ""},
        {"level arena 2 ground snow", ""},
        {"level race 0", "level number from 1"},
        {"level race 1 ground snow", "only the arena has grounds"},
        {"level flight 1", "race or stunt or arena or challenge"},
        {"seed 4294967295", ""},
        {"seed 4294967296", "0 to 4294967295"},
        {"click \"Canvas/Next\" in-frame", ""},
        {"click Canvas", "quoted text"},
        {"reset-bike in-frame", ""},
        {"reset-bike later", "in-frame"},
        {"back-to-track", ""},
        {"back-to-track in-frame", ""},
        {"back-to-track now", "in-frame"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dl::script::Script s;
        int line = 0;
        std::string error;
        bool ok = dl::script::parseScript(c.line, s, line, error);
        EXPECT_EQ(ok, *c.says == 0) << error;
        if (*c.says) {
            EXPECT_NE(error.find(c.says), std::string::npos) << error;
        }
    }
}

TEST(ReplayScriptTest, ARunWithoutALevelRefusesTheRideCommands) {
    dl::test::TempDir dir("dl-toscript-nolevel");
    for (const char* line : {"hold 3", "click \"A/B\" in-frame", "back-to-track in-frame"}) {
        SCOPED_TRACE(line);
        fs::path f = dir.path() / "s.dls";
        std::ofstream(f) << line << "\n";
        auto r = runGame("--headless --script " + f.string());
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("needs a level started with level first"), std::string::npos) << r.err;
    }
    fs::path f = dir.path() / "click.dls";
    std::ofstream(f) << "click \"No/Such/Button\"\n";
    auto r = runGame("--headless --script " + f.string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("there is no button at No/Such/Button"), std::string::npos) << r.err;
    std::ofstream(f) << "back-to-track\n";
    r = runGame("--headless --script " + f.string());
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cannot back-to-track: there is no race"), std::string::npos) << r.err;
}

}  // namespace
