// The engine's clocks. Unscaled time advances by each frame's real duration (a fixed 1/60 s in
// headless runs); scaled time by that times the global time scale. Physics steps (0.02 s) run on
// scaled time, so a time scale of 0 stops them.
#pragma once
#include <cstdint>

namespace dl::Time {
float deltaTime();           // scaled duration of this frame (the fixed step inside fixedUpdate)
float unscaledDeltaTime();
double time();               // scaled seconds since start
double unscaledTime();
float timeScale();
void setTimeScale(float s);
float fixedDeltaTime();
int64_t frameCount();
}  // namespace dl::Time
