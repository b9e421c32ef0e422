#include "game/BoxOverlap.h"

#include <cmath>

#include "platform/GameObject.h"

namespace {

struct Box {
    dl::Vec3 centre, half, axis[3];
};

Box worldBox(const dl::BoxCollider& c) {
    const dl::GameObject& g = c.gameObject();
    dl::Vec3 s = g.lossyScale();
    s = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    dl::Quat q = g.rotation();
    Box b;
    b.centre = g.position() + q * dl::Vec3{s.x * c.center.x, s.y * c.center.y, s.z * c.center.z};
    b.half = {std::fabs(c.size.x) * s.x * 0.5f, std::fabs(c.size.y) * s.y * 0.5f, std::fabs(c.size.z) * s.z * 0.5f};
    b.axis[0] = q * dl::Vec3{1, 0, 0};
    b.axis[1] = q * dl::Vec3{0, 1, 0};
    b.axis[2] = q * dl::Vec3{0, 0, 1};
    return b;
}

float reach(const Box& b, dl::Vec3 n) {
    return b.half.x * std::fabs(b.axis[0].dot(n)) + b.half.y * std::fabs(b.axis[1].dot(n)) + b.half.z * std::fabs(b.axis[2].dot(n));
}

}  // namespace

bool boxesOverlap(const dl::BoxCollider& ca, const dl::BoxCollider& cb) {
    // Separating axes: the faces of either box and the crossings of their edges.
    Box a = worldBox(ca), b = worldBox(cb);
    dl::Vec3 d = b.centre - a.centre;
    auto apart = [&](dl::Vec3 n) {
        float len = n.length();
        if (len < 1e-6f) return false;  // parallel edges: a face axis already covers them
        n = n / len;
        return std::fabs(d.dot(n)) > reach(a, n) + reach(b, n);
    };
    for (int i = 0; i < 3; ++i)
        if (apart(a.axis[i]) || apart(b.axis[i])) return false;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            if (apart(a.axis[i].cross(b.axis[k]))) return false;
    return true;
}
