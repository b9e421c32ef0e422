// The whole game on a fresh data directory (the real preference store, analytics log and scenes),
// with helpers to load the menu, find its objects by path, press its buttons and start it again.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/GameApp.h"
#include "core/FirebaseInit.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "menu/UI_Manager.h"
#include "platform/GameObject.h"
#include "platform/UI.h"
#include "services/EventLogAnalytics.h"
#include "support/TempDir.h"

namespace menutest {

class GameTest : public ::testing::Test {
protected:
    GameTest() {
        FirebaseInit::isFirebaseReady = true;
        UI_Manager::Mode = RaceMode;
        open();
    }
    ~GameTest() override {
        app.reset();
    }

    void open() {
        app = std::make_unique<dl::GameApp>();
        dl::LaunchOptions o;
        o.dataDir = dir;
        o.echoLog = false;
        std::string message;
        ASSERT_TRUE(app->open(o, &message)) << message;
    }
    // Quits and starts the game again on the same data directory.
    void restart() {
        app.reset();
        open();
    }
    dl::Engine& engine() { return app->engine(); }
    void load(const std::string& scene) { ASSERT_TRUE(engine().scenes().loadNow(scene)); }
    void frames(int n) { engine().runFrames(n); }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }

    // "MenuCanvas/Menu_Panel/Play": by names from a scene root, inactive objects included.
    dl::GameObject* find(const std::string& path) {
        size_t slash = path.find('/');
        std::string first = path.substr(0, slash);
        dl::GameObject* g = nullptr;
        for (dl::GameObject* r : engine().world().sceneRoots())
            if (r->name == first && !r->templateRoot) g = r;
        while (g && slash != std::string::npos) {
            size_t next = path.find('/', slash + 1);
            g = g->findChild(path.substr(slash + 1, next == std::string::npos ? std::string::npos : next - slash - 1));
            slash = next;
        }
        EXPECT_NE(g, nullptr) << "no object " << path;
        return g;
    }
    template <class T>
    T* get(const std::string& path) {
        dl::GameObject* g = find(path);
        T* c = g ? g->getComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path << " has no such component";
        return c;
    }
    template <class T>
    T* component() {
        T* c = dl::findObjectOfType<T>(true);
        EXPECT_NE(c, nullptr);
        return c;
    }
    UI_Manager* ui() { return component<UI_Manager>(); }
    // A press as a player makes it: fails when the button is hidden or not interactable.
    bool press(const std::string& path) {
        auto* b = get<dl::Button>(path);
        return b && b->click();
    }
    bool shown(const std::string& path) {
        dl::GameObject* g = find(path);
        return g && g->activeInHierarchy();
    }

    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (auto& e : app->analytics().events()) out.push_back(e.name);
        return out;
    }
    // The events since the last call.
    std::vector<std::string> newEvents() {
        auto all = events();
        std::vector<std::string> out(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
        seen_ = all.size();
        return out;
    }
    bool logged(const std::string& text) {
        dl::Log::Entry e;
        for (uint64_t i = engine().log().firstKept(); i < engine().log().size(); ++i)
            if (engine().log().get(i, e) && e.text == text) return true;
        return false;
    }

    dl::test::TempDir tmp{"dl-menu"};
    const std::filesystem::path& dir = tmp.path();
    std::unique_ptr<dl::GameApp> app;

private:
    size_t seen_ = 0;
};

// The menu, opened on its main panel by a player who already has a name.
class MenuTest : public GameTest {
protected:
    void openMenu(const std::string& name = "Ana") {
        dl::Prefs::setInt("FirstTime", 0);
        dl::Prefs::setString("PlayerName", name);
        load("MainMenu");
        frames(1);
    }
};

}  // namespace menutest
