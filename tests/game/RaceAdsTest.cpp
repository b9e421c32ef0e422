// The two rewarded-ad buttons of the result panels with the real ads coordinator: the game starts
// at the splash (where the coordinator lives), then a stunt level is failed, skipped by an ad,
// the next one finished and its reward doubled by another.
#include <functional>

#include "RaceFixture.h"
#include "platform/SceneManager.h"

namespace {

dl::Button* buttonOf(const dl::Ref<dl::GameObject>& g) { return g ? g->getComponent<dl::Button>() : nullptr; }

bool runUntil(racetest::Game& g, const std::function<bool()>& done, double timeout) {
    for (int i = 0; i < static_cast<int>(timeout * 60); ++i) {
        if (done()) return true;
        g.frames(1);
    }
    return done();
}

TEST(RaceAdsTest, SkipAndDoubleRewardsArriveThroughWatchedAds) {
    racetest::Game g;
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    ASSERT_TRUE(g.engine().scenes().loadNow("Splash"));
    ASSERT_TRUE(runUntil(g, [] { return dl::SceneManager::activeSceneName() == "MainMenu"; }, 30));
    if (!dl::findObjectOfType(*dl::Registry::get().find("AdsManager"), true)) GTEST_SKIP() << "this build has no ads coordinator";
    g.seconds(10);  // the splash interstitial is watched to its end first

    g.choose(2, 0);
    dl::Prefs::setInt("HighStuntLevelSelected", 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    g.gm().ContinueBtn();
    g.enter(g.player(), "water");
    ASSERT_TRUE(g.gm().FailPanel->activeSelf());
    ASSERT_TRUE(g.gm().WatchAdSkipLevelBtn->click());
    ASSERT_TRUE(runUntil(g, [&] { return g.gm().SkipLevelNextBtn->gameObject().activeSelf(); }, 60));
    EXPECT_EQ(dl::Prefs::getInt("HighStuntLevelSelected"), 1);
    EXPECT_EQ(g.eventCount("skip_stunt_levelno_1"), 1);
    EXPECT_EQ(dl::Time::timeScale(), 1.0f);

    // The revealed button leads on to the level the skip opened.
    ASSERT_TRUE(g.gm().SkipLevelNextBtn->click());
    g.frames(1);
    ASSERT_EQ(g.gm().Current_Level, 1);
    g.seconds(2.5);
    g.gm().ContinueBtn();
    g.enter(g.player(), "Finish");
    ASSERT_TRUE(runUntil(g, [&] { return g.gm().CompletePanel->activeSelf(); }, 10));
    ASSERT_EQ(dl::Prefs::getInt("coin"), 100);
    ASSERT_TRUE(g.gm().TwoXRewardBtn->click());
    ASSERT_TRUE(runUntil(g, [] { return dl::Prefs::getInt("coin") == 200; }, 60)) << "coins: " << dl::Prefs::getInt("coin");
    EXPECT_EQ(racetest::textOf(g.gm().m_OffroadCoinsReward), "200");
    EXPECT_FALSE(g.gm().TwoXRewardBtn->interactable);
}

// The result panels' interstitials: the complete panel loads its ad the first time it opens and
// shows it the next time; nothing else asks for one, so Next starts the new race with no ad over it.
TEST(RaceAdsTest, AResultPanelsAdShowsOnThePanelNeverAtTheNextRacesStart) {
    racetest::Game g;
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    ASSERT_TRUE(g.engine().scenes().loadNow("Splash"));
    ASSERT_TRUE(runUntil(g, [] { return dl::SceneManager::activeSceneName() == "MainMenu"; }, 30));
    if (!dl::findObjectOfType(*dl::Registry::get().find("AdsManager"), true)) GTEST_SKIP() << "this build has no ads coordinator";
    g.seconds(10);  // the splash interstitial is watched to its end first
    auto shown = [&] {
        int n = 0;
        for (const std::string& t : g.logTexts())
            n += t.rfind("Ads_Logs Interstitial_", 0) == 0 && t.size() > 8 && t.compare(t.size() - 8, 8, " Showing") == 0;
        return n;
    };
    int before = shown();

    g.choose(1, 0, 0);
    dl::Prefs::setInt("HighSelected", 5);  // past the document's level gate, whatever it asks
    ASSERT_TRUE(g.load());
    auto win = [&] {
        g.seconds(4);
        g.enter(g.player(), "Finish");
        return runUntil(g, [&] { return g.gm().CompletePanel->activeSelf(); }, 10);
    };
    ASSERT_TRUE(win());
    g.seconds(3);
    EXPECT_EQ(shown(), before) << "the first opening only loads the panel's ad";

    ASSERT_TRUE(buttonOf(g.gm().NextBtn)->click());
    g.frames(1);
    ASSERT_EQ(g.gm().Current_Level, 1);
    for (int f = 0; f < 600; ++f) {
        ASSERT_EQ(dl::Time::timeScale(), 1.0f) << "frame " << f << " of the new race";
        g.frames(1);
    }
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(g.gm().Bike_Controlls->activeSelf());

    g.enter(g.player(), "Finish");
    ASSERT_TRUE(runUntil(g, [&] { return g.gm().CompletePanel->activeSelf(); }, 10));
    g.seconds(1);
    EXPECT_EQ(shown(), before + 1) << "the second opening shows it";
    EXPECT_EQ(g.logCount("Ads_Logs Interstitial_Complete Showing"), 1);
}

}  // namespace
