#include "game/PlayerLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/BikeKit.h"
#include "platform/GameObject.h"

namespace {

float flatLength(dl::Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// Farther than this from the line a windowed search's answer is not trusted: no bike between a
// level's walls is, so the place was on another stretch of the line.
constexpr float kFarOff = 30.0f;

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
    size_t segment = 0;
    return search(p, 0, points_.size() < 2 ? 0 : points_.size() - 1, segment);
}

PlayerLine::Place PlayerLine::nearest(dl::Vec3 p, int& hint, int window) const {
    size_t segments = points_.size() < 2 ? 0 : points_.size() - 1;
    size_t segment = 0;
    if (hint >= 0 && segments > 0) {
        size_t h = std::min(static_cast<size_t>(hint), segments - 1);
        size_t w = static_cast<size_t>(std::max(window, 1));
        size_t from = h > w ? h - w : 0;
        Place near = search(p, from, std::min(segments, h + w + 1), segment);
        // A bike put back elsewhere, or a window too small for the step: the whole line then.
        if (near.off < kFarOff) {
            hint = static_cast<int>(segment);
            return near;
        }
    }
    Place all = search(p, 0, segments, segment);
    hint = static_cast<int>(segment);
    return all;
}

// Segments [from, to): the heading is worked out once, for the winner.
PlayerLine::Place PlayerLine::search(dl::Vec3 p, size_t from, size_t to, size_t& segment) const {
    Place best;
    if (points_.empty()) return best;
    if (points_.size() == 1) {
        best.position = points_[0];
        best.off = flatLength(p - points_[0]);
        return best;
    }
    float bestD = std::numeric_limits<float>::max();
    float bestDx = 0, bestDz = 0;
    for (size_t i = from; i < to && i + 1 < points_.size(); ++i) {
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
            if (len2 > 0) bestDx = dx, bestDz = dz;
            best.along = cumulative_[i] + std::sqrt(len2) * t;
            best.off = d;
            segment = i;
        }
    }
    if (bestDx != 0 || bestDz != 0) best.heading = std::atan2(bestDx, bestDz) * dl::kRad2Deg;
    return best;
}
