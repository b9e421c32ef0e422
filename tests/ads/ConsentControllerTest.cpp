// Consent and the splash hand-off: the game held while consent is required, the splash bar
// restarted with the document's duration, the splash interstitial asked for 1.5 s of real time later.
#include "ads/AdsFixture.h"

namespace dl::test {
namespace {

// Each test fixes the consent, reachability or document settings, starts the services, then steps
// time and reads the controller's flags, the splash slider, the time scale and the log. The
// settings come before startUp because the coordinator begins its own gathering from there. The
// accessors look the objects up on every call, so they still find the right ones after a test has
// destroyed the coordinator and started again. They dereference the result unchecked and so need
// the objects to exist.
class ConsentControllerTest : public AdsTest {
protected:
    void SetUp() override { engine.scenes().add("MainMenu", [] { createObject("Menu"); }); }
    ConsentController& consent() { return *findObjectOfType<ConsentController>(true); }
    LoadingSplash& splash() { return *findObjectOfType<LoadingSplash>(true); }
};

TEST_F(ConsentControllerTest, ConsentAlreadyObtainedRestartsTheSplashBarThenAsksForTheSplashAd) {
    settings->consent = ads::ConsentStatus::Obtained;
    startUp(true);
    ASSERT_TRUE(consent().splashLoader);
    // The wait ends as soon as gathered turns true, so the times below count from the hand-off.
    ASSERT_TRUE(until([&] { return consent().gathered; }, 10));
    EXPECT_TRUE(consent().shown);
    EXPECT_FALSE(consent().isInitializing);
    EXPECT_TRUE(logged("Loading Restarted3"));
    EXPECT_TRUE(logged("Consent updated."));
    EXPECT_TRUE(ads().consent);
    EXPECT_FALSE(network->screen().consentFormUp);
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // The two steps bracket the delay: nothing at 1.45 s, requested at 1.45 + 0.05 = 1.5 s.
    seconds(1.45);
    EXPECT_FALSE(inter().splashRequested);
    seconds(0.05);
    EXPECT_TRUE(inter().splashRequested);
    EXPECT_TRUE(inter().splashAd->activeSelf());
    EXPECT_TRUE(logged("Ads_Logs Interstitial_Splash Requested"));
    // The splash handler asked to show on arrival: the cover goes up as soon as it has loaded.
    frames(1);
    EXPECT_TRUE(ads().interstitialScreen->activeSelf());
}

TEST_F(ConsentControllerTest, TheGameStandsStillWhileConsentIsRequiredAndGoesOnOnceAnswered) {
    settings->consent = ads::ConsentStatus::Required;
    startUp(true);
    frames(3);
    EXPECT_TRUE(consent().shown);
    EXPECT_TRUE(consent().isInitializing);
    EXPECT_FALSE(consent().gathered);
    EXPECT_TRUE(network->screen().consentFormUp);
    EXPECT_EQ(Time::timeScale(), 0.0f);
    const float bar = splash().loadingSlider->value();
    Time::setTimeScale(1);  // something else lets time run: the watch stops it again
    seconds(3);
    // Read after the 3 s have run, not straight after the change, because the watch needs a step
    // to put the scale back to 0.
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_NEAR(splash().loadingSlider->value(), bar, 0.01f);
    EXPECT_FALSE(inter().splashRequested);

    // A second gathering meanwhile only warns.
    bool completed = false;
    consent().GatherConsent([&](std::optional<std::string>) { completed = true; });
    EXPECT_TRUE(logged("Consent initialization is already in progress."));
    // The refused call leaves its callback uncalled, so a caller cannot take it as a sign that
    // consent is settled.
    EXPECT_FALSE(completed);

    settings->consent = ads::ConsentStatus::Obtained;
    network->consentSettingChanged();
    frames(2);
    EXPECT_FALSE(consent().isInitializing);
    EXPECT_TRUE(consent().gathered);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(logged("Loading Restarted3"));
    // A form answered without error reports nothing to the coordinator.
    EXPECT_FALSE(logged("Consent updated."));
    seconds(1.6);
    EXPECT_TRUE(inter().splashRequested);
}

TEST_F(ConsentControllerTest, WithoutReachabilityOrAnUpdateErrorTheSplashKeepsItsOwnTimer) {
    struct Case {
        const char* name;
        bool reachable, networkUp;
        const char* error;
    };
    // Each row breaks one condition and leaves the other good, so the message shows which check
    // ended the gathering.
    const Case cases[] = {
        {"unreachable", false, true, "No internet connection."},
        {"update error", true, false, "Network error: the consent information could not be updated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (AdsManager::Instance) destroy(&AdsManager::Instance->gameObject());
        frames(1);
        static_cast<HeadlessDevice&>(engine.device()).reachable = c.reachable;
        settings->networkUp = c.networkUp;
        startUp(true);
        frames(2);  // the coordinator's own gathering has ended
        EXPECT_FALSE(consent().isInitializing);
        // An empty optional means either no callback or a callback without error; only a reported
        // error passes the assertion that guards the dereference below.
        std::optional<std::string> error;
        consent().GatherConsent([&](std::optional<std::string> e) { error = e; });
        frames(3);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, c.error);
        EXPECT_FALSE(consent().shown);
        EXPECT_FALSE(consent().gathered);
        EXPECT_FALSE(inter().splashRequested);
        static_cast<HeadlessDevice&>(engine.device()).reachable = true;
        settings->networkUp = true;
    }
}

TEST_F(ConsentControllerTest, ADurationThatIsNotANumberLeavesTheBarButStillAsksForTheSplashAd) {
    // The text starts with a digit but is not a number as a whole, so no restart happens; the 1.5
    // s wait does not depend on it.
    doc["monetization"]["splash_loading_timer"] = "3 s";
    startUp(true);
    ASSERT_TRUE(until([&] { return consent().gathered; }, 10));
    EXPECT_TRUE(logged("splash_loading_timer is not a number of seconds: \"3 s\"; the splash keeps its own timer."));
    // Matched by prefix because the line ends with the duration, so a restart with any value would
    // be caught.
    EXPECT_FALSE(loggedPrefix("Loading Restarted"));
    seconds(1.6);
    EXPECT_TRUE(inter().splashRequested);
}

}  // namespace
}  // namespace dl::test
