// Reading remote documents: the bundled ads document, a 10 MB one (the bundled document with an
// unknown key holding a large archive of placement-like objects), and a text nested 100 000 levels
// deep, which the readers refuse after one pass over its bytes. Bytes a second are reported.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "ads/RootConfig.h"
#include "platform/AppServices.h"
#include "services/LocalAppServices.h"
#include "services/RemoteDocuments.h"

namespace dl {
namespace {

using test::bigAdsDocument;
using test::bundledAdsDocument;

std::string deepDocument(size_t depth) {
    return "{\"deep\": " + std::string(depth, '[') + std::string(depth, ']') + "}";
}

void readAds(benchmark::State& state, const std::string& doc, app::DocumentStatus expected) {
    for (auto _ : state) {
        RootConfig c;
        std::vector<std::string> problems;
        if (app::readDocument(doc, c, &problems) != expected) state.SkipWithError("unexpected outcome");
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(doc.size()));
}

void BM_ReadBundledAdsDocument(benchmark::State& state) { readAds(state, bundledAdsDocument(), app::DocumentStatus::Read); }
BENCHMARK(BM_ReadBundledAdsDocument)->Unit(benchmark::kMicrosecond);

void BM_ReadTenMegabyteAdsDocument(benchmark::State& state) {
    static const std::string doc = bigAdsDocument(10u << 20);
    readAds(state, doc, app::DocumentStatus::Read);
}
BENCHMARK(BM_ReadTenMegabyteAdsDocument)->Unit(benchmark::kMillisecond);

void BM_RefuseDeeplyNestedDocument(benchmark::State& state) {
    static const std::string doc = deepDocument(100000);
    readAds(state, doc, app::DocumentStatus::NotJson);
}
BENCHMARK(BM_RefuseDeeplyNestedDocument)->Unit(benchmark::kMicrosecond);

// The values an http(s) source serves, holding the 10 MB document as a text.
void BM_ParseTenMegabyteValues(benchmark::State& state) {
    static const std::string values = [] {
        std::string doc = bigAdsDocument(10u << 20), escaped;
        for (char ch : doc) {
            if (ch == '"' || ch == '\\') escaped += '\\';
            if (ch == '\n') {
                escaped += "\\n";
                continue;
            }
            escaped += ch;
        }
        return "{\"Ads_Handler\": \"" + escaped + "\"}";
    }();
    for (auto _ : state) {
        std::map<std::string, std::string> out;
        std::string error;
        if (!LocalAppServices::parseValues(values, out, error)) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_ParseTenMegabyteValues)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace dl
