// Every level of every mode, ridden headless by the autoplay bot from the menu to the complete
// panel. Race, stunt and challenge levels are opened by pressing their button in the real menu's
// level list; arena level 1 by picking each ground on the menu's arena panel and pressing Start.
// The arena panel offers no other level, so the further arena levels are opened with the keys the
// level list writes. Each ride's time is kept and printed as a table: a race must take its rider
// 45 to 120 seconds, and a stunt level must allow at least the time the bot needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../game/RaceFixture.h"
#include "content/AutoplayBot.h"
#include "game/FloatListHolder.h"
#include "game/RaceHud.h"
#include "game/TrackCheckpoints.h"
#include "menu/LevelLockUnlock.h"
#include "menu/UI_Manager.h"
#include "platform/BikeKit.h"
#include "platform/UI.h"

namespace {

struct Ride {
    int mode;
    int level;
    int bike;
    int ground;  // arena: 0 Green, 1 Snow, 2 Desert
};

const char* kModeWord[] = {"", "race", "stunt", "arena", "challenge"};
const char* kGround[] = {"Green", "Snow", "Desert"};

std::string rideName(const ::testing::TestParamInfo<Ride>& i) {
    static const char* modes[] = {"", "Race", "Stunt", "Arena", "Challenge"};
    std::string n = std::string(modes[i.param.mode]) + std::to_string(i.param.level + 1);
    if (i.param.mode == 3) n += kGround[i.param.ground];
    return n + "Bike" + std::to_string(i.param.bike);
}

dl::Button* buttonNamed(dl::Engine& e, const std::string& name) {
    dl::Button* found = nullptr;
    e.world().forEachObject([&](dl::GameObject* g) {
        if (g->name != name || !g->activeInHierarchy()) return true;
        found = g->getComponent<dl::Button>();
        return found == nullptr;
    }, false);
    return found;
}

// Riding times of the rides so far, printed when the run ends.
struct RideTime {
    std::string name;
    float seconds;
    float allowance;  // stunt levels: the time given; otherwise 0
};
std::vector<RideTime>& rideTimes() {
    static std::vector<RideTime> times;
    return times;
}

void printRideTimes(std::FILE* out) {
    if (rideTimes().empty()) return;
    std::fprintf(out, "%-24s %9s %9s\n", "ride", "seconds", "allowed");
    for (const RideTime& t : rideTimes()) {
        if (t.allowance > 0) std::fprintf(out, "%-24s %9.2f %9.1f\n", t.name.c_str(), t.seconds, t.allowance);
        else std::fprintf(out, "%-24s %9.2f %9s\n", t.name.c_str(), t.seconds, "-");
    }
}

class RideTimeTable : public ::testing::Environment {
public:
    void TearDown() override { printRideTimes(stdout); }
};
[[maybe_unused]] ::testing::Environment* const kRideTimeTable = ::testing::AddGlobalTestEnvironment(new RideTimeTable);

class AutoplayLevelTest : public ::testing::TestWithParam<Ride> {
protected:
    racetest::Game game;

    // The player's way in: the menu, the mode, then the level's button (or the ground and Start).
    void openFromMenu(const Ride& r) {
        static const char* highest[] = {"", "HighSelected", "HighStuntLevelSelected", "", "HighChallengeLevelSelected"};
        dl::Prefs::setInt("FirstTime", 0);
        dl::Prefs::setString("PlayerName", "Ana");
        dl::Prefs::setInt("Selected", r.bike);
        if (r.mode != 3) dl::Prefs::setInt(highest[r.mode], r.level);  // the level is the next to beat
        ASSERT_TRUE(game.engine().scenes().loadNow("MainMenu"));
        game.frames(1);
        UI_Manager* ui = dl::findObjectOfType<UI_Manager>(true);
        ASSERT_NE(ui, nullptr);
        ui->SwitchMode(r.mode);
        game.frames(1);
        if (r.mode == 3) {
            ASSERT_NE(buttonNamed(game.engine(), kGround[r.ground]), nullptr);
            ASSERT_TRUE(buttonNamed(game.engine(), kGround[r.ground])->click());
            ASSERT_TRUE(buttonNamed(game.engine(), "Start")->click());
        } else {
            LevelLockUnlock* list = dl::findObjectOfType<LevelLockUnlock>();
            ASSERT_NE(list, nullptr);
            ASSERT_LT(static_cast<size_t>(r.level), list->Levels_Buttons.size());
            auto* b = list->Levels_Buttons[static_cast<size_t>(r.level)]->getComponent<dl::Button>();
            ASSERT_NE(b, nullptr);
            ASSERT_TRUE(b->click()) << "level button " << r.level << " cannot be pressed";
        }
        // Through the loading screen.
        for (int i = 0; i < 40 && game.engine().scenes().activeName() != "GamePlayOffRoad"; ++i) game.seconds(0.5);
        ASSERT_EQ(game.engine().scenes().activeName(), "GamePlayOffRoad");
    }
};

TEST_P(AutoplayLevelTest, TheBotRidesToTheCompletePanel) {
    const Ride r = GetParam();
    AutoplayBot* bot = AutoplayBot::install();
    // Through the menu: in the arena the ground's Start rides that ground's own course.
    openFromMenu(r);
    if (HasFatalFailure()) return;
    GameManager& gm = game.gm();
    ASSERT_EQ(gm.gameMode, r.mode);
    ASSERT_EQ(gm.Current_Level, r.level);
    double t = 0;
    bool complete = false, failed = false;
    for (; t < 200 && !complete && !failed; t += 0.5) {
        game.seconds(0.5);
        complete = gm.CompletePanel->activeInHierarchy();
        failed = gm.FailPanel->activeInHierarchy();
        if (getenv("DL_TRACE")) {
            dl::GameObject* p = gm.m_selectedPlayer.get();
            auto* m = p ? p->getComponent<dl::MotorbikeController>() : nullptr;
            if (p && m)
                std::printf("t=%.1f pos=%.1f %.1f %.1f spd=%.1f idx=%d thr=%.2f st=%.2f\n", t, p->position().x, p->position().y,
                            p->position().z, m->speed(), bot->lineIndex, m->throttle, m->steer);
        }
    }
    ASSERT_TRUE(complete) << "after " << t << " s, failed " << failed << ", line point " << bot->lineIndex << ", resets " << bot->resets;
    // From the start (a race's countdown over, the bike let go otherwise) to the finish.
    RaceHud* hud = dl::findObjectOfType<RaceHud>(true);
    ASSERT_NE(hud, nullptr);
    RideTime ride{rideName(::testing::TestParamInfo<Ride>(r, 0)), hud->rideTime, 0};
    if (r.mode == 2) {
        ASSERT_TRUE(gm.TimeGiven);
        ASSERT_LT(static_cast<size_t>(r.level), gm.TimeGiven->floatDataList.size());
        ride.allowance = gm.TimeGiven->floatDataList[static_cast<size_t>(r.level)];
        EXPECT_GE(ride.allowance, ride.seconds) << "the stunt level allows less than the bot needs";
    }
    if (r.mode == 1) {
        EXPECT_GE(ride.seconds, 45.0f) << "the race is over too soon";
        EXPECT_LE(ride.seconds, 120.0f) << "the race drags on";
    }
    rideTimes().push_back(ride);
    std::printf("riding time %s %.2f s\n", ride.name.c_str(), ride.seconds);
    // A race is decided once: riders crossing after the result must not turn it into a loss; the
    // slowest riders of a long race come home up to three quarters of a minute after the player.
    for (int i = 0; i < 90 && (r.mode != 1 || gm.aiCounter < 5); ++i) game.seconds(0.5);
    game.seconds(1);
    EXPECT_FALSE(gm.FailPanel->activeInHierarchy());
    EXPECT_EQ(game.eventCount("complete_" + std::string(kModeWord[r.mode]) + "_levelno_" + std::to_string(r.level + 1)), 1);
    if (r.mode == 1) {
        // Every rider rode its path to the finish, within the decision countdown.
        EXPECT_EQ(gm.aiCounter, 5);
        bool listed = false;
        for (auto& n : gm.aiNames) listed |= n == "Ana";
        EXPECT_TRUE(listed) << "the player is not in the finish list";
    }
    if (r.mode == 3) {
        // The course was ridden gate by gate, in order.
        auto* course = dl::findObjectOfType<TrackCheckpoints>();
        ASSERT_NE(course, nullptr);
        EXPECT_GE(course->checkpointSingleList.size(), 8u);
        EXPECT_GE(game.logCount("Correct"), static_cast<int>(course->checkpointSingleList.size()));
        EXPECT_EQ(game.logCount("Wrong"), 0);
    }
}

// Each level once, on bikes of both rider lists in turn (DL_ALL_BIKES=1: on every bike).
std::vector<Ride> allLevels() {
    std::vector<Ride> v;
    const int counts[] = {0, 13, 10, 3, 7};
    for (int mode = 1; mode <= 4; ++mode)
        for (int level = 0; level < counts[mode]; ++level) {
            std::vector<int> grounds{0};
            // Each arena ground has its own course, the level of the same index.
            if (mode == 3) grounds = {level};
            for (int ground : grounds) {
                if (getenv("DL_ALL_BIKES"))
                    for (int b = 0; b < 6; ++b) v.push_back({mode, level, b, ground});
                else
                    v.push_back({mode, level, (level + ground) % 6, ground});
            }
        }
    return v;
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, AutoplayLevelTest, ::testing::ValuesIn(allLevels()), rideName);

// The headless demo rides race level 1 and prints the finish table, the player in it; the same
// table every time, as the ride is stepped on the game's own clock.
TEST(AutoplayDemoTest, RacesLevelOneAndPrintsTheSameRankingEveryTime) {
    std::string tables[2];
    for (auto& table : tables) {
        racetest::Game game;
        dl::Prefs::setString("PlayerName", "Ana");
        std::ostringstream out;
        EXPECT_EQ(AutoplayBot::runHeadlessDemo(game.engine(), out), 0);
        table = out.str();
    }
    EXPECT_EQ(tables[0].rfind("Race complete\nRank  Name              Score\n", 0), 0u) << tables[0];
    EXPECT_NE(tables[0].find("Ana"), std::string::npos) << tables[0];
    EXPECT_NE(tables[0].find("\n01    "), std::string::npos) << tables[0];
    EXPECT_EQ(tables[0], tables[1]);
}

}  // namespace
