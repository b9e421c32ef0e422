// Remote documents for tests and benchmarks: the bundled ads document, and that document grown to
// any size by an unknown key holding an archive of placement-like objects, which the reader skips.
#pragma once
#include <fstream>
#include <sstream>
#include <string>

#include "engine/scene/SceneFile.h"

namespace dl::test {

inline std::string bundledAdsDocument() {
    std::ifstream in(assetPath("remote/Ads_Handler.json"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// At least `bytes` long; the records read from it are those of the bundled document.
inline std::string bigAdsDocument(size_t bytes) {
    std::string doc = bundledAdsDocument();
    std::string extra = ", \"archive\": [";
    for (int i = 0; extra.size() < bytes; ++i) {
        if (i) extra += ',';
        extra += "{\"ad_unit_id\": \"ca-app-pub-0000000000000000/" + std::to_string(i) + "\", \"enabled\": true, \"n\": 12345}";
    }
    extra += "]";
    doc.insert(doc.rfind('}'), extra);
    return doc;
}

}  // namespace dl::test
