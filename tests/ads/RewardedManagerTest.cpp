// Rewarded ads: the format a placement uses, the request and retry panels with the game frozen,
// the grant on the main thread a frame after the reward, early closes, and competing requests.
#include <thread>

#include "ads/AdsFixture.h"

namespace dl::test {
namespace {

using P = RewardedPlacements;

// Each test hands the manager a placement and a grant callback, steps time, and follows the
// request through load, show, reward and close by the log, the panels, the time scale and the
// format on screen. A pending load holds the time scale at 0 behind the request panel; a
// successful show releases it, while a failure keeps it at 0 behind the retry panel. A newer
// request takes over the placement and callback of one still loading. Changes to the document go
// before ready(), which starts the services. SetUp turns the splash ad off so that it does not
// occupy the screen.
class RewardedManagerTest : public AdsTest {
protected:
    void SetUp() override { withoutSplashAd(); }
    void ready() {
        startUp();
        frames(10);
    }
    void formats(const char* placement, bool normal, bool interstitial) {
        // A reference, so both flags are written into the document itself and not into a copy.
        auto& c = adsDoc()["Rewarded_Ads"][placement];
        c["rewarded_normal_enabled"] = normal;
        c["rewarded_interstitial_enabled"] = interstitial;
    }
    GameObject* requestPanel() { return ads().rewardedRequestPanel.get(); }
    GameObject* retryPanel() { return ads().rewardedRequestTimeoutPanel.get(); }
    std::optional<HouseAdNetwork::Format> shownFormat() {
        auto f = network->screen().fullScreen;
        // The format is wrapped so that emptiness alone means no ad: an optional holding an
        // enumerator of value 0 still tests as true.
        return f ? std::optional(f->format) : std::nullopt;
    }
};

TEST_F(RewardedManagerTest, ThePlacementsFlagsChooseTheFormatTheInterstitialOneWinning) {
    formats("Rewarded_Skip_Level", true, true);
    formats("Rewarded_Free_Money_Garage", true, false);
    formats("Rewarded_Daily_Reward_Double", false, true);
    ready();
    struct Case {
        P placement;
        const char* loading;
        HouseAdNetwork::Format format;
    };
    // The first placement has both flags set and must come out as the interstitial format; the
    // other two have one flag each and must follow it.
    const Case cases[] = {
        {P::Rewarded_Skip_Level, "Ads_logs Loading Rewarded Interstitial Ad with ID: house/rewarded_interstitial/skip_level",
         HouseAdNetwork::Format::RewardedInterstitial},
        {P::Rewarded_Free_Money_Garage, "Ads_logs Loading Rewarded Ad with ID: house/rewarded/free_money", HouseAdNetwork::Format::Rewarded},
        {P::Rewarded_Daily_Reward_Double, "Ads_logs Loading Rewarded Interstitial Ad with ID: house/rewarded_interstitial/daily_double",
         HouseAdNetwork::Format::RewardedInterstitial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loading);
        int grants = 0;
        rewarded().RequestRewarded([&] { ++grants; }, c.placement);
        EXPECT_TRUE(logged(c.loading));
        frames(2);  // loaded and shown, then on screen
        EXPECT_EQ(shownFormat(), c.format);
        // The ad runs for 5 s; the extra 0.1 s covers the frames the reward takes to reach the
        // callback.
        seconds(5.1);
        // Counted rather than flagged, so a double grant would fail too.
        EXPECT_EQ(grants, 1);
        EXPECT_FALSE(shownFormat());
        frames(2);
    }
}

TEST_F(RewardedManagerTest, APlacementWithNeitherFormatLogsTwoErrorsAndTouchesNothing) {
    formats("Rewarded_Complete_Reward", false, false);
    ready();
    // 0.5 is neither the running 1 nor the frozen 0, so either value being written by the refused
    // request would show.
    Time::setTimeScale(0.5f);
    rewarded().RequestRewarded([] {}, P::Rewarded_Complete_Reward);
    EXPECT_TRUE(logged("Ads_logs Ad unit ID is not configured."));
    EXPECT_TRUE(logged("Ads_logs Ad ID is empty. Cannot request ad."));
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    EXPECT_FALSE(requestPanel()->activeSelf());
    frames(2);
    EXPECT_FALSE(shownFormat());
}

TEST_F(RewardedManagerTest, TheGameWaitsBehindTheRequestPanelAndTheRewardIsGrantedOnTheMainThreadAFrameLater) {
    // A load of one second keeps the request pending long enough to observe the frozen game and
    // its panel.
    settings->latency = 1;
    ready();
    const auto mainThread = std::this_thread::get_id();
    std::thread::id grantThread;
    // No frame has the number -1, so it stands for a reward not yet granted.
    int64_t grantFrame = -1;
    rewarded().RequestRewarded(
        [&] {
            grantThread = std::this_thread::get_id();
            grantFrame = Time::frameCount();
        },
        P::Rewarded_Free_Money_Garage);
    EXPECT_TRUE(logged("Ads_logs Requesting rewarded ad for placement: Rewarded_Free_Money_Garage"));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(requestPanel()->activeSelf());
    // The panel is still up at 0.95 s and gone at 0.95 + 0.05 = 1 s, which ties its closing to the
    // load and not to a timer of its own.
    seconds(0.95);
    EXPECT_TRUE(requestPanel()->activeSelf());
    seconds(0.05);
    EXPECT_TRUE(logged("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad loaded successfully."));
    EXPECT_TRUE(logged("Ads_logs Rewarded_Free_Money_Garage Displaying Rewarded Ad."));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(requestPanel()->activeSelf());
    // Interstitials are held back while the rewarded ad has the player; the flag drops again once
    // it has closed.
    EXPECT_TRUE(ads().stopInter);

    // Stops on the very frame that logs the reward, which the frame count below depends on.
    ASSERT_TRUE(until([&] { return logged("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad completed successfully."); }, 6 * 60));
    const int64_t earnedFrame = Time::frameCount();
    EXPECT_EQ(grantFrame, -1);
    frames(1);
    EXPECT_EQ(grantFrame, -1);
    frames(1);
    // With the reward earned in frame 400, the callback has not run by the end of 401 and records
    // 402.
    EXPECT_EQ(grantFrame, earnedFrame + 2);
    EXPECT_EQ(grantThread, mainThread);
    EXPECT_FALSE(ads().appShowingAd);
    EXPECT_FALSE(ads().stopInter);
    // Closed after the reward; the ad is destroyed and its reference cleared at the next update.
    EXPECT_TRUE(logged("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad closed."));
    // The placement's entry stays in the list after the ad is gone; only its ad reference is
    // emptied, ready for another load.
    for (auto& e : rewarded().myRewardeds) {
        if (e.myPlacement == P::Rewarded_Free_Money_Garage) {
            EXPECT_FALSE(e.rewardedAd);
        }
    }
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(RewardedManagerTest, AnAdClosedBeforeTheRewardGrantsNothing) {
    // This viewer closes the ad at once, before the reward is earned.
    settings->viewer = AdViewer::Close;
    ready();
    bool granted = false;
    rewarded().RequestRewarded([&] { granted = true; }, P::Rewarded_Skip_Level);
    frames(3);
    EXPECT_TRUE(logged("Ads_logs Rewarded_Skip_Level Rewarded Interstitial Ad closed."));
    // Longer than a full 5 s ad, so a reward still on its way would have arrived by now.
    seconds(6);
    EXPECT_FALSE(granted);
    EXPECT_FALSE(logged("Ads_logs Rewarded_Skip_Level Rewarded Interstitial Ad completed successfully."));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(ads().welcomePanel->activeSelf());
}

TEST_F(RewardedManagerTest, AFailedLoadOffersRetryWithTheSameRequestAndCancelUnfreezes) {
    ready();
    // Turned off after start-up, so the failure comes from the load and not from a missing
    // configuration.
    settings->fill = false;
    int grants = 0;
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Daily_Reward_Double);
    frames(1);
    EXPECT_TRUE(logged("Ads_logs Rewarded_Daily_Reward_Double Ad failed to load with error: Code: 3, Message: No fill."));
    EXPECT_TRUE(logged("Ads_logs Showing retry panel due to ad load failure."));
    EXPECT_TRUE(retryPanel()->activeSelf());
    EXPECT_FALSE(requestPanel()->activeSelf());
    seconds(10);
    EXPECT_EQ(Time::timeScale(), 0.0f);  // no time-out, no automatic retry

    settings->fill = true;
    // The button passes neither placement nor callback: the manager repeats the request it has
    // kept, which the grant and the placement below confirm.
    ASSERT_TRUE(retryPanel()->findChild("Retry")->getComponent<Button>()->click());
    EXPECT_TRUE(logged("Ads_logs Retry button clicked. Requesting rewarded ad again."));
    EXPECT_FALSE(retryPanel()->activeSelf());
    EXPECT_TRUE(requestPanel()->activeSelf());
    seconds(5.2);
    EXPECT_EQ(grants, 1);
    EXPECT_EQ(rewarded().currentRewardedPlacement, P::Rewarded_Daily_Reward_Double);

    settings->fill = false;
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Daily_Reward_Double);
    frames(1);
    // Called directly, the handler only releases the game. The button click further down also runs
    // the scene's own wiring, which hides the panel.
    rewarded().OnCancelButtonClicked();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(retryPanel()->activeSelf());  // the panel is the scene's to hide
    ASSERT_TRUE(retryPanel()->findChild("Cancel")->getComponent<Button>()->click());
    EXPECT_FALSE(retryPanel()->activeSelf());
    // Time enough for a load and a whole ad, so a cancelled request that lived on would raise the
    // count to 2.
    seconds(6);
    EXPECT_EQ(grants, 1);
}

TEST_F(RewardedManagerTest, OfTwoRequestsBeforeTheLoadOnlyTheSecondCanBeGranted) {
    settings->latency = 0.5;
    ready();
    bool first = false, second = false;
    rewarded().RequestRewarded([&] { first = true; }, P::Rewarded_Free_Money_Garage);
    frames(5);
    rewarded().RequestRewarded([&] { second = true; }, P::Rewarded_Daily_Reward_Double);
    seconds(8);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    // Both loads arrived; each was stored under the latest placement, and the first shown.
    EXPECT_EQ(count("Ads_logs Rewarded_Daily_Reward_Double Rewarded Ad loaded successfully."), 2);
    EXPECT_FALSE(logged("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad loaded successfully."));
    // The second, arriving while the first was on screen, failed nothing: no retry panel, and
    // the game runs once the ad has gone.
    EXPECT_FALSE(retryPanel()->activeSelf());
    EXPECT_FALSE(requestPanel()->activeSelf());
    EXPECT_FALSE(loggedPrefix("Ads_logs Showing retry panel"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(ads().appShowingAd);
    // It waits in its entry, and the next request for that placement shows it without loading.
    second = false;
    rewarded().RequestRewarded([&] { second = true; }, P::Rewarded_Daily_Reward_Double);
    frames(2);
    EXPECT_EQ(shownFormat(), HouseAdNetwork::Format::Rewarded);
    EXPECT_EQ(count("Ads_logs Loading Rewarded Ad with ID: house/rewarded/daily_double"), 1);
    seconds(5.2);
    EXPECT_TRUE(second);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(RewardedManagerTest, ASecondRequestWhileTheFirstAdIsUpWaitsForTheNextAndNothingFreezes) {
    ready();
    int grants = 0;
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Free_Money_Garage);
    frames(2);
    ASSERT_TRUE(shownFormat());
    // Asked again while that ad is up: the new ad loads, and waits, since ours is on screen.
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Free_Money_Garage);
    frames(3);
    EXPECT_EQ(count("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad loaded successfully."), 2);
    EXPECT_FALSE(loggedPrefix("Ads_logs Rewarded_Free_Money_Garage Ad failed to show"));
    EXPECT_FALSE(retryPanel()->activeSelf());
    EXPECT_FALSE(requestPanel()->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    seconds(5);
    // The first ad still ends as every shown ad does: its reward, then its closed notification, once.
    EXPECT_FALSE(shownFormat());
    EXPECT_EQ(count("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad closed."), 1);
    EXPECT_EQ(grants, 1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(retryPanel()->activeSelf());

    // The next request shows the waiting ad at once, closed once, and nothing is left frozen.
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Free_Money_Garage);
    frames(2);
    EXPECT_TRUE(shownFormat());
    EXPECT_EQ(count("Ads_logs Loading Rewarded Ad with ID: house/rewarded/free_money"), 2);
    seconds(5.2);
    EXPECT_EQ(grants, 2);
    EXPECT_EQ(count("Ads_logs Rewarded_Free_Money_Garage Rewarded Ad closed."), 2);
    EXPECT_FALSE(requestPanel()->activeSelf());
    EXPECT_FALSE(retryPanel()->activeSelf());
    EXPECT_FALSE(ads().appShowingAd);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(RewardedManagerTest, ARequestUnderTheSplashInterstitialEndsAtTheRetryPanelAndPaysOnceAfterRetry) {
    // Undoes the SetUp choice for this test, and has to come before ready() so that the served
    // document contains it.
    adsDoc()["Interstitial_Ads"]["Interstitial_Ads_Multiple_Id"]["Interstitial_Splash"]["enabled"] = true;
    ready();
    // The consent hand-off asks for the splash interstitial 1.5 s on; 2 s of cover, then it is up.
    ASSERT_TRUE(until([&] { return shownFormat() == HouseAdNetwork::Format::Interstitial; }, 5 * 60));
    int grants = 0;
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Daily_Reward_Double);
    frames(3);
    EXPECT_TRUE(retryPanel()->activeSelf());
    EXPECT_FALSE(requestPanel()->activeSelf());
    // The refused show must leave neither flag set: no rewarded ad is up whose closing could clear
    // them.
    EXPECT_FALSE(ads().appShowingAd);
    EXPECT_FALSE(ads().stopInter);
    // Retry has to wait for the splash ad to leave, or the screen would refuse the new ad in the
    // same way.
    ASSERT_TRUE(until([&] { return !shownFormat(); }, 6 * 60));

    ASSERT_TRUE(retryPanel()->findChild("Retry")->getComponent<Button>()->click());
    frames(2);
    EXPECT_EQ(shownFormat(), HouseAdNetwork::Format::Rewarded);
    seconds(6);
    EXPECT_EQ(grants, 1);
    EXPECT_EQ(count("Ads_logs Rewarded_Daily_Reward_Double Rewarded Ad closed."), 1);
    EXPECT_FALSE(ads().appShowingAd);
    EXPECT_FALSE(retryPanel()->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // A later request loads and pays once more, and once only.
    rewarded().RequestRewarded([&] { ++grants; }, P::Rewarded_Daily_Reward_Double);
    seconds(6);
    EXPECT_EQ(grants, 2);
    EXPECT_EQ(count("Ads_logs Rewarded_Daily_Reward_Double Rewarded Ad closed."), 2);
}

TEST_F(RewardedManagerTest, ARequestBeforeTheDocumentsShowsNothingEvenOnceTheyArrive) {
    // The first fetch fails, so the request below meets a manager that has no placements yet.
    settings->fetchOk = false;
    loadServices();
    frames(3);
    settings->fetchOk = true;
    serveDocument();
    bool granted = false;
    rewarded().RequestRewarded([&] { granted = true; }, P::Rewarded_Complete_Reward);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(requestPanel()->activeSelf());
    // Long enough for the documents to arrive, as the next line checks, and for an ad to play if
    // the early request had been queued instead of dropped.
    seconds(8);
    EXPECT_TRUE(ads().configDataFetched);
    EXPECT_FALSE(granted);
    EXPECT_FALSE(logged("Ads_logs Requesting rewarded ad for placement: Rewarded_Complete_Reward"));
}

TEST_F(RewardedManagerTest, EveryCallWithoutTheCoordinatorDoesNothing) {
    loadServices();
    destroy(&ads().gameObject());
    // The frame lets the destruction take effect, so that Instance reads as empty below.
    frames(1);
    ASSERT_FALSE(AdsManager::Instance);
    // Callers check Instance first; the services themselves stay harmless without it too.
    GameObject* g = createObject("Services");
    // The three services are built with no coordinator present, so creating them is tested as well
    // as calling them.
    auto* rm = g->addComponent<RewardedManager>();
    auto* bm = g->addComponent<BannerManager>();
    auto* im = g->addComponent<InterstitialManager>();
    bool granted = false;
    rm->RequestRewarded([&] { granted = true; }, P::Rewarded_Skip_Level);
    bm->RequestBannerAd();
    bm->ShowBannerAd();
    im->RequestInterstitialAd(InterstitialPlacements::Interstitial_Play, true);
    im->ShowInterstitialAd(InterstitialPlacements::Interstitial_Play);
    // Gives a delayed load, cover or grant time to show itself before the checks.
    seconds(8);
    EXPECT_FALSE(granted);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(network->screen().banners.empty());
    EXPECT_FALSE(network->screen().fullScreen);
}

}  // namespace
}  // namespace dl::test
