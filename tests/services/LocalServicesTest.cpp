// The local services put together: attribution lines in the data directory, the documents a
// script hands over, network and consent switches.
#include <cstdlib>
#include <fstream>

#include "platform/Attribution.h"
#include "services/FileAttribution.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalServices.h"
#include "services/SimulatedHttp.h"
#include "support/EngineFixture.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

// Checks what the local services leave on disk and how their switches reach the parts they own.
// Attribution records are written to a file in a temporary directory and read back as lines. The
// other test builds the services twice, headless and windowed, and follows network, document and
// consent changes into the shared settings.
class LocalServicesTest : public EngineTest {
protected:
    TempDir tmp{"dustline-services"};
    // Refers into tmp, so tmp has to be declared first: members are initialised in order of
    // declaration.
    const std::filesystem::path& dir = tmp.path();
};

TEST_F(LocalServicesTest, AttributionAppendsOneLinePerRecord) {
    {
        // The inner scope destroys the writer before the file is read back, so the lines are
        // complete on disk by then.
        FileAttribution a(dir);
        a.trackAdRevenue({"Admob", "USD", 1.5});
        a.trackEvent("Banner_Impression_Recorded");
        EXPECT_EQ(a.entries().size(), 2u);
    }
    std::ifstream in(dir / "attribution.jsonl");
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // The keys come out in alphabetical order, not in the order of the record's fields.
    EXPECT_EQ(first, R"({"currency":"USD","revenue":1.5,"source":"Admob","type":"ad_revenue"})");
    EXPECT_EQ(second, R"({"name":"Banner_Impression_Recorded","type":"event"})");
    EXPECT_EQ((AdRevenueRecord{"Admob", "EUR", 0.1}).text(), "{source: Admob, currency: EUR, revenue: 0.1}");
}

TEST_F(LocalServicesTest, HeadlessSwitchesAndGivenDocuments) {
    LocalServicesOptions o;
    o.dataDir = dir;
    o.assetsDir = DL_SOURCE_ASSETS;
    LocalServices s(o, nullptr);
    EXPECT_NE(dynamic_cast<SimulatedHttp*>(&s.http()), nullptr);
    EXPECT_TRUE(s.http().connectivityWatch);
    EXPECT_EQ(s.settings().viewer, AdViewer::Watch);

    // Starts as true, so false afterwards proves that the hook was called, and within setNetwork
    // itself.
    bool reachable = true;
    s.onNetworkChanged = [&](bool up) { reachable = up; };
    s.setNetwork(false);
    EXPECT_FALSE(reachable);
    EXPECT_FALSE(s.settings().networkUp);

    std::ofstream(dir / "docs.json") << R"({"Ads_Handler": "{}", "Rate_Us_V_1": "{}"})";
    std::string error;
    ASSERT_TRUE(s.setDocumentsFile(dir / "docs.json", error)) << error;
    EXPECT_TRUE(s.settings().documentsGiven);
    EXPECT_EQ(s.settings().documents["Ads_Handler"], "{}");
    std::ofstream(dir / "bad.json") << "[]";
    EXPECT_FALSE(s.setDocumentsFile(dir / "bad.json", error));
    EXPECT_FALSE(s.setDocumentsFile(dir / "missing.json", error));

    s.setConsent(ads::ConsentStatus::Obtained);
    EXPECT_EQ(s.settings().consent, ads::ConsentStatus::Obtained);

    LocalServicesOptions window = o;
    // The same options with a window: the viewer becomes the player, where the headless services
    // above watch ads to the end.
    window.headless = false;
    window.offline = true;
    LocalServices w(window, nullptr);
    EXPECT_EQ(w.http().probeUrl, LocalServices::kDefaultProbeUrl);
    EXPECT_FALSE(w.http().connectivityWatch);
    EXPECT_EQ(w.settings().viewer, AdViewer::Player);
}

}  // namespace
}  // namespace dl::test
