// The engine's hot paths: a frame of ticking components, tweens, routines, flushed preference
// writes and template copies.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

#include "support/AllocationCounter.h"
#include "engine/storage/DataDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/SqlitePreferenceStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/core/World.h"
#include "platform/GameObject.h"
#include "platform/Tween.h"
#include "platform/UI.h"

namespace dl {
namespace {

// The angle accumulates in a field and the rotation is rebuilt from it each time, so one update
// costs an addition and one quaternion.
class Spinner : public Component {
    DL_COMPONENT(Spinner)
public:
    float angle = 0;
    void update() override { angle += 1.5f; gameObject().localRotation = Quat::euler(0, angle, 0); }
};
DL_DESCRIBE(Spinner, Component) {}

// The coroutine keeps the reference across every suspension, so the int must outlive its last
// resumption. The loop has no exit, which makes the routine a steady load on each frame.
Routine ticking(int& n) {
    for (;;) {
        ++n;
        co_await nextFrame();
    }
}

void BM_FrameWithComponents(benchmark::State& state) {
    Engine e;
    e.log().echoToStderr = false;
    int n = static_cast<int>(state.range(0)), ticks = 0;
    for (int i = 0; i < n; ++i) {
        GameObject* g = createObject("spinner");
        g->addComponent<Spinner>()->startRoutine(ticking(ticks));
    }
    // These frames run before the baseline is read, so what they allocate stays out of the
    // reported figure.
    e.runFrames(10);
    uint64_t before = bench::allocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        e.frame(1.0 / 60.0);
        ++frames;
    }
    // The allocation count covers the whole process, so only its growth is used. Casting before
    // dividing keeps fractions: 50 allocations over 100 frames give 0.5, not 0.
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameWithComponents)->Arg(100)->Arg(1000);

void BM_TweensUpdated(benchmark::State& state) {
    Engine e;
    e.log().echoToStderr = false;
    // Sized once, because the tween callbacks hold raw pointers to its elements and a reallocation
    // would leave them dangling.
    std::vector<float> values(1000);
    for (size_t i = 0; i < values.size(); ++i) {
        float* v = &values[i];
        Tweens::value(0, 1, 1, [v](float x) { *v = x; }).setLoops(-1, LoopType::Yoyo);
    }
    uint64_t before = bench::allocationCount();
    int64_t frames = 0;
    for (auto _ : state) {
        // Updating the tween manager directly keeps the rest of a frame out of the timing.
        e.tweens().update(1.0f / 60.0f, 1.0f / 60.0f);
        ++frames;
    }
    state.counters["tweens"] = static_cast<double>(Tweens::activeCount());
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
}
BENCHMARK(BM_TweensUpdated);

void BM_FlushedPreferenceWrites(benchmark::State& state) {
    Engine e;
    e.log().echoToStderr = false;
    // The process id keeps two runs at the same time out of each other's store.
    auto dir = std::filesystem::temp_directory_path() / ("dl-bench-prefs-" + std::to_string(::getpid()));
    std::string msg;
    prepareDataDir(dir, &msg);
    auto store = SqlitePreferenceStore::open(dir, &msg);
    int i = 0;
    for (auto _ : state) {
        // The rising number gives each save a changed value to write.
        store->setInt("coin", ++i);
        store->save();
    }
    state.SetItemsProcessed(state.iterations());
    // The store is let go before its directory is deleted.
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FlushedPreferenceWrites)->Unit(benchmark::kMicrosecond);

void BM_TemplateCopy(benchmark::State& state) {
    Engine e;
    e.log().echoToStderr = false;
    // Each copy has nine objects: the root and eight parts, each with a Spinner and a Text.
    GameObject* t = createTemplate("rider");
    for (int i = 0; i < 8; ++i) {
        GameObject* part = createObject("part", t);
        part->addComponent<Spinner>();
        part->addComponent<Text>()->text = "label";
    }
    for (auto _ : state) {
        GameObject* copy = instantiate(*t);
        destroy(copy);
        // No frame runs in this loop, so destroyed copies are flushed here instead of piling up.
        e.world().flushDestroyed();
    }
}
BENCHMARK(BM_TemplateCopy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dl

