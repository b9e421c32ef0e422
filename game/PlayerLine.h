// The level's racing line ("PlayerLine", which every level carries): where along it a point lies,
// and the nearest place on it. The recovery puts a bike back there and the HUD measures progress
// with it.
#pragma once
#include <vector>

#include "platform/Math.h"

namespace dl {
class GameObject;
}

class PlayerLine {
public:
    // The line of the active level: the first active object tagged "PlayerLine".
    static PlayerLine active();
    explicit PlayerLine(std::vector<dl::Vec3> points = {});

    struct Place {
        dl::Vec3 position;  // on the line (its own height)
        float heading = 0;  // degrees about the vertical, along the line
        float along = 0;    // distance from its first point, over the ground
        float off = 0;      // how far the point asked about lies from it, over the ground
    };
    bool empty() const { return points_.size() < 2; }
    float length() const { return total_; }
    // The nearest place on the line, measured over the ground (heights ignored).
    Place nearest(dl::Vec3 p) const;
    // The same for something that moves along the line frame by frame: only the segments within
    // `window` of `hint` (the segment found last time, -1 for none) are searched, so the cost does
    // not grow with the line's length; the whole line when the hint is unset or the place found
    // there is far off. `hint` is updated.
    Place nearest(dl::Vec3 p, int& hint, int window = 8) const;
    // 0 at the start, 1 at the end.
    float progress(dl::Vec3 p) const { return total_ > 0 ? nearest(p).along / total_ : 0; }

private:
    Place search(dl::Vec3 p, size_t from, size_t to, size_t& segment) const;
    std::vector<dl::Vec3> points_;
    std::vector<float> cumulative_;
    float total_ = 0;
};
