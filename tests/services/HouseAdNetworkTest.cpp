// The house-ad network: loads delivered on the frame their latency is due, events on the main or
// the SDK's thread, full-screen ads taking and leaving the screen, banners, consent.
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <unistd.h>

#include "engine/scene/SceneFile.h"
#include "platform/MainThread.h"
#include "platform/Time.h"
#include "services/HouseAdNetwork.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

// Drives one network through loads, shows and consent calls and checks what reaches the game and
// when. Tests change the shared settings object after the network is built, and the network works
// from the new values. Loads are delivered, ads open and consent forms complete while frames run,
// so the tests advance time before looking at results. The focus hook and the callbacks of watched
// ads write into one list, which lets the order of leaving, opening, rewarding, closing and
// returning be compared as a whole.
class HouseAdNetworkTest : public EngineTest {
protected:
    HouseAdNetworkTest() {
        settings = std::make_shared<ServiceSettings>();
        net = std::make_shared<HouseAdNetwork>(settings, assetPath("ads/house_ads.json"));
        // Load and ad event callbacks then run on the main thread, so tests can write to plain
        // locals and to events without a lock. The reward callback is an exception, checked
        // further down.
        net->setRaiseAdEventsOnMainThread(true);
        net->appFocusHook = [this](bool leaving) { events.push_back(leaving ? "leave" : "return"); };
    }
    // The callback writes to a local by reference, so the load has to be delivered within the
    // single frame run here. A failed load gives null.
    std::shared_ptr<ads::InterstitialAd> loadInterstitial() {
        std::shared_ptr<ads::InterstitialAd> ad;
        net->loadInterstitial("house/i", {}, [&](std::shared_ptr<ads::InterstitialAd> a, const ads::AdError*) { ad = a; });
        frames(1);
        return ad;
    }
    std::shared_ptr<ads::RewardedAd> loadRewarded() {
        std::shared_ptr<ads::RewardedAd> ad;
        net->loadRewarded("house/r", {}, [&](std::shared_ptr<ads::RewardedAd> a, const ads::AdError*) { ad = a; });
        frames(1);
        return ad;
    }
    // Subscribes through the base class, so it serves both kinds of ad. Call it before the frame
    // that opens the ad, or the opened entry is missed; after show() is still early enough.
    void watch(ads::FullScreenAd& ad) {
        ad.onAdFullScreenContentOpened.subscribe([this] { events.push_back("opened"); });
        ad.onAdFullScreenContentClosed.subscribe([this] { events.push_back("closed"); });
    }
    std::shared_ptr<ServiceSettings> settings;
    std::shared_ptr<HouseAdNetwork> net;
    std::vector<std::string> events;
};

TEST_F(HouseAdNetworkTest, ALoadIsDeliveredOnTheFirstFrameAtOrAfterItsLatency) {
    settings->latency = 0.5;
    frames(3);
    const double due = Time::unscaledTime() + 0.5;
    int64_t deliveredFrame = -1;
    double deliveredAt = 0;
    net->loadRewardedInterstitial("house/ri", {}, [&](std::shared_ptr<ads::RewardedInterstitialAd> ad, const ads::AdError* e) {
        EXPECT_TRUE(ad);
        EXPECT_FALSE(e);
        deliveredFrame = Time::frameCount();
        deliveredAt = Time::unscaledTime();
    });
    seconds(0.48);
    EXPECT_EQ(deliveredFrame, -1);
    seconds(0.1);
    ASSERT_NE(deliveredFrame, -1);
    // The 1e-9 absorbs rounding in summed frame times. Together the two bounds pin delivery to the
    // first frame due: at 60 frames a second it may be late by less than 1/60 s, about 16.7 ms.
    EXPECT_GE(deliveredAt + 1e-9, due);
    EXPECT_LT(deliveredAt, due + 1.0 / 60 + 1e-9);
}

TEST_F(HouseAdNetworkTest, FailedLoadsCarryTheReason) {
    struct Case {
        bool fill;
        const char* id;
        int code;
    };
    // No fill gives code 3 although the id is good; an empty id gives code 1 although there is
    // fill. Just one thing is wrong in each case, so the code identifies its cause.
    for (Case c : {Case{false, "house/i", 3}, Case{true, "", 1}}) {
        settings->fill = c.fill;
        std::optional<ads::AdError> error;
        net->loadInterstitial(c.id, {}, [&](std::shared_ptr<ads::InterstitialAd> ad, const ads::AdError* e) {
            EXPECT_FALSE(ad);
            if (e) error = *e;
        });
        frames(1);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->code, c.code);
    }
    // A catalogue that cannot be read fails every load and shows in the start-up status.
    auto broken = std::make_shared<HouseAdNetwork>(settings, "/nonexistent/house_ads.json");
    broken->setRaiseAdEventsOnMainThread(true);
    settings->fill = true;
    ads::InitializationStatus status;
    broken->initialize([&](const ads::InitializationStatus& s) { status = s; });
    std::optional<ads::AdError> error;
    broken->loadRewarded("house/r", {}, [&](auto, const ads::AdError* e) {
        if (e) error = *e;
    });
    frames(1);
    // Checked first because operator[] on the next line would add a default entry for a missing
    // adapter instead of failing.
    ASSERT_EQ(status.adapters.count("HouseAds"), 1u);
    EXPECT_EQ(status.adapters["HouseAds"].initializationState, ads::AdapterState::NotReady);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, 0);
}

TEST_F(HouseAdNetworkTest, AdEventsComeOnTheMainThreadOnlyWithTheOption) {
    const auto mainThread = std::this_thread::get_id();
    for (bool onMain : {true, false}) {
        net->setRaiseAdEventsOnMainThread(onMain);
        std::thread::id seen;
        ads::InitializationStatus status;
        net->initialize([&](const ads::InitializationStatus& s) {
            seen = std::this_thread::get_id();
            status = s;
        });
        frames(1);
        // With the option off, an id that was never set would also differ from the main thread's,
        // so the status stored by the same callback is checked as well.
        EXPECT_EQ(seen == mainThread, onMain);
        EXPECT_EQ(status.adapters["HouseAds"].initializationState, ads::AdapterState::Ready);
        // runOnNextUpdate always brings work to the main thread, at the next frame.
        std::thread::id ran;
        net->runOnNextUpdate([&] { ran = std::this_thread::get_id(); });
        EXPECT_EQ(ran, std::thread::id{});
        frames(1);
        EXPECT_EQ(ran, mainThread);
    }
}

TEST_F(HouseAdNetworkTest, AWatchedRewardedAdEarnsOnTheSdkThreadThenClosesAndReturns) {
    settings->fullScreenSeconds = 3;
    auto ad = loadRewarded();
    ASSERT_TRUE(ad && ad->canShowAd());
    watch(*ad);
    std::thread::id rewardThread;
    // This callback runs on another thread even though the fixture turned main-thread events on.
    // Game code that touches main-thread state from a reward has to pass through runOnNextUpdate.
    ad->show([&](const ads::Reward&) {
        rewardThread = std::this_thread::get_id();
        events.push_back("reward");
    });
    EXPECT_FALSE(ad->canShowAd());
    EXPECT_TRUE(events.empty());  // the screen is taken after the show call has returned
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"leave", "opened"}));
    ASSERT_TRUE(net->screen().fullScreen);
    EXPECT_EQ(net->screen().fullScreen->format, HouseAdNetwork::Format::Rewarded);
    // 2.9 s after opening is short of the 3 s length, so the list still holds the two opening
    // entries. The next 0.1 s completes it, and the reward comes before the close.
    seconds(2.9);
    EXPECT_EQ(events.size(), 2u);
    seconds(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"leave", "opened", "reward", "closed", "return"}));
    EXPECT_NE(rewardThread, std::this_thread::get_id());
    // Without this, a reward callback that never ran would satisfy the check above, since a
    // default id differs from that of a running thread.
    EXPECT_NE(rewardThread, std::thread::id{});
    EXPECT_FALSE(net->screen().fullScreen);
}

TEST_F(HouseAdNetworkTest, TheViewerClosingAtOnceEarnsNothing) {
    settings->viewer = AdViewer::Close;
    auto ad = loadRewarded();
    watch(*ad);
    ad->show([&](const ads::Reward&) { events.push_back("reward"); });
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"leave", "opened", "closed", "return"}));
    // Lets time run well past the closing, so that a reward arriving late would show up as a fifth
    // entry.
    seconds(6);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(HouseAdNetworkTest, ThePlayerClosesTheAdEarlyForNothingOrAfterTheCountdownWithTheReward) {
    settings->viewer = AdViewer::Player;
    settings->fullScreenSeconds = 2;
    for (bool waitForEnd : {false, true}) {
        SCOPED_TRACE(waitForEnd);
        events.clear();
        auto ad = loadRewarded();
        watch(*ad);
        ad->show([&](const ads::Reward&) { events.push_back("reward"); });
        frames(1);
        seconds(waitForEnd ? 2.1 : 1.0);
        // With this viewer the end of the countdown does not close the ad: 2.1 s into a 2 s ad it
        // is still up, with the reward earned, until closeFullScreen().
        ASSERT_TRUE(net->screen().fullScreen);
        EXPECT_EQ(net->screen().fullScreen->rewardEarned, waitForEnd);
        net->closeFullScreen();
        seconds(3);
        std::vector<std::string> expected{"leave", "opened"};
        if (waitForEnd) expected.push_back("reward");
        expected.insert(expected.end(), {"closed", "return"});
        EXPECT_EQ(events, expected);
    }
}

TEST_F(HouseAdNetworkTest, AnInterstitialIsShownOnceAndOneFullScreenAdAtATime) {
    auto first = loadInterstitial();
    auto second = loadInterstitial();
    int failures = 0;
    second->onAdFullScreenContentFailed.subscribe([&](const ads::AdError&) { ++failures; });
    first->onAdFullScreenContentFailed.subscribe([&](const ads::AdError&) { ++failures; });
    first->show();
    // The first show() call claims the screen at once, although that ad opens on the next frame,
    // so this call in the same frame is refused.
    second->show();
    frames(1);
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(second->canShowAd());  // it was refused, not used up
    seconds(5.1);
    first->show();
    frames(1);
    EXPECT_EQ(failures, 2);
    auto destroyed = loadInterstitial();
    destroyed->destroy();
    EXPECT_FALSE(destroyed->canShowAd());
}

TEST_F(HouseAdNetworkTest, AShownAdIsKeptUntilItClosesWhateverTheGameDoesWithItsReference) {
    for (bool rewarded : {false, true}) {
        SCOPED_TRACE(rewarded ? "rewarded" : "interstitial");
        // Also drops the leave and return entries that the previous pass's follow-up ad left
        // through the focus hook.
        events.clear();
        std::shared_ptr<ads::FullScreenAd> ad;
        if (rewarded) {
            auto r = loadRewarded();
            r->show([&](const ads::Reward&) { events.push_back("reward"); });
            ad = r;
        } else {
            auto i = loadInterstitial();
            i->show();
            ad = i;
        }
        watch(*ad);
        // Watches the ad without keeping it alive, so after the reset it survives only if the
        // network holds a reference of its own.
        std::weak_ptr<ads::FullScreenAd> alive = ad;
        // Read after show(), which has already counted this ad. The follow-up ad therefore makes
        // the count shown + 1, not shown + 2.
        const int shown = net->fullScreensShown();
        ad.reset();  // the game stores a newer ad where this one was
        frames(1);
        ASSERT_FALSE(alive.expired());
        EXPECT_TRUE(net->screen().fullScreen);
        seconds(5.1);
        std::vector<std::string> expected{"leave", "opened"};
        if (rewarded) expected.push_back("reward");
        expected.insert(expected.end(), {"closed", "return"});
        EXPECT_EQ(events, expected);
        EXPECT_TRUE(alive.expired());  // let go once closed
        // The screen is free again for the next ad.
        auto next = loadInterstitial();
        next->show();
        frames(1);
        EXPECT_TRUE(net->screen().fullScreen);
        EXPECT_EQ(net->fullScreensShown(), shown + 1);
        seconds(5.1);
    }
}

TEST_F(HouseAdNetworkTest, BannersRecordOneImpressionPerLoadedAdWhenFirstOnScreen) {
    auto view = net->createBannerView("house/b", net->currentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(1280),
                                      ads::AdPosition::Bottom);
    EXPECT_EQ(view->size().height, 90);
    EXPECT_TRUE(view->size().adaptive);
    int impressions = 0, loaded = 0;
    view->onAdImpressionRecorded.subscribe([&] { ++impressions; });
    view->onBannerAdLoaded.subscribe([&](const ads::ResponseInfo* info) {
        ++loaded;
        EXPECT_TRUE(info);
    });
    view->show();
    EXPECT_TRUE(net->screen().banners.empty());  // shown, but nothing loaded yet
    view->loadAd({});
    frames(1);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(impressions, 1);
    ASSERT_EQ(net->screen().banners.size(), 1u);
    EXPECT_FALSE(net->screen().banners[0].creative.title.empty());
    view->hide();
    EXPECT_TRUE(net->screen().banners.empty());
    // Hiding and showing again brings back the same loaded ad, so the impression count stays at 1.
    view->show();
    frames(2);
    EXPECT_EQ(impressions, 1);

    int64_t paid = 0;
    view->onAdPaid.subscribe([&](const ads::AdValue& v) { paid = v.valueMicros; });
    // Amounts are in millionths of the currency unit, so 1500000 is 1.50 USD. The handler has run
    // by the time the call returns.
    net->raisePaid(*view, 1500000, "USD");
    EXPECT_EQ(paid, 1500000);
}

TEST_F(HouseAdNetworkTest, CreativesCarryTheirPicturesAndAMissingOneIsReportedAtStart) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("dustline-house-ads-" + std::to_string(::getpid()));
    fs::create_directories(dir / "art");
    std::ofstream(dir / "art" / "here.png") << "not looked into by the network";
    // Image paths are relative to the catalogue's own directory: art/here.png is found as
    // dir/art/here.png. One entry has its file, one names a file that does not exist and one names
    // none.
    std::ofstream(dir / "house_ads.json") << R"({"banners": [
        {"id": "pictured", "title": "A", "text": "a", "image": "art/here.png"},
        {"id": "lost", "title": "B", "text": "b", "image": "art/gone.png"},
        {"id": "plain", "title": "C", "text": "c"}]})";
    auto local = std::make_shared<HouseAdNetwork>(settings, dir / "house_ads.json");
    local->setRaiseAdEventsOnMainThread(true);
    bool ready = false;
    local->initialize([&](const ads::InitializationStatus& s) { ready = s.adapters.at("HouseAds").initializationState == ads::AdapterState::Ready; });
    frames(1);
    EXPECT_TRUE(ready);  // a missing picture is no reason to stop serving
    EXPECT_TRUE(logged("House ad picture missing: " + (dir / "art" / "gone.png").string() + " (lost is drawn without it)"));

    // The rotation serves each of the three once in three loads.
    std::map<std::string, std::string> images;
    auto view = local->createBannerView("house/b", {320, 50, false}, ads::AdPosition::Bottom);
    view->show();
    for (int i = 0; i < 3; ++i) {
        view->loadAd({});
        frames(1);
        ASSERT_EQ(local->screen().banners.size(), 1u);
        images[local->screen().banners[0].creative.id] = local->screen().banners[0].creative.image;
    }
    // A missing picture is served as an empty path, just like an entry that names none. Three keys
    // after three loads also prove that no creative was repeated.
    EXPECT_EQ(images, (std::map<std::string, std::string>{{"pictured", (dir / "art" / "here.png").string()}, {"lost", ""}, {"plain", ""}}));
    fs::remove_all(dir);

    // Every promotion the game ships has its picture.
    size_t before = logTexts().size();
    net->initialize([](const ads::InitializationStatus&) {});
    frames(1);
    auto after = logTexts();
    for (size_t i = before; i < after.size(); ++i) EXPECT_NE(after[i].rfind("House ad picture missing", 0), 0u) << after[i];
    auto banner = net->createBannerView("house/b", {320, 50, false}, ads::AdPosition::Bottom);
    banner->show();
    for (int i = 0; i < 3; ++i) {
        banner->loadAd({});
        frames(1);
        ASSERT_EQ(net->screen().banners.size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(net->screen().banners[0].creative.image)) << net->screen().banners[0].creative.id;
    }
    auto shipped = loadInterstitial();
    ASSERT_TRUE(shipped);
    shipped->show();
    frames(1);
    ASSERT_TRUE(net->screen().fullScreen);
    EXPECT_TRUE(fs::is_regular_file(net->screen().fullScreen->creative.image)) << net->screen().fullScreen->creative.id;
}

TEST_F(HouseAdNetworkTest, ConsentFollowsTheSettingAndARequiredFormWaitsForAnAnswer) {
    ads::ConsentInformation& info = net->consentInformation();
    EXPECT_EQ(info.consentStatus(), ads::ConsentStatus::Unknown);
    settings->consent = ads::ConsentStatus::Required;
    bool updated = false;
    info.update({}, [&](const ads::FormError* e) { updated = !e; });
    frames(1);
    ASSERT_TRUE(updated);
    EXPECT_EQ(info.consentStatus(), ads::ConsentStatus::Required);
    EXPECT_FALSE(info.canRequestAds());

    int answered = 0;
    net->consentForm().loadAndShowConsentFormIfRequired([&](const ads::FormError* e) { answered += !e; });
    // The form does not complete by itself: after 2 s it is still up and its callback has not run.
    // Only after answerConsentForm() does the status become Obtained.
    seconds(2);
    EXPECT_EQ(answered, 0);
    EXPECT_TRUE(net->screen().consentFormUp);
    net->answerConsentForm();
    frames(1);
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(info.consentStatus(), ads::ConsentStatus::Obtained);
    EXPECT_TRUE(info.canRequestAds());
    // Not required any more: the form completes at once.
    net->consentForm().loadAndShowConsentFormIfRequired([&](const ads::FormError* e) { answered += !e; });
    frames(1);
    EXPECT_EQ(answered, 2);
    info.reset();
    EXPECT_EQ(info.consentStatus(), ads::ConsentStatus::Unknown);
}

}  // namespace
}  // namespace dl::test
