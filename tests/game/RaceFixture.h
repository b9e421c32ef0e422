// The whole game, headless, on a fresh temporary data directory: the race scene is loaded as a
// player would reach it (preferences first), then driven frame by frame. Contacts are made the way
// scenario scripts make them: the rider is moved into the volume and the physics reports it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/GameApp.h"
#include "core/FirebaseInit.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "game/CheckpointSingle.h"
#include "game/TrackCheckpoints.h"
#include "platform/GameObject.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Time.h"
#include "services/EventLogAnalytics.h"
#include "support/TempDir.h"

namespace racetest {

// A running game on its own data directory, removed afterwards.
class Game {
public:
    Game() {
        dl::LaunchOptions o;
        o.dataDir = dir_.path();
        o.echoLog = false;
        std::string message;
        opened_ = app_.open(o, &message);
        EXPECT_TRUE(opened_) << message;
        FirebaseInit::isFirebaseReady = true;
    }
    Game(const Game&) = delete;

    dl::Engine& engine() { return app_.engine(); }
    dl::EventLogAnalytics& analytics() { return app_.analytics(); }

    // The menu's hand-over: mode number, the mode's current level, the bike and the profile name.
    void choose(int mode, int level, int bike = 0, const std::string& name = "Ana") {
        static const char* levelKeys[] = {"", "CurrentLvlIndex", "CurrentStuntLvlIndex", "CurrentArenaLvlIndex", "CurrentChallengeLvlIndex"};
        dl::Prefs::setInt("GameMode", mode);
        if (mode >= 1 && mode <= 4) dl::Prefs::setInt(levelKeys[mode], level);
        dl::Prefs::setInt("Selected", bike);
        dl::Prefs::setString("PlayerName", name);
    }
    bool load() { return engine().scenes().loadNow("GamePlayOffRoad"); }

    void frames(int n) { engine().runFrames(n, 1.0 / 60.0); }
    void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
    double now() const { return dl::Time::time(); }

    GameManager& gm() {
        GameManager* g = GameManager::Instance.get();
        EXPECT_NE(g, nullptr);
        return *g;
    }
    dl::GameObject* player() { return dl::findWithTag("Player"); }
    dl::GameObject* rider(size_t n) {
        auto& r = gm().spawnedRiders;
        return n < r.size() ? r[n].get() : nullptr;
    }

    // The first active trigger volume whose object carries the tag.
    dl::Collider* volume(const std::string& tag) {
        dl::Collider* found = nullptr;
        engine().world().forEachObject([&](dl::GameObject* g) {
            if (g->tag != tag || !g->activeInHierarchy()) return true;
            for (auto& c : g->components()) {
                auto* col = dynamic_cast<dl::Collider*>(c.get());
                if (col && col->isTrigger && col->enabled()) { found = col; return false; }
            }
            return true;
        }, false);
        return found;
    }

    // Moves the rider to the centre of the volume; the physics reports the contact on its next
    // step. Two frames always hold at least one step.
    void enter(dl::GameObject* who, dl::Collider* where) {
        ASSERT_NE(who, nullptr);
        ASSERT_NE(where, nullptr);
        before_ = who->position();
        dl::GameObject& v = where->gameObject();
        who->setPosition(v.position() + v.rotation() * where->center);
        frames(2);
    }
    void enter(dl::GameObject* who, const std::string& tag) { enter(who, volume(tag)); }
    // The rest of an arena run's checkpoints, each passed in order at once (no frames go by), so
    // that a test of what comes after can ride straight to the finish.
    void passCheckpoints() {
        auto* course = dl::findObjectOfType<TrackCheckpoints>();
        ASSERT_NE(course, nullptr);
        for (size_t n = 0; n < course->checkpointSingleList.size() && !course->AllCheckpointsPassed(player()); ++n)
            course->CarThroughCheckpoint(course->checkpointSingleList[static_cast<size_t>(course->nextCheckpointSingleIndexList[0])].get(), player());
    }
    // Back to where the rider stood before the last enter.
    void leave(dl::GameObject* who) {
        who->setPosition(before_);
        frames(2);
    }

    std::vector<std::string> logTexts() {
        std::vector<std::string> out;
        dl::Log::Entry e;
        for (uint64_t i = engine().log().firstKept(); i < engine().log().size(); ++i)
            if (engine().log().get(i, e)) out.push_back(e.text);
        return out;
    }
    int logCount(const std::string& text) {
        int n = 0;
        for (auto& t : logTexts()) n += t == text;
        return n;
    }
    std::vector<std::string> events() {
        std::vector<std::string> out;
        for (auto& r : analytics().events()) out.push_back(r.name);
        return out;
    }
    int eventCount(const std::string& name) {
        int n = 0;
        for (auto& e : events()) n += e == name;
        return n;
    }

private:
    dl::test::TempDir dir_{"dl-race"};  // before the game: it goes after it
    dl::GameApp app_;
    bool opened_ = false;
    dl::Vec3 before_;
};

inline const std::string& textOf(const dl::Ref<dl::Text>& t) {
    static const std::string none = "<absent>";
    return t ? t->text : none;
}

inline bool activeObj(const dl::Ref<dl::GameObject>& g) { return g && g->activeSelf(); }

}  // namespace racetest
