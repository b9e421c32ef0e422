#include "game/PlayerLine.h"

#include <cmath>
#include <limits>

#include "platform/BikeKit.h"
#include "platform/GameObject.h"

namespace {

float flatLength(dl::Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

}  // namespace

PlayerLine PlayerLine::active() {
    dl::GameObject* g = dl::findWithTag("PlayerLine");
    std::vector<dl::Vec3> pts;
    if (auto* path = g ? g->getComponent<dl::WaypointPath>() : nullptr) path->points(pts);
    return PlayerLine(std::move(pts));
}

PlayerLine::PlayerLine(std::vector<dl::Vec3> points) : points_(std::move(points)) {
    cumulative_.assign(points_.size(), 0);
    for (size_t i = 1; i < points_.size(); ++i)
        cumulative_[i] = cumulative_[i - 1] + flatLength(points_[i] - points_[i - 1]);
    total_ = cumulative_.empty() ? 0 : cumulative_.back();
}

PlayerLine::Place PlayerLine::nearest(dl::Vec3 p) const {
    Place best;
    if (points_.empty()) return best;
    if (points_.size() == 1) {
        best.position = points_[0];
        best.off = flatLength(p - points_[0]);
        return best;
    }
    float bestD = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        dl::Vec3 a = points_[i], b = points_[i + 1];
        float dx = b.x - a.x, dz = b.z - a.z;
        float len2 = dx * dx + dz * dz;
        float t = len2 > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / len2 : 0;
        t = dl::clamp01(t);
        dl::Vec3 q = a + (b - a) * t;
        float d = flatLength(p - q);
        if (d < bestD) {
            bestD = d;
            best.position = q;
            best.heading = len2 > 0 ? std::atan2(dx, dz) * dl::kRad2Deg : best.heading;
            best.along = cumulative_[i] + std::sqrt(len2) * t;
            best.off = d;
        }
    }
    return best;
}
