// Interstitials: the level gate, loading through a panel's AdHandler and showing on its next
// opening, the 2-second cover, holding back, the time scale after every delayed show, closing.
#include "ads/AdsFixture.h"

namespace dl::test {
namespace {

using P = InterstitialPlacements;

class InterstitialManagerTest : public AdsTest {
protected:
    void SetUp() override { withoutSplashAd(); }
    void ready() {
        startUp();
        frames(10);  // past the consent hand-off
    }
    // A panel that loads its placement's interstitial whenever it opens, as menu panels do.
    GameObject* panel(P placement) {
        GameObject* g = createObject("Panel");
        g->setActive(false);
        auto* h = g->addComponent<AdHandler>();
        h->interstitialPlacement = placement;
        h->enableEvent.calls.push_back({Ref<GameObject>(g), "AdHandler", "LoadInter", {}});
        return g;
    }
    GameObject* notice() { return ads().interstitialScreen->child(0); }
    float coverAlpha() { return ads().interstitialScreen->getComponent<AlphaGroup>()->alpha; }
    bool onScreen() { return network->screen().fullScreen.has_value(); }
};

TEST_F(InterstitialManagerTest, TheLevelGateHoldsInterstitialsUntilEnoughLevelsAreComplete) {
    adsDoc()["Interstitial_Ads"]["show_ads_from_level"] = 3;
    ready();
    struct Case {
        int completed;
        bool proceeds;
    };
    for (Case c : {Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.completed);
        engine.prefs().setInt(ads().PlayerPref_Level_Complete, c.completed);
        const uint64_t mark = engine.log().size();
        inter().RequestInterstitialAd(P::Interstitial_Play, false);
        EXPECT_EQ(loggedSince(mark, "Complete Level 3 to see Ads "), !c.proceeds);
        EXPECT_EQ(loggedSince(mark, "Ads_Logs Interstitial_Play Requested"), c.proceeds);
    }
}

TEST_F(InterstitialManagerTest, APanelLoadsOnItsFirstOpeningAndShowsBehindTheCoverOnItsSecond) {
    ready();
    GameObject* p = panel(P::Interstitial_Garage);
    p->setActive(true);
    EXPECT_TRUE(logged("Returning interstitial ad unit ID: house/interstitial/garage"));
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Garage Requested"));
    frames(1);
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Garage Loaded"));
    EXPECT_FALSE(ads().interstitialScreen->activeSelf());  // showAtLoad is false
    p->setActive(false);

    p->setActive(true);
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Garage Already Loaded, Showing Ad"));
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Garage Showing"));
    EXPECT_TRUE(ads().interstitialScreen->activeSelf());
    EXPECT_EQ(coverAlpha(), 1.0f);
    EXPECT_TRUE(notice()->activeSelf());
    frames(1);  // the game is held from the end of the frame the cover came up in
    EXPECT_EQ(Time::timeScale(), 0.0f);
    seconds(1.9);
    EXPECT_FALSE(inter().isPlayingInterstitial);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    frames(5);  // 2 s of real time since the cover came up
    EXPECT_TRUE(inter().isPlayingInterstitial);
    EXPECT_FALSE(notice()->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(ads().appShowingAd);
    // The ad takes the screen on the next frame: the app is left, but no welcome-back panel.
    frames(1);
    EXPECT_TRUE(onScreen());
    EXPECT_FALSE(ads().welcomePanel->activeSelf());
    EXPECT_FALSE(ads().appShowingAd);

    // Watched to its end (5 s), then closed: the cover fades out and the placement loads anew.
    seconds(5);
    EXPECT_FALSE(onScreen());
    frames(1);
    EXPECT_FALSE(inter().isPlayingInterstitial);
    EXPECT_TRUE(ads().interstitialScreen->activeSelf());
    seconds(0.55);
    EXPECT_FALSE(ads().interstitialScreen->activeSelf());
    EXPECT_EQ(coverAlpha(), 0.0f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    for (auto& e : inter().myInterstitials) {
        if (e.myPlacement == P::Interstitial_Garage) {
            EXPECT_FALSE(e.interstitialAd->canShowAd());
        }
    }
    p->setActive(false);
    p->setActive(true);
    EXPECT_EQ(count("Ads_Logs Interstitial_Garage Requested"), 2);
}

TEST_F(InterstitialManagerTest, AShowHeldBackAtTheEndOfTheCoverIsDroppedAndTheAdKept) {
    ready();
    inter().RequestInterstitialAd(P::Interstitial_Pause, false);
    frames(1);
    // The player returns to the app during the cover: interstitials are held for a second.
    inter().ShowInterstitialAd(P::Interstitial_Pause);
    seconds(1.5);
    engine.setApplicationPaused(false);
    EXPECT_TRUE(ads().stopInter);
    seconds(0.5);
    EXPECT_FALSE(inter().isPlayingInterstitial);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    frames(1);
    EXPECT_FALSE(onScreen());
    seconds(0.6);
    EXPECT_FALSE(ads().interstitialScreen->activeSelf());
    // Still loaded: the next show puts it on screen.
    seconds(1);
    inter().ShowInterstitialAd(P::Interstitial_Pause);
    seconds(2.05);
    EXPECT_TRUE(onScreen());
}

TEST_F(InterstitialManagerTest, AfterTheCoverAndTheAdTheGameHasTheTimeScaleItHadWhenTheCoverCameUp) {
    struct Case {
        const char* what;
        float before;       // when the panel opens
        float setAfter;     // by the same action, once the panel is open (the pause button), or -1
        bool held;          // the player returns to the app during the cover: no ad
        float expected;
    };
    const Case cases[] = {
        {"a running game", 1, -1, false, 1},
        {"a game already paused", 0, -1, false, 0},
        {"the pause button: its panel opens, then it pauses", 1, 0, false, 0},
        {"the pause button, the ad held back", 1, 0, true, 0},
        {"a slowed game", 0.5f, -1, false, 0.5f},
    };
    ready();
    GameObject* p = panel(P::Interstitial_Pause);
    p->setActive(true);  // loads
    frames(1);
    p->setActive(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Time::setTimeScale(c.before);
        p->setActive(true);  // shows behind the cover
        if (c.setAfter >= 0) Time::setTimeScale(c.setAfter);
        frames(1);
        EXPECT_EQ(Time::timeScale(), 0.0f);
        if (c.held) {
            seconds(1.5);
            engine.setApplicationPaused(false);
        }
        seconds(2.05);
        EXPECT_EQ(inter().isPlayingInterstitial, !c.held);
        EXPECT_FLOAT_EQ(Time::timeScale(), c.expected) << "after the delayed show";
        seconds(6);  // watched, closed, the cover faded out
        EXPECT_FALSE(onScreen());
        EXPECT_FALSE(inter().isPlayingInterstitial);
        EXPECT_FALSE(ads().interstitialScreen->activeSelf());
        EXPECT_FLOAT_EQ(Time::timeScale(), c.expected) << "after the closed handling";
        p->setActive(false);
        Time::setTimeScale(1);
        seconds(1.1);  // past the hold after returning to the app, which counts game time
        if (!c.held) {
            p->setActive(true);  // the shown ad is used up: this opening loads the next one
            frames(1);
            p->setActive(false);
        }
    }
}

TEST_F(InterstitialManagerTest, APanelThatShowsAndThenLoadsOnOpeningOffersItsAdOnce) {
    ready();
    // As the menu panels are wired: ShowInter, then LoadInter, whenever the panel opens.
    GameObject* p = panel(P::Interstitial_Modes);
    auto* h = p->getComponent<AdHandler>();
    h->enableEvent.calls.insert(h->enableEvent.calls.begin(), {Ref<GameObject>(p), "AdHandler", "ShowInter", {}});
    p->setActive(true);
    frames(1);
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Modes Loaded"));
    EXPECT_FALSE(ads().interstitialScreen->activeSelf());
    p->setActive(false);

    const int shownBefore = network->fullScreensShown();
    p->setActive(true);
    // The second offer, under the cover, is written down and goes no further.
    EXPECT_EQ(count("Ads_Logs Interstitial_Modes Showing"), 1);
    EXPECT_EQ(count("Ads_Logs Interstitial_Modes Already Loaded, Showing Ad"), 1);
    inter().RequestInterstitialAd(P::Interstitial_Complete, false);
    frames(1);
    ASSERT_TRUE(logged("Ads_Logs Interstitial_Complete Loaded"));
    seconds(2.1);
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(network->fullScreensShown(), shownBefore + 1);
    // Another placement's loaded ad offered while this one plays: the same line, and no show.
    inter().RequestInterstitialAd(P::Interstitial_Complete, true);
    EXPECT_EQ(count("Ads_Logs Interstitial_Complete Already Loaded, Showing Ad"), 1);
    EXPECT_FALSE(logged("Ads_Logs Interstitial_Complete Showing"));
    // While the ad is up nothing clears the flag or fades the cover.
    seconds(2);
    EXPECT_TRUE(onScreen());
    EXPECT_TRUE(inter().isPlayingInterstitial);
    EXPECT_FLOAT_EQ(ads().interstitialScreen->getComponent<AlphaGroup>()->alpha, 1.0f);
    seconds(4);
    EXPECT_FALSE(onScreen());
    EXPECT_FALSE(inter().isPlayingInterstitial);
    EXPECT_EQ(network->fullScreensShown(), shownBefore + 1);
}

TEST_F(InterstitialManagerTest, AnAdRequestedWhileItsPlacementsAdIsOnScreenStillClosesAndTheNextOneShows) {
    ready();
    inter().RequestInterstitialAd(P::Interstitial_Complete, true);
    seconds(2.1);
    ASSERT_TRUE(onScreen());
    // The complete panel opens again meanwhile: its entry drops the shown ad for a new load.
    inter().RequestInterstitialAd(P::Interstitial_Complete, false);
    EXPECT_EQ(count("Ads_Logs Interstitial_Complete Requested"), 2);
    frames(1);
    seconds(5.5);
    EXPECT_FALSE(onScreen());
    frames(1);
    EXPECT_FALSE(inter().isPlayingInterstitial);
    seconds(1);
    inter().ShowInterstitialAd(P::Interstitial_Complete);
    seconds(2.1);
    EXPECT_TRUE(onScreen());
}

TEST_F(InterstitialManagerTest, ViewerClosingAtOnceStillLeavesTheGameRunning) {
    settings->viewer = AdViewer::Close;
    ready();
    inter().RequestInterstitialAd(P::Interstitial_Fail, true);
    frames(1);
    EXPECT_TRUE(ads().interstitialScreen->activeSelf());
    seconds(2.05);
    frames(3);
    EXPECT_FALSE(onScreen());
    EXPECT_FALSE(inter().isPlayingInterstitial);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(ads().welcomePanel->activeSelf());
}

TEST_F(InterstitialManagerTest, DisabledPlacementsAndFailedLoadsAreOnlyLogged) {
    adsDoc()["Interstitial_Ads"]["Interstitial_Ads_Multiple_Id"]["Interstitial_Arena"]["enabled"] = false;
    ready();
    inter().RequestInterstitialAd(P::Interstitial_Arena, true);
    EXPECT_TRUE(logged("Placement configuration not found."));
    const uint64_t mark = engine.log().size();
    inter().ShowInterstitialAd(P::Interstitial_Arena);
    EXPECT_EQ(engine.log().size(), mark);  // silently ignored

    inter().ShowInterstitialAd(P::Interstitial_Complete);
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Complete Not Loaded"));

    settings->fill = false;
    inter().RequestInterstitialAd(P::Interstitial_Complete, true);
    frames(1);
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Complete Load Error: Code: 3, Message: No fill."));
    EXPECT_FALSE(ads().interstitialScreen->activeSelf());
    settings->fill = true;
    inter().RequestInterstitialAd(P::Interstitial_Complete, true);
    frames(1);
    EXPECT_TRUE(ads().interstitialScreen->activeSelf());
}

TEST_F(InterstitialManagerTest, RequestsBeforeTheListIsBuiltDoNothingAndHandlersNeedTheCoordinator) {
    settings->fetchOk = false;
    loadServices();
    frames(3);
    const uint64_t mark = engine.log().size();
    inter().RequestInterstitialAd(P::Interstitial_Play, true);
    inter().RequestSplash();
    EXPECT_EQ(engine.log().size(), mark);
    EXPECT_FALSE(inter().splashRequested);

    // Without a coordinator a handler's events do not run.
    ASSERT_TRUE(engine.scenes().loadNow("Other"));
    destroy(&ads().gameObject());
    frames(1);
    int raised = 0;
    GameObject* g = createObject("Panel");
    g->setActive(false);
    g->addComponent<AdHandler>()->enableEvent.addListener([&] { ++raised; });
    g->setActive(true);
    g->getComponent<AdHandler>()->ShowInter();
    g->getComponent<AdHandler>()->LoadInter();
    EXPECT_EQ(raised, 0);
}

TEST_F(InterstitialManagerTest, TheSplashAdObjectIsActivatedOnce) {
    ready();
    GameObject* splash = inter().splashAd.get();
    ASSERT_TRUE(splash);
    inter().splashRequested = false;
    splash->setActive(false);
    inter().RequestSplash();
    EXPECT_TRUE(splash->activeSelf());
    EXPECT_TRUE(inter().splashRequested);
    splash->setActive(false);
    inter().RequestSplash();
    EXPECT_FALSE(splash->activeSelf());
}

}  // namespace
}  // namespace dl::test
