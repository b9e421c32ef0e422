// The coordinator: one Instance that survives loads, the connectivity watch and its retry (on the
// simulated network and against a real server on 127.0.0.1), leaving and returning to the app.
#include "ads/AdsFixture.h"
#include "platform/Prefs.h"
#include "services/CurlHttp.h"
#include "services/LocalHttpServer.h"

namespace dl::test {
namespace {

class AdsManagerTest : public AdsTest {};

// Loading the splash scene twice brings in a second AdsManager. The first must stay Instance, and
// both objects must still exist after a load of an unrelated scene.
TEST_F(AdsManagerTest, ASecondCoordinatorDoesNotReplaceTheFirstAndBothSurviveLoads) {
    loadServices();
    AdsManager* first = AdsManager::Instance.get();
    ASSERT_TRUE(first);
    ASSERT_TRUE(engine.scenes().loadNow("Splash"));
    std::vector<AdsManager*> all;
    engine.world().forEachObject([&](GameObject* g) {
        if (auto* a = g->getComponent<AdsManager>()) all.push_back(a);
        return true;
    }, true);
    EXPECT_EQ(AdsManager::Instance.get(), first);
    // Two, not one: the first load's object was kept and the second load added its own.
    ASSERT_EQ(all.size(), 2u);
    ASSERT_TRUE(engine.scenes().loadNow("Other"));
    frames(1);
    int alive = 0;
    engine.world().forEachObject([&](GameObject* g) {
        alive += g->getComponent<AdsManager>() != nullptr;
        return true;
    }, true);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(AdsManager::Instance.get(), first);
}

TEST_F(AdsManagerTest, TheWatchFreezesTheGameOnceAndOnlyLogsWhileTheNetworkStaysDown) {
    withoutSplashAd();
    startUp();
    frames(60);
    // A value other than 1 shows that the watch saves the scale it found and does not assume the
    // normal one.
    Time::setTimeScale(0.5f);
    settings->networkUp = false;
    ASSERT_TRUE(until([&] { return ads().noInternet; }, 6 * 60));
    EXPECT_TRUE(ads().RetryPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FLOAT_EQ(ads().currentTimescale, 0.5f);
    EXPECT_EQ(count("Brellin Network not working"), 1);

    // Probes go on every 5 seconds: the log repeats, the saved time scale is not overwritten.
    seconds(10.1);
    // The failure that froze the game logged once, and 10.1 seconds leave room for two more probes
    // 5 seconds apart: 1 + 2 = 3.
    EXPECT_EQ(count("Brellin Network not working"), 3);
    // The scale is 0 by now, so saving it again at a later failure would lose the 0.5 and a
    // successful retry would leave the game frozen.
    EXPECT_FLOAT_EQ(ads().currentTimescale, 0.5f);
    // A successful probe alone does not close the panel.
    settings->networkUp = true;
    // Slightly longer than one probe interval, so at least one probe has seen the network up.
    seconds(5.1);
    EXPECT_TRUE(ads().RetryPanel->activeSelf());
    EXPECT_TRUE(ads().noInternet);
}

TEST_F(AdsManagerTest, RetryShowsTheWaitPopUpAndRestoresTheSavedTimeScaleOnSuccess) {
    withoutSplashAd();
    startUp();
    frames(10);  // past the consent hand-off, which sets the time scale to 1
    Time::setTimeScale(0.5f);
    settings->networkUp = false;
    ASSERT_TRUE(until([&] { return ads().noInternet; }, 6 * 60));

    ads().CheckInternetAgain();
    EXPECT_FALSE(ads().RetryPanel->activeSelf());
    EXPECT_TRUE(ads().ResoponseWaitPopUp->activeSelf());
    // The pop-up stays for about 2 seconds: still up after 1.9, gone after 1.9 + 0.2 = 2.1, when
    // the result of the retry is known.
    seconds(1.9);
    EXPECT_TRUE(ads().ResoponseWaitPopUp->activeSelf());
    seconds(0.2);
    EXPECT_TRUE(logged("Network not working"));
    EXPECT_FALSE(ads().ResoponseWaitPopUp->activeSelf());
    EXPECT_TRUE(ads().RetryPanel->activeSelf());
    EXPECT_TRUE(ads().noInternet);
    EXPECT_EQ(Time::timeScale(), 0.0f);

    settings->networkUp = true;
    // The panel's own retry control.
    ASSERT_TRUE(ads().RetryPanel->findChild("Retry")->getComponent<Button>()->click());
    seconds(2.1);
    EXPECT_TRUE(logged("Network working"));
    EXPECT_FALSE(ads().RetryPanel->activeSelf());
    EXPECT_FALSE(ads().ResoponseWaitPopUp->activeSelf());
    EXPECT_FALSE(ads().noInternet);
    // The failed retry before this one ran while the scale was 0, so getting 0.5 back also shows
    // that a failure leaves the saved value alone.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
}

TEST_F(AdsManagerTest, PlayOfflineStoresOfflinePlayClosesThePanelAndTheWatchStaysQuiet) {
    withoutSplashAd();
    startUp();
    frames(10);
    Time::setTimeScale(0.5f);
    settings->networkUp = false;
    ASSERT_TRUE(until([&] { return ads().noInternet; }, 6 * 60));
    auto* button = ads().RetryPanel->findChild("PlayOffline");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->getComponent<Button>()->click());
    EXPECT_EQ(Prefs::getInt("OfflinePlay", 0), 1);
    EXPECT_TRUE(ads().offlinePlay);
    EXPECT_FALSE(ads().RetryPanel->activeSelf());
    EXPECT_FALSE(ads().noInternet);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    // The watch has stopped: no probe fails and the panel stays down, the network down as it was.
    seconds(12);
    EXPECT_EQ(count("Brellin Network not working"), 1);
    EXPECT_FALSE(ads().RetryPanel->activeSelf());
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
}

// The same watch and retry, with real requests to a server this test runs on 127.0.0.1.
class RealNetworkTest : public AdsTest {
protected:
    // Puts the real client in place of the fixture's simulated one before startUp creates the ads
    // objects, so the watch sends its probes to the local server from the start.
    void SetUp() override {
        curl = std::make_shared<CurlHttp>();
        curl->probeUrl = server.url("/probe");
        // Both limits are half of the 10 seconds untilArrived allows by default, so a request that
        // gets no answer fails before the test gives up waiting.
        curl->connectTimeoutSeconds = 5;
        curl->timeoutSeconds = 5;
        provide<HttpService>(std::shared_ptr<HttpService>(curl));
        withoutSplashAd();
        startUp();
        frames(10);
    }
    // Runs until the watch has asked the server `n` times, the answer of the last one processed.
    bool probed(int n) {
        // The hit count is the server's view; the second wait lets the client finish with the
        // answer as well.
        return untilArrived([&] { return server.hits() >= n; }) && untilArrived([&] { return curl->inFlight() == 0; });
    }
    LocalHttpServer server;
    std::shared_ptr<CurlHttp> curl;
};

TEST_F(RealNetworkTest, AServerThatAnswersKeepsTheGameRunning) {
    // Waiting for a second probe shows that the watch goes on after a good answer.
    ASSERT_TRUE(probed(2));
    frames(2);
    EXPECT_FALSE(ads().noInternet);
    EXPECT_FALSE(ads().RetryPanel->activeSelf());
    EXPECT_EQ(count("Brellin Network not working"), 0);
}

TEST_F(RealNetworkTest, AnHttpErrorCountsAsNoConnectionAndTheRetrySucceedsOnceItAnswers) {
    // A 500 is a complete exchange with a reachable server, so it is the status, not the
    // transport, that has to fail the probe.
    server.respond(500);
    // Set after SetUp has finished starting the services, so this is the scale the watch finds and
    // saves when it freezes the game.
    Time::setTimeScale(0.25f);
    ASSERT_TRUE(untilArrived([&] { return ads().noInternet; }));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(ads().RetryPanel->activeSelf());

    server.respond(200, "ok");
    ads().CheckInternetAgain();
    ASSERT_TRUE(untilArrived([&] { return logged("Network working"); }));
    EXPECT_FALSE(ads().noInternet);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.25f);
}

// Covers two transport failures in turn: first the server the watch was using stops, then the
// probe address is moved to a port where nothing listens.
TEST_F(RealNetworkTest, AServerThatGoesDownOrAPortThatRefusesFailsTheProbeAndTheRetry) {
    ASSERT_TRUE(probed(1));
    server.stop();
    ASSERT_TRUE(untilArrived([&] { return ads().noInternet; }));
    ads().CheckInternetAgain();
    ASSERT_TRUE(untilArrived([&] { return logged("Network not working"); }));
    EXPECT_TRUE(ads().RetryPanel->activeSelf());

    curl->probeUrl = "http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/";
    // The first retry has already logged this message, so only a higher count proves that the
    // second retry failed too.
    const int before = count("Network not working");
    ads().CheckInternetAgain();
    ASSERT_TRUE(untilArrived([&] { return count("Network not working") > before; }));
    EXPECT_TRUE(ads().noInternet);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(AdsManagerTest, LeavingShowsTheWelcomePanelAndReturningHoldsInterstitialsForOneSecondOfGameTime) {
    startUp();
    engine.setApplicationPaused(true);
    EXPECT_TRUE(ads().welcomePanel->activeSelf());
    engine.setApplicationPaused(false);
    EXPECT_TRUE(ads().stopInter);
    // The hold lasts one second of game time: still on after 0.9 seconds, off after 0.9 + 0.2 =
    // 1.1.
    seconds(0.9);
    EXPECT_TRUE(ads().stopInter);
    seconds(0.2);
    EXPECT_FALSE(ads().stopInter);

    // While the game stands still the hold does not run out.
    Time::setTimeScale(0);
    // A return starts a new hold even without a pause before it. At time scale 0 the next 3
    // seconds add no game time, so the hold ends only after the 1.1 seconds that follow at scale
    // 1.
    engine.setApplicationPaused(false);
    seconds(3);
    EXPECT_TRUE(ads().stopInter);
    Time::setTimeScale(1);
    seconds(1.1);
    EXPECT_FALSE(ads().stopInter);
}

// appShowingAd excuses a single pause: the first one clears the flag and shows no panel, so the
// second, with no ad announced, counts as the player leaving.
TEST_F(AdsManagerTest, AFullScreenAdTakingTheScreenIsNotThePlayerLeaving) {
    startUp();
    ads().appShowingAd = true;
    engine.setApplicationPaused(true);
    EXPECT_FALSE(ads().welcomePanel->activeSelf());
    EXPECT_FALSE(ads().appShowingAd);
    engine.setApplicationPaused(true);
    EXPECT_TRUE(ads().welcomePanel->activeSelf());
}

TEST_F(AdsManagerTest, WelcomeBackHidesThePanelAndAsksForTheWelcomeBackAdHalfASecondLater) {
    startUp();
    ASSERT_TRUE(ads().welcomeBackAd->activeSelf());
    frames(2);  // the welcome-back interstitial has loaded
    engine.setApplicationPaused(true);
    engine.setApplicationPaused(false);
    ASSERT_TRUE(ads().welcomePanel->findChild("Continue")->getComponent<Button>()->click());
    // The click ends the hold at once, without waiting for its second to pass; otherwise it would
    // still be on when the ad is asked for half a second later.
    EXPECT_FALSE(ads().stopInter);
    EXPECT_FALSE(ads().welcomePanel->activeSelf());
    // This object was active before the click, so its being off now and on again later marks the
    // delayed request: off at 0.45 seconds, on at 0.45 + 0.1 = 0.55.
    EXPECT_FALSE(ads().welcomeBackAd->activeSelf());
    seconds(0.45);
    EXPECT_FALSE(ads().welcomeBackAd->activeSelf());
    seconds(0.1);
    EXPECT_TRUE(ads().welcomeBackAd->activeSelf());
    // Its handler shows the loaded welcome-back interstitial behind the cover.
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Free_Mode_Time_Base Already Loaded, Showing Ad"));
    EXPECT_TRUE(ads().interstitialScreen->activeSelf());
}

}  // namespace
}  // namespace dl::test
