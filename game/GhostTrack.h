// The line of an arena run, kept so the next run on that ground can race it: the bike's pose a
// few dozen times a second against the run's clock, the time at each checkpoint, and the run's
// time. Drawn only, never simulated. The binary file begins with a header (magic, format, length,
// the game's version) and ends with a checksum, so a damaged or foreign file is refused with one
// line instead of showing a wrong ghost.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace dl::ghost {

constexpr uint16_t kFormat = 1;

struct Sample {
    float t = 0;  // seconds since the run's clock started
    Vec3 position;
    Quat rotation;
};

struct Track {
    std::string version;  // the game's version that rode it
    int32_t ground = 0;   // "Arena": 0 green, 1 snow, 2 desert
    int32_t level = 0;    // 0-based arena level: another level's line is no use on this one
    float time = 0;       // the run's time, as the clock stored it
    std::vector<float> splits;  // run time at each checkpoint passed, in order
    std::vector<Sample> samples;  // by rising t
};

// The bike's pose at run time t, between the two samples around it; held at the ends.
Sample poseAt(const Track& track, float t);

std::vector<uint8_t> encode(const Track& track);
// False with one line in `error` for anything that is not a whole ghost of this game's version.
bool decode(const uint8_t* data, size_t size, Track& out, std::string& error);

// Written to a temporary name beside it, then renamed: a crash never leaves half a ghost.
bool writeFile(const std::filesystem::path& file, const Track& track, std::string& error);
bool readFile(const std::filesystem::path& file, Track& out, std::string& error);

// "green.ghost", "snow.ghost", "desert.ghost"; empty for a ground that keeps no best time.
std::string fileName(int32_t ground);

}  // namespace dl::ghost
