#include "engine/render/Frustum.h"

#include <cmath>

namespace dl::render {

Frustum::Frustum(const Mat4& m) {
    // Each plane is the last row of the matrix plus or minus one of the others.
    for (int i = 0; i < 6; ++i) {
        int axis = i / 2;
        float sign = (i % 2 == 0) ? 1.0f : -1.0f;
        float len = 0;
        for (int c = 0; c < 4; ++c) {
            planes_[i][c] = m.at(3, c) + sign * m.at(axis, c);
            if (c < 3) len += planes_[i][c] * planes_[i][c];
        }
        len = std::sqrt(len);
        if (len > 0)
            for (float& v : planes_[i]) v /= len;
    }
}

bool Frustum::intersects(const Bounds& b) const {
    if (b.empty()) return false;
    for (const auto& p : planes_) {
        // The corner furthest along the plane's normal.
        float x = p[0] >= 0 ? b.max.x : b.min.x;
        float y = p[1] >= 0 ? b.max.y : b.min.y;
        float z = p[2] >= 0 ? b.max.z : b.min.z;
        if (p[0] * x + p[1] * y + p[2] * z + p[3] < 0) return false;
    }
    return true;
}

bool Frustum::contains(Vec3 q) const {
    for (const auto& p : planes_)
        if (p[0] * q.x + p[1] * q.y + p[2] * q.z + p[3] < 0) return false;
    return true;
}

}  // namespace dl::render
