// The main-thread action queue: work handed over from other threads runs at the start of a frame.
// A result that a local service promises for unscaled time t is reserved with a ticket; the first
// frame at or after t waits for it, so headless runs never depend on thread timing.
#pragma once
#include <cstdint>
#include <functional>

namespace dl::MainThread {
using Action = std::function<void()>;
// From any thread: runs on the main thread at the next frame's start.
void post(Action a);
// Main thread: promise a delivery due at unscaled time `due`.
uint64_t reserve(double due);
// Any thread: fulfil a reservation.
void fulfil(uint64_t ticket, Action a);
// Main thread: drop a reservation that will never be fulfilled.
void cancel(uint64_t ticket);
}  // namespace dl::MainThread
