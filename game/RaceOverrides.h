// Settings a tool may hand the race setup in place of the level's own, through the service
// locator (dl::provide<RaceOverrides>). The game itself never provides one; the profiler does, to
// race a level against more riders than its data holds.
#pragma once
#include <cstdint>

struct RaceOverrides {
    // AI riders to start; below 0: as many as the level has start poses. Riders beyond the
    // level's own are copies of its riders, in order, each on the path of the rider it copies,
    // lined up behind that rider's start pose.
    int32_t aiRiders = -1;
    // Metres between the rows of riders lined up behind a start pose.
    float rowSpacing = 3;
};
