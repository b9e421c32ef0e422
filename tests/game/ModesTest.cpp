// Stunt, arena and challenge levels through the real scene: the task panel, the stunt time limit,
// the arena clock and its best times, the checkpoint course, and the completion sequence.
#include <cstdio>

#include "RaceFixture.h"
#include "core/PrefKeys.h"
#include "game/CheckpointSingle.h"
#include "game/Player.h"
#include "game/TrackCheckpoints.h"
#include "game/TrackCheckpointsUI.h"
#include "platform/Physics.h"

using racetest::activeObj;
using racetest::textOf;

namespace {

// Passes a null object through as null. The tests use the result directly, so they rely on the
// bike having a body.
dl::Rigidbody* bodyOf(dl::GameObject* g) { return g ? g->getComponent<dl::Rigidbody>() : nullptr; }

TEST(StuntModeTest, TaskPanelHoldsTheBikeAndContinueStartsTheLevelsAllowance) {
    for (int level : {0, 1}) {
        // Each level gets a Game of its own, so panel and clock state from the first pass cannot
        // reach the second.
        racetest::Game g;
        g.choose(2, level);
        ASSERT_TRUE(g.load());
        GameManager& gm = g.gm();
        EXPECT_EQ(textOf(gm.m_MissionText), "your objective is to reach finish line within given time press continue to start..!!!");
        EXPECT_TRUE(gm.stuntTerrainEnv->activeSelf());
        EXPECT_FALSE(gm.environment->activeSelf());
        EXPECT_TRUE(gm.Bike_Controlls->activeSelf());
        EXPECT_TRUE(bodyOf(g.player())->isKinematic);
        // The panel grows in between 1.5 and 2 s, and stands still while paused.
        g.seconds(1.4);
        // At 1.4 s growth has not begun. A further quarter second gives 1.65 s, inside the 1.5 to
        // 2 s window, so the pause catches the panel half grown.
        EXPECT_EQ(gm.m_TaskPanel->localScale.x, 0.0f);
        g.seconds(0.25);
        gm.OnClickPause();
        float grown = gm.m_TaskPanel->localScale.x;
        EXPECT_GT(grown, 0.0f);
        g.seconds(1);
        // Exact equality is meant here: one step of growth during the paused second would change
        // the value.
        EXPECT_EQ(gm.m_TaskPanel->localScale.x, grown);
        gm.OnClickResume();
        g.seconds(1);
        EXPECT_NEAR(gm.m_TaskPanel->localScale.x, 1.0f, 1e-4f);
        // No time limit before continue.
        g.seconds(5);
        EXPECT_FALSE(gm.CountDown->timerIsRunning);
        EXPECT_FALSE(gm.TimerDisplayObject->activeSelf());

        gm.ContinueBtn();
        EXPECT_FALSE(bodyOf(g.player())->isKinematic);
        EXPECT_TRUE(gm.CountDown->timerIsRunning);
        EXPECT_TRUE(gm.TimerDisplayObject->activeSelf());
        g.frames(1);
        // The level's own allowance, as minutes and seconds.
        int allowed = static_cast<int>(gm.TimeGiven->floatDataList.at(static_cast<size_t>(level)));
        // The text rounds up, so the single frame already spent does not show. An allowance of 60
        // s has about 59.98 s left and still reads 01:00.
        char shown[16];
        std::snprintf(shown, sizeof shown, "%02d:%02d", allowed / 60, allowed % 60);
        EXPECT_GT(allowed, 10);
        EXPECT_EQ(textOf(gm.CountDown->countdownText), shown) << "level " << level;
    }
}

TEST(StuntModeTest, RunningOutFailsTheLevelOnce) {
    racetest::Game g;
    g.choose(2, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    GameManager& gm = g.gm();
    gm.ContinueBtn();
    const float allowed = gm.TimeGiven->floatDataList.at(0);
    // The waits below use 10 s and then the allowance less 10.5 s, so the allowance has to be
    // comfortably longer than that.
    ASSERT_GT(allowed, 12.0f);
    g.seconds(10);
    // The time limit stands still while paused.
    gm.OnClickPause();
    float left = gm.CountDown->timeRemaining;
    g.seconds(20);
    EXPECT_EQ(gm.CountDown->timeRemaining, left);
    gm.OnClickResume();
    // Riding time is now 10 + (allowed - 10.5), which leaves about half a second. Rounded up, that
    // reads 00:01, and the next full second takes the clock past zero.
    g.seconds(allowed - 10.5);
    EXPECT_FALSE(gm.FailPanel->activeSelf());
    EXPECT_EQ(textOf(gm.CountDown->countdownText), "00:01");
    g.seconds(1);
    EXPECT_TRUE(gm.FailPanel->activeSelf());
    EXPECT_FALSE(gm.CountDown->timerIsRunning);
    // Ten more seconds after the failure would reveal a time-out that is handled again on later
    // frames.
    g.seconds(10);
    EXPECT_EQ(g.logCount("Time has run out!"), 1);
    EXPECT_EQ(g.logCount("failed"), 1);
    // The level chosen as index 0 is reported as number 1 in the event name.
    EXPECT_EQ(g.eventCount("fail_stunt_levelno_1"), 1);
}

TEST(StuntModeTest, TheFinishStopsTheClockAndRunsTheCompletionSequence) {
    racetest::Game g;
    g.choose(2, 0);
    // Set before loading, so the later value of 1 shows that finishing this level opened the next.
    dl::Prefs::setInt("HighStuntLevelSelected", 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    GameManager& gm = g.gm();
    gm.ContinueBtn();
    g.seconds(5);
    dl::Collider* finish = g.volume("Finish");
    g.enter(g.player(), finish);
    // The crossing is placed one frame before the present time, at 60 frames per second. The waits
    // that follow are measured from it.
    double crossed = g.now() - 1.0 / 60;
    EXPECT_FALSE(gm.CountDown->timerIsRunning);
    EXPECT_FALSE(finish->enabled());
    EXPECT_FALSE(gm.Bike_Controlls->activeSelf());
    // The fireworks are picked by level index, so the first level plays the first set.
    EXPECT_TRUE(gm.FxPlayer[0]->FireWorkFx[0]->isPlaying());
    EXPECT_TRUE(gm.m_fadeInImage->gameObject().activeSelf());
    EXPECT_TRUE(bodyOf(g.player())->isKinematic);

    // At 1.5 s the bike stands at the level's finish pose.
    while (g.now() < crossed + 1.6) g.frames(1);
    // The wait ends at 1.6 s, a tenth past the moment of the move, so a frame of rounding cannot
    // make the check come too early.
    EXPECT_LT(dl::distance(g.player()->position(), gm.m_finishPos[0]->position()), 1e-3f);
    while (g.logCount("complete") == 0 && g.now() < crossed + 10) g.frames(1);
    // Completion is due 6 s after the crossing, give or take two and a half frames, about 0.04 s.
    // The loop above gives up at 10 s, so a sequence that never ends fails here instead of
    // hanging.
    EXPECT_NEAR(g.now() - crossed, 6.0, 2.5 / 60);
    g.seconds(1.1);
    EXPECT_TRUE(gm.CompletePanel->activeSelf());
    // A stunt level reports through the Offroad block and its coin text. The Stunt block is the
    // one the challenge level shows, so the names do not match the modes one to one.
    EXPECT_FALSE(gm.m_StatsObjRace->activeSelf());
    EXPECT_TRUE(gm.m_StatsObjOffroad->activeSelf());
    EXPECT_EQ(textOf(gm.m_OffroadCoinsReward), "100");
    EXPECT_FALSE(gm.m_fadeInPanel->activeSelf());
    // The reward goes into two stored figures, the balance and the amount collected, and both have
    // to be kept in step.
    EXPECT_EQ(dl::Prefs::getInt("coin"), 100);
    EXPECT_EQ(dl::Prefs::getInt("CoinsCollected"), 100);
    EXPECT_EQ(dl::Prefs::getInt("HighStuntLevelSelected"), 1);
    EXPECT_TRUE(gm.NextBtn->getComponent<dl::Button>()->interactable);
    // The time limit can no longer fail it.
    g.seconds(60);
    EXPECT_FALSE(gm.FailPanel->activeSelf());
    EXPECT_EQ(g.eventCount("complete_stunt_levelno_1"), 1);
    EXPECT_EQ(g.eventCount("fail_stunt_levelno_1"), 0);
}

class ArenaModeTest : public ::testing::Test {
protected:
    // One arena run of about `ride` seconds on a ground; returns the game for inspection.
    std::unique_ptr<racetest::Game> run(int ground, double ride, float storedGreen = -1) {
        auto g = std::make_unique<racetest::Game>();
        g->choose(3, 0);
        dl::Prefs::setInt("Arena", ground);
        if (storedGreen >= 0) dl::Prefs::setFloat("GreenBestTime", storedGreen);
        EXPECT_TRUE(g->load());
        g->seconds(2.5);
        g->gm().ContinueBtn();
        g->seconds(ride);
        g->passCheckpoints();
        g->enter(g->player(), "Finish");
        g->seconds(9);
        return g;
    }
};

TEST_F(ArenaModeTest, FirstRunShowsNoBestThenKeepsItsTimeAsTheBest) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    g.frames(1);
    GameManager& gm = g.gm();
    EXPECT_TRUE(gm.ArenaEnv->activeSelf());
    EXPECT_FALSE(gm.environment->activeSelf());
    EXPECT_FALSE(gm.LevelNoDisplayText->gameObject().parent()->activeSelf());
    EXPECT_TRUE(gm.m_bestTimeDisplayContainer->activeSelf());
    EXPECT_TRUE(gm.m_currentTimeDisplayContainer->activeSelf());
    EXPECT_EQ(textOf(gm.m_bestTime->bestTimeText), "Best Time: N/A");
    EXPECT_EQ(textOf(gm.m_bestTime->currentTimeText), "Time: 0.00s");
    EXPECT_EQ(textOf(gm.m_MissionText), "Clear all checkpoints and reach the finish line fast! Beat your best time!");
    g.seconds(2.5);
    gm.ContinueBtn();
    EXPECT_FALSE(gm.m_TaskPanel->activeSelf());
    // The clock stands still while paused.
    g.seconds(2);
    gm.OnClickPause();
    std::string shown = textOf(gm.m_bestTime->currentTimeText);
    g.seconds(3);
    EXPECT_EQ(textOf(gm.m_bestTime->currentTimeText), shown);
    gm.OnClickResume();
    g.seconds(2);
    g.passCheckpoints();
    g.enter(g.player(), "Finish");
    float best = dl::Prefs::getFloat("GreenBestTime", dl::kFloatMax);
    EXPECT_NEAR(best, 4.0 + 1.5 / 60, 1.0 / 60);
    EXPECT_EQ(textOf(gm.m_bestTime->bestTimeText), "Best Time: " + prefs::formatF2(best) + "s");
    g.seconds(9);
    EXPECT_TRUE(gm.CompletePanel->activeSelf());
    EXPECT_TRUE(gm.m_StatsObjArena->activeSelf());
    EXPECT_EQ(textOf(gm.m_BestTimeTextDisplay), prefs::formatF2(best) + "s");
    // The run set the best: both read the same figure.
    EXPECT_EQ(textOf(gm.m_CurrentTimeTextDisplay), textOf(gm.m_BestTimeTextDisplay));
    EXPECT_EQ(textOf(gm.m_CoinsTextDisplayArena), "100");
    EXPECT_FALSE(gm.NextBtn->getComponent<dl::Button>()->interactable);
    EXPECT_TRUE(gm.m_RestartBtn->gameObject().activeSelf());
    EXPECT_TRUE(gm.m_RestartBtn->interactable);
    EXPECT_EQ(g.eventCount("complete_arena_levelno_1"), 1);
}

TEST_F(ArenaModeTest, EachGroundKeepsItsOwnBestAndOnlyAFasterRunReplacesIt) {
    {
        // Ground 1 is Snow, ridden for about 3 s with 2 s already stored for Green. The run is
        // slower than Green's best and still becomes Snow's, because Snow has none yet. The
        // enclosing block ends this game before the second is built.
        auto snow = run(1, 3, 2.0f);
        EXPECT_FLOAT_EQ(dl::Prefs::getFloat("GreenBestTime", dl::kFloatMax), 2.0f);
        float snowBest = dl::Prefs::getFloat("SnowBestTime", dl::kFloatMax);
        EXPECT_NEAR(snowBest, 3.0 + 1.5 / 60, 1.0 / 60);
        // The third ground was neither ridden nor given a time, so its key must not have been
        // created.
        EXPECT_FALSE(dl::Prefs::hasKey("DesertBestTime"));
        EXPECT_EQ(textOf(snow->gm().m_BestTimeTextDisplay), prefs::formatF2(snowBest) + "s");
    }
    // A slower run on Green keeps the stored 2 s and shows it.
    auto green = run(0, 3, 2.0f);
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("GreenBestTime", dl::kFloatMax), 2.0f);
    // Both the display in the race and the result panel must show the stored best, not the run of
    // about 3 s just finished.
    EXPECT_EQ(textOf(green->gm().m_bestTime->bestTimeText), "Best Time: 2.00s");
    EXPECT_EQ(textOf(green->gm().m_BestTimeTextDisplay), "2.00s");
}

TEST_F(ArenaModeTest, CheckpointsArePassedOnlyInOrderAndAWrongOneIsShown) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    g.gm().ContinueBtn();
    auto* course = dl::findObjectOfType<TrackCheckpoints>();
    ASSERT_NE(course, nullptr);
    auto& cps = course->checkpointSingleList;
    ASSERT_EQ(cps.size(), 8u);
    // Slot 0 of the course is the player's bike, so index 0 of the progress list below is the
    // player's progress.
    ASSERT_EQ(course->carTransformList[0].get(), g.player());
    // The argument lets the search find inactive objects. The sign is hidden until a wrong pass,
    // and a plain search would miss it.
    auto* sign = dl::findObjectOfType<TrackCheckpointsUI>(true);
    ASSERT_NE(sign, nullptr);
    // One character for each checkpoint in course order, 1 for active and 0 for inactive. A
    // correct pass moves the single 1 along by one place.
    auto present = [&] {
        std::string s;
        for (auto& c : cps) s += c->gameObject().activeSelf() ? '1' : '0';
        return s;
    };
    EXPECT_EQ(present(), "10000000");
    EXPECT_FALSE(sign->gameObject().activeSelf());

    // Takes the checkpoint's own collider through the fixture, as for the finish and the water.
    auto pass = [&](size_t i) { g.enter(g.player(), cps[i]->gameObject().getComponent<dl::BoxCollider>()); };
    pass(0);
    EXPECT_EQ(present(), "01000000");
    EXPECT_EQ(g.logCount("Correct"), 1);
    // A pass the physics reports through a checkpoint that is not due (as another rider's
    // progress can make it) is wrong: nothing moves, and the sign comes up.
    cps[3]->onTriggerEnter(*g.player()->getComponent<dl::BoxCollider>());
    // The handler is called directly because checkpoint 3 is inactive while checkpoint 1 is due.
    EXPECT_EQ(g.logCount("Wrong"), 1);
    EXPECT_EQ(present(), "01000000");
    // Progress stays at 1, so the rider can still go on from the checkpoint that was due.
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 1);
    EXPECT_TRUE(sign->gameObject().activeSelf());
    pass(1);
    // The next correct pass takes the sign away again.
    EXPECT_FALSE(sign->gameObject().activeSelf());
    for (size_t i = 2; i < cps.size(); ++i) pass(i);
    // After the last of the eight the index wraps from 7 to 0 and the first checkpoint comes back,
    // ready for another lap. The wrong pass is not among the eight correct ones.
    EXPECT_EQ(present(), "10000000");
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 0);
    EXPECT_EQ(g.logCount("Correct"), 8);
}

// A time trial counts a run once every checkpoint is behind it: before that the finish does
// nothing, the clock runs on and the arrow still shows the way to the next gate.
TEST_F(ArenaModeTest, TheFinishCountsOnlyOnceEveryCheckpointIsPassedInOrder) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    GameManager& gm = g.gm();
    gm.ContinueBtn();
    auto* course = dl::findObjectOfType<TrackCheckpoints>();
    ASSERT_NE(course, nullptr);
    auto& cps = course->checkpointSingleList;
    dl::Collider* finish = g.volume("Finish");
    ASSERT_NE(finish, nullptr);
    auto finishIgnored = [&](const char* when) {
        SCOPED_TRACE(when);
        g.enter(g.player(), finish);
        g.seconds(9);
        EXPECT_TRUE(gm.m_bestTime->isTiming);
        EXPECT_FALSE(dl::Prefs::hasKey("GreenBestTime"));
        EXPECT_TRUE(finish->enabled());
        EXPECT_TRUE(gm.Bike_Controlls->activeSelf());
        EXPECT_NE(g.player()->getComponent<Player>(), nullptr);
        EXPECT_FALSE(gm.CompletePanel->activeSelf());
        EXPECT_EQ(g.logCount("complete"), 0);
        EXPECT_EQ(dl::Prefs::getInt("coin"), 0);
        g.leave(g.player());
    };
    finishIgnored("no checkpoint passed");
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 0);
    EXPECT_TRUE(cps[0]->gameObject().activeSelf());
    for (size_t i = 0; i + 1 < cps.size(); ++i) g.enter(g.player(), cps[i]->gameObject().getComponent<dl::BoxCollider>());
    finishIgnored("the last checkpoint still to pass");
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], static_cast<int>(cps.size()) - 1);

    g.enter(g.player(), cps.back()->gameObject().getComponent<dl::BoxCollider>());
    g.enter(g.player(), finish);
    EXPECT_FALSE(gm.m_bestTime->isTiming);
    EXPECT_TRUE(dl::Prefs::hasKey("GreenBestTime"));
    EXPECT_FALSE(finish->enabled());
    g.seconds(9);
    EXPECT_TRUE(gm.CompletePanel->activeSelf());
    EXPECT_EQ(dl::Prefs::getInt("coin"), 100);
}

// Where a gate overlaps the one before it, it comes up around the rider passing that one: the
// physics reports him inside at once, but he has not ridden through it, so it does not count
// until he comes through it.
TEST_F(ArenaModeTest, AGateThatComesUpAroundTheRiderCountsOnlyWhenRiddenThrough) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    g.gm().ContinueBtn();
    auto* course = dl::findObjectOfType<TrackCheckpoints>();
    ASSERT_NE(course, nullptr);
    auto& cps = course->checkpointSingleList;
    dl::GameObject& first = cps[0]->gameObject();
    dl::GameObject& second = cps[1]->gameObject();
    // The second gate moved onto the first one's middle, turned across it.
    second.setPose(first.position(), first.rotation() * dl::Quat::angleAxis(90, dl::Vec3::up()));
    g.enter(g.player(), first.getComponent<dl::BoxCollider>());
    ASSERT_TRUE(second.activeSelf());
    g.seconds(0.5);
    EXPECT_EQ(g.logCount("Correct"), 1);
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 1);
    EXPECT_EQ(course->checkpointsPassedList[0], 1);
    // Out of it and back through it: now it counts.
    g.leave(g.player());
    g.enter(g.player(), second.getComponent<dl::BoxCollider>());
    EXPECT_EQ(g.logCount("Correct"), 2);
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 2);
}

// Challenge levels run the completion sequence too, but leave their finish volume on.
TEST(ChallengeModeTest, FinishCompletesAfterTheSequenceAndKeepsTheVolume) {
    racetest::Game g;
    g.choose(4, 0);
    // Challenge progress has a key of its own. It starts at 0 so that the 1 read at the end can
    // only come from this finish.
    dl::Prefs::setInt("HighChallengeLevelSelected", 0);
    ASSERT_TRUE(g.load());
    GameManager& gm = g.gm();
    EXPECT_TRUE(gm.m_DirectionlLightChllengeMode->gameObject().activeSelf());
    EXPECT_FALSE(gm.environment->activeSelf());
    EXPECT_FALSE(gm.stuntTerrainEnv->activeSelf());
    EXPECT_EQ(textOf(gm.m_MissionText), "Push your limits! Navigate the toughest tracks and prove you\u2019re the ultimate rider!");
    g.seconds(2.5);
    gm.ContinueBtn();
    // Continue starts the countdown on stunt levels only; a challenge has no time limit to run
    // out.
    EXPECT_FALSE(gm.CountDown->timerIsRunning);
    dl::Collider* finish = g.volume("Finish");
    g.enter(g.player(), finish);
    EXPECT_TRUE(finish->enabled());
    EXPECT_TRUE(gm.FxPlayersChallengeMode[0]->FireWorkFx[0]->isPlaying());
    // The sequence takes about 6 s and the panel about one more, so 7.2 s lands just after it
    // opens.
    g.seconds(7.2);
    EXPECT_TRUE(gm.CompletePanel->activeSelf());
    // A challenge result uses the Stunt block and its coin text, where a stunt level uses the
    // Offroad one.
    EXPECT_TRUE(gm.m_StatsObjStunt->activeSelf());
    EXPECT_EQ(textOf(gm.m_StuntCoinsReward), "100");
    EXPECT_LT(dl::distance(g.player()->position(), gm.m_FinishPosChallengeMode[0]->position()), 1e-3f);
    EXPECT_EQ(dl::Prefs::getInt("HighChallengeLevelSelected"), 1);
    EXPECT_EQ(g.eventCount("complete_challenge_levelno_1"), 1);
}

TEST(ChallengeModeTest, WaterFailsArenaAndChallengeUnderTheRaceEventName) {
    for (int mode : {3, 4}) {
        racetest::Game g;
        g.choose(mode, 1);
        ASSERT_TRUE(g.load());
        g.seconds(2.5);
        g.gm().ContinueBtn();
        g.enter(g.player(), "water");
        EXPECT_TRUE(g.gm().FailPanel->activeSelf()) << "mode " << mode;
        // Index 1 is reported as level 2, and both modes use the race event name, so the mode
        // cannot be told from the event alone.
        EXPECT_EQ(g.eventCount("fail_race_levelno_2"), 1) << "mode " << mode;
    }
}

}  // namespace
