// A recorded ride: the level it was ridden on, the preference store it started from, and for each
// frame its time step and the player's controls; the clicks on buttons with the frame they came
// in; and how the ride ended. The binary file begins with a header (magic, format, length, the
// game's version) and ends with a checksum, so a file from elsewhere, a truncated one or a damaged
// one is refused with one line.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace dl::replay {

constexpr uint16_t kFormat = 1;

struct FrameControls {
    float dt = 0;  // the frame's unscaled time step, as the ride's clock gave it
    float throttle = 0;
    float steer = 0;
    bool brake = false;
    bool nitro = false;
    uint64_t keys = 0;  // keys held, one bit a key
};

// When a press came: during the frame's update pass (the bot's), or between the end of the frame
// and the start of the next one (a window's click, a script's press).
enum class Phase : uint8_t { InFrame = 0, BeforeFrame = 1 };
// Reset stands the bike up where it lies; BackToTrack puts it on the level's line.
enum class PressKind : uint8_t { Button = 0, Reset = 1, BackToTrack = 2 };

struct Press {
    uint32_t frame = 0;  // the frame it came in, or the frame it came before
    Phase phase = Phase::InFrame;
    PressKind kind = PressKind::Button;
    std::string path;  // the button's object path from its root, names joined by '/'
};

struct Pref {
    std::string key;
    uint8_t type = 0;  // PreferenceStore::Type
    int32_t i = 0;
    float f = 0;
    std::string s;
};

enum class Outcome : uint8_t { Unfinished = 0, Complete = 1, Lost = 2 };

struct Ending {
    Outcome outcome = Outcome::Unfinished;
    std::string result;  // the result as printed
    float pose[7] = {};  // the player's bike: position, then rotation (x, y, z, w)
};

struct Ride {
    std::string version;  // the game's version that recorded it
    int32_t mode = 0;
    int32_t level = 0;   // 0-based, as the game counts it
    int32_t ground = 0;  // the arena ground
    std::string bike;    // the bike ridden (its object name)
    bool hasSeed = false;
    uint32_t seed = 0;
    std::vector<Pref> prefs;
    std::vector<FrameControls> frames;
    std::vector<Press> presses;
    Ending ending;
};

std::vector<uint8_t> encode(const Ride& ride);
// False with one line in `error` for anything that is not a whole replay of this game's version.
bool decode(const uint8_t* data, size_t size, Ride& out, std::string& error);

// Written to a temporary name beside it, then renamed: no half file is ever left.
bool writeFile(const std::filesystem::path& file, const Ride& ride, std::string& error);
bool readFile(const std::filesystem::path& file, Ride& out, std::string& error);
// A free name for a new ride in `dir`: "ride-YYYYMMDD-HHMMSS-NNNN.dlr" of `when` (local time), the
// number `n` or the next free one after it, so rides of the same second (two games at once) never
// overwrite each other and still sort by time.
std::filesystem::path newRideFile(const std::filesystem::path& dir, std::time_t when, int32_t n);
// Keeps the newest `keep` replays of the folder (by name, which sorts by time) and removes the rest.
// Only the folder's own files: the rides kept for good (a sub-folder) are never pruned.
void keepNewest(const std::filesystem::path& dir, size_t keep);

// Why a ride is kept for good, beside the newest few.
enum class KeptBy : uint8_t { Best = 0, Player = 1 };
// The kept ride's file name, readable in a file manager: mode, level (and ground), date and time
// of `when` (local time), and why: "arena-level-1-snow-2025-03-14-16-05-09-best.dlr".
std::string keptName(const Ride& ride, std::time_t when, KeptBy why);
// Copies `file` to `dir/name` (a temporary name, then renamed), never over another file: a name
// taken gets "-2", "-3", ... before its extension. The path written, or empty with `error`.
std::filesystem::path keepCopy(const std::filesystem::path& file, const std::filesystem::path& dir, const std::string& name,
                               std::string& error);

}  // namespace dl::replay
