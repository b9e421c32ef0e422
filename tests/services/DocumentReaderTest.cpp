// The document reader: records filled from JSON objects by exact key, through their descriptions.
#include <gtest/gtest.h>

#include "ads/RootConfig.h"
#include "ads/RootReview.h"
#include "platform/AppServices.h"

namespace dl::app {
namespace {

TEST(DocumentReaderTest, KeysAreMatchedExactlyAndUnknownKeysIgnored) {
    RootReview r;
    std::vector<std::string> problems;
    auto s = readDocument(R"({"Rateus": {"enabled": true}, "rateus": {"enabled": true, "extra": [1, {"x": null}],
                              "ingame_review": {"level_number": -5, "Stars_Count": 9}}, "other": 1})",
                          r, &problems);
    EXPECT_EQ(s, DocumentStatus::Read);
    EXPECT_TRUE(r.rateus.enabled);
    EXPECT_EQ(r.rateus.ingame_review.level_number, -5);
    EXPECT_EQ(r.rateus.ingame_review.stars_count, 0);
    EXPECT_TRUE(problems.empty());
}

TEST(DocumentReaderTest, AWrongTypeKeepsTheFieldAndIsReported) {
    struct Case {
        const char* json;
        const char* problem;
    };
    const Case cases[] = {
        {R"({"rateus": {"enabled": 1}})", "key rateus.enabled should be a flag, not a whole number; it keeps its default"},
        {R"({"rateus": {"ingame_review": {"level_number": 2.5}}})",
         "key rateus.ingame_review.level_number should be a whole number, not a number with a fraction; it keeps its default"},
        {R"({"rateus": {"ingame_review": {"level_number": 3000000000}}})",
         "key rateus.ingame_review.level_number should be a whole number of 32 bits, not a whole number; it keeps its default"},
        {R"({"rateus": {"ingame_review": {"stars_count": "4"}}})",
         "key rateus.ingame_review.stars_count should be a whole number, not a text; it keeps its default"},
        {R"({"rateus": {"ingame_review": []}})", "key rateus.ingame_review should be an object, not an array; it keeps its default"},
        {R"({"rateus": null})", "key rateus should be an object, not null; it keeps its default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        RootReview r;
        r.rateus.ingame_review.level_number = 7;
        r.rateus.ingame_review.stars_count = 7;
        std::vector<std::string> problems;
        EXPECT_EQ(readDocument(c.json, r, &problems), DocumentStatus::Read);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], c.problem);
        EXPECT_FALSE(r.rateus.enabled);
        EXPECT_EQ(r.rateus.ingame_review.level_number, 7);
        EXPECT_EQ(r.rateus.ingame_review.stars_count, 7);
    }
}

TEST(DocumentReaderTest, TextsNestedRecordsAndTheInheritedKeysOfTheTimeBasedPlacement) {
    RootConfig c;
    auto s = readDocument(R"({"monetization": {"splash_loading_timer": "4.5", "admob": {"ads": {"Interstitial_Ads": {
        "show_ads_from_level": 2147483647,
        "Interstitial_Ads_Multiple_Id": {"Interstitial_Free_Mode_Time_Base": {
            "ad_unit_id": "t", "enabled": true, "next_ad_request_seconds": 30}}}}}}})",
                          c, nullptr);
    ASSERT_EQ(s, DocumentStatus::Read);
    EXPECT_EQ(c.monetization.splash_loading_timer, "4.5");
    const auto& i = c.monetization.admob.ads.Interstitial_Ads;
    EXPECT_EQ(i.show_ads_from_level, 2147483647);
    const InterstitialConfig* t = i.Interstitial_Ads_Multiple_Id.find(InterstitialPlacements::Interstitial_Free_Mode_Time_Base);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ad_unit_id, "t");
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(i.Interstitial_Ads_Multiple_Id.Interstitial_Free_Mode_Time_Base.next_ad_request_seconds, 30);
    EXPECT_FALSE(i.Interstitial_Ads_Multiple_Id.Interstitial_Play.enabled);
}

TEST(DocumentReaderTest, AnythingButAnObjectChangesNothing) {
    const std::pair<const char*, DocumentStatus> cases[] = {
        {"", DocumentStatus::NotJson},           {"{", DocumentStatus::NotJson},
        {R"({"rateus": {}, })", DocumentStatus::NotJson}, {"{\"rateus\": \"\xff\"}", DocumentStatus::NotJson},
        {"[]", DocumentStatus::NotObject},       {"3", DocumentStatus::NotObject},
        {"\"{}\"", DocumentStatus::NotObject},   {"null", DocumentStatus::NotObject},
    };
    for (auto [json, status] : cases) {
        SCOPED_TRACE(json);
        RootReview r;
        r.rateus.enabled = true;
        EXPECT_EQ(readDocument(json, r, nullptr), status);
        EXPECT_TRUE(r.rateus.enabled);
    }
}

}  // namespace
}  // namespace dl::app
