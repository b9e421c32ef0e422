// Banners: which views the document creates, which one shows, the React banners, impressions and
// revenue reporting to the attribution sink.
#include "ads/AdsFixture.h"
#include "ads/SceneBanner.h"

namespace dl::test {
namespace {

using BannerType = BannerManager::BannerType;

class BannerManagerTest : public AdsTest {
protected:
    // Sets which kinds of view one location gets, in the test's own copy of the document. startUp
    // serves a dump of that copy, so call this first; a later change is not seen until the
    // document is served and fetched again.
    void flags(const char* location, bool adaptive, bool normal, bool collapsible) {
        // On a JSON object, operator[] adds a missing key silently, so a misspelt location would
        // change nothing and raise no error.
        auto& c = adsDoc()["Banner_Ads"][location];
        c["Banner_Adaptive_Enabled"] = adaptive;
        c["Banner_Normal_Enabled"] = normal;
        c["Banner_Collapsible_Enabled"] = collapsible;
    }
    // Lists the ad units on the screen at this moment. Comparing the result with a one-element
    // list therefore also proves that no other banner is showing.
    std::vector<std::string> shownIds() {
        std::vector<std::string> ids;
        for (auto& b : network->screen().banners) ids.push_back(b.adUnitId);
        return ids;
    }
};

// The menu's banner, then a race scene and back, as the two scenes' SceneBanner objects tell it.
class SceneBannerTest : public BannerManagerTest {
protected:
    void scenes() {
        for (bool gamePlay : {false, true})
            engine.scenes().add(gamePlay ? "Race" : "Menu", [gamePlay] {
                createObject("SceneBanner")->addComponent<SceneBanner>()->isGamePlay = gamePlay;
            });
    }
    std::vector<std::string> in(const char* scene) {
        EXPECT_TRUE(engine.scenes().loadNow(scene));
        frames(2);
        return shownIds();
    }
    using Ids = std::vector<std::string>;
};

TEST_F(SceneBannerTest, TheBundledDocumentShowsTheMenusBannerAndNoneInTheRace) {
    auto bundled = nlohmann::json::parse(readText(assetPath("remote/Ads_Handler.json")));
    adsDoc()["Banner_Ads"] = bundled["monetization"]["admob"]["ads"]["Banner_Ads"];
    startUp();
    scenes();
    EXPECT_EQ(in("Menu"), Ids{});
    banners().RequestBannerAd();  // as the menu asks when it starts
    frames(2);
    EXPECT_EQ(shownIds(), Ids{"house/banner/home"});
    EXPECT_EQ(in("Race"), Ids{});
    EXPECT_EQ(in("Race"), Ids{}) << "the race reloaded for Next or Retry";
    EXPECT_EQ(in("Menu"), Ids{"house/banner/home"});
}

TEST_F(SceneBannerTest, AServedDocumentCanPutTheRacesOwnBannerUp) {
    flags("Home", true, false, false);
    flags("GamePlay", true, false, false);
    startUp();
    scenes();
    EXPECT_EQ(in("Menu"), Ids{});
    banners().RequestBannerAd();
    frames(2);
    EXPECT_EQ(in("Race"), Ids{"house/banner/gameplay"});
    EXPECT_EQ(in("Menu"), Ids{"house/banner/home"});
}

TEST_F(BannerManagerTest, TheDocumentDecidesWhichViewsExistAndTheFirstKindShows) {
    struct Case {
        bool adaptive, normal, collapsible;
        const char* shown;  // log of the view that shows
        int views;          // Home views created
    };
    // The kinds rank Adaptive, Normal, Collapsible: every enabled kind gets a view, but only the
    // highest-ranked one shows. In the last case Normal and Collapsible give 2 views, and Normal
    // is the one on screen.
    const Case cases[] = {
        {true, true, false, "Showing Banner Ad: Adaptive", 1 + 1},
        {false, true, false, "Showing Banner Ad: Normal", 1},
        {false, false, true, "Showing Banner Ad: Collapsible", 1},
        {false, true, true, "Showing Banner Ad: Normal", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A coordinator survives scene loads and stays Instance, so without this the next case
        // would be checked against the previous case's banners and document.
        if (AdsManager::Instance) destroy(&AdsManager::Instance->gameObject());
        frames(1);
        flags("Home", c.adaptive, c.normal, c.collapsible);
        // With no GamePlay views, the totals below count the Home views alone.
        flags("GamePlay", false, false, false);
        startUp();
        // The log carries over between cases, and the second and fourth expect the same message,
        // so only entries from here on may count.
        const uint64_t mark = engine.log().size();
        banners().RequestBannerAd();
        frames(2);
        EXPECT_EQ(static_cast<int>(banners().viewsOfType(BannerType::Adaptive).size() + banners().viewsOfType(BannerType::Normal).size() +
                                   banners().viewsOfType(BannerType::Collapsible).size()),
                  c.views);
        EXPECT_TRUE(banners().isBannerLoaded);
        EXPECT_TRUE(banners().isBannerVisible);
        EXPECT_TRUE(loggedSince(mark, c.shown));
        ASSERT_EQ(network->screen().banners.size(), 1u);
        EXPECT_EQ(network->screen().banners[0].adUnitId, "house/banner/home");
        EXPECT_EQ(network->screen().banners[0].position, ads::AdPosition::Bottom);
        // Adaptive ranks first, so the banner on screen has an adaptive size exactly when that
        // kind is enabled.
        EXPECT_EQ(network->screen().banners[0].size.adaptive, c.adaptive);
    }
}

TEST_F(BannerManagerTest, EveryEnabledViewLoadsAndOnlyTheLocationsFirstOneIsShown) {
    flags("Home", true, true, false);
    flags("GamePlay", true, false, false);
    startUp();
    banners().RequestBannerAd();
    EXPECT_EQ(banners().BannerAdIDHome, "house/banner/home");
    EXPECT_EQ(banners().SmartBannerAdIDGamePlay, "house/banner/gameplay");
    EXPECT_EQ(banners().ReactBannerAdIDHome, "house/banner/react");
    frames(2);
    EXPECT_TRUE(loggedPrefix("Banner view of type Adaptive loaded an ad with response: {ResponseId: house-"));
    EXPECT_TRUE(loggedPrefix("Banner view of type Normal loaded an ad with response: {ResponseId: house-"));
    // Home and GamePlay each have an adaptive view and both load, giving 2 loads, but only the
    // Home one is shown, giving 1.
    EXPECT_EQ(count("Banner Ad Loaded: Adaptive"), 2);
    EXPECT_EQ(count("Showing Banner Ad: Adaptive"), 1);
    EXPECT_EQ(shownIds(), std::vector<std::string>{"house/banner/home"});
    // The GamePlay views exist but are never shown while isGamePlay is false.
    ASSERT_EQ(banners().viewsOfType(BannerType::Adaptive).size(), 2u);

    banners().isGamePlay = true;
    // Setting isGamePlay is followed by an explicit show, which swaps the locations: the list then
    // holds the GamePlay unit alone, so the Home banner was taken down.
    banners().ShowBannerAd();
    EXPECT_EQ(shownIds(), std::vector<std::string>{"house/banner/gameplay"});
    banners().HideBannerAd();
    EXPECT_TRUE(shownIds().empty());
    EXPECT_FALSE(banners().isBannerVisible);
    EXPECT_TRUE(logged("Hiding all non-React banners"));
}

TEST_F(BannerManagerTest, AfterTheFirstLoadTheMenuAskingAgainCreatesNothing) {
    startUp();
    banners().RequestBannerAd();
    frames(2);
    auto before = banners().viewsOfType(BannerType::Adaptive);
    const int loads = count("Banner Ad Loaded: Adaptive");
    banners().RequestBannerAd();
    frames(2);
    // Compares the views themselves and not just how many there are, so replacing them with new
    // ones would fail here.
    EXPECT_EQ(banners().viewsOfType(BannerType::Adaptive), before);
    EXPECT_EQ(count("Banner Ad Loaded: Adaptive"), loads);
}

// Goes through two failures in one run: first no document arrives, so requests create no views;
// then the document arrives but the network has no ad to give, so the views exist and nothing
// shows.
TEST_F(BannerManagerTest, RequestsBeforeTheDocumentsAndFailedLoadsShowNothing) {
    settings->fetchOk = false;
    // startUp would fail here, because it asserts that the documents have arrived and this fetch
    // is set to fail.
    loadServices();
    frames(3);
    banners().RequestBannerAd();
    banners().RequestReactBannerAd();
    banners().ShowBannerAd();
    frames(2);
    EXPECT_TRUE(banners().viewsOfType(BannerType::Adaptive).empty());
    EXPECT_TRUE(banners().viewsOfType(BannerType::React).empty());

    settings->fetchOk = true;
    settings->fill = false;
    // Starts the services again in the same scene, this time with a fetch that succeeds, so the
    // requests below have a document to work from.
    findObjectOfType<FirebaseInitialize>()->InitializeFirebase();
    frames(5);
    banners().RequestBannerAd();
    frames(2);
    EXPECT_TRUE(logged("Banner view of type Adaptive failed to load an ad with error: Code: 3, Message: No fill."));
    EXPECT_FALSE(banners().isBannerLoaded);
    EXPECT_TRUE(network->screen().banners.empty());
}

TEST_F(BannerManagerTest, ReactBannersShowAtTheirOwnPositionBesideTheOthersTheHomeOneWinning) {
    startUp();
    // Set on purpose: the ordinary banners follow this flag, while the React banner shown is still
    // the Home one.
    banners().isGamePlay = true;
    banners().RequestBannerAd();
    banners().RequestReactBannerAd();
    frames(2);
    EXPECT_EQ(banners().viewsOfType(BannerType::React).size(), 2u);
    EXPECT_TRUE(banners().isReactBannerVisible);
    // Two React views exist but only one may show, so a single message is expected.
    EXPECT_EQ(count("Showing React Banner Ad: React"), 1);
    auto screen = network->screen().banners;
    // One ordinary banner and one React banner share the screen; hiding the React one below leaves
    // 2 - 1 = 1.
    ASSERT_EQ(screen.size(), 2u);
    int react = 0;
    for (auto& b : screen)
        if (b.adUnitId == "house/banner/react") {
            ++react;
            EXPECT_EQ(b.position, ads::AdPosition::TopLeft);
        }
    EXPECT_EQ(react, 1);
    banners().HideReactBannerAd();
    EXPECT_EQ(network->screen().banners.size(), 1u);
    EXPECT_TRUE(logged("Hiding React banners"));
}

TEST_F(BannerManagerTest, AnImpressionIsSentToAttributionOnce) {
    startUp();
    banners().RequestBannerAd();
    frames(3);
    EXPECT_TRUE(logged("Banner view of type Adaptive recorded an impression."));
    // Showing the same loaded banner again must not count as a new impression.
    banners().HideBannerAd();
    banners().ShowBannerAd();
    frames(2);
    int impressions = 0;
    // The comparison adds 1 for each matching entry and 0 for the others, so unrelated attribution
    // events do not disturb the count.
    for (auto& e : attribution->entries()) impressions += e.event == "Banner_Impression_Recorded";
    EXPECT_EQ(impressions, 1);
}

TEST_F(BannerManagerTest, PaidNotificationsReportValidRevenueOnly) {
    startUp();
    banners().RequestBannerAd();
    frames(2);
    auto views = banners().viewsOfType(BannerType::Adaptive);
    ASSERT_FALSE(views.empty());
    struct Case {
        int64_t micros;
        const char* currency;
        const char* log;
        bool reported;
    };
    // Micros are millionths of a currency unit: 1500000 becomes 1.5 and -20000 becomes -0.02.
    // Revenue is reported only when it is above zero and the currency is not empty; the last three
    // cases each break one of these conditions.
    const Case cases[] = {
        {1500000, "USD", "Ad Revenue reported to Tallyrin: {source: Admob, currency: USD, revenue: 1.5}", true},
        {0, "USD", "Invalid ad revenue data: revenue = 0, currency = USD", false},
        {1500000, "", "Invalid ad revenue data: revenue = 1.5, currency = ", false},
        {-20000, "EUR", "Invalid ad revenue data: revenue = -0.02, currency = EUR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        // Earlier events may already be in the sink, so each case checks growth from this size: by
        // 1 when reported, by 0 when rejected.
        const size_t before = attribution->entries().size();
        const int paidLogs = count("inthis2");
        network->raisePaid(*views[0], c.micros, c.currency);
        // This message comes with every notification, rejected ones included, which shows that the
        // handler ran even where nothing is reported.
        EXPECT_EQ(count("inthis2"), paidLogs + 1);
        EXPECT_TRUE(logged(c.log));
        auto entries = attribution->entries();
        ASSERT_EQ(entries.size(), before + (c.reported ? 1 : 0));
        if (c.reported) {
            // Fixed values are enough, since the first case is the only one that is reported.
            EXPECT_EQ(entries.back().revenue.source, "Admob");
            EXPECT_EQ(entries.back().revenue.currency, "USD");
            EXPECT_DOUBLE_EQ(entries.back().revenue.revenue, 1.5);
        }
    }
}

}  // namespace
}  // namespace dl::test
