// Start-up: the app services check, the fetch of the two documents, their delivery to the
// coordinator and the SDK start with the placement lists.
#include "ads/AdsFixture.h"

namespace dl::test {
namespace {

class StartupTest : public AdsTest {};

TEST_F(StartupTest, DeliversTheBundledDocumentsAndStartsTheAdsSdk) {
    loadServices();
    auto* fi = findObjectOfType<FirebaseInitialize>();
    auto* rc = findObjectOfType<RemoteConfig>();
    ASSERT_TRUE(fi && rc);
    EXPECT_FALSE(FirebaseInit::isFirebaseReady);
    ASSERT_TRUE(until([] { return AdsManager::Instance->configDataFetched; }, 10));
    frames(2);

    EXPECT_TRUE(FirebaseInit::isFirebaseReady);  // switched on from OnInitialized
    EXPECT_TRUE(analytics->collecting());
    EXPECT_TRUE(rc->fetched);
    EXPECT_TRUE(fi->initialized);
    EXPECT_TRUE(loggedPrefix("Remote data loaded and ready for use. Last fetch time "));
    EXPECT_LT(indexOf("Firebase Initialised"), indexOf("Fetching data..."));
    EXPECT_EQ(ads().configData.monetization.splash_loading_timer, "3");
    EXPECT_TRUE(ads().reviewData.rateus.ingame_review.enabled);
    EXPECT_EQ(ads().reviewData.rateus.ingame_review.stars_count, 4);
    // Mediation is on in the bundled document: the adapter map is logged and consent granted first.
    EXPECT_TRUE(logged("Adapter: HouseAds is initialized."));
    EXPECT_TRUE(network->mediationConsentGranted());
    EXPECT_EQ(network->mediationConsentVersion(), "1.0.0");
    // The bundled document paces the interstitials: the splash, the result panels and the
    // welcome-back ad only, none before three levels are complete. Every rewarded placement is on.
    std::vector<InterstitialPlacements> listed;
    for (const auto& e : inter().myInterstitials) listed.push_back(e.myPlacement);
    EXPECT_EQ(listed, (std::vector<InterstitialPlacements>{InterstitialPlacements::Interstitial_Splash, InterstitialPlacements::Interstitial_Fail,
                                                          InterstitialPlacements::Interstitial_Complete,
                                                          InterstitialPlacements::Interstitial_Free_Mode_Time_Base}));
    EXPECT_EQ(inter().interstitialAdsConfig.show_ads_from_level, 3);
    EXPECT_EQ(ads().PlayerPref_Level_Complete, "HighSelected");
    // The other placements keep their identifiers, so a served document only has to switch them on.
    EXPECT_EQ(inter().interstitialAdsConfig.Interstitial_Ads_Multiple_Id.Interstitial_Garage.ad_unit_id, "house/interstitial/garage");
    EXPECT_EQ(rewarded().myRewardeds.size(), 4u);
    EXPECT_TRUE(ads().welcomeBackAd->activeSelf());
    // The push service's token arrived and only its arrival was logged.
    EXPECT_TRUE(logged("Received Registration Token"));
}

TEST_F(StartupTest, AFailedCheckRaisesTheFailureAndFetchesNothing) {
    settings->initOk = false;
    std::string failure;
    loadServices();
    auto* fi = findObjectOfType<FirebaseInitialize>();
    fi->OnInitializationFailed.withError.subscribe([&](const std::string& e) { failure = e; });
    frames(5);
    EXPECT_FALSE(failure.empty());
    EXPECT_FALSE(FirebaseInit::isFirebaseReady);
    EXPECT_FALSE(analytics->collecting());
    EXPECT_FALSE(logged("Fetching data..."));
    EXPECT_FALSE(ads().configDataFetched);
    EXPECT_EQ(network->initializeCalls(), 0);
}

TEST_F(StartupTest, AFailedFetchLeavesTheAdsIdleUntilARewardedRequestStartsAgain) {
    settings->fetchOk = false;
    loadServices();
    frames(5);
    EXPECT_TRUE(logged("FetchComplete was unsuccessful\nLastFetchStatus: Failure"));
    EXPECT_FALSE(ads().configDataFetched);
    EXPECT_EQ(network->initializeCalls(), 0);

    // The splash has handed over: the start-up is still within the coordinator's reach.
    ASSERT_TRUE(engine.scenes().loadNow("Other"));
    frames(1);
    ASSERT_TRUE(ads().firebaseInitialize);
    ASSERT_TRUE(ads().firebaseInitialize->remoteConfig);
    RemoteConfig* rc = ads().firebaseInitialize->remoteConfig.get();
    EXPECT_FALSE(rc->fetched);

    // A rewarded request made meanwhile only restarts the start-up; its grant never runs.
    settings->fetchOk = true;
    bool granted = false;
    rewarded().RequestRewarded([&] { granted = true; }, RewardedPlacements::Rewarded_Skip_Level);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    ASSERT_TRUE(until([&] { return rc->fetched; }, 10));
    frames(10 * 60);
    EXPECT_TRUE(ads().configDataFetched);
    EXPECT_TRUE(ads().firebaseInitialize->initialized);
    EXPECT_FALSE(granted);
    EXPECT_FALSE(network->screen().fullScreen.has_value());

    // After a delivery, fetching again does nothing.
    const int fetches = count("Fetching data...");
    rc->StartFetching();
    frames(3);
    EXPECT_EQ(count("Fetching data..."), fetches);
}

TEST_F(StartupTest, TwoStartUpsBeforeTheFirstDeliveryDeliverTwiceAndBuildTheListsTwice) {
    loadServices();
    // Both sequences are under way before either has delivered.
    findObjectOfType<FirebaseInitialize>()->InitializeFirebase();
    frames(8);
    EXPECT_EQ(count("Fetching data..."), 2);
    EXPECT_EQ(network->initializeCalls(), 2);
    EXPECT_EQ(inter().myInterstitials.size(), 8u);  // the bundled document's four, twice
    EXPECT_EQ(rewarded().myRewardeds.size(), 8u);
}

TEST_F(StartupTest, AnAdsDocumentThatIsNotAnObjectLeavesEveryAdOperationIdle) {
    serveDocument();
    settings->documents["Ads_Handler"] = "[1, 2, 3]";
    loadServices();
    frames(5);
    EXPECT_TRUE(logged("Remote value Ads_Handler is not a JSON object."));
    EXPECT_FALSE(ads().configDataFetched);
    EXPECT_FALSE(findObjectOfType<RemoteConfig>()->fetched);
    banners().RequestBannerAd();
    inter().RequestInterstitialAd(InterstitialPlacements::Interstitial_Play, true);
    frames(3);
    EXPECT_TRUE(network->screen().banners.empty());
    EXPECT_EQ(network->initializeCalls(), 0);

    // The next fetch tries again.
    serveDocument();
    findObjectOfType<FirebaseInitialize>()->InitializeFirebase();
    frames(5);
    EXPECT_TRUE(ads().configDataFetched);
}

TEST_F(StartupTest, AnAbsentValueIsReportedAndABadRateUsDocumentOnlyLosesItsOwnValues) {
    serveDocument();
    settings->documents.erase("Ads_Handler");
    settings->documents["Rate_Us_V_1"] = "{\"rateus\": ";
    loadServices();
    frames(5);
    EXPECT_TRUE(logged("Remote value Ads_Handler is absent."));
    EXPECT_FALSE(ads().configDataFetched);

    serveDocument();
    settings->documents["Rate_Us_V_1"] = "not json";
    findObjectOfType<FirebaseInitialize>()->InitializeFirebase();
    frames(5);
    EXPECT_TRUE(logged("Remote value Rate_Us_V_1 is not valid JSON."));
    EXPECT_TRUE(ads().configDataFetched);
    EXPECT_FALSE(ads().reviewData.rateus.enabled);
}

TEST_F(StartupTest, AWrongTypedKeyKeepsItsDefaultWithALogLine) {
    adsDoc()["Interstitial_Ads"]["show_ads_from_level"] = "3";
    adsDoc()["Interstitial_Ads"]["Interstitial_Ads_Multiple_Id"]["Interstitial_Play"]["enabled"] = 1;
    startUp();
    EXPECT_EQ(ads().configData.monetization.admob.ads.Interstitial_Ads.show_ads_from_level, 0);
    EXPECT_TRUE(logged("Remote value Ads_Handler: key monetization.admob.ads.Interstitial_Ads.show_ads_from_level should be a whole "
                       "number, not a text; it keeps its default"));
    EXPECT_TRUE(logged("Interstitial ad config not enabled or found for placement: Interstitial_Play"));
    EXPECT_EQ(inter().myInterstitials.size(), 11u);
}

TEST_F(StartupTest, ADocumentWithoutThePlacementObjectsListsNoInterstitials) {
    adsDoc()["Interstitial_Ads"].erase("Interstitial_Ads_Multiple_Id");
    startUp();
    EXPECT_TRUE(inter().myInterstitials.empty());
    EXPECT_TRUE(logged("Interstitial ad config not enabled or found for placement: Interstitial_Free_Mode_Time_Base"));
    EXPECT_TRUE(logged("Interstitial ad config not enabled or found for placement: Interstitial_Splash"));
}

}  // namespace
}  // namespace dl::test
