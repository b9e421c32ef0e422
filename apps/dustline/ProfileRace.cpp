/*
 * Runs a race level headless under the autoplay bot and prints how long its frames took, how much
 * they allocated and how much memory stayed resident. The replaced operator new and the Bullet
 * hook feed one shared counter, which moves only while a flag is on; runProfileRace turns the flag
 * on after the scene has loaded and takes differences around each frame. The bot drives the engine
 * through the step lambda, which times the frame, decides whether it belongs to the steady race
 * and notices when a retry has brought in a new GameManager. varyRace changes the scene in place,
 * so it belongs once after each load.
 */
#include "apps/dustline/ProfileRace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <new>
#include <vector>

#include <malloc.h>

#include <LinearMath/btAlignedAllocator.h>

#include "apps/dustline/ReplayMode.h"
#include "scripting/ScriptSession.h"
#include "content/AutoplayBot.h"
#include "engine/core/Engine.h"
#include "engine/core/World.h"
#include "game/GameManager.h"
#include "game/RaceOverrides.h"
#include "game/ReplayRecorder.h"
#include "platform/BikeKit.h"
#include "platform/Particles.h"
#include "platform/Services.h"

// ---- counting heap allocations ------------------------------------------------------------------
// The executable's own operator new (every form), and the physics engine's allocator hook, count
// what the game allocates; both go on to malloc, so heaptrack and the like still see everything.
// A sanitizer build brings its own allocator and must keep it.
namespace {
// Relaxed order is enough for both atomics: they guard no other data, and a reader needs just the
// number itself.
std::atomic<bool> g_counting{false};
std::atomic<uint64_t> g_allocations{0};

// Called on entry to each allocation function, so a request counts once when it is made, whether
// or not malloc then succeeds. It must not allocate itself, or operator new would call back into
// it.
inline void counted() {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DL_HEAP_COUNTING 0
#else
#define DL_HEAP_COUNTING 1
namespace {
// Follows the contract of operator new: a request for 0 bytes becomes 1, since malloc(0) may
// return null, and on failure the installed new handler is called and the allocation tried again.
// The loop ends with a block, with bad_alloc when no handler is installed, or with whatever the
// handler throws.
void* allocate(std::size_t n) {
    counted();
    for (;;) {
        if (void* p = std::malloc(n ? n : 1)) return p;
        std::new_handler h = std::get_new_handler();
        if (!h) throw std::bad_alloc();
        h();
    }
}
// posix_memalign takes only powers of two that are multiples of the pointer size, so a smaller
// alignment is raised first: with 8-byte pointers a request for 4 becomes 8, and 64 stays 64.
void* allocateAligned(std::size_t n, std::align_val_t a) {
    counted();
    std::size_t align = std::max(static_cast<std::size_t>(a), sizeof(void*));
    void* p = nullptr;
    if (::posix_memalign(&p, align, n ? n : 1) != 0) throw std::bad_alloc();
    return p;
}
// Unlike operator new this reports failure as null, because it goes straight to a library that
// takes a plain allocation function.
void* bulletAlloc(size_t n) {
    counted();
    return std::malloc(n);
}
void bulletFree(void* p) { std::free(p); }
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
// Goes through allocate, so the new handler still gets its turn; bad_alloc, or anything the
// handler throws, ends here as null because the function is noexcept.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return allocateAligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t& t) noexcept { return operator new(n, a, t); }
// Each form of delete is a plain free, since the blocks come from malloc or posix_memalign and
// free takes both. A new form of operator new that drew on another source would need its own
// matching delete.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
#endif

namespace dl {

bool heapCountingAvailable() { return DL_HEAP_COUNTING != 0; }
// The static initializer hooks the physics allocator once, on the first call, whichever value is
// passed. Turning counting on or off does not reset the total.
void setHeapCounting(bool on) {
#if DL_HEAP_COUNTING
    // The physics engine's allocations from here on pass the counter too; its blocks are malloc's
    // either way, so those made before are freed just the same.
    static const bool hooked = (btAlignedAllocSetCustom(bulletAlloc, bulletFree), true);
    (void)hooked;
#endif
    g_counting.store(on, std::memory_order_relaxed);
}
// A running total for the whole process: take the difference of two readings to count a stretch of
// work, as the step lambda in runProfileRace does.
uint64_t heapAllocations() { return g_allocations.load(std::memory_order_relaxed); }

namespace {

using Clock = std::chrono::steady_clock;

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM"); -1 where there is none.
long statusKb(const char* key) {
    // A line looks like "VmRSS:   20480 kB". The colon is part of the prefix, so a key matches a
    // whole name and not the start of a longer one; strtol then skips the blanks and stops at the
    // unit, giving 20480. If the file cannot be opened, the first getline fails and the result is
    // -1.
    std::ifstream in("/proc/self/status");
    std::string line;
    std::string prefix = std::string(key) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    return -1;
}

// Resident kilobytes once the allocator has handed its free pages back: without that, whether a
// scene's large freed buffers still count depends on the allocator's thresholds of the moment, and
// the same steady game reads a few megabytes higher every other race.
long liveResidentKb() {
    ::malloc_trim(0);
    return statusKb("VmRSS");
}

// A negative count is statusKb's mark for no figure and must not be printed as a size; 1536 gives
// "1.5 MB".
std::string megabytes(long kb) {
    if (kb < 0) return "unknown";
    char b[32];
    std::snprintf(b, sizeof b, "%.1f MB", static_cast<double>(kb) / 1024.0);
    return b;
}

// Frame times in tenths of a microsecond, up to 20 ms; slower frames count in the last bucket
// and in the maximum. Fixed in size and filled before the first race, so a long soak measures the
// game's memory, not ours.
class FrameTimes {
public:
    // One bucket more than kBuckets: the extra one, at index kBuckets, takes the frames that are
    // too slow for the scale.
    FrameTimes() : buckets_(kBuckets + 1, 0) {}
    void add(double micros) {
        // A frame of 123.46 microseconds goes to bucket 1234, and one of 25000 would go to 250000
        // and is held at 200000. Negative times are raised to 0 first, because converting a
        // negative double to size_t is undefined.
        size_t b = static_cast<size_t>(std::max(0.0, micros) * 10.0);
        ++buckets_[std::min(b, kBuckets)];
        ++count_;
        max_ = std::max(max_, micros);
        total_ += micros;
    }
    // The time below which a share q of the frames lie, in microseconds.
    double quantile(double q) const {
        if (count_ == 0) return 0;
        // The rank wanted, counted from 1: with 5 frames and q = 0.5 it is 0.5 * 4 + 1 = 3, the
        // third fastest. Adding up the buckets from the fast end until that rank is reached finds
        // the frame without keeping or sorting the single times.
        uint64_t want = static_cast<uint64_t>(q * static_cast<double>(count_ - 1)) + 1, seen = 0;
        for (size_t b = 0; b <= kBuckets; ++b) {
            seen += buckets_[b];
            // Reports the middle of the bucket, so bucket 1234 reads 123.45 microseconds. The cap
            // keeps that middle from passing the slowest frame: a single frame of 10.02 falls in
            // bucket 100, whose middle is 10.05, and 10.02 is returned.
            if (seen >= want) return std::min((static_cast<double>(b) + 0.5) / 10.0, max_);
        }
        return max_;
    }
    uint64_t count() const { return count_; }
    double max() const { return max_; }
    double totalMicros() const { return total_; }

private:
    // 200000 steps of a tenth of a microsecond make the 20 ms; at four bytes a counter the table
    // takes about 800 kB.
    static constexpr size_t kBuckets = 200000;
    std::vector<uint32_t> buckets_;
    uint64_t count_ = 0;
    double max_ = 0, total_ = 0;
};

uint32_t mix(uint32_t x) {
    // A 32-bit integer hash (as in splitmix): nearby seeds give unrelated values.
    x += 0x9e3779b9u;
    // Each step can be undone (an addition, a shift-and-xor, a multiplication by an odd number,
    // all modulo 2^32), so two different inputs never give the same output.
    x = (x ^ (x >> 16)) * 0x85ebca6bu;
    x = (x ^ (x >> 13)) * 0xc2b2ae35u;
    return x ^ (x >> 16);
}

const char* outcomeWord(const AutoplayBot::RaceResult& r) { return r.won ? "complete" : r.ended ? "lost" : "did not end"; }

}  // namespace

// What a seed changes in a race: each AI rider's speed along its path, by up to 4 % either way,
// and the random sequence of every particle system of the scene and its templates. Without a
// seed the race is exactly the level's own.
void varyRace(World& world, GameManager& gm, uint32_t seed) {
    uint32_t s = mix(seed);
    // The sequence moves on before the null check, so a missing rider uses up its value too and
    // the riders after it keep the speeds they would have had.
    for (const Ref<GameObject>& rider : gm.spawnedRiders) {
        s = mix(s);
        if (!rider) continue;
        // The top 24 bits of s become a fraction from 0 to just under 1, which a float holds
        // exactly. A quarter, 4194304 / 16777216, gives 1 + 0.08 * (0.25 - 0.5) = 0.98. The factor
        // is multiplied into the present speed, so a second call on the same scene would change
        // the speeds again.
        if (auto* f = rider->getComponent<WaypointPathFollower>())
            f->speed *= 1.0f + 0.08f * (static_cast<float>(s >> 8) / 16777216.0f - 0.5f);
    }
    std::vector<ParticleSystem*> systems;
    for (GameObject* root : world.sceneRoots()) root->getComponentsInChildren(systems, true);
    // Mixing in each system's own seed keeps systems with different seeds different. By now s has
    // moved on once per entry in spawnedRiders, so the same seed with another number of riders
    // gives other particle sequences.
    for (ParticleSystem* p : systems) p->seed = mix(p->seed ^ s);
}

int runProfileRace(const Options& o, const LaunchOptions& launch, std::ostream& out, std::ostream& err) {
    LaunchOptions lo = launch;
    lo.headless = true;
    lo.offline = true;
    lo.echoLog = false;
    // Only a directory made here is deleted at the end; one named by the caller is used and left
    // in place.
    bool temporary = lo.dataDir.empty();
    std::string message;
    if (temporary) {
        lo.dataDir = script::makeTemporaryDataDir(message);
        if (lo.dataDir.empty()) {
            err << "dustline: " << message << "\n";
            return 1;
        }
    }
    // Stands for a game that could not be opened; the paths below set it for a missing level or
    // for the outcome of the races.
    int status = 1;
    {
        // The app lives in this inner block so that it is gone before the temporary directory is
        // deleted further down.
        GameApp app;
        if (!app.open(lo, &message)) {
            err << "dustline: " << message << "\n";
        } else {
            Engine& engine = app.engine();
            // Provided before startRace, so the override is in place when the race scene loads. A
            // negative count provides none.
            if (o.aiRiders >= 0) {
                auto over = std::make_shared<RaceOverrides>();
                over->aiRiders = o.aiRiders;
                provide<RaceOverrides>(over);
            }
            // Made before the first memory reading, so its table is already part of rssBefore and
            // does not show up as growth.
            FrameTimes times;
            const double dt = 1.0 / std::max(o.fps, 1);

            long rssBefore = liveResidentKb();
            auto loadStart = Clock::now();
            // The option counts levels from 1 and the game from 0: --profile-race 7 starts level
            // 6.
            bool loaded = AutoplayBot::startRace(engine, o.profileRace - 1);
            double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - loadStart).count();
            GameManager* gm = GameManager::Instance.get();
            // A true return is not taken as enough: there must also be a GameManager with a
            // player's bike, on the very level asked for. Otherwise the figures could describe
            // some other scene.
            if (!loaded || !gm || !gm->m_selectedPlayer || gm->Current_Level != o.profileRace - 1) {
                size_t levels = gm ? gm->levelData.levelObject.size() : 0;
                err << "dustline: there is no race level " << o.profileRace << " (the game has " << levels << ")\n";
                status = 2;
            } else {
                // Remembers which GameManager the current race runs under; step compares addresses
                // with it to notice a reload.
                Ref<GameManager> race = gm;
                int raceIndex = 0;
                int64_t raceFrame = 0;
                uint64_t steadyFrames = 0, steadyAllocations = 0;
                // Varied before the first frame is stepped. The recorder gets the same seed, so a
                // replay of this ride can vary its race the same way.
                if (o.seed) varyRace(engine.world(), *gm, *o.seed);
                if (auto* rec = installRideRecording(engine)) rec->setSeed(o.seed);
                // One frame, timed; its allocations count while the race is steady: the riders
                // under way (5 s in) and nobody across the finish yet.
                auto step = [&](double frameDt) {
                    GameManager* before = GameManager::Instance.get();
                    // With steps of 0.02 s the first frame that can be steady is the one with
                    // raceFrame 250, since 250 * 0.02 = 5.
                    bool steady = before && raceFrame * frameDt >= 5.0 && before->aiNames.empty();
                    // The counter is read outside the two clock readings, and the time is stored
                    // after the second count, so neither measurement contains the other's work.
                    uint64_t a0 = heapAllocations();
                    auto t0 = Clock::now();
                    engine.frame(frameDt);
                    auto t1 = Clock::now();
                    uint64_t a1 = heapAllocations();
                    times.add(std::chrono::duration<double, std::micro>(t1 - t0).count());
                    ++raceFrame;
                    GameManager* after = GameManager::Instance.get();
                    // Checked again after the frame: one in which the first rider finishes, or in
                    // which the scene is replaced, is left out of both sums, so the average covers
                    // whole steady frames.
                    if (steady && after == before && after->aiNames.empty()) {
                        ++steadyFrames;
                        steadyAllocations += a1 - a0;
                    }
                    if (after && after != race.get()) {
                        // The retry's reload happened at the end of this frame: a new race.
                        race = after;
                        // Starts the 5 second wait again, so the start of the new race is not
                        // counted as steady.
                        raceFrame = 0;
                        // Each race gets a seed of its own: starting from 10, the first race uses
                        // 10, the second 11, the third 12. The lambda holds raceIndex by
                        // reference, and the loop has already raised it when the reload happens.
                        if (o.seed) varyRace(engine.world(), *after, *o.seed + static_cast<uint32_t>(raceIndex));
                        if (o.seed)
                            if (auto* rec = ReplayRecorder::active()) rec->setSeed(*o.seed + static_cast<uint32_t>(raceIndex));
                    }
                };

                // Turned on after the load, so the scene's own loading is not in the count.
                setHeapCounting(true);
                AutoplayBot::RaceResult last;
                int completed = 0;
                int64_t frames = 0;
                long rssFirst = -1;
                for (raceIndex = 0; raceIndex < o.races; ++raceIndex) {
                    // The press only asks for the retry; the scene is replaced inside a later
                    // frame, where step picks up the new GameManager.
                    if (raceIndex > 0 && !AutoplayBot::pressRetry()) {
                        err << "dustline: race " << raceIndex << " offers no retry\n";
                        break;
                    }
                    last = AutoplayBot::rideToEnd(engine, o.fps, 300, step);
                    frames += last.frames;
                    if (last.won) ++completed;
                    // Growth is measured from here and not from rssBefore, so what the first load
                    // and the first race bring in does not count as growth.
                    if (raceIndex == 0) rssFirst = liveResidentKb();
                    if (o.races > 1)
                        out << "Race " << raceIndex + 1 << ": " << outcomeWord(last) << ", " << last.frames << " frames, resident "
                            << megabytes(liveResidentKb()) << "\n";
                    // Without an ending there is nothing to retry from. The break leaves raceIndex
                    // on this race for the summary.
                    if (!last.ended) break;
                }
                setHeapCounting(false);
                long rssLast = liveResidentKb();

                // The sum of the engine.frame calls alone: the bot's decisions, the printing and
                // the memory readings between races are not in it. If 3600 frames at 60 a second
                // took 2 s, the simulated time is 60 s and the factor 30x.
                double wall = times.totalMicros() / 1e6;
                double simulated = static_cast<double>(frames) * dt;
                char line[200];
                out << "Profile of race level " << o.profileRace << ": " << (race ? race->spawnedRiders.size() : 0) << " AI riders, " << o.fps
                    << " frames a second, " << (o.seed ? "seed " + std::to_string(*o.seed) : std::string("no seed")) << "\n";
                std::snprintf(line, sizeof line, "Race scene load   %.1f ms\n", loadMs);
                out << line;
                out << "Frames            " << frames << "\n";
                std::snprintf(line, sizeof line, "Simulated time    %.3f s\n", simulated);
                out << line;
                std::snprintf(line, sizeof line, "Wall time         %.3f s\n", wall);
                out << line;
                std::snprintf(line, sizeof line, "Real-time factor  %.1fx\n", wall > 0 ? simulated / wall : 0.0);
                out << line;
                std::snprintf(line, sizeof line, "Frame time        median %.1f \xC2\xB5s, p95 %.1f \xC2\xB5s, max %.1f \xC2\xB5s\n",
                              times.quantile(0.5), times.quantile(0.95), times.max());
                out << line;
                if (!heapCountingAvailable())
                    out << "Heap allocations  not counted in a sanitizer build\n";
                else if (steadyFrames == 0)
                    out << "Heap allocations  no steady frames to count\n";
                else {
                    std::snprintf(line, sizeof line, "Heap allocations  %.3f a frame in the steady race (%llu in %llu frames)\n",
                                  static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames),
                                  static_cast<unsigned long long>(steadyAllocations), static_cast<unsigned long long>(steadyFrames));
                    out << line;
                }
                out << "Peak resident     " << megabytes(statusKb("VmHWM")) << "\n";
                if (o.races > 1) {
                    std::string grew = "unknown";
                    // Either reading may be -1, and a difference taken with it would look like a
                    // real figure, so the growth then stays "unknown".
                    if (rssFirst >= 0 && rssLast >= 0) {
                        char b[32];
                        std::snprintf(b, sizeof b, "%.1f MB", static_cast<double>(rssLast - rssFirst) / 1024.0);
                        grew = b;
                    }
                    // The minimum covers both ways out of the loop: after 5 full races raceIndex
                    // is 5 and "race 5" is printed, while a third race that did not end leaves it
                    // at 2 and prints "race 3".
                    out << "Resident memory   " << megabytes(rssBefore) << " before the race scene, " << megabytes(rssFirst)
                        << " after the first race, " << megabytes(rssLast) << " after the last (race "
                        << std::min(raceIndex + 1, o.races) << "), grew " << grew << "\n";
                    out << "Races completed   " << completed << " of " << o.races << "\n";
                }
                if (GameManager::Instance && last.ended) AutoplayBot::printFinishTable(out, last.won);
                else out << "the race did not end\n";
                // A lost race, or a loop left early, keeps completed below the number asked for
                // and so gives 1.
                status = completed == o.races ? 0 : 1;
            }
        }
    }
    if (temporary) {
        // With an error_code a failed deletion neither throws nor changes the exit status.
        std::error_code ec;
        std::filesystem::remove_all(lo.dataDir, ec);
    }
    return status;
}

}  // namespace dl
