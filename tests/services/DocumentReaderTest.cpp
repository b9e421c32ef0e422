// The document reader: records filled from JSON objects by exact key, through their descriptions.
#include <gtest/gtest.h>

#include <map>

#include "ads/RootConfig.h"
#include "ads/RootReview.h"
#include "platform/AppServices.h"
#include "services/JsonNesting.h"
#include "services/LocalAppServices.h"
#include "services/RemoteDocuments.h"

namespace dl::app {
namespace {

// Checks readDocument, which fills a described record from JSON text and reports whether the text
// was read, was not JSON or was not an object. Failure has two scales. A refused text leaves the
// record as it was, while a single wrong value keeps only its own field, adds a line to the
// problem list and still counts as Read. The list is optional, and tests that do not look at it
// pass null. Later tests cover a very large document, the nesting limit shared with
// LocalAppServices::parseValues, and numbers too big for a float.
TEST(DocumentReaderTest, KeysAreMatchedExactlyAndUnknownKeysIgnored) {
    RootReview r;
    std::vector<std::string> problems;
    // "Rateus" and "Stars_Count" differ from real keys only in case, so they are unknown, and
    // stars_count stays 0. Unknown keys raise no problem, even when they hold arrays or objects.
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
    // Each problem names the full dotted path, the type wanted and the type found. 3000000000 is a
    // whole number but above 2147483647, so its message speaks of 32 bits instead of another type.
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
        // 7 is neither the default nor a value in the documents, so a field that was reset instead
        // of left alone would show.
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
    // The timer is a text field, so its number is written in quotes. 2147483647 is the largest
    // 32-bit value and must still be accepted.
    auto s = readDocument(R"({"monetization": {"splash_loading_timer": "4.5", "admob": {"ads": {"Interstitial_Ads": {
        "show_ads_from_level": 2147483647,
        "Interstitial_Ads_Multiple_Id": {"Interstitial_Free_Mode_Time_Base": {
            "ad_unit_id": "t", "enabled": true, "next_ad_request_seconds": 30}}}}}}})",
                          c, nullptr);
    ASSERT_EQ(s, DocumentStatus::Read);
    EXPECT_EQ(c.monetization.splash_loading_timer, "4.5");
    const auto& i = c.monetization.admob.ads.Interstitial_Ads;
    EXPECT_EQ(i.show_ads_from_level, 2147483647);
    // find returns the placement as a plain InterstitialConfig, which is enough for ad_unit_id and
    // enabled. The interval is read through the member itself further down.
    const InterstitialConfig* t = i.Interstitial_Ads_Multiple_Id.find(InterstitialPlacements::Interstitial_Free_Mode_Time_Base);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ad_unit_id, "t");
    EXPECT_TRUE(t->enabled);
    EXPECT_EQ(i.Interstitial_Ads_Multiple_Id.Interstitial_Free_Mode_Time_Base.next_ad_request_seconds, 30);
    // A placement the document leaves out keeps its default and takes nothing from its neighbour.
    EXPECT_FALSE(i.Interstitial_Ads_Multiple_Id.Interstitial_Play.enabled);
}

TEST(DocumentReaderTest, AnythingButAnObjectChangesNothing) {
    // Broken JSON includes a trailing comma and the byte 0xff, which is not valid UTF-8. The last
    // four lines are valid JSON of another kind; "{}" in quotes is a text that merely contains
    // braces.
    const std::pair<const char*, DocumentStatus> cases[] = {
        {"", DocumentStatus::NotJson},           {"{", DocumentStatus::NotJson},
        {R"({"rateus": {}, })", DocumentStatus::NotJson}, {"{\"rateus\": \"\xff\"}", DocumentStatus::NotJson},
        {"[]", DocumentStatus::NotObject},       {"3", DocumentStatus::NotObject},
        {"\"{}\"", DocumentStatus::NotObject},   {"null", DocumentStatus::NotObject},
    };
    for (auto [json, status] : cases) {
        SCOPED_TRACE(json);
        RootReview r;
        // Starts as true, so a record that was cleared on failure would be noticed.
        r.rateus.enabled = true;
        EXPECT_EQ(readDocument(json, r, nullptr), status);
        EXPECT_TRUE(r.rateus.enabled);
    }
}

using dl::test::bigAdsDocument;
using dl::test::bundledAdsDocument;

// nested(3) gives [[[]]]: arrays within arrays, closed in full, so depth is the only thing that
// can be wrong with the text.
std::string nested(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(DocumentReaderTest, ATenMegabyteDocumentIsReadLikeTheSmallOne) {
    // 10u << 20 is 10485760 bytes.
    const std::string big = bigAdsDocument(10u << 20);
    ASSERT_GE(big.size(), 10u << 20);
    RootConfig small, read;
    std::vector<std::string> problems;
    ASSERT_EQ(readDocument(bundledAdsDocument(), small, nullptr), DocumentStatus::Read);
    // The added bulk must change nothing: no problems are reported, and the sampled fields equal
    // those of the small document.
    ASSERT_EQ(readDocument(big, read, &problems), DocumentStatus::Read);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(read.monetization.splash_loading_timer, small.monetization.splash_loading_timer);
    EXPECT_EQ(read.monetization.admob.mediation_enabled, small.monetization.admob.mediation_enabled);
    const auto& ids = read.monetization.admob.ads.Interstitial_Ads.Interstitial_Ads_Multiple_Id;
    EXPECT_EQ(ids.Interstitial_Play.ad_unit_id, small.monetization.admob.ads.Interstitial_Ads.Interstitial_Ads_Multiple_Id.Interstitial_Play.ad_unit_id);
    // Two empty ids would also compare equal, so this makes sure the comparison above was about a
    // real value.
    EXPECT_FALSE(ids.Interstitial_Play.ad_unit_id.empty());
}

// Nesting without bound would make any recursive walk of the value run out of stack (the values
// reader, which writes members back out as text, did): past the limit both readers refuse the text.
TEST(DocumentReaderTest, NestingPastTheLimitIsRefusedWithAProblemAndChangesNothing) {
    // The limit is 128 levels. 127 arrays inside the outer object make 128 and are read; 128
    // arrays make 129 and are refused.
    const struct {
        size_t depth;
        bool read;
    } cases[] = {{kMaxJsonDepth - 1, true}, {kMaxJsonDepth, false}, {kMaxJsonDepth + 1, false}, {100000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        // The object itself is the first level.
        const std::string doc = R"({"rateus": {"enabled": true}, "deep": )" + nested(c.depth) + "}";
        RootReview r;
        r.rateus.ingame_review.stars_count = 7;
        std::vector<std::string> problems;
        EXPECT_EQ(readDocument(doc, r, &problems), c.read ? DocumentStatus::Read : DocumentStatus::NotJson);
        // rateus stands before the deep part of the text, so a flag that stays false shows that
        // nothing is stored until the whole text has been accepted.
        EXPECT_EQ(r.rateus.enabled, c.read);
        EXPECT_EQ(r.rateus.ingame_review.stars_count, 7);
        if (c.read) {
            EXPECT_TRUE(problems.empty());
        } else {
            EXPECT_EQ(problems, std::vector<std::string>{"the document nests deeper than 128 levels; it is not read"});
        }

        // An entry from before the call shows that a refused text leaves the caller's map as it
        // was.
        std::map<std::string, std::string> values{{"kept", "yes"}};
        std::string error;
        EXPECT_EQ(dl::LocalAppServices::parseValues(R"({"Ads_Handler": )" + nested(c.depth) + "}", values, error), c.read);
        if (!c.read) {
            EXPECT_EQ(error, "nested deeper than 128 levels");
            EXPECT_EQ(values.at("kept"), "yes");
        }
    }
    // Brackets inside texts are no nesting.
    RootReview r;
    // The note holds 1000 opening and 1000 closing brackets, then an escaped quote and one more
    // bracket. A depth count that took the escaped quote for the end of the text would go wrong
    // there.
    EXPECT_EQ(readDocument(R"({"note": ")" + nested(1000) + R"(\"[", "rateus": {"enabled": true}})", r, nullptr), DocumentStatus::Read);
    EXPECT_TRUE(r.rateus.enabled);
}

// A number field takes only what a 32-bit float holds.
struct Tuning {
    DL_RECORD(Tuning)
    float speed = 1.5f;
};
DL_DESCRIBE_RECORD(Tuning) { d.field("speed", &Tuning::speed); }

TEST(DocumentReaderTest, ANumberBeyondTheFloatRangeKeepsTheField) {
    // Both numbers fit a double but lie outside the float range, one on each side of zero, so
    // storing them would give infinity.
    for (const char* big : {R"({"speed": 1e39})", R"({"speed": -1e300})"}) {
        SCOPED_TRACE(big);
        Tuning t;
        std::vector<std::string> problems;
        EXPECT_EQ(readDocument(big, t, &problems), DocumentStatus::Read);
        EXPECT_EQ(t.speed, 1.5f);
        // 1e39 has no fractional part, yet the message calls it a number with a fraction, as it is
        // written with an exponent.
        EXPECT_EQ(problems, std::vector<std::string>{"key speed should be a number of 32 bits, not a number with a fraction; it keeps its default"});
    }
    Tuning t;
    // Just below the largest float, so the range check must let it through unchanged.
    EXPECT_EQ(readDocument(R"({"speed": 3.4028234e38})", t, nullptr), DocumentStatus::Read);
    EXPECT_EQ(t.speed, 3.4028234e38f);
}

}  // namespace
}  // namespace dl::app
