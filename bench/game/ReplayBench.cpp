// Recording a ride: the recorder's work a frame in a race under way, its heap allocations, and the
// size a minute of ride takes in the file, for the bot's riding and for controls that change every
// frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "content/AutoplayBot.h"
#include "content/GameApp.h"
#include "core/PrefKeys.h"
#include "engine/core/Engine.h"
#include "engine/devices/InputState.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "game/GameManager.h"
#include "game/ReplayFile.h"
#include "game/ReplayRecorder.h"
#include "platform/Prefs.h"
#include "support/AllocationCounter.h"

namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60;

// The game on a data directory of its own, race level 1 loaded with the recorder on, as the
// executable records every ride.
class Race {
public:
    explicit Race(bool bot) {
        dir_ = fs::temp_directory_path() / ("dl-bench-replay-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        dl::LaunchOptions o;
        o.dataDir = dir_;
        o.echoLog = false;
        o.offline = true;
        std::string message;
        if (!app_.open(o, &message)) {
            std::fprintf(stderr, "%s\n", message.c_str());
            return;
        }
        app_.engine().log().echoToStderr = false;
        dl::Prefs::setInt(Keys::GameMode, 1);
        dl::Prefs::setInt(Keys::CurrentLvlIndex, 0);
        dl::Prefs::setString(Keys::PlayerName, "Bench");
        if (bot) AutoplayBot::install();
        rec_ = ReplayRecorder::install({});
        app_.engine().input().setFrameHook(&Race::frameStart, this);
        ok_ = app_.engine().scenes().loadNow("GamePlayOffRoad") && GameManager::Instance;
    }
    ~Race() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    bool ok() const { return ok_; }
    dl::Engine& engine() { return app_.engine(); }
    ReplayRecorder& recorder() { return *rec_; }

private:
    static void frameStart(void* self, dl::InputState& in) {
        static_cast<Race*>(self)->rec_->frameStarted(dl::Engine::current().time().unscaledDeltaTime, in.heldMask());
    }
    fs::path dir_;
    dl::GameApp app_;
    ReplayRecorder* rec_ = nullptr;
    bool ok_ = false;
};

// The recorder's own work a frame (the frame's controls read at its start, the pose at its end)
// while a ride is under way; as many frames as a ride keeps room for.
void BM_RecordingAFrame(benchmark::State& state) {
    Race race(false);
    if (!race.ok()) return state.SkipWithError("the race scene did not load");
    race.engine().runFrames(30, kDt);
    ReplayRecorder& rec = race.recorder();
    if (!rec.riding()) return state.SkipWithError("no ride under way");
    uint64_t before = dl::bench::allocationCount();
    uint64_t keys = 0;
    for (auto _ : state) {
        rec.frameStarted(kDt, keys);
        rec.lateUpdate();
        keys ^= 1;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(dl::bench::allocationCount() - before) / static_cast<double>(state.iterations());
    if (!rec.riding()) state.SkipWithError("the ride ended while measured");
}
// 4 minutes of frames: inside the room a ride keeps, so the figure is a ride's steady frame.
BENCHMARK(BM_RecordingAFrame)->Iterations(4 * 60 * 60)->Repetitions(5)->ReportAggregatesOnly(true);

// A minute of recorded ride, in bytes: race level 1 ridden by the bot to its finish, scaled to a
// minute of its game time.
void BM_RecordedMinuteBotRide(benchmark::State& state) {
    for (auto _ : state) {
        Race race(true);
        if (!race.ok()) return state.SkipWithError("the race scene did not load");
        ReplayRecorder& rec = race.recorder();
        for (int i = 0; i < 5 * 60 * 60 && rec.ridesRecorded == 0; ++i) race.engine().frame(kDt);
        if (rec.ridesRecorded == 0 || rec.ride().ending.outcome != dl::replay::Outcome::Complete)
            return state.SkipWithError("the bot did not finish the race");
        double seconds = 0;
        for (const auto& f : rec.ride().frames) seconds += f.dt;
        size_t bytes = dl::replay::encode(rec.ride()).size();
        state.counters["bytes_per_minute"] = static_cast<double>(bytes) * 60.0 / seconds;
        state.counters["frames"] = static_cast<double>(rec.ride().frames.size());
    }
}
BENCHMARK(BM_RecordedMinuteBotRide)->Iterations(1)->Unit(benchmark::kMillisecond);

// The worst case: every value of every frame differs from the frame before (the time step, both
// axes, both buttons and the keys held), a minute at 60 frames a second.
void BM_RecordedMinuteChangingControls(benchmark::State& state) {
    dl::replay::Ride r;
    r.version = DL_VERSION;
    r.mode = 1;
    r.bike = "Bike_1";
    for (int i = 0; i < 60 * 60; ++i) {
        float w = static_cast<float>(i);
        r.frames.push_back({kDt + 1e-6f * static_cast<float>(i % 2), (i % 13) / 13.0f - w * 1e-7f, (i % 17) / 17.0f - 0.5f + w * 1e-7f,
                            i % 2 == 0, i % 2 == 1, static_cast<uint64_t>(i)});
    }
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = dl::replay::encode(r).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes_per_minute"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RecordedMinuteChangingControls);

}  // namespace

BENCHMARK_MAIN();
