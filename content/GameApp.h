// Puts the game together: the data directory and its lock, the preference store, the log, the
// local services and every scene, on one engine. The executable, scenario scripts and whole-game
// tests all start the game through here.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace dl {

class EventLogAnalytics;
class LocalMessaging;
class InstanceLock;
class LocalServices;

struct LaunchOptions {
    std::filesystem::path dataDir;  // empty: the player's data directory
    bool headless = true;
    bool echoLog = true;
    // The local services: where remote configuration comes from, the connectivity probe, no watch.
    std::string remoteConfig;
    std::string probeUrl;
    bool offline = false;
};

// A scene that the game's content defines, with its place in the build order.
struct SceneRegistration {
    SceneRegistration(const char* name, int buildOrder, void (*build)());
    const char* name;
    int buildOrder;
    void (*build)();
};

class GameApp {
public:
    GameApp();
    ~GameApp();
    // False with a message when the data directory cannot be used or another instance holds it.
    bool open(const LaunchOptions& o, std::string* message);
    Engine& engine() { return *engine_; }
    EventLogAnalytics& analytics() { return *analytics_; }
    LocalMessaging& messaging() { return *messaging_; }
    // The house-ad network, app services, attribution and web requests, with their settings.
    LocalServices& localServices() { return *services_; }
    // Loads the scene of build order 0, if the game has any.
    bool loadFirstScene();
    // Runs `frames` frames at `fps` (frames < 0: until the game quits).
    void run(int frames, int fps);

private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<InstanceLock> lock_;
    std::shared_ptr<EventLogAnalytics> analytics_;
    std::shared_ptr<LocalMessaging> messaging_;
    std::shared_ptr<LocalServices> services_;
};

}  // namespace dl
