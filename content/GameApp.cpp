#include "content/GameApp.h"

#include <algorithm>
#include <vector>

#include "engine/storage/DataDir.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "engine/physics/BulletPhysics.h"
#include "platform/Services.h"
#include "engine/devices/HeadlessDevice.h"
#include "engine/devices/LinuxDevice.h"
#include "engine/scene/SceneFile.h"
#include "services/EventLogAnalytics.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalServices.h"

namespace dl {

namespace {
std::vector<const SceneRegistration*>& sceneList() {
    static std::vector<const SceneRegistration*> l;
    return l;
}
}  // namespace

SceneRegistration::SceneRegistration(const char* n, int order, void (*b)()) : name(n), buildOrder(order), build(b) {
    sceneList().push_back(this);
}

GameApp::GameApp() = default;

GameApp::~GameApp() {
    // The engine (and the store inside it) closes before the lock is released. The local services
    // go with the engine, which holds the last references, so their threads end while it exists.
    services_.reset();
    engine_.reset();
    lock_.reset();
}

bool GameApp::open(const LaunchOptions& o, std::string* message) {
    std::error_code ec;
    if (!std::filesystem::is_directory(assetsDir() / "scenes", ec)) {
        if (message) *message = "the game's data files are missing: there is no " + (assetsDir() / "scenes").string();
        return false;
    }
    std::filesystem::path dir = o.dataDir.empty() ? defaultDataDir() : o.dataDir;
    if (!prepareDataDir(dir, message)) return false;
    lock_ = InstanceLock::acquire(dir, message);
    if (!lock_) return false;
    engine_ = std::make_unique<Engine>();
    engine_->log().echoToStderr = o.echoLog;
    engine_->setDataDir(dir);
    auto store = SqlitePreferenceStore::open(dir, message);
    if (!store) return false;
    engine_->setPreferenceStore(std::move(store));
    useBulletPhysics(*engine_);
    // In the window, links open in the browser and quitting quits; headless runs only log them.
    if (!o.headless) engine_->setDevice(std::make_unique<LinuxDevice>());
    analytics_ = std::make_shared<EventLogAnalytics>(dir);
    messaging_ = std::make_shared<LocalMessaging>();
    provide<AnalyticsService>(analytics_);
    provide<MessagingService>(messaging_);
    services_ = std::make_shared<LocalServices>(
        LocalServicesOptions{dir, assetsDir(), o.headless, o.remoteConfig, o.probeUrl, o.offline}, messaging_);
    services_->provideAll();
    Engine* engine = engine_.get();
    // A full-screen ad taking and leaving the screen is the app being left and returned to.
    services_->ads().appFocusHook = [engine](bool leaving) { engine->setApplicationPaused(leaving); };
    services_->onNetworkChanged = [engine](bool up) {
        if (auto* headless = dynamic_cast<HeadlessDevice*>(&engine->device())) headless->reachable = up;
    };

    auto scenes = sceneList();
    std::stable_sort(scenes.begin(), scenes.end(), [](auto* a, auto* b) { return a->buildOrder < b->buildOrder; });
    for (const SceneRegistration* s : scenes) engine_->scenes().add(s->name, s->build);
    return true;
}

bool GameApp::loadFirstScene() {
    if (engine_->scenes().count() == 0) return false;
    return engine_->scenes().loadNow(engine_->scenes().nameOf(0));
}

void GameApp::run(int frames, int fps) {
    double dt = 1.0 / (fps > 0 ? fps : 60);
    for (int i = 0; (frames < 0 || i < frames) && !engine_->quitRequested; ++i) engine_->frame(dt);
}

}  // namespace dl
