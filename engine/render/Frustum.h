// The view frustum as six planes taken from a view-projection matrix, for culling boxes.
#pragma once
#include "engine/render/Mat4.h"
#include "engine/render/MeshData.h"

namespace dl::render {

class Frustum {
public:
    Frustum() = default;
    // Planes of clip space mapped back through `viewProj` (any model matrix folded in tests
    // boxes in that model's own space).
    explicit Frustum(const Mat4& viewProj);
    // False only when the box lies wholly outside one plane (so it may keep a few boxes that are
    // just outside a corner, never drops one that is inside).
    bool intersects(const Bounds& b) const;
    bool contains(Vec3 p) const;

private:
    float planes_[6][4] = {};
};

}  // namespace dl::render
