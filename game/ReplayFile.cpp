#include "game/ReplayFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "game/CheckedFile.h"
#include "platform/Input.h"

namespace dl::replay {

namespace {

constexpr checked::Kind kKind{{'D', 'L', 'R', 'P'}, kFormat, "replay"};

// Per-frame flags: which values differ from the frame before (only those follow), and the two
// buttons held.
enum : uint8_t {
    // These bits are stored in the file and tested by decode, so giving one a new value changes
    // the format.
    kDt = 1, kThrottle = 2, kSteer = 4, kBrake = 8, kNitro = 16, kKeys = 32,
};

// One bit a key the game knows (Key::None is no key).
constexpr uint64_t kKnownKeys = ((uint64_t{1} << static_cast<int>(Key::Count)) - 1) & ~uint64_t{1};
// More levels than any mode will have: a number past it is damage.
constexpr int32_t kMostLevels = 100000;

using checked::Reader;
using checked::Writer;

}  // namespace

// The order of the writes is the format. A field added or moved here needs the same step in
// decode, or everything after it is misread.
std::vector<uint8_t> encode(const Ride& r) {
    Writer w = checked::begin(kKind, r.version);
    w.i32(r.mode);
    w.i32(r.level);
    w.i32(r.ground);
    w.str(r.bike);
    w.u8(r.hasSeed ? 1 : 0);
    w.u32(r.seed);
    w.u32(static_cast<uint32_t>(r.prefs.size()));
    for (const Pref& p : r.prefs) {
        w.str(p.key);
        w.u8(p.type);
        w.i32(p.i);
        w.f32(p.f);
        w.str(p.s);
    }
    w.u32(static_cast<uint32_t>(r.frames.size()));
    FrameControls prev;
    for (size_t i = 0; i < r.frames.size(); ++i) {
        const FrameControls& f = r.frames[i];
        // Bitwise comparison: the replay must feed back exactly what was recorded.
        auto differs = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) != 0; };
        // Brake and nitro are the values themselves and are set afresh in each frame; the other
        // bits only say that a value follows. A frame in which nothing changed takes one byte, one
        // with a new time step five.
        uint8_t flags = (f.brake ? kBrake : 0) | (f.nitro ? kNitro : 0);
        // The first frame writes all four values, so it depends on no default. Comparing bits also
        // tells 0 from -0, and does not take an unchanged NaN for a new value.
        if (i == 0 || differs(f.dt, prev.dt)) flags |= kDt;
        if (i == 0 || differs(f.throttle, prev.throttle)) flags |= kThrottle;
        if (i == 0 || differs(f.steer, prev.steer)) flags |= kSteer;
        if (i == 0 || f.keys != prev.keys) flags |= kKeys;
        w.u8(flags);
        if (flags & kDt) w.f32(f.dt);
        if (flags & kThrottle) w.f32(f.throttle);
        if (flags & kSteer) w.f32(f.steer);
        if (flags & kKeys) w.u64(f.keys);
        prev = f;
    }
    w.u32(static_cast<uint32_t>(r.presses.size()));
    for (const Press& p : r.presses) {
        w.u32(p.frame);
        w.u8(static_cast<uint8_t>(p.phase));
        w.u8(static_cast<uint8_t>(p.kind));
        w.str(p.path);
    }
    w.u8(static_cast<uint8_t>(r.ending.outcome));
    w.str(r.ending.result);
    for (float v : r.ending.pose) w.f32(v);
    return checked::finish(w);
}

bool decode(const uint8_t* data, size_t size, Ride& out, std::string& error) {
    Reader r{nullptr, 0};
    Ride ride;
    if (!checked::open(kKind, data, size, r, ride.version, error)) return false;
    ride.mode = r.i32();
    ride.level = r.i32();
    ride.ground = r.i32();
    ride.bike = r.str();
    ride.hasSeed = r.u8() != 0;
    ride.seed = r.u32();
    uint32_t prefs = r.count(13);
    ride.prefs.resize(prefs);
    for (Pref& p : ride.prefs) {
        p.key = r.str();
        p.type = r.u8();
        p.i = r.i32();
        p.f = r.f32();
        p.s = r.str();
    }
    uint32_t frames = r.count(1);
    ride.frames.resize(frames);
    FrameControls prev;
    for (FrameControls& f : ride.frames) {
        uint8_t flags = r.u8();
        f = prev;
        f.brake = flags & kBrake;
        f.nitro = flags & kNitro;
        if (flags & kDt) f.dt = r.f32();
        if (flags & kThrottle) f.throttle = r.f32();
        if (flags & kSteer) f.steer = r.f32();
        if (flags & kKeys) f.keys = r.u64();
        // Only what a ride can give the bike: a shared file may hold anything.
        if (!(f.dt > 0 && f.dt <= 1) || !(std::fabs(f.throttle) <= 1) || !(std::fabs(f.steer) <= 1) || (f.keys & ~kKnownKeys))
            r.ok = false;
        prev = f;
    }
    uint32_t presses = r.count(10);
    ride.presses.resize(presses);
    for (Press& p : ride.presses) {
        p.frame = r.u32();
        p.phase = static_cast<Phase>(r.u8());
        p.kind = static_cast<PressKind>(r.u8());
        p.path = r.str();
        if (r.ok && (p.phase > Phase::BeforeFrame || p.kind > PressKind::BackToTrack || p.frame > frames)) r.ok = false;
    }
    uint8_t outcome = r.u8();
    ride.ending.outcome = static_cast<Outcome>(outcome);
    ride.ending.result = r.str();
    for (float& v : ride.ending.pose)
        if (v = r.f32(); !std::isfinite(v)) r.ok = false;
    if (!r.ok || outcome > 2 || r.at != r.n || ride.level < 0 || ride.level >= kMostLevels) {
        error = "damaged replay: its contents do not read as a ride";
        return false;
    }
    out = std::move(ride);
    return true;
}

bool writeFile(const std::filesystem::path& file, const Ride& ride, std::string& error) {
    return checked::writeFile(file, encode(ride), error);
}

bool readFile(const std::filesystem::path& file, Ride& out, std::string& error) {
    std::vector<uint8_t> bytes;
    // Decoding is tried only when the file was read; either step fills in error.
    return checked::readFile(file, bytes, error) && decode(bytes.data(), bytes.size(), out, error);
}

// The fields are zero-padded with the year first, so sorting the names as text sorts them by time.
// keepNewest depends on that.
std::filesystem::path newRideFile(const std::filesystem::path& dir, std::time_t when, int32_t n) {
    std::tm tm{};
    localtime_r(&when, &tm);
    std::error_code ec;
    for (;; ++n) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "ride-%04d%02d%02d-%02d%02d%02d-%04d.dlr", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_hour, tm.tm_min, tm.tm_sec, n % 10000);
        std::filesystem::path f = dir / buf;
        if (!std::filesystem::exists(f, ec) || n % 10000 == 9999) return f;
    }
}

void keepNewest(const std::filesystem::path& dir, size_t keep) {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
    // an exception, and nothing is removed.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        if (e.path().extension() == ".dlr") files.push_back(e.path());
    if (files.size() <= keep) return;
    std::sort(files.begin(), files.end());
    // The oldest names come first: with 12 files and keep at 10, files 0 and 1 go.
    for (size_t i = 0; i + keep < files.size(); ++i) std::filesystem::remove(files[i], ec);
}

// Level is stored from 0 and named from 1, so mode 2 with level 4 begins "stunt-level-5". A mode
// outside 1 to 4 is called "ride", and the ground is added only for the arena and only when it is
// one of the three known.
std::string keptName(const Ride& ride, std::time_t when, KeptBy why) {
    static const char* const modes[] = {"race", "stunt", "arena", "challenge"};
    static const char* const grounds[] = {"green", "snow", "desert"};
    std::string name = ride.mode >= 1 && ride.mode <= 4 ? modes[ride.mode - 1] : "ride";
    name += "-level-" + std::to_string(ride.level + 1);
    if (ride.mode == 3 && ride.ground >= 0 && ride.ground < 3) name += std::string("-") + grounds[ride.ground];
    std::tm tm{};
    localtime_r(&when, &tm);
    char date[40];
    std::snprintf(date, sizeof date, "-%04d-%02d-%02d-%02d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                  tm.tm_min, tm.tm_sec);
    return name + date + (why == KeptBy::Best ? "-best" : "-saved") + ".dlr";
}

std::filesystem::path keepCopy(const std::filesystem::path& file, const std::filesystem::path& dir, const std::string& name,
                               std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A failure here is not looked at, because the copy below then fails and reports it.
    fs::create_directories(dir, ec);
    fs::path stem = fs::path(name).stem(), ext = fs::path(name).extension();
    fs::path target = dir / name;
    for (int n = 2; fs::exists(target, ec); ++n) target = dir / (stem.string() + "-" + std::to_string(n) + ext.string());
    // The part file lies in the target's folder, so the rename stays within one file system. An
    // old part file left there is overwritten.
    fs::path tmp = target;
    tmp += ".part";
    fs::copy_file(file, tmp, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(tmp, target, ec);
    if (ec) {
        // The message is built before the clean-up, which reuses ec and would wipe out the reason.
        error = "cannot keep " + file.string() + " as " + target.string() + ": " + ec.message();
        fs::remove(tmp, ec);
        return {};
    }
    return target;
}

}  // namespace dl::replay
