// The whole game, headless, from "Splash" into the menu: the start-up makes analytics ready, so the
// menu's events reach events.jsonl, and a menu panel's AdHandler shows its interstitial on its
// second opening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ads/AdHandler.h"
#include "ads/AdsManager.h"
#include "ads/InterstitialManager.h"
#include "content/GameApp.h"
#include "engine/scene/SceneFile.h"
#include "core/FirebaseInit.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "platform/Time.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalServices.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(SplashToMenuTest, TheStartUpMakesAnalyticsReadyAndAMenuPanelShowsItsInterstitial) {
    FirebaseInit::isFirebaseReady = false;
    TempDir tmp("dustline-ads");
    const std::filesystem::path& dir = tmp.path();
    {
        GameApp game;
        LaunchOptions o;
        o.dataDir = dir;
        o.echoLog = false;
        std::string message;
        ASSERT_TRUE(game.open(o, &message)) << message;
        // The menu's placements are off in the bundled document: this run is served one with them on.
        ServiceSettings& served = game.localServices().settings();
        served.documentsGiven = true;
        served.documents["Ads_Handler"] = readAll(std::filesystem::path(DL_TEST_DIR) / "ads/documents/every_placement.json");
        served.documents["Rate_Us_V_1"] = readAll(assetPath("remote/Rate_Us_V_1.json"));
        Engine& e = game.engine();
        ASSERT_TRUE(game.loadFirstScene());
        ASSERT_EQ(e.scenes().activeName(), "Splash");
        for (int i = 0; i < 60 * 30 && e.scenes().activeName() != "MainMenu"; ++i) e.frame(1.0 / 60);
        ASSERT_EQ(e.scenes().activeName(), "MainMenu");
        EXPECT_TRUE(FirebaseInit::isFirebaseReady);
        e.runFrames(10);
        EXPECT_NE(readAll(dir / "events.jsonl").find("{\"name\":\"menu_screen\"}"), std::string::npos);
        ASSERT_TRUE(AdsManager::Instance);
        // Past the splash interstitial, which the consent hand-off asked for.
        e.runFrames(60 * 10);
        ASSERT_FALSE(AdsManager::Instance->interstitialManager->isPlayingInterstitial);

        GameObject* modes = nullptr;
        e.world().forEachObject([&](GameObject* g) {
            if (g->name == "ModeSelection") modes = g;
            return !modes;
        }, true);
        ASSERT_TRUE(modes);
        auto* handler = modes->addComponent<AdHandler>();
        handler->interstitialPlacement = InterstitialPlacements::Interstitial_Modes;
        handler->enableEvent.calls.push_back({Ref<GameObject>(modes), "AdHandler", "LoadInter", {}});
        modes->setActive(true);
        e.runFrames(2);
        modes->setActive(false);
        modes->setActive(true);
        e.runFrames(2 * 60 + 2);
        auto screen = game.localServices().ads().screen();
        ASSERT_TRUE(screen.fullScreen.has_value());
        EXPECT_EQ(screen.fullScreen->adUnitId, "house/interstitial/modes");
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
    FirebaseInit::isFirebaseReady = false;
}

}  // namespace
}  // namespace dl::test
