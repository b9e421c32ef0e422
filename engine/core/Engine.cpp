/*
 * Runs the game one frame at a time. frame() first moves the clocks in TimeState, then calls the
 * subsystems in a fixed order, taking fixed steps from an accumulator of scaled time. The Time,
 * Prefs, Device and service functions reach the same state through the one engine registered in
 * g_current, so they need a live Engine; of these, only findService checks for it.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cstdio>

#include "engine/devices/HeadlessDevice.h"
#include "engine/devices/InputState.h"
#include "engine/core/Log.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/storage/MemoryPreferenceStore.h"
#include "engine/scene/Scenes.h"
#include "engine/core/Scheduler.h"
#include "engine/tween/TweenManager.h"
#include "engine/core/World.h"
#include "platform/Services.h"
#include "platform/Time.h"

namespace dl {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine() {
    if (g_current) {
        std::fprintf(stderr, "Only one engine may run at a time\n");
        std::abort();
    }
    // Set before the subsystems are built, so Engine::current() already works inside their
    // constructors, though members built later are still null.
    g_current = this;
    log_ = std::make_unique<Log>();
    world_ = std::make_unique<World>();
    scheduler_ = std::make_unique<Scheduler>(time_);
    scenes_ = std::make_unique<Scenes>(*this);
    input_ = std::make_unique<InputState>();
    mainThread_ = std::make_unique<MainThreadQueue>();
    tweens_ = std::make_unique<TweenManager>();
    prefs_ = std::make_unique<MemoryPreferenceStore>();
    // The memory store and headless device serve until the setters replace them. physics_ stays
    // null, and frame() then skips its step.
    device_ = std::make_unique<HeadlessDevice>();
}

Engine::~Engine() {
    // Objects go first, while the services they may call in onDestroy still exist.
    world_->flushDestroyed();
    world_.reset();
    scheduler_->clear();
    services_.clear();
    tweens_.reset();
    physics_.reset();
    // Cleared only after the world is gone, as onDestroy may call current(). The members still
    // left are destroyed with exists() false, so their Debug messages go straight to standard
    // error.
    g_current = nullptr;
}

Engine& Engine::current() { return *g_current; }
bool Engine::exists() { return g_current != nullptr; }

void Engine::setPreferenceStore(std::unique_ptr<PreferenceStore> p) { prefs_ = std::move(p); }
void Engine::setDevice(std::unique_ptr<DeviceServices> d) { device_ = std::move(d); }
void Engine::setPhysics(std::unique_ptr<PhysicsBackend> p) { physics_ = std::move(p); }

void Engine::setDataDir(std::filesystem::path p) {
    dataDir_ = std::move(p);
    log_->setFile(dataDir_ / "log.txt");
}

void Engine::frame(double dt) {
    TimeState& t = time_;
    t.unscaledDeltaTime = static_cast<float>(dt);
    t.deltaTime = static_cast<float>(dt * t.timeScale);
    t.unscaledTime += dt;
    t.time += static_cast<double>(t.deltaTime);
    ++t.frameCount;

    input_->beginFrame();
    mainThread_->drain(t.unscaledTime);
    world_->runPendingStarts();

    // Fixed steps on scaled time; a slow frame runs at most a few and drops the rest.
    t.fixedAccumulator += t.deltaTime;
    // At 60 frames a second with 0.02 s steps, the first frame holds 0.0167 and runs none; the
    // second holds 0.0333, runs one and keeps 0.0133. Six frames give five steps. eps still counts
    // a sum that rounding left just short.
    int steps = 0;
    const double eps = 1e-9;
    while (t.fixedAccumulator + eps >= t.fixedDeltaTime && steps < t.maxFixedStepsPerFrame) {
        t.inFixedStep = true;
        world_->fixedUpdatePass();
        if (physics_) {
            physics_->step(t.fixedDeltaTime);
            physics_->deliverTriggers();
        }
        t.inFixedStep = false;
        t.fixedAccumulator -= t.fixedDeltaTime;
        ++steps;
    }
    // A 0.5 s frame at normal speed runs 5 steps, 0.1 s, and the 0.4 s left over is cut to 0.02,
    // so no backlog builds up.
    if (steps == t.maxFixedStepsPerFrame) t.fixedAccumulator = std::min(t.fixedAccumulator, static_cast<double>(t.fixedDeltaTime));

    world_->updatePass();
    scheduler_->pass();
    tweens_->update(t.deltaTime, t.unscaledDeltaTime);
    world_->lateUpdatePass();
    if (render_) render_();
    world_->flushDestroyed();
    scenes_->endOfFrame();
    log_->flushIfDue();
    // Writes the game did not flush itself still reach the disk within a second, so a crash
    // loses little.
    if (t.unscaledTime - lastAutoSave_ >= 1.0) {
        lastAutoSave_ = t.unscaledTime;
        prefs_->autoSave();
    }
}

void Engine::runFrames(int n, double dt) {
    for (int i = 0; i < n; ++i) frame(dt);
}

void Engine::setApplicationPaused(bool paused) { world_->broadcastApplicationPause(paused); }

// ---- facades ---------------------------------------------------------------------------------------

namespace Time {
float deltaTime() {
    const TimeState& t = Engine::current().time();
    // A step left over from a slow frame can run after the scale has been set to 0; it then sees
    // no time pass.
    return t.inFixedStep ? t.fixedDeltaTime * (t.timeScale > 0 ? 1.0f : 0.0f) : t.deltaTime;
}
float unscaledDeltaTime() { return Engine::current().time().unscaledDeltaTime; }
double time() { return Engine::current().time().time; }
double unscaledTime() { return Engine::current().time().unscaledTime; }
float timeScale() { return Engine::current().time().timeScale; }
// Outside fixed steps the new scale shows from the next frame, since deltaTime is worked out at
// the start of frame().
void setTimeScale(float s) { Engine::current().time().timeScale = s < 0 ? 0 : s; }
float fixedDeltaTime() { return Engine::current().time().fixedDeltaTime; }
int64_t frameCount() { return Engine::current().time().frameCount; }
}  // namespace Time

void* findService(std::type_index t) {
    if (!Engine::exists()) return nullptr;
    auto& m = Engine::current().services_;
    auto it = m.find(t);
    // The map keeps its share, so the pointer is good only while the entry or another holder keeps
    // the service alive.
    return it == m.end() ? nullptr : it->second.get();
}

void provideService(std::type_index t, std::shared_ptr<void> s) {
    auto& m = Engine::current().services_;
    if (s) m[t] = std::move(s);
    else m.erase(t);
}

PreferenceStore& Prefs::store() { return Engine::current().prefs(); }
DeviceServices& Device::services() { return Engine::current().device(); }

}  // namespace dl
