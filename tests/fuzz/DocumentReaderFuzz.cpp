// libFuzzer target for the readers of remote documents: any bytes a configuration server could send
// go through the values reader (the JSON object of values an http(s) source serves), then every
// value, and the bytes themselves, through the document reader into the two records the game reads.
// Besides crashes and sanitizer reports it checks the reader's promises: a text it does not read
// leaves the record untouched, and reading is deterministic.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ads/RootConfig.h"
#include "ads/RootReview.h"
#include "platform/AppServices.h"
#include "services/LocalAppServices.h"

namespace {

using dl::app::DocumentStatus;

void check(bool ok) {
    if (!ok) std::abort();
}

void readAsAdsDocument(std::string_view text) {
    RootConfig c;
    c.monetization.splash_loading_timer = "untouched";
    c.monetization.admob.ads.Interstitial_Ads.show_ads_from_level = 77;
    std::vector<std::string> problems;
    const DocumentStatus s = dl::app::readDocument(text, c, &problems);
    if (s != DocumentStatus::Read) {
        check(c.monetization.splash_loading_timer == "untouched");
        check(c.monetization.admob.ads.Interstitial_Ads.show_ads_from_level == 77);
    }
    RootConfig again;
    again.monetization.splash_loading_timer = "untouched";
    again.monetization.admob.ads.Interstitial_Ads.show_ads_from_level = 77;
    std::vector<std::string> problemsAgain;
    check(dl::app::readDocument(text, again, &problemsAgain) == s);
    check(problemsAgain == problems);
    check(again.monetization.splash_loading_timer == c.monetization.splash_loading_timer);
    check(again.monetization.admob.ads.Interstitial_Ads.show_ads_from_level ==
          c.monetization.admob.ads.Interstitial_Ads.show_ads_from_level);
    // Nothing to fill: the status alone, the same one.
    check(dl::app::readDocument(text, dl::ValueRef{}, nullptr) == s);
}

void readAsRateUsDocument(std::string_view text) {
    RootReview r;
    r.rateus.ingame_review.stars_count = 9;
    const DocumentStatus s = dl::app::readDocument(text, r, nullptr);
    if (s != DocumentStatus::Read) check(r.rateus.ingame_review.stars_count == 9 && !r.rateus.enabled);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    readAsAdsDocument(text);
    readAsRateUsDocument(text);

    std::map<std::string, std::string> values;
    std::string error;
    if (dl::LocalAppServices::parseValues(text, values, error)) {
        for (const auto& [key, value] : values) {
            readAsAdsDocument(value);
            readAsRateUsDocument(value);
        }
    } else {
        check(!error.empty());
    }
    return 0;
}
