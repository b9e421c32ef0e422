#include "game/GhostTrack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace dl::ghost {

namespace {

constexpr char kMagic[4] = {'D', 'L', 'G', 'H'};
constexpr size_t kFixedHeader = 4 + 2 + 4;  // magic, format, whole length
constexpr size_t kChecksum = 4;
constexpr size_t kSampleBytes = 8 * 4;

uint32_t checksum(const uint8_t* p, size_t n) {
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 16777619u;
    return h;
}

// Little-endian, as the machines the game runs on store them.
struct Writer {
    std::vector<uint8_t> b;
    void raw(const void* p, size_t n) {
        auto* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void f32(float v) { raw(&v, 4); }
    void str(const std::string& s) {
        u32(static_cast<uint32_t>(s.size()));
        raw(s.data(), s.size());
    }
};

struct Reader {
    const uint8_t* p;
    size_t n, at = 0;
    bool ok = true;
    void take(void* out, size_t k) {
        if (!ok || n - at < k) {
            ok = false;
            return;
        }
        std::memcpy(out, p + at, k);
        at += k;
    }
    uint32_t u32() { uint32_t v = 0; take(&v, 4); return v; }
    int32_t i32() { int32_t v = 0; take(&v, 4); return v; }
    float f32() { float v = 0; take(&v, 4); return v; }
    std::string str() {
        uint32_t k = u32();
        if (!ok || n - at < k) { ok = false; return {}; }
        std::string s(reinterpret_cast<const char*>(p + at), k);
        at += k;
        return s;
    }
    // A damaged count cannot make us reserve more than what is left could hold.
    uint32_t count(size_t each) {
        uint32_t k = u32();
        if (ok && k > (n - at) / each) ok = false;
        return ok ? k : 0;
    }
};

Quat nlerp(Quat a, Quat b, float f) {
    // The shorter way round.
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float s = d < 0 ? -1.0f : 1.0f;
    return Quat{a.x + (s * b.x - a.x) * f, a.y + (s * b.y - a.y) * f, a.z + (s * b.z - a.z) * f, a.w + (s * b.w - a.w) * f}.normalized();
}

}  // namespace

Sample poseAt(const Track& track, float t) {
    const auto& s = track.samples;
    if (s.empty()) return {};
    if (t <= s.front().t) return s.front();
    if (t >= s.back().t) return s.back();
    auto hi = std::upper_bound(s.begin(), s.end(), t, [](float v, const Sample& x) { return v < x.t; });
    const Sample& b = *hi;
    const Sample& a = *(hi - 1);
    float span = b.t - a.t;
    float f = span > 0 ? (t - a.t) / span : 1.0f;
    Sample out;
    out.t = t;
    out.position = a.position + (b.position - a.position) * f;
    out.rotation = nlerp(a.rotation, b.rotation, f);
    return out;
}

std::vector<uint8_t> encode(const Track& track) {
    Writer w;
    w.raw(kMagic, 4);
    uint16_t format = kFormat;
    w.raw(&format, 2);
    w.u32(0);  // the whole length, filled in below
    w.str(track.version);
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
    uint32_t whole = static_cast<uint32_t>(w.b.size() + kChecksum);
    std::memcpy(w.b.data() + 6, &whole, 4);
    w.u32(checksum(w.b.data(), w.b.size()));
    return w.b;
}

bool decode(const uint8_t* data, size_t size, Track& out, std::string& error) {
    if (size < kFixedHeader || std::memcmp(data, kMagic, 4) != 0) {
        error = size >= 4 && std::memcmp(data, kMagic, 4) == 0 ? "truncated ghost: " + std::to_string(size) + " bytes"
                                                                : "not a Dustline ghost (bad header)";
        return false;
    }
    uint16_t format;
    uint32_t whole;
    std::memcpy(&format, data + 4, 2);
    std::memcpy(&whole, data + 6, 4);
    if (format != kFormat) {
        error = "ghost format " + std::to_string(format) + " is not one this game reads (it reads format " + std::to_string(kFormat) + ")";
        return false;
    }
    if (size != whole || whole < kFixedHeader + kChecksum) {
        error = size < whole ? "truncated ghost: " + std::to_string(size) + " of " + std::to_string(whole) + " bytes"
                             : "damaged ghost: its length is " + std::to_string(size) + " bytes, its header says " + std::to_string(whole);
        return false;
    }
    uint32_t sum;
    std::memcpy(&sum, data + size - kChecksum, 4);
    if (sum != checksum(data, size - kChecksum)) {
        error = "damaged ghost: the checksum does not match";
        return false;
    }
    Reader r{data, size - kChecksum, kFixedHeader};
    Track t;
    t.version = r.str();
    if (r.ok && t.version != DL_VERSION) {
        error = "ghost recorded by Dustline " + t.version + ", this is Dustline " DL_VERSION;
        return false;
    }
    t.ground = r.i32();
    t.level = r.i32();
    t.time = r.f32();
    t.splits.resize(r.count(4));
    for (float& v : t.splits) v = r.f32();
    t.samples.resize(r.count(kSampleBytes));
    float last = -INFINITY;
    for (Sample& s : t.samples) {
        s.t = r.f32();
        s.position = {r.f32(), r.f32(), r.f32()};
        s.rotation = Quat{r.f32(), r.f32(), r.f32(), r.f32()};
        // Out of order or not a number: not a line that can be followed.
        if (!(s.t >= last)) r.ok = false;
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
    std::vector<uint8_t> bytes = encode(track);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::filesystem::path tmp = file;
    tmp += ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.flush();
        if (!f) {
            error = "cannot write " + tmp.string();
            f.close();
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        error = "cannot rename " + tmp.string() + ": " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

bool readFile(const std::filesystem::path& file, Track& out, std::string& error) {
    std::ifstream f(file, std::ios::binary);
    if (!f) {
        error = "cannot read " + file.string();
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    return decode(bytes.data(), bytes.size(), out, error);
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
