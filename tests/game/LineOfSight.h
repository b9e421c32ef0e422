// Does something stand between the chase camera and the bike? The sight lines run from the camera
// to the bike's wheels, middle and rider; the thing is a box in its own object's frame.
#pragma once
#include <algorithm>
#include <cmath>

#include "platform/GameObject.h"

namespace racetest {

// Does the segment a..b pass through the box of `size` about `centre` (all in one frame)?
inline bool segmentCrossesBox(dl::Vec3 a, dl::Vec3 b, dl::Vec3 centre, dl::Vec3 size) {
    float t0 = 0, t1 = 1;
    const float from[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const float lo[3] = {centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2};
    const float hi[3] = {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-7f) {
            if (from[i] < lo[i] || from[i] > hi[i]) return false;
            continue;
        }
        float u = (lo[i] - from[i]) / d[i], v = (hi[i] - from[i]) / d[i];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// Does the box (`centre`, `size` in `thing`'s frame) hide any of the bike from the camera?
inline bool standsBetween(const dl::GameObject& cam, const dl::GameObject& bike, const dl::GameObject& thing, dl::Vec3 centre,
                          dl::Vec3 size) {
    dl::Quat back = thing.rotation().inverse();
    auto local = [&](dl::Vec3 p) { return back * (p - thing.position()); };
    dl::Vec3 eye = local(cam.position());
    for (float up : {0.3f, 0.9f, 1.6f})
        if (segmentCrossesBox(eye, local(bike.position() + bike.rotation() * dl::Vec3{0, up, 0}), centre, size)) return true;
    return false;
}

}  // namespace racetest
