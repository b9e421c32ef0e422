// Counts heap allocations made by this process, so a benchmark can report allocations per frame.
#pragma once
#include <atomic>
#include <cstdint>

namespace dl::bench {
uint64_t allocationCount();
}
