// Any level from the command line: --headless --autoplay --mode M --level N [--ground G] rides it
// with the bot and prints its result, and the window starts on it. What the runs leave in the
// preference store is read back by a scenario script on the same data directory.
#include <gtest/gtest.h>

#include "support/RunGame.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using dl::test::runGame;

class LevelStartTest : public ::testing::Test {
protected:
    LevelStartTest() {
        dir = fs::temp_directory_path() / ("dl-levelstart-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~LevelStartTest() override { fs::remove_all(dir); }
    std::string data(const std::string& name) const { return (dir / name).string(); }
    // Runs the expectations on the data directory: empty when they all held, else what failed.
    std::string expectStored(const std::string& dataDir, const std::string& lines) {
        fs::path script = dir / "check.dls";
        std::ofstream(script) << lines;
        auto r = runGame("--headless --data-dir " + dataDir + " --script " + script.string());
        return r.status == 0 ? std::string() : r.out + r.err;
    }
    fs::path dir;
};

TEST_F(LevelStartTest, EachModeIsRiddenToItsResult) {
    struct Case {
        const char* args;
        const char* says[3];
    };
    const Case cases[] = {
        {"--mode race --level 2", {"Race level 2\nRace complete\nRank  Name              Score\n", "You", "\n02    "}},
        {"--mode stunt --level 2", {"Stunt level 2 complete\nTime       ", "\nTime left  ", "s of 59.00s\nCoins      +100\n"}},
        {"--mode challenge --level 1", {"Challenge level 1 complete\nTime       ", "\nCoins      +100\n", ""}},
        {"--mode arena --ground desert", {"Arena level 3 (Desert) complete\nTime       ", ", a new best\n", "Coins      +100\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        auto r = runGame(std::string("--headless --autoplay ") + c.args + " --data-dir " + data("each"));
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        for (const char* s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << "no '" << s << "' in\n" << r.out;
    }
    // The hand-over went through the store as the menu makes it.
    EXPECT_EQ(expectStored(data("each"), "expect pref GameMode == 3\nexpect pref CurrentArenaLvlIndex == 2\n"
                                         "expect pref CurrentStuntLvlIndex == 1\nexpect pref CurrentLvlIndex == 1\n"
                                         "expect pref Arena == 2\nexpect pref coin >= 360\n"),
              "");
}

TEST_F(LevelStartTest, AnArenaTimeCountsForItsGroundOnlyAndIsNotANewBestTwice) {
    const std::string ride = "--headless --autoplay --mode arena --ground snow --data-dir " + data("arena");
    auto first = runGame(ride);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    // The ground's own course: Snow rides arena level 2.
    EXPECT_NE(first.out.find("Arena level 2 (Snow) complete\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find(", a new best\n"), std::string::npos) << first.out;
    // The time printed is the best stored: the bot rides the same line again, so no new best.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(first.out, m, std::regex("\nTime       ([0-9]+\\.[0-9]{2})s\n"))) << first.out;
    const std::string time = m[1];
    auto second = runGame(ride);
    ASSERT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("Best       " + time + "s\n"), std::string::npos) << second.out;
    EXPECT_EQ(second.out.find("a new best"), std::string::npos) << second.out;
    const double t = std::stod(time);
    EXPECT_EQ(expectStored(data("arena"), "expect pref SnowBestTime >= " + std::to_string(t - 0.01) + "\nexpect pref SnowBestTime <= " +
                                              std::to_string(t + 0.01) + "\nexpect pref GreenBestTime == absent\n"
                                              "expect pref DesertBestTime == absent\n"),
              "");
}

TEST_F(LevelStartTest, TheWindowStartsOnTheLevelAndAFirstStartKeepsItsNamePanel) {
    const std::string shot = data("shot.png");
    auto r = runGame("--mode challenge --level 3 --offline --frames 5 --window-size 320x180 --screenshot " + shot + " --data-dir " +
                     data("window"));
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(shot));
    std::ifstream log(dir / "window" / "log.txt");
    std::stringstream all;
    all << log.rdbuf();
    EXPECT_NE(all.str().find("Scene GamePlayOffRoad built"), std::string::npos) << all.str();
    // The race scene took the level: a refused hand-over logs why and goes back to the menu.
    EXPECT_EQ(all.str().find("Race setup:"), std::string::npos) << all.str();
    EXPECT_EQ(all.str().find("Scene MainMenu built"), std::string::npos) << all.str();
    // The menu still asks the player's name at its first visit.
    EXPECT_EQ(expectStored(data("window"), "expect pref FirstTime == absent\nexpect pref GameMode == 4\n"
                                           "expect pref CurrentChallengeLvlIndex == 2\n"),
              "");
}

}  // namespace
