// An engine with the real local services (house-ad network, app services, attribution, simulated
// web requests) and the ads objects of the splash scene, with helpers to change the documents.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ads/AdHandler.h"
#include "ads/AdsManager.h"
#include "ads/BannerManager.h"
#include "ads/ConsentController.h"
#include "ads/FirebaseInitialize.h"
#include "ads/InterstitialManager.h"
#include "ads/RemoteConfig.h"
#include "ads/RewardedManager.h"
#include "core/FirebaseInit.h"
#include "engine/devices/HeadlessDevice.h"
#include "engine/scene/SceneFile.h"
#include "loading/LoadingSplash.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "services/EventLogAnalytics.h"
#include "services/FileAttribution.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalAppServices.h"
#include "services/SimulatedHttp.h"
#include "support/EngineFixture.h"

namespace dl::test {

inline std::string readText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AdsTest : public EngineTest {
protected:
    AdsTest() {
        FirebaseInit::isFirebaseReady = false;
        settings = std::make_shared<ServiceSettings>();
        network = std::make_shared<HouseAdNetwork>(settings, assetPath("ads/house_ads.json"));
        app = std::make_shared<LocalAppServices>(settings, assetPath("remote"));
        http = std::make_shared<SimulatedHttp>(settings);
        attribution = std::make_shared<FileAttribution>(std::filesystem::path{});
        analytics = std::make_shared<EventLogAnalytics>(std::filesystem::path{});
        provide<ads::AdsService>(network);
        provide<app::AppServices>(std::shared_ptr<app::AppServices>(app));
        provide<app::RemoteConfigService>(std::shared_ptr<app::RemoteConfigService>(app));
        provide<HttpService>(std::shared_ptr<HttpService>(http));
        provide<AttributionService>(attribution);
        provide<AnalyticsService>(analytics);
        messaging = std::make_shared<LocalMessaging>();
        provide<MessagingService>(std::shared_ptr<MessagingService>(messaging));
        app->setMessaging(messaging);
        network->appFocusHook = [this](bool leaving) { engine.setApplicationPaused(leaving); };
        // Every placement on and no level gate, so each test turns off only what it is about; the
        // bundled document is the operator's pacing, which StartupTest pins.
        doc = nlohmann::json::parse(readText(std::filesystem::path(DL_TEST_DIR) / "ads/documents/every_placement.json"));
    }
    ~AdsTest() override { FirebaseInit::isFirebaseReady = false; }

    // The ads objects of the splash scene; with the splash screen itself when asked.
    void loadServices(bool withSplashScreen = false) {
        if (engine.scenes().has("Splash")) {
            ASSERT_TRUE(engine.scenes().loadNow("Splash"));
            return;
        }
        engine.scenes().add("Splash", [withSplashScreen] {
            GameObject* loader = nullptr;
            if (withSplashScreen) {
                ASSERT_TRUE(SceneFile::load(assetPath("scenes/splash.json")));
                loader = SceneFile::lastLoaded("splashLoader");
            }
            ASSERT_TRUE(SceneFile::load(assetPath("scenes/splash_services.json")));
            // As the game's splash scene links them: ids do not reach across files.
            auto* consent = findObjectOfType<ConsentController>(true);
            if (loader && consent) consent->splashLoader = loader->getComponent<LoadingSplash>();
        });
        engine.scenes().add("Other", [] { createObject("Other"); });
        ASSERT_TRUE(engine.scenes().loadNow("Splash"));
    }
    // Serves `doc` (every placement on, unless the test changed it) and the bundled rate-us document
    // from the next fetch on.
    void serveDocument() {
        settings->documentsGiven = true;
        settings->documents["Ads_Handler"] = doc.dump();
        settings->documents["Rate_Us_V_1"] = readText(assetPath("remote/Rate_Us_V_1.json"));
    }
    // Loads the services and runs until the documents have reached the coordinator.
    void startUp(bool withSplashScreen = false) {
        serveDocument();
        loadServices(withSplashScreen);
        ASSERT_TRUE(until([] { return AdsManager::Instance && AdsManager::Instance->configDataFetched; }, 10));
        frames(2);  // the SDK's start-up completion and the placement lists
    }

    nlohmann::json& adsDoc() { return doc["monetization"]["admob"]["ads"]; }
    // No splash interstitial, whose cover would change the time scale during a test of something else.
    void withoutSplashAd() { adsDoc()["Interstitial_Ads"]["Interstitial_Ads_Multiple_Id"]["Interstitial_Splash"]["enabled"] = false; }

    AdsManager& ads() { return *AdsManager::Instance; }
    BannerManager& banners() { return *ads().bannerManager; }
    InterstitialManager& inter() { return *ads().interstitialManager; }
    RewardedManager& rewarded() { return *ads().rewardedManager; }

    // Runs frames until the condition holds (tested before each frame), at most `frameLimit` frames.
    bool until(const std::function<bool()>& cond, int frameLimit = 600) {
        for (int i = 0; i < frameLimit; ++i) {
            if (cond()) return true;
            frames(1);
        }
        return cond();
    }
    // For answers from a real peer, which arrive when they arrive: frames until the condition holds,
    // within a wall-clock limit.
    bool untilArrived(const std::function<bool()>& cond, double wallSeconds = 10) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (cond()) return true;
            frames(1);
            std::this_thread::yield();
        }
        return cond();
    }
    int count(const std::string& text) {
        int n = 0;
        for (auto& t : logTexts()) n += t == text;
        return n;
    }
    // Index of the first message equal to text at or after `from`, or -1.
    int indexOf(const std::string& text, int from = 0) {
        auto all = logTexts();
        for (int i = from; i < static_cast<int>(all.size()); ++i)
            if (all[static_cast<size_t>(i)] == text) return i;
        return -1;
    }
    bool loggedSince(uint64_t mark, const std::string& text) {
        Log::Entry e;
        for (uint64_t i = std::max(mark, engine.log().firstKept()); i < engine.log().size(); ++i)
            if (engine.log().get(i, e) && e.text == text) return true;
        return false;
    }
    bool loggedPrefix(const std::string& prefix) {
        for (auto& t : logTexts())
            if (t.rfind(prefix, 0) == 0) return true;
        return false;
    }
    double now() { return Time::unscaledTime(); }

    std::shared_ptr<ServiceSettings> settings;
    std::shared_ptr<HouseAdNetwork> network;
    std::shared_ptr<LocalAppServices> app;
    std::shared_ptr<SimulatedHttp> http;
    std::shared_ptr<FileAttribution> attribution;
    std::shared_ptr<EventLogAnalytics> analytics;
    std::shared_ptr<LocalMessaging> messaging;
    nlohmann::json doc;
};

}  // namespace dl::test
