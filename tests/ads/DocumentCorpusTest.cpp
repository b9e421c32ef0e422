// Every file of the JSON parsing corpus served as the ads document: the game keeps running, objects
// are read as documents (configuring nothing they do not name) and everything else is reported.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "ads/AdsFixture.h"

namespace dl::test {
namespace {

const std::filesystem::path kCorpus = std::filesystem::path(DL_TEST_DIR) / "../../shared/corpus/jsontestsuite/test_parsing";

bool looksLikeObject(const std::string& text) {
    auto p = text.find_first_not_of(" \t\r\n");
    return p != std::string::npos && text[p] == '{';
}

class DocumentCorpusTest : public AdsTest {};

TEST_F(DocumentCorpusTest, EveryCorpusFileAsTheAdsDocumentLeavesTheGameRunning) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(kCorpus, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec || files.empty()) GTEST_SKIP() << "no corpus at " << kCorpus;
    std::sort(files.begin(), files.end());

    serveDocument();
    loadServices();
    int objects = 0, reported = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string name = file.filename().string();
        const std::string text = readText(file);
        // A fresh coordinator for each document: the one that survives loads goes first.
        if (AdsManager::Instance) destroy(&AdsManager::Instance->gameObject());
        frames(1);
        settings->documents["Ads_Handler"] = text;
        ASSERT_TRUE(engine.scenes().loadNow("Splash"));
        const uint64_t logStart = engine.log().size();
        frames(6);

        bool rejected = false;
        Log::Entry e;
        for (uint64_t i = logStart; i < engine.log().size(); ++i)
            if (engine.log().get(i, e) && (e.text == "Remote value Ads_Handler is not valid JSON." ||
                                          e.text == "Remote value Ads_Handler is not a JSON object."))
                rejected = true;
        ASSERT_TRUE(AdsManager::Instance);
        EXPECT_EQ(ads().configDataFetched, !rejected);
        if (name[0] == 'y') {
            EXPECT_EQ(!rejected, looksLikeObject(text));
        }
        if (name[0] == 'n') {
            EXPECT_TRUE(rejected);
        }

        // Ads idle, or configured as the document says: no corpus object names a placement.
        bool granted = false;
        rewarded().RequestRewarded([&] { granted = true; }, RewardedPlacements::Rewarded_Free_Money_Garage);
        inter().RequestInterstitialAd(InterstitialPlacements::Interstitial_Play, true);
        banners().RequestBannerAd();
        frames(3);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        EXPECT_FALSE(granted);
        EXPECT_TRUE(inter().myInterstitials.empty());
        EXPECT_EQ(rewarded().myRewardeds.size(), rejected ? 0u : 4u);
        EXPECT_TRUE(network->screen().banners.empty());
        EXPECT_FALSE(network->screen().fullScreen.has_value());
        (rejected ? reported : objects)++;
    }
    EXPECT_GT(objects, 0);
    EXPECT_GT(reported, 0);
    frames(60);
}

}  // namespace
}  // namespace dl::test
