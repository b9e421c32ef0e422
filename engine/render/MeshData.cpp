/*
 * Grows bounding boxes, joins meshes and turns simple shapes into indexed triangles. A shape
 * method works out positions and normals in local space and passes them to vertex(), which applies
 * the current transform and colour and returns the new index. Triples of those indices then go to
 * orientedTriangle(), which sets the winding from the stored normals. A shape therefore faces the
 * right way only if its normals point outward, and setTransform and setColor affect only shapes
 * added after them.
 */
#include "engine/render/MeshData.h"

#include <algorithm>
#include <cmath>

namespace dl::render {

// An empty box has min at +kFloatMax and max at -kFloatMax, so the first point sets both corners
// without a special case.
void Bounds::add(Vec3 p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void Bounds::add(const Bounds& b) {
    // The corners of an empty box are huge sentinels; adding them as points would stretch this box
    // over the whole float range.
    if (b.empty()) return;
    add(b.min);
    add(b.max);
}

Bounds Bounds::transformed(const Mat4& m) const {
    Bounds r;
    if (empty()) return r;
    // The bits of i pick min or max on each axis: i = 5 (binary 101) takes max.x, min.y, max.z. A
    // rotation can make any corner the extreme one, so all eight are needed. The result can be
    // looser than the bounds of the transformed mesh itself.
    for (int i = 0; i < 8; ++i)
        r.add(m.transformPoint({(i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y, (i & 4) ? max.z : min.z}));
    return r;
}

// Walks all the vertices on each call, whether or not an index uses them. A mesh without vertices
// gives an empty box.
Bounds MeshData::bounds() const {
    Bounds b;
    for (const MeshVertex& v : vertices) b.add({v.px, v.py, v.pz});
    return b;
}

void MeshData::append(const MeshData& o) {
    // Must be read before the insert: with 10 vertices already here, index 2 of the other mesh
    // becomes 12.
    auto base = static_cast<uint32_t>(vertices.size());
    vertices.insert(vertices.end(), o.vertices.begin(), o.vertices.end());
    indices.reserve(indices.size() + o.indices.size());
    for (uint32_t i : o.indices) indices.push_back(base + i);
}

namespace {

// Two unit vectors perpendicular to d and to each other.
void basis(Vec3 d, Vec3& u, Vec3& w) {
    // Expects a unit d. Near ±Y the cross product with Y would shrink towards zero and could not
    // be normalized, so X takes over from 0.9 on.
    Vec3 ref = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    u = ref.cross(d).normalized();
    w = d.cross(u).normalized();
}

// A small deterministic hash in 0..1, so rocks look the same on every run.
float hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    // The low 24 bits convert to a float exactly, and dividing by their largest value makes both 0
    // and 1 reachable.
    return static_cast<float>(x & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

}  // namespace

void MeshBuilder::setTransform(const Mat4& m) {
    xf_ = m;
    // Normals go through the cofactor matrix (the inverse transpose up to scale), so a scaled
    // sphere keeps normals at right angles to its surface.
    float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The cofactors equal the inverse transpose times det, so a mirroring transform would turn
    // normals inward; s undoes that. For scale (1, 1, -1) det is -1 and the normal (0, 0, 1)
    // becomes (0, 0, -1), as it should. Nothing is divided by det, so flattening one axis to zero
    // is no division by zero.
    float s = det < 0 ? -1.0f : 1.0f;
    // Row-major 3×3 of the cofactors.
    nrm_[0] = s * (e * i - f * h);
    nrm_[1] = s * -(d * i - f * g);
    nrm_[2] = s * (d * h - e * g);
    nrm_[3] = s * -(b * i - c * h);
    nrm_[4] = s * (a * i - c * g);
    nrm_[5] = s * -(a * h - b * g);
    nrm_[6] = s * (b * f - c * e);
    nrm_[7] = s * -(a * f - c * d);
    nrm_[8] = s * (a * e - b * d);
}

uint32_t MeshBuilder::vertex(Vec3 p, Vec3 n, float u, float v) {
    Vec3 wp = xf_.transformPoint(p);
    Vec3 wn{nrm_[0] * n.x + nrm_[1] * n.y + nrm_[2] * n.z, nrm_[3] * n.x + nrm_[4] * n.y + nrm_[5] * n.z,
            nrm_[6] * n.x + nrm_[7] * n.y + nrm_[8] * n.z};
    // The cofactor matrix also changes length (a uniform scale of 2 makes a unit normal 4 long),
    // so it is brought back to 1 here.
    wn = wn.normalized();
    MeshVertex mv{wp.x, wp.y, wp.z, wn.x, wn.y, wn.z, u, v, color_.r, color_.g, color_.b,
                  static_cast<uint8_t>(paint_ ? 255 : 0)};
    out_.vertices.push_back(mv);
    return static_cast<uint32_t>(out_.vertices.size() - 1);
}

// Emits the triangle so that it winds counter-clockwise around the mean of its vertex normals.
static void orientedTriangle(MeshData& m, uint32_t i0, uint32_t i1, uint32_t i2) {
    // These references stay valid because only indices are added below; a new vertex could move
    // the array.
    const MeshVertex &a = m.vertices[i0], &b = m.vertices[i1], &c = m.vertices[i2];
    Vec3 pa{a.px, a.py, a.pz}, pb{b.px, b.py, b.pz}, pc{c.px, c.py, c.pz};
    Vec3 face = (pb - pa).cross(pc - pa);
    Vec3 nsum{a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
    // Corners (0,0,0), (1,0,0), (0,0,1) with normals up give a face of (0,-1,0), so two are
    // swapped. Positions and normals are already transformed, so mirrored shapes come out right
    // too.
    if (face.dot(nsum) < 0) std::swap(i1, i2);
    m.indices.insert(m.indices.end(), {i0, i1, i2});
}

void MeshBuilder::triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward) {
    Vec3 n = outward.normalized();
    uint32_t i0 = vertex(a, n, 0, 0), i1 = vertex(b, n, 1, 0), i2 = vertex(c, n, 0, 1);
    orientedTriangle(out_, i0, i1, i2);
}

// The corners must go round the edge in order, as both triangles share the diagonal a-c. Either
// direction will do, since the winding is set from the normal.
void MeshBuilder::quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal) {
    Vec3 n = normal.normalized();
    uint32_t i0 = vertex(a, n, 0, 0), i1 = vertex(b, n, 1, 0), i2 = vertex(c, n, 1, 1), i3 = vertex(d, n, 0, 1);
    orientedTriangle(out_, i0, i1, i2);
    orientedTriangle(out_, i0, i2, i3);
}

void MeshBuilder::box(Vec3 c, Vec3 s) {
    Vec3 h = s * 0.5f;
    Vec3 p[8];
    // Same bit code as above: p[5] is +x, -y, +z. Each face then gets its own four vertices, which
    // keeps the edges sharp.
    for (int i = 0; i < 8; ++i) p[i] = c + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    quad(p[1], p[3], p[7], p[5], {1, 0, 0});
    quad(p[0], p[4], p[6], p[2], {-1, 0, 0});
    quad(p[2], p[6], p[7], p[3], {0, 1, 0});
    quad(p[0], p[1], p[5], p[4], {0, -1, 0});
    quad(p[4], p[5], p[7], p[6], {0, 0, 1});
    quad(p[0], p[2], p[3], p[1], {0, 0, -1});
}

void MeshBuilder::cylinder(Vec3 a, Vec3 b, float radius, int segments, bool caps) {
    cone(a, b, radius, radius, segments, caps);
}

void MeshBuilder::cone(Vec3 a, Vec3 b, float ra, float rb, int segments, bool caps) {
    Vec3 axis = b - a;
    float len = axis.length();
    // Without length there is no axis to divide by, and fewer than three sides enclose nothing, so
    // the mesh is left as it was.
    if (len < 1e-6f || segments < 3) return;
    Vec3 d = axis / len, u, w;
    basis(d, u, w);
    // The side normal leans along the axis by the taper.
    float slope = (ra - rb) / len;
    auto base = static_cast<uint32_t>(out_.vertices.size());
    // One column more than there are segments: the last lies on the first but has t = 1, so the
    // texture does not run backwards across the seam.
    for (int i = 0; i <= segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        float ang = t * 2 * kPi;
        Vec3 radial = u * std::cos(ang) + w * std::sin(ang);
        // With ra 0.5, rb 0 and length 1 the slope is 0.5, which puts the normal at right angles
        // to the side.
        Vec3 n = (radial + d * slope).normalized();
        vertex(a + radial * ra, n, t, 0);
        vertex(b + radial * rb, n, t, 1);
    }
    for (int i = 0; i < segments; ++i) {
        uint32_t i0 = base + 2 * i, i1 = i0 + 1, i2 = i0 + 2, i3 = i0 + 3;
        orientedTriangle(out_, i0, i2, i1);
        // At a pointed end i1 and i3 coincide, so this triangle would have no area.
        if (rb > 0) orientedTriangle(out_, i1, i2, i3);
    }
    if (!caps) return;
    auto cap = [&](Vec3 c, float r, Vec3 n) {
        if (r <= 0) return;
        // Caps need their own rim vertices, because their normals run along the axis and not
        // outward from it.
        uint32_t ci = vertex(c, n, 0.5f, 0.5f);
        auto first = static_cast<uint32_t>(out_.vertices.size());
        for (int i = 0; i < segments; ++i) {
            float ang = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
            Vec3 radial = u * std::cos(ang) + w * std::sin(ang);
            vertex(c + radial * r, n, 0.5f + 0.5f * std::cos(ang), 0.5f + 0.5f * std::sin(ang));
        }
        for (int i = 0; i < segments; ++i)
            orientedTriangle(out_, ci, first + i, first + (i + 1) % segments);
    };
    cap(a, ra, -d);
    cap(b, rb, d);
}

void MeshBuilder::sphere(Vec3 c, Vec3 r, int segments, int rings) {
    auto base = static_cast<uint32_t>(out_.vertices.size());
    for (int j = 0; j <= rings; ++j) {
        float th = static_cast<float>(j) / static_cast<float>(rings) * kPi;
        for (int i = 0; i <= segments; ++i) {
            float ph = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
            Vec3 unit{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
            Vec3 p{unit.x * r.x, unit.y * r.y, unit.z * r.z};
            // Dividing by the radii gives the true normal of an ellipsoid, so no radius may be
            // zero.
            Vec3 n = Vec3{unit.x / r.x, unit.y / r.y, unit.z / r.z}.normalized();
            vertex(c + p, n, static_cast<float>(i) / segments, static_cast<float>(j) / rings);
        }
    }
    uint32_t row = static_cast<uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            uint32_t i0 = base + j * row + i, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            // The first and last rows each collapse into a pole; there one triangle of the pair
            // has no area and is skipped.
            if (j > 0) orientedTriangle(out_, i0, i1, i3);
            if (j < rings - 1) orientedTriangle(out_, i0, i3, i2);
        }
}

void MeshBuilder::torus(Vec3 c, Vec3 axis, float R, float r, int segments, int sides) {
    Vec3 n = axis.normalized(), u, w;
    basis(n, u, w);
    auto base = static_cast<uint32_t>(out_.vertices.size());
    for (int i = 0; i <= segments; ++i) {
        float a = static_cast<float>(i) / static_cast<float>(segments) * 2 * kPi;
        Vec3 radial = u * std::cos(a) + w * std::sin(a);
        for (int j = 0; j <= sides; ++j) {
            float b = static_cast<float>(j) / static_cast<float>(sides) * 2 * kPi;
            // Angle b goes round the tube: 0 faces away from the ring's centre, half a turn faces
            // towards it.
            Vec3 nn = radial * std::cos(b) + n * std::sin(b);
            vertex(c + radial * R + nn * r, nn, static_cast<float>(i) / segments, static_cast<float>(j) / sides);
        }
    }
    uint32_t row = static_cast<uint32_t>(sides + 1);
    for (int i = 0; i < segments; ++i)
        for (int j = 0; j < sides; ++j) {
            uint32_t i0 = base + i * row + j, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            orientedTriangle(out_, i0, i2, i3);
            orientedTriangle(out_, i0, i3, i1);
        }
}

void MeshBuilder::plane(Vec3 c, float sx, float sz, int div, float tiles) {
    // Zero or negative divisions would break the divisions below, so one cell is the least.
    div = std::max(div, 1);
    auto base = static_cast<uint32_t>(out_.vertices.size());
    for (int j = 0; j <= div; ++j)
        for (int i = 0; i <= div; ++i) {
            float fx = static_cast<float>(i) / div, fz = static_cast<float>(j) / div;
            vertex(c + Vec3{(fx - 0.5f) * sx, 0, (fz - 0.5f) * sz}, {0, 1, 0}, fx * tiles, fz * tiles);
        }
    uint32_t row = static_cast<uint32_t>(div + 1);
    for (int j = 0; j < div; ++j)
        for (int i = 0; i < div; ++i) {
            uint32_t i0 = base + j * row + i, i1 = i0 + 1, i2 = i0 + row, i3 = i2 + 1;
            orientedTriangle(out_, i0, i1, i3);
            orientedTriangle(out_, i0, i3, i2);
        }
}

void MeshBuilder::ramp(Vec3 c, Vec3 s) {
    Vec3 h = s * 0.5f;
    Vec3 fl = c + Vec3{-h.x, -h.y, -h.z}, fr = c + Vec3{h.x, -h.y, -h.z};
    Vec3 bl = c + Vec3{-h.x, -h.y, h.z}, br = c + Vec3{h.x, -h.y, h.z};
    Vec3 tl = c + Vec3{-h.x, h.y, h.z}, tr = c + Vec3{h.x, h.y, h.z};
    // The slope runs along (0, s.y, s.z), and this vector has a zero dot product with it: up and
    // back towards the low edge.
    Vec3 slopeN = Vec3{0, s.z, -s.y}.normalized();
    quad(fl, fr, tr, tl, slopeN);
    quad(fl, bl, br, fr, {0, -1, 0});
    quad(bl, tl, tr, br, {0, 0, 1});
    triangle(fl, tl, bl, {-1, 0, 0});
    triangle(fr, br, tr, {1, 0, 0});
}

void MeshBuilder::rock(Vec3 c, Vec3 r, uint32_t seed) {
    // A coarse sphere with flat faces: each corner pushed by a hash of its grid place.
    const int seg = 9, rings = 6;
    std::vector<Vec3> pts;
    pts.reserve((seg + 1) * (rings + 1));
    for (int j = 0; j <= rings; ++j) {
        float th = static_cast<float>(j) / rings * kPi;
        for (int i = 0; i <= seg; ++i) {
            // The last column reuses the first one's angle and hash, so the rock closes without a
            // crack.
            int ii = i % seg;
            float ph = static_cast<float>(ii) / seg * 2 * kPi;
            // All points of a pole row share one key and get the same push, or the pole would tear
            // open. Other keys start at 131, clear of the poles' 0 and 6.
            uint32_t key = (j == 0 || j == rings) ? static_cast<uint32_t>(j) : static_cast<uint32_t>(j * 131 + ii);
            float k = 0.78f + 0.4f * hash01(seed * 7919u + key);
            pts.push_back(c + Vec3{std::sin(th) * std::cos(ph) * r.x, std::cos(th) * r.y, std::sin(th) * std::sin(ph) * r.z} * k);
        }
    }
    auto P = [&](int j, int i) { return pts[j * (seg + 1) + i]; };
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < seg; ++i) {
            Vec3 a = P(j, i), b = P(j, i + 1), cc = P(j + 1, i), d = P(j + 1, i + 1);
            Vec3 mid = (a + b + cc + d) * 0.25f - c;
            // Each face takes its own normal from its edges, flipped if it points towards the
            // centre; the pushed corners make the smooth sphere normal useless here.
            if (j > 0) triangle(a, b, d, (b - a).cross(d - a).dot(mid) >= 0 ? (b - a).cross(d - a) : (d - a).cross(b - a));
            if (j < rings - 1) triangle(a, d, cc, (d - a).cross(cc - a).dot(mid) >= 0 ? (d - a).cross(cc - a) : (cc - a).cross(d - a));
        }
}

}  // namespace dl::render
