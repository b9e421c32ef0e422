#include "game/GhostTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>

#include "game/CheckedFile.h"

namespace dl::ghost {

namespace {

constexpr checked::Kind kKind{{'D', 'L', 'G', 'H'}, kFormat, "ghost"};
constexpr size_t kSampleBytes = 8 * 4;
// Seconds and metres beyond anything a run holds: a value past them is damage.
constexpr float kFarthest = 1e5f;

using checked::Reader;
using checked::Writer;

Quat nlerp(Quat a, Quat b, float f) {
    // The shorter way round.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A quaternion and its negative are the same rotation. With a dot product of -0.9 the sign
    // turns b round, so the blend runs between two that lie 0.9 alike.
    float s = d < 0 ? -1.0f : 1.0f;
    return Quat{a.x + (s * b.x - a.x) * f, a.y + (s * b.y - a.y) * f, a.z + (s * b.z - a.z) * f, a.w + (s * b.w - a.w) * f}.normalized();
}

}  // namespace

Sample poseAt(const Track& track, float t) {
    const auto& s = track.samples;
    if (s.empty()) return {};
    // These two returns leave t strictly between the first and last times, so the search below
    // finds a sample after t that also has one before it.
    if (t <= s.front().t) return s.front();
    if (t >= s.back().t) return s.back();
    auto hi = std::upper_bound(s.begin(), s.end(), t, [](float v, const Sample& x) { return v < x.t; });
    const Sample& b = *hi;
    const Sample& a = *(hi - 1);
    float span = b.t - a.t;
    // Samples at 1.0 and 1.5 asked for 1.2 give 0.2 / 0.5 = 0.4 of the way from a to b.
    float f = span > 0 ? (t - a.t) / span : 1.0f;
    Sample out;
    out.t = t;
    out.position = a.position + (b.position - a.position) * f;
    out.rotation = nlerp(a.rotation, b.rotation, f);
    return out;
}

std::vector<uint8_t> encode(const Track& track) {
    Writer w = checked::begin(kKind, track.version);
    w.i32(track.ground);
    w.i32(track.level);
    w.f32(track.time);
    w.u32(static_cast<uint32_t>(track.splits.size()));
    for (float v : track.splits) w.f32(v);
    w.u32(static_cast<uint32_t>(track.samples.size()));
    for (const Sample& s : track.samples) {
        w.f32(s.t);
        w.f32(s.position.x), w.f32(s.position.y), w.f32(s.position.z);
        w.f32(s.rotation.x), w.f32(s.rotation.y), w.f32(s.rotation.z), w.f32(s.rotation.w);
    }
    return checked::finish(w);
}

bool decode(const uint8_t* data, size_t size, Track& out, std::string& error) {
    Reader r{nullptr, 0};
    Track t;
    if (!checked::open(kKind, data, size, r, t.version, error)) return false;
    t.ground = r.i32();
    t.level = r.i32();
    t.time = r.f32();
    t.splits.resize(r.count(4));
    for (float& v : t.splits) {
        v = r.f32();
        if (!std::isfinite(v)) r.ok = false;
    }
    t.samples.resize(r.count(kSampleBytes));
    float last = -INFINITY;
    for (Sample& s : t.samples) {
        s.t = r.f32();
        s.position = {r.f32(), r.f32(), r.f32()};
        s.rotation = Quat{r.f32(), r.f32(), r.f32(), r.f32()};
        // Out of order, not a number, far off any ground or not a rotation: not a line that can
        // be followed (a shared file may hold anything).
        if (!(s.t >= last) || !(std::fabs(s.t) <= kFarthest)) r.ok = false;
        for (float v : {s.position.x, s.position.y, s.position.z})
            if (!(std::fabs(v) <= kFarthest)) r.ok = false;
        const Quat& q = s.rotation;
        if (!(std::fabs(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w - 1) < 1e-3f)) r.ok = false;
        last = s.t;
    }
    if (!r.ok || r.at != r.n || !(t.time > 0) || !std::isfinite(t.time)) {
        error = "damaged ghost: its contents do not read as a run";
        return false;
    }
    out = std::move(t);
    return true;
}

bool writeFile(const std::filesystem::path& file, const Track& track, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return checked::writeFile(file, encode(track), error);
}

bool readFile(const std::filesystem::path& file, Track& out, std::string& error) {
    std::vector<uint8_t> bytes;
    // Bytes that could not be read are never decoded, so the error stays that of the step that
    // failed.
    return checked::readFile(file, bytes, error) && decode(bytes.data(), bytes.size(), out, error);
}

std::string fileName(int32_t ground) {
    switch (ground) {
        case 0: return "green.ghost";
        case 1: return "snow.ghost";
        case 2: return "desert.ghost";
        default: return {};
    }
}

}  // namespace dl::ghost
