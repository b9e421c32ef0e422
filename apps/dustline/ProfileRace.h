// The profiling mode, --profile-race LEVEL: the real game put together as for play (offline
// services), the race scene loaded as the menu hands a race level over, the autoplay bot riding it
// to its end headless on the fixed clock, and the figures of the run on standard output: frames,
// wall time, real-time factor, frame times, heap allocations a frame while the race is steady,
// peak resident memory and the finish table. With --races K the level is retried K times in the
// one process, as a player pressing Retry would, and the resident memory after the first and the
// last race is printed (the soak).
#pragma once
#include <cstdint>
#include <iosfwd>

#include "apps/dustline/Options.h"
#include "content/GameApp.h"
#include "game/GameManager.h"

namespace dl {

// The exit status: 0 when every race was completed, 1 when one was lost or did not end (or the game
// could not start), 2 when the level does not exist.
int runProfileRace(const Options& o, const LaunchOptions& launch, std::ostream& out, std::ostream& err);

// Heap allocations this process has made while counting was on (every allocation, from any
// library, through malloc and its relatives). Counting is off until the profiler turns it on; a
// sanitizer build keeps its own allocator and counts nothing.
bool heapCountingAvailable();
// What a seed changes in a race (the AI riders' speeds, the particles' sequences); a replay of a
// seeded ride varies its race the same way.
class World;
void varyRace(World& world, GameManager& gm, uint32_t seed);
void setHeapCounting(bool on);
uint64_t heapAllocations();

}  // namespace dl
