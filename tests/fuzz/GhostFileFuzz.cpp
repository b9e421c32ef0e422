// libFuzzer target for the reader of arena ghosts (a ground's best run, a file players share): the
// bytes go through the reader as a whole file and, behind a good header and checksum, as a file's
// contents. A ghost the reader takes must write back to the same ghost, and the line it shows must
// be a real one: a finite pose with a unit rotation at any time of the run, and finite splits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/CheckedFile.h"
#include "game/GhostTrack.h"

namespace {

// A broken promise names itself, so a finding says what went wrong before its stack.
#define check(ok) \
    do { \
        if (!(ok)) { \
            std::fprintf(stderr, "broken promise at line %d: %s\n", __LINE__, #ok); \
            std::abort(); \
        } \
    } while (0)

bool finite(const dl::ghost::Sample& s) {
    const float v[] = {s.t, s.position.x, s.position.y, s.position.z, s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w};
    for (float x : v)
        if (!std::isfinite(x)) return false;
    const float len = s.rotation.x * s.rotation.x + s.rotation.y * s.rotation.y + s.rotation.z * s.rotation.z + s.rotation.w * s.rotation.w;
    return std::fabs(len - 1) < 1e-3f;
}

void readGhost(const uint8_t* data, size_t size) {
    dl::ghost::Track track;
    track.level = 77;
    std::string error;
    if (!dl::ghost::decode(data, size, track, error)) {
        check(!error.empty() && error.find('\n') == std::string::npos);
        check(track.level == 77);
        return;
    }
    const std::vector<uint8_t> bytes = dl::ghost::encode(track);
    dl::ghost::Track again;
    check(dl::ghost::decode(bytes.data(), bytes.size(), again, error));
    check(dl::ghost::encode(again) == bytes);

    for (float split : track.splits) check(std::isfinite(split));
    if (track.samples.empty()) return;
    // The ends, every sample, and half way between each two: what the arena draws as the run goes.
    const float first = track.samples.front().t, last = track.samples.back().t;
    check(finite(dl::ghost::poseAt(track, first - 1)) && finite(dl::ghost::poseAt(track, last + 1)));
    for (size_t i = 0; i < track.samples.size(); ++i) {
        check(finite(dl::ghost::poseAt(track, track.samples[i].t)));
        if (i + 1 < track.samples.size())
            check(finite(dl::ghost::poseAt(track, track.samples[i].t + (track.samples[i + 1].t - track.samples[i].t) * 0.5f)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) {
        readGhost(data + 1, size - 1);
        return 0;
    }
    dl::checked::Writer w = dl::checked::begin({{'D', 'L', 'G', 'H'}, dl::ghost::kFormat, "ghost"}, DL_VERSION);
    w.raw(data + 1, size - 1);
    const std::vector<uint8_t> file = dl::checked::finish(w);
    readGhost(file.data(), file.size());
    return 0;
}
