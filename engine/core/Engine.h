// The engine runtime: one per process at a time. Owns the scene graph, clocks, scheduler, tweens,
// scenes, the log, the preference store and the device and physics backends, and steps them in the
// frame order of DESIGN.md:
//   input → main-thread queue → pending starts → fixed steps (fixedUpdate, physics, trigger
//   notifications) → update → delayed calls and routines → tweens → lateUpdate → render →
//   end of frame (deferred destruction, then a pending scene load)
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

#include "platform/Device.h"
#include "platform/Prefs.h"

namespace dl {

class World;
class Scheduler;
class Scenes;
class Log;
class InputState;
class MainThreadQueue;
class TweenManager;
class Collider;

// Stepped by the engine on scaled time; reports trigger contacts after each step.
class PhysicsBackend {
public:
    virtual ~PhysicsBackend() = default;
    virtual void step(float dt) = 0;
    // Delivers the contacts begun and ended in the last step to the components of both objects.
    virtual void deliverTriggers() = 0;
};

struct TimeState {
    double time = 0, unscaledTime = 0;
    float deltaTime = 0, unscaledDeltaTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double fixedAccumulator = 0;
    int64_t frameCount = 0;
    bool inFixedStep = false;
    int maxFixedStepsPerFrame = 5;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    static Engine& current();
    static bool exists();

    World& world() { return *world_; }
    Scheduler& scheduler() { return *scheduler_; }
    Scenes& scenes() { return *scenes_; }
    Log& log() { return *log_; }
    InputState& input() { return *input_; }
    MainThreadQueue& mainThread() { return *mainThread_; }
    TweenManager& tweens() { return *tweens_; }
    TimeState& time() { return time_; }

    PreferenceStore& prefs() { return *prefs_; }
    void setPreferenceStore(std::unique_ptr<PreferenceStore> p);
    DeviceServices& device() { return *device_; }
    void setDevice(std::unique_ptr<DeviceServices> d);
    PhysicsBackend* physics() { return physics_.get(); }
    void setPhysics(std::unique_ptr<PhysicsBackend> p);
    void setRenderHook(std::function<void()> h) { render_ = std::move(h); }

    const std::filesystem::path& dataDir() const { return dataDir_; }
    void setDataDir(std::filesystem::path p);

    // One frame of `unscaledDt` seconds.
    void frame(double unscaledDt);
    void runFrames(int n, double unscaledDt = 1.0 / 60.0);

    // The app is left (true) or returned to (false): every active component hears it.
    void setApplicationPaused(bool paused);
    bool quitRequested = false;

private:
    std::unique_ptr<Log> log_;
    std::unique_ptr<World> world_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<Scenes> scenes_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<MainThreadQueue> mainThread_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<DeviceServices> device_;
    std::unique_ptr<PhysicsBackend> physics_;
    std::function<void()> render_;
    friend void* findService(std::type_index);
    friend void provideService(std::type_index, std::shared_ptr<void>);
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::filesystem::path dataDir_;
    TimeState time_;
    double lastAutoSave_ = 0;
};

}  // namespace dl
