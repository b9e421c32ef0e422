// Whole race-mode levels through the real scene: set-up, the start, the finish decision, the
// ranking and its coins, unlocking, and refused set-ups.
#include <algorithm>
#include <cmath>

#include "RaceFixture.h"
#include "game/AI_Path.h"
#include "game/Rotate.h"
#include "platform/BikeKit.h"

using racetest::activeObj;
using racetest::textOf;

namespace {

class RaceModeTest : public ::testing::Test {
protected:
    racetest::Game game;
    void startRace(int level = 0, int bike = 0, int highest = 0) {
        game.choose(1, level, bike);
        dl::Prefs::setInt("HighSelected", highest);
        ASSERT_TRUE(game.load());
        ASSERT_NE(game.player(), nullptr);
    }
    // Let the riders start: they move 3.3 s after their first frame.
    void pastTheStart() { game.seconds(4); }
};

TEST_F(RaceModeTest, PlayerThirdOfFiveIsPaidSixtyAndTheRankingReadsInCrossingOrder) {
    startRace();
    pastTheStart();
    game.enter(game.rider(0), "Finish");
    game.enter(game.rider(1), "Finish");
    game.enter(game.player(), "Finish");
    EXPECT_TRUE(game.gm().playerDecision);
    EXPECT_FALSE(game.gm().aiDecision);
    game.enter(game.rider(2), "Finish");
    game.enter(game.rider(3), "Finish");
    game.seconds(8);

    GameManager& gm = game.gm();
    ASSERT_TRUE(activeObj(gm.CompletePanel));
    ASSERT_EQ(gm.ai_name.size(), 6u);
    const char* ranks[] = {"01", "02", "03", "04", "05"};
    const char* scores[] = {"100", "80", "60", "40", "20"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(textOf(gm.ai_Rank[i]), ranks[i]);
        EXPECT_EQ(textOf(gm.ai_Score[i]), scores[i]);
        EXPECT_TRUE(gm.ai_name[i]->gameObject().activeSelf());
    }
    // The AI names come from the riders' own labels, in the order they crossed.
    EXPECT_EQ(textOf(gm.ai_name[0]), "Rusty");
    EXPECT_EQ(textOf(gm.ai_name[1]), "Mako");
    EXPECT_EQ(textOf(gm.ai_name[2]), "Ana");
    EXPECT_EQ(textOf(gm.ai_name[4]), "Tarek");
    // The one rider still out is listed after them, with no place and no coins.
    EXPECT_TRUE(gm.ai_name[5]->gameObject().activeSelf());
    EXPECT_FALSE(textOf(gm.ai_name[5]).empty());
    EXPECT_EQ(textOf(gm.ai_Rank[5]), "-");
    EXPECT_EQ(textOf(gm.ai_Score[5]), "-");
    EXPECT_EQ(dl::Prefs::getInt("coin"), 60);
    EXPECT_EQ(dl::Prefs::getInt("CoinsCollected"), 60);
    EXPECT_EQ(dl::Prefs::getInt("HighSelected"), 1);
    EXPECT_TRUE(gm.NextBtn->getComponent<dl::Button>()->interactable);
    EXPECT_EQ(game.eventCount("start_race_levelno_1"), 1);
    EXPECT_EQ(game.eventCount("complete_race_levelno_1"), 1);
}

TEST_F(RaceModeTest, DecisionCountdownShowsSevenDownToOneAndCompletesAfterSixAndAHalfSeconds) {
    startRace();
    pastTheStart();
    game.enter(game.player(), "Finish");
    double decided = game.now() - 1.0 / 60;  // the contact came in one of the two frames
    std::vector<std::string> shown;
    double completedAt = -1;
    GameManager& gm = game.gm();
    while (!gm.CompletePanel->activeSelf() && game.now() < decided + 12) {
        if (gm.decisionText->gameObject().activeInHierarchy() && (shown.empty() || shown.back() != gm.decisionText->text))
            shown.push_back(gm.decisionText->text);
        game.frames(1);
        if (completedAt < 0 && game.logCount("complete") == 1) completedAt = game.now();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"7", "6", "5", "4", "3", "2", "1"}));
    EXPECT_NEAR(completedAt - decided, 6.5, 1.5 / 60);
    EXPECT_FALSE(gm.textBG->activeSelf());
    // The panel follows the completion one second later.
    EXPECT_TRUE(gm.CompletePanel->activeSelf());
}

// Quarter-second frames keep the countdown exact: halves round to the even second, so 2.5 shows
// 2 and the decision falls on the frame that leaves exactly 0.5.
TEST_F(RaceModeTest, TheShownSecondRoundsHalvesToEvenAndTheDecisionFallsAtAHalf) {
    startRace();
    pastTheStart();
    game.enter(game.player(), "Finish");
    GameManager& gm = game.gm();
    gm.timer = 2.75f;
    std::vector<std::string> shown;
    for (int i = 0; i < 8; ++i) {
        game.engine().frame(0.25);
        shown.push_back(gm.decisionText->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "2", "2", "2", "2", "1", "1", "1"}));
    EXPECT_EQ(game.logCount("complete"), 0);
    game.engine().frame(0.25);
    EXPECT_EQ(gm.timer, 0.5f);
    EXPECT_EQ(game.logCount("complete"), 1);
    EXPECT_FALSE(gm.decisionText->gameObject().activeSelf());
    EXPECT_FALSE(gm.playerDecision);
}

// The level fails 6.5 s after the last AI rider crosses, whether or not the player crosses in
// that time; a late player is still listed.
TEST(RaceLevelTest, AllRidersFirstFailsTheLevelWhateverThePlayerDoesMeanwhile) {
    for (bool playerCrossesLate : {false, true}) {
        SCOPED_TRACE(playerCrossesLate ? "player crosses during the countdown" : "player never crosses");
        racetest::Game g;
        g.choose(1, 0, 0);
        ASSERT_TRUE(g.load());
        g.seconds(4);
        for (size_t i = 0; i < 5; ++i) g.enter(g.rider(i), "Finish");
        double decided = g.now() - 1.0 / 60;
        GameManager& gm = g.gm();
        EXPECT_TRUE(gm.aiDecision);
        if (playerCrossesLate) {
            g.seconds(2);
            g.enter(g.player(), "Finish");
            EXPECT_FALSE(gm.playerDecision);
        }
        while (!gm.FailPanel->activeSelf() && g.now() < decided + 10) g.frames(1);
        EXPECT_NEAR(g.now() - decided, 6.5, 2.0 / 60);
        EXPECT_FALSE(gm.CompletePanel->activeSelf());
        g.seconds(3);
        EXPECT_FALSE(gm.CompletePanel->activeSelf());
        EXPECT_EQ(g.eventCount("fail_race_levelno_1"), 1);
        EXPECT_EQ(gm.aiNames.size(), playerCrossesLate ? 6u : 5u);
        if (playerCrossesLate) {
            EXPECT_EQ(gm.aiNames.back(), "Ana");
        }
        EXPECT_EQ(dl::Prefs::getInt("coin"), 0);
    }
}

// A race is decided once: the last rider crossing after the player's win does not fail it, and
// the player crossing after the riders' win does not complete it.
TEST(RaceLevelTest, AFinishAfterTheDecisionChangesNothing) {
    {
        racetest::Game g;
        g.choose(1, 0, 0);
        ASSERT_TRUE(g.load());
        g.seconds(4);
        for (size_t i = 0; i < 4; ++i) g.enter(g.rider(i), "Finish");
        g.frames(2);
        g.enter(g.player(), "Finish");
        GameManager& gm = g.gm();
        while (!gm.CompletePanel->activeSelf() && g.now() < 20) g.frames(1);
        ASSERT_TRUE(gm.CompletePanel->activeSelf());
        g.enter(g.rider(4), "Finish");
        g.seconds(10);
        EXPECT_FALSE(gm.FailPanel->activeSelf());
        EXPECT_EQ(g.eventCount("fail_race_levelno_1"), 0);
    }
    {
        racetest::Game g;
        g.choose(1, 0, 0);
        ASSERT_TRUE(g.load());
        g.seconds(4);
        for (size_t i = 0; i < 5; ++i) g.enter(g.rider(i), "Finish");
        GameManager& gm = g.gm();
        while (!gm.FailPanel->activeSelf() && g.now() < 20) g.frames(1);
        ASSERT_TRUE(gm.FailPanel->activeSelf());
        g.enter(g.player(), "Finish");
        g.seconds(10);
        EXPECT_FALSE(gm.CompletePanel->activeSelf());
        EXPECT_EQ(g.eventCount("complete_race_levelno_1"), 0);
        EXPECT_EQ(dl::Prefs::getInt("coin"), 0);
        EXPECT_EQ(dl::Prefs::getInt("HighSelected"), 0);
    }
}

// The unlocking rule through real finishes: only the highest unlocked level raises it, and never
// past the last level of the catalogue.
TEST(RaceLevelTest, CompletionUnlocksTheNextLevelOnlyFromTheHighestAndNotPastTheLast) {
    struct Case {
        int level, highest, highestAfter;
        bool nextInteractable;
    } cases[] = {
        {0, 0, 1, true},   // the highest: the next one opens
        {12, 12, 12, false},  // the last level: nothing to open, next is disabled
        {0, 1, 1, true},   // an older level: next keeps its scene state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " highest " + std::to_string(c.highest));
        racetest::Game g;
        g.choose(1, c.level, 0);
        dl::Prefs::setInt("HighSelected", c.highest);
        ASSERT_TRUE(g.load());
        g.seconds(4);
        g.enter(g.player(), "Finish");
        g.seconds(8.5);
        GameManager& gm = g.gm();
        EXPECT_TRUE(gm.CompletePanel->activeSelf());
        EXPECT_EQ(dl::Prefs::getInt("HighSelected"), c.highestAfter);
        EXPECT_EQ(gm.NextBtn->getComponent<dl::Button>()->interactable, c.nextInteractable);
        // The winner's row pays the full 100.
        EXPECT_EQ(dl::Prefs::getInt("coin"), 100);
    }
}

// Nobody is moved by hand here: the riders ride their paths over the finish and the idle player loses.
TEST_F(RaceModeTest, RidersLeftAloneRideTheirPathsAcrossTheFinish) {
    startRace();
    // The slowest rider rides the whole track in about 80 s.
    game.seconds(100);
    GameManager& gm = game.gm();
    EXPECT_EQ(gm.aiCounter, 5);
    std::vector<std::string> names = gm.aiNames;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Ines", "Juno", "Mako", "Rusty", "Tarek"}));
    EXPECT_TRUE(gm.FailPanel->activeSelf());
    for (size_t i = 0; i < 5; ++i) {
        // Each stays where it crossed, its path follower and AI_Path removed.
        EXPECT_EQ(game.rider(i)->getComponent<AI_Path>(), nullptr);
        EXPECT_EQ(game.rider(i)->getComponent<dl::WaypointPathFollower>(), nullptr);
        EXPECT_FALSE(game.rider(i)->getComponent<dl::BoxCollider>()->enabled());
    }
}

// The path follower pitches a rider with the slope in the same frame that AI_Path levels it: the
// rider must still end every frame upright, on the hilliest level too.
TEST(RaceLevelTest, RidersEndEveryFrameUprightOnTheirPaths) {
    racetest::Game g;
    g.choose(1, 12, 0);
    ASSERT_TRUE(g.load());
    g.seconds(3.4);
    dl::Vec3 from = g.rider(0)->position();
    float worst = 0;
    for (int f = 0; f < 600; ++f) {
        g.frames(1);
        for (size_t i = 0; i < g.gm().spawnedRiders.size(); ++i) {
            dl::GameObject* r = g.rider(i);
            if (!r || !r->getComponent<AI_Path>()) continue;  // home: it stays as it crossed
            float up = (r->rotation() * dl::Vec3::up()).dot(dl::Vec3::up());
            worst = std::max(worst, std::acos(std::min(up, 1.0f)) * 57.29578f);
        }
    }
    EXPECT_GT(dl::distance(from, g.rider(0)->position()), 50.0f);  // they did ride the hills
    EXPECT_LT(worst, 0.05f) << "degrees off upright";
}

// A level fails once, whichever way and however often it fails: the fail panel, its event and
// its ad come once.
TEST(RaceLevelTest, AFailedLevelDoesNotFailAgain) {
    enum Step { Water, Leave, RidersHome, Wait };
    struct Case {
        const char* path;
        int mode;
        std::vector<Step> steps;
        const char* event;
    } cases[] = {
        {"water twice", 1, {Water, Leave, Water, Wait}, "fail_race_levelno_1"},
        {"water during the riders' countdown", 1, {RidersHome, Water, Wait}, "fail_race_levelno_1"},
        {"the riders home after water", 1, {Water, RidersHome, Wait}, "fail_race_levelno_1"},
        {"water after the riders' countdown failed it", 1, {RidersHome, Wait, Water, Wait}, "fail_race_levelno_1"},
        {"stunt: water twice, then the clock's time", 2, {Water, Leave, Water, Wait, Wait, Wait, Wait, Wait, Wait, Wait},
         "fail_stunt_levelno_1"},
        {"challenge: water twice", 4, {Water, Leave, Water, Wait}, "fail_race_levelno_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        racetest::Game g;
        g.choose(c.mode, 0, 0);
        ASSERT_TRUE(g.load());
        GameManager& gm = g.gm();
        if (c.mode == 1) {
            g.seconds(4);
        } else {
            g.seconds(2.5);
            gm.ContinueBtn();
        }
        for (Step s : c.steps) {
            switch (s) {
                case Water: g.enter(g.player(), "water"); break;
                case Leave: g.leave(g.player()); break;
                case RidersHome:
                    for (size_t i = 0; i < 5; ++i) g.enter(g.rider(i), "Finish");
                    break;
                case Wait: g.seconds(10); break;
            }
        }
        EXPECT_TRUE(gm.FailPanel->activeSelf());
        EXPECT_FALSE(gm.CompletePanel->activeSelf());
        EXPECT_EQ(g.eventCount(c.event), 1);
        EXPECT_FALSE(gm.textBG->activeSelf());  // nothing left to count down to
    }
}

TEST_F(RaceModeTest, NextStoresTheFollowingLevelAndReloadsTheScene) {
    startRace(0, 0, 0);
    game.seconds(4);
    game.enter(game.player(), "Finish");
    game.seconds(8.5);
    game.gm().OnClickNext();
    game.frames(1);
    EXPECT_EQ(dl::Prefs::getInt("CurrentLvlIndex"), 1);
    EXPECT_EQ(game.gm().Current_Level, 1);
    EXPECT_EQ(textOf(game.gm().LevelNoDisplayText), "Level: 02");
    EXPECT_EQ(game.gm().aiNames.size(), 0u);
    EXPECT_EQ(dl::Time::timeScale(), 1.0f);
}

TEST_F(RaceModeTest, StartCountdownThenControlsAtThreePointOneAndRidersAtThreePointThree) {
    startRace();
    GameManager& gm = game.gm();
    EXPECT_EQ(textOf(gm.LevelNoDisplayText), "Level: 01");
    EXPECT_EQ(textOf(gm.countdownText), "3");
    EXPECT_EQ(gm.spawnedRiders.size(), 5u);
    auto* follower = game.rider(0)->getComponent<dl::WaypointPathFollower>();
    ASSERT_NE(follower, nullptr);
    EXPECT_TRUE(follower->path);
    game.seconds(1.05);
    EXPECT_EQ(textOf(gm.countdownText), "2");
    game.seconds(1);
    EXPECT_EQ(textOf(gm.countdownText), "1");
    game.seconds(1);
    EXPECT_FALSE(gm.countdownText->gameObject().activeSelf());
    EXPECT_FALSE(gm.Bike_Controlls->activeSelf());
    EXPECT_FALSE(follower->enabled());
    game.seconds(0.1);
    EXPECT_TRUE(gm.Bike_Controlls->activeSelf());
    EXPECT_FALSE(follower->enabled());
    game.seconds(0.2);
    EXPECT_TRUE(follower->enabled());
    EXPECT_TRUE(game.rider(0)->getComponent<AI_Path>()->activator);
    // The riders ride their paths.
    dl::Vec3 at = game.rider(0)->position();
    game.seconds(1);
    EXPECT_GT(dl::distance(at, game.rider(0)->position()), 5.0f);
}

TEST(RaceLevelTest, DirtBikesRaceTheDirtRidersAndRoadBikesTheOthers) {
    for (int bike : {2, 3}) {
        racetest::Game g;
        g.choose(1, 0, bike);
        ASSERT_TRUE(g.load());
        std::string label = g.rider(0)->child(1)->child(0)->getComponent<dl::Text>()->text;
        EXPECT_EQ(label, bike == 2 ? "Rusty" : "Viper") << "bike " << bike;
        EXPECT_EQ(g.gm().spawnedRiders.size(), 5u);
        EXPECT_EQ(g.gm().currentBike, bike);
    }
}

// Set-ups the menu never makes send the player back to the menu with a log line and no bike.
TEST(RaceLevelTest, ImpossibleChoicesReturnToTheMenu) {
    struct Case {
        int mode, level, bike;
        const char* log;
    } cases[] = {
        {0, 0, 0, "Race setup: GameMode 0 is not a mode, returning to MainMenu"},
        {5, 0, 0, "Race setup: GameMode 5 is not a mode, returning to MainMenu"},
        {1, 13, 0, "Race setup: level index 13 is not in the race catalogue, returning to MainMenu"},
        {3, -1, 0, "Race setup: level index -1 is not in the arena catalogue, returning to MainMenu"},
        {2, 0, 17, "Race setup: bike index 17 is not among the 6 bikes, returning to MainMenu"},
    };
    for (const Case& c : cases) {
        racetest::Game g;
        g.choose(c.mode, c.level, c.bike);
        ASSERT_TRUE(g.load());
        EXPECT_EQ(g.player(), nullptr) << c.log;
        EXPECT_EQ(g.logCount(c.log), 1) << c.log;
        g.frames(1);
        EXPECT_EQ(g.engine().scenes().activeName(), "MainMenu") << c.log;
        for (auto& e : g.events()) EXPECT_NE(e.rfind("start_", 0), 0u) << e;
    }
}

TEST_F(RaceModeTest, PauseFreezesEverythingOnScaledTimeButTheWheels) {
    startRace();
    GameManager& gm = game.gm();
    game.seconds(0.5);
    gm.OnClickPause();
    EXPECT_EQ(dl::Time::timeScale(), 0.0f);
    EXPECT_TRUE(gm.PausedPanel->activeSelf());
    EXPECT_EQ(game.eventCount("pause_btn_click"), 1);
    dl::Vec3 bike = game.player()->position();
    double t = game.now();
    game.seconds(5);
    EXPECT_EQ(textOf(gm.countdownText), "3");       // the start countdown stands still
    EXPECT_FALSE(gm.Bike_Controlls->activeSelf());  // the 3.1 s delayed call has not come
    EXPECT_EQ(game.now(), t);
    EXPECT_EQ(game.player()->position(), bike);     // no physics steps
    gm.OnClickResume();
    EXPECT_FALSE(gm.PausedPanel->activeSelf());
    game.seconds(3.5);
    EXPECT_TRUE(gm.Bike_Controlls->activeSelf());

    // Racing riders stop where they are, but their wheels run on unscaled time.
    ASSERT_TRUE(game.rider(0)->getComponent<AI_Path>()->activator);
    dl::GameObject* wheel = game.rider(0)->getComponent<AI_Path>()->Wheel[0].get();
    gm.OnClickPause();
    dl::Vec3 riderAt = game.rider(0)->position();
    dl::Quat spin = wheel->localRotation;
    game.seconds(2);
    EXPECT_EQ(game.rider(0)->position(), riderAt);
    EXPECT_FALSE(wheel->localRotation == spin);
    gm.OnClickResume();
    game.seconds(0.5);
    EXPECT_FALSE(game.rider(0)->position() == riderAt);
}

TEST_F(RaceModeTest, PauseDuringTheDecisionHoldsTheCountdown) {
    startRace();
    pastTheStart();
    game.enter(game.player(), "Finish");
    game.seconds(2);
    GameManager& gm = game.gm();
    float left = gm.timer;
    gm.OnClickPause();
    game.seconds(10);
    EXPECT_EQ(gm.timer, left);
    EXPECT_FALSE(gm.CompletePanel->activeSelf());
    gm.OnClickMainMenu();
    EXPECT_EQ(dl::Time::timeScale(), 1.0f);
}

TEST_F(RaceModeTest, WaterFailsTheLevelAndRainStartsTheLevelsRain) {
    startRace();
    pastTheStart();
    GameManager& gm = game.gm();
    ASSERT_FALSE(gm.levelData.RainObject[0]->activeSelf());
    game.enter(game.player(), "rain");
    EXPECT_TRUE(gm.levelData.RainObject[0]->activeSelf());
    EXPECT_FALSE(gm.FailPanel->activeSelf());
    game.enter(game.player(), "water");
    EXPECT_TRUE(gm.FailPanel->activeSelf());
    EXPECT_FALSE(gm.Bike_Controlls->activeSelf());
    EXPECT_EQ(game.eventCount("fail_race_levelno_1"), 1);
}

}  // namespace
