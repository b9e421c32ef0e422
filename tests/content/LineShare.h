// How much two riding lines share: lines as points 2 units apart over the ground, and the share
// of one's points within a distance of the other's. The content tests compare levels' lines so.
#pragma once
#include <cmath>
#include <vector>

#include "platform/Math.h"

namespace lineshare {

// The line through `pts` flattened onto the ground, a point every 2 units along it.
inline std::vector<dl::Vec3> everyTwoUnits(const std::vector<dl::Vec3>& pts) {
    std::vector<dl::Vec3> out;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        dl::Vec3 p{pts[i].x, 0, pts[i].z}, q{pts[i + 1].x, 0, pts[i + 1].z};
        float len = (q - p).length();
        if (i == 0) out.push_back(p);
        for (float t = 2; t <= len; t += 2) out.push_back(p + (q - p) * (t / len));
    }
    return out;
}

// The same, laid from its start facing +z, so lines of different places can be laid on each other.
inline std::vector<dl::Vec3> fromItsStart(const std::vector<dl::Vec3>& line) {
    if (line.size() < 2) return {};
    dl::Vec3 o = line[0], d = line[1] - line[0];
    float a = std::atan2(d.x, d.z), c = std::cos(a), s = std::sin(a);
    std::vector<dl::Vec3> laid;
    for (dl::Vec3 p : line) {
        p = p - o;
        laid.push_back({p.x * c - p.z * s, 0, p.x * s + p.z * c});
    }
    return everyTwoUnits(laid);
}

// The share of a's points within `near` units of some point of b.
inline float sharedShare(const std::vector<dl::Vec3>& a, const std::vector<dl::Vec3>& b, float near) {
    size_t shared = 0;
    for (const dl::Vec3& p : a)
        for (const dl::Vec3& q : b)
            if ((p - q).dot(p - q) < near * near) {
                ++shared;
                break;
            }
    return a.empty() ? 0 : static_cast<float>(shared) / static_cast<float>(a.size());
}

}  // namespace lineshare
