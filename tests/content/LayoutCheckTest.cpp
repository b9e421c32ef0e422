// Every panel of the menu and the race scene, opened in the real game headless as a player opens
// it, laid out at 1280×720 and 1920×1080, each with and without a banner's strip at the bottom,
// and checked for controls and texts off screen, cut by their viewport, covered, or over each
// other (engine/render/UiLayoutCheck.h). Each finding names the panel, the size and the objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ads/AdsManager.h"
#include "content/GameApp.h"
#include "core/FirebaseInit.h"
#include "engine/core/Engine.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "engine/render/UiLayoutCheck.h"
#include "game/GameManager.h"
#include "menu/UI_Manager.h"
#include "platform/GameObject.h"
#include "platform/BikeKit.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/SceneManager.h"
#include "platform/UI.h"
#include "services/LocalServices.h"
#include "support/TempDir.h"

namespace {

struct Size {
    int w, h;
    bool banner;
};
const Size kSizes[] = {{1280, 720, false}, {1280, 720, true}, {1920, 1080, false}, {1920, 1080, true}};

// The strip the window keeps clear under the tallest banner the game shows: an adaptive banner of
// 90 units across the screen, drawn 1.6 px a unit at the window's scale (apps/dustline/WindowMode.cpp).
float bannerStrip(const Size& s) {
    float u = std::min(static_cast<float>(s.w) / 1280.0f, static_cast<float>(s.h) / 720.0f);
    return s.banner ? 90 * 1.6f * u : 0;
}

class LayoutCheck : public ::testing::Test {
protected:
    void SetUp() override {
        if (!text.init()) GTEST_SKIP() << "no font to measure texts with";
        app = std::make_unique<dl::GameApp>();
        dl::LaunchOptions o;
        o.dataDir = dir.path();
        o.echoLog = false;
        std::string message;
        ASSERT_TRUE(app->open(o, &message)) << message;
        FirebaseInit::isFirebaseReady = true;
        dl::Prefs::setInt("FirstTime", 0);
        dl::Prefs::setString("PlayerName", "Ana");
        dl::Prefs::setInt("coin", 300);
    }
    void TearDown() override {
        if (!findings.empty()) {
            std::ostringstream all;
            for (const auto& f : findings) all << "\n  " << f;
            ADD_FAILURE() << findings.size() << " layout findings:" << all.str();
        }
        app.reset();
    }

    dl::Engine& engine() { return app->engine(); }
    void frames(int n) { engine().runFrames(n, 1.0 / 60.0); }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    bool runUntil(const std::function<bool()>& done, double timeout) {
        for (int i = 0; i < static_cast<int>(timeout * 60) && !done(); ++i) frames(1);
        return done();
    }
    std::string scene() { return dl::SceneManager::activeSceneName(); }

    // From the splash into the menu, its interstitial watched to its end.
    void openMenu() {
        ASSERT_TRUE(engine().scenes().loadNow("Splash"));
        ASSERT_TRUE(runUntil([&] { return scene() == "MainMenu"; }, 30));
        seconds(10);
    }
    void openRace(int mode) {
        static const char* levelKeys[] = {"", "CurrentLvlIndex", "CurrentStuntLvlIndex", "CurrentArenaLvlIndex", "CurrentChallengeLvlIndex"};
        dl::Prefs::setInt("GameMode", mode);
        dl::Prefs::setInt(levelKeys[mode], 0);
        dl::Prefs::setInt("Selected", 0);
        UI_Manager::Mode = static_cast<GameModes>(mode - 1);
        ASSERT_TRUE(engine().scenes().loadNow("GamePlayOffRoad"));
        frames(1);
    }

    // "MenuCanvas/Menu_Panel/Play": by names from a scene root or an object kept across scenes.
    dl::GameObject* find(const std::string& path) {
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        dl::GameObject* g = nullptr;
        for (auto* roots : {&engine().world().sceneRoots(), &engine().world().persistentRoots()})
            for (dl::GameObject* r : *roots)
                if (r->name == first && !r->templateRoot) g = r;
        while (g && slash != std::string::npos) {
            size_t next = path.find('/', slash + 1);
            g = g->findChild(path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
            slash = next;
        }
        EXPECT_NE(g, nullptr) << "no object " << path;
        return g;
    }
    bool shown(const std::string& path) {
        dl::GameObject* g = find(path);
        return g && g->activeInHierarchy();
    }
    // A press as a player makes it, then time for the panel it opens to slide in.
    void press(const std::string& path) {
        dl::GameObject* g = find(path);
        auto* b = g ? g->getComponent<dl::Button>() : nullptr;
        ASSERT_NE(b, nullptr) << path << " is no button";
        ASSERT_TRUE(b->click()) << path << " cannot be pressed";
        settle();
    }
    // Until nothing moves any more (a panel sliding or growing in), as the window's UI report waits.
    // The riding HUD's markers and arrow follow the riders for as long as they ride: not waited for.
    void settle() {
        auto live = [](const dl::GameObject* g) {
            for (; g; g = g->parent())
                if (g->name == "RaceHud" && g->parent() && g->parent()->name == "HUD") return true;
            return false;
        };
        auto shape = [&] {
            dl::render::UiLayout l;
            l.build(engine().world(), dl::render::makeCanvas(1280, 720));
            std::vector<float> v;
            for (const auto& n : l.nodes())
                if (!live(n.object)) v.insert(v.end(), {n.rect.x0, n.rect.y0, n.rect.x1, n.rect.y1, n.alpha});
            return v;
        };
        std::vector<float> last = shape();
        for (int still = 0, i = 0; still < 10 && i < 600; ++i) {
            frames(1);
            std::vector<float> now = shape();
            still = now == last ? still + 1 : 0;
            last = std::move(now);
        }
    }
    UI_Manager& ui() { return *dl::findObjectOfType<UI_Manager>(true); }
    GameManager& gm() { return *GameManager::Instance.get(); }

    // Lays the UI out at every size and keeps what the check finds.
    void look(const std::string& panel) {
        settle();
        for (const Size& s : kSizes) {
            dl::render::UiLayout l;
            l.build(engine().world(), dl::render::makeCanvas(static_cast<float>(s.w), static_cast<float>(s.h), 0, bannerStrip(s)));
            std::string where = panel + " @ " + std::to_string(s.w) + "x" + std::to_string(s.h) + (s.banner ? " with banner" : "");
            auto sc = dl::render::checkSceneOf(l, text);
            for (const auto& f : dl::render::checkLayout(sc)) findings.push_back(where + ": " + f.describe());
        }
        ++looked;
    }

    dl::test::TempDir dir{"dl-layout"};
    std::unique_ptr<dl::GameApp> app;
    dl::render::TextCache text;
    std::vector<std::string> findings;
    int looked = 0;
};

TEST_F(LayoutCheck, MenuPanels) {
    openMenu();
    ASSERT_TRUE(shown("MenuCanvas/Menu_Panel"));
    look("menu");

    ui().OnClickProfile();
    settle();
    ASSERT_TRUE(shown("MenuCanvas/PlayerName_Panel"));
    look("name");
    press("MenuCanvas/PlayerName_Panel/Close");

    ui().OnClickSetting();
    settle();
    ASSERT_TRUE(shown("MenuCanvas/Setting_Panel"));
    look("settings");
    for (const char* page : {"Display", "Graphics", "Controls", "Online"}) {
        press(std::string("MenuCanvas/Setting_Panel/") + page + "Tab");
        ASSERT_TRUE(shown(std::string("MenuCanvas/Setting_Panel/") + page + "Page"));
        look(std::string("settings, ") + page);
    }
    // The longest line the controls page says, while a rebind waits for its key.
    press("MenuCanvas/Setting_Panel/ControlsTab");
    press("MenuCanvas/Setting_Panel/ControlsPage/BrakeKey2");
    look("settings, Controls, waiting for a key");
    press("MenuCanvas/Setting_Panel/AudioTab");
    press("MenuCanvas/Setting_Panel/Save");

    press("MenuCanvas/Menu_Panel/Exit");
    ASSERT_TRUE(shown("MenuCanvas/Exit_Panel"));
    look("exit");
    press("MenuCanvas/Exit_Panel/No");

    press("MenuCanvas/Menu_Panel/DailyReward");
    ASSERT_TRUE(shown("MenuCanvas/Reward_Canvas"));
    look("daily reward");
    press("MenuCanvas/Reward_Canvas/Claim");
    ASSERT_TRUE(shown("MenuCanvas/RewardResult"));
    look("daily reward, prize");
    press("MenuCanvas/RewardResult/Close");
    if (shown("MenuCanvas/Reward_Canvas")) press("MenuCanvas/Reward_Canvas/Back");

    press("MenuCanvas/Menu_Panel/Play");
    ASSERT_TRUE(shown("MenuCanvas/Bike_Select"));
    look("garage, free bike");
    press("MenuCanvas/Bike_Select/Next");
    ASSERT_TRUE(shown("MenuCanvas/Bike_Select/LockIcon")) << "the second bike is for sale";
    look("garage, locked bike");
    press("MenuCanvas/Bike_Select/Prev");
    press("MenuCanvas/Bike_Select/Select");
    ASSERT_TRUE(shown("MenuCanvas/ModeSelection"));
    look("mode choice");

    for (const char* mode : {"Race", "Stunt", "Challenge"}) {
        if (!shown("MenuCanvas/ModeSelection")) {
            press("MenuCanvas/Menu_Panel/Play");
            press("MenuCanvas/Bike_Select/Select");
        }
        press(std::string("MenuCanvas/ModeSelection/") + mode);
        ASSERT_TRUE(shown("MenuCanvas/LevelSelection")) << mode;
        look(std::string("level list, ") + mode);
        press("MenuCanvas/LevelSelection/Back");
    }

    press("MenuCanvas/Menu_Panel/Play");
    press("MenuCanvas/Bike_Select/Select");
    press("MenuCanvas/ModeSelection/Arena");
    ASSERT_TRUE(shown("MenuCanvas/ArenaPanel"));
    for (const char* ground : {"Green", "Snow", "Desert"}) {
        press(std::string("MenuCanvas/ArenaPanel/") + ground);
        // The chosen ground's mark is laid out with the rest.
        EXPECT_TRUE(shown(std::string("MenuCanvas/ArenaPanel/") + ground + "/Chosen")) << ground;
        look(std::string("arena grounds, ") + ground + " chosen");
    }
    press("MenuCanvas/ArenaPanel/Back");

    press("MenuCanvas/Menu_Panel/Play");
    press("MenuCanvas/Bike_Select/Select");
    press("MenuCanvas/ModeSelection/Race");
    press("MenuCanvas/LevelSelection/Scroll View/Viewport/Content/Level01");
    ASSERT_TRUE(shown("MenuCanvas/LoadingScreen"));
    frames(2);
    ASSERT_TRUE(shown("MenuCanvas/LoadingScreen/Continue")) << "the race scene has loaded";
    look("loading");
    ASSERT_TRUE(shown("MenuCanvas/LoadingScreen/Continue"));
    EXPECT_EQ(looked, 21);
}

TEST_F(LayoutCheck, AdPanels) {
    openMenu();
    ASSERT_NE(AdsManager::Instance.get(), nullptr);
    dl::ServiceSettings& s = app->localServices().settings();
    s.fill = false;
    s.latency = 2;
    ui().WatchAdToWinCoins();
    seconds(0.5);
    ASSERT_TRUE(shown("AdsManager/RewardedRequestPanel"));
    look("rewarded request");
    ASSERT_TRUE(runUntil([&] { return shown("AdsManager/RewardedRetryPanel"); }, 5));
    settle();
    look("rewarded retry");
    press("AdsManager/RewardedRetryPanel/Cancel");
    s.fill = true;
    s.latency = 0;

    app->localServices().setNetwork(false);
    ASSERT_TRUE(runUntil([&] { return shown("AdsManager/NoInternetPanel"); }, 12));
    settle();
    look("no internet");
    app->localServices().setNetwork(true);
    dl::findObjectOfType<AdsManager>(true)->CheckInternetAgain();
    frames(10);
    if (shown("AdsManager/ResponseWaitPopUp")) look("no internet, waiting");
    ASSERT_TRUE(runUntil([&] { return !shown("AdsManager/NoInternetPanel") && !shown("AdsManager/ResponseWaitPopUp"); }, 5));

    // Over the name panel, as a first start without a connection meets it.
    ui().OnClickProfile();
    settle();
    ASSERT_TRUE(shown("MenuCanvas/PlayerName_Panel"));
    app->localServices().setNetwork(false);
    ASSERT_TRUE(runUntil([&] { return shown("AdsManager/NoInternetPanel"); }, 12));
    settle();
    look("no internet over the name panel");
}

TEST_F(LayoutCheck, RaceScenePanels) {
    openMenu();
    const char* modes[] = {"", "race", "stunt", "arena", "challenge"};
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(modes[mode]);
        std::string m = modes[mode];
        openRace(mode);
        // The mission panel has grown in by now; the race countdown still runs.
        seconds(2.2);
        look(m + ", start");
        if (shown("HUD/TaskPanel")) {
            press("HUD/TaskPanel/ContinueButton");
        }
        seconds(4);
        look(m + ", riding");
        if (mode == 3) {
            // The next checkpoint behind the camera: the HUD's arrow at the screen's edge.
            dl::Camera* cam = dl::Camera::main();
            ASSERT_NE(cam, nullptr);
            auto* follow = cam->gameObject().getComponent<dl::VirtualCamera>();
            if (follow) follow->setEnabled(false);
            dl::GameObject* next = find("ArenaEnvironment/ArenaLevel01/Course/Checkpoints/Checkpoint1");
            ASSERT_NE(next, nullptr);
            dl::Vec3 eye = cam->gameObject().position();
            dl::Vec3 away = eye - next->position();
            cam->gameObject().setRotation(dl::Quat::lookRotation({away.x, 0, away.z}));
            frames(2);
            ASSERT_TRUE(shown("HUD/RaceHud/CheckpointArrow"));
            look(m + ", arrow to the next checkpoint");
            if (follow) follow->setEnabled(true);
        }
        press("HUD/BikeControls/PauseButton");
        ASSERT_TRUE(shown("HUD/PausedPanel"));
        look(m + ", paused");
        press("HUD/PausedPanel/ResumeButton");

        // The decision a finish-line contact makes.
        gm().Player_Decision();
        ASSERT_TRUE(runUntil([&] { return shown("HUD/CompletePanel"); }, 20));
        settle();
        look(m + ", complete");

        openRace(mode);
        seconds(1);
        if (shown("HUD/TaskPanel")) press("HUD/TaskPanel/ContinueButton");
        seconds(2);
        if (mode == 1) {
            // The riders are home: their countdown runs while the player may still pause.
            for (size_t i = 0; i < gm().levelData.AIObject.size(); ++i) gm().AI_Decision();
            ASSERT_TRUE(gm().aiDecision);
            seconds(0.5);
            ASSERT_TRUE(shown("HUD/DecisionBG/Caption"));
            look(m + ", riders' countdown");
            press("HUD/BikeControls/PauseButton");
            ASSERT_TRUE(shown("HUD/PausedPanel"));
            look(m + ", paused in the riders' countdown");
            press("HUD/PausedPanel/ResumeButton");
        }
        // With the longest reason the panel gives.
        gm().FailLevel("riders");
        settle();
        ASSERT_TRUE(shown("HUD/FailPanel/Reason"));
        ASSERT_TRUE(shown("HUD/FailPanel"));
        look(m + ", failed");
    }

    // A full ranking: the header row, every finisher's time and the player's row lit.
    openRace(1);
    seconds(4);
    for (const char* name : {"Rusty", "Ana", "Juno", "Mako", "Blaze", "Vera"}) {
        gm().StoreAIName(name);
        frames(3);
    }
    gm().Player_Decision();
    seconds(2);
    ASSERT_TRUE(shown("HUD/DecisionBG/Caption"));
    look("race, the player's countdown");
    ASSERT_TRUE(runUntil([&] { return shown("HUD/CompletePanel"); }, 20));
    ASSERT_TRUE(shown("HUD/CompletePanel/StatsRace/Row2/Highlight"));
    look("race, ranking with times");
}

}  // namespace
