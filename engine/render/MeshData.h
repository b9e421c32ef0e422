// Triangle meshes built on the CPU: a vertex layout the GPU takes as it is, and a builder of
// primitive shapes (boxes, cylinders, spheres, cones, tori) that the model library assembles into
// bikes, riders, trees and the rest. Triangles wind counter-clockwise seen from outside, with
// normals pointing out; nothing here touches OpenGL, so it is tested without a GPU.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Mat4.h"
#include "platform/Math.h"

namespace dl::render {

struct MeshVertex {
    float px, py, pz;
    float nx, ny, nz;
    float u, v;
    // Base colour; `paint` 255 takes the material's colour on top, 0 keeps the base (tyres stay black).
    uint8_t r, g, b, paint;
};

struct Bounds {
    Vec3 min{kFloatMax, kFloatMax, kFloatMax};
    Vec3 max{-kFloatMax, -kFloatMax, -kFloatMax};
    bool empty() const { return min.x > max.x; }
    void add(Vec3 p);
    void add(const Bounds& b);
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extent() const { return max - min; }
    // The box around this one after a transform.
    Bounds transformed(const Mat4& m) const;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    Bounds bounds() const;
    void append(const MeshData& other);
};

struct Rgb {
    uint8_t r = 255, g = 255, b = 255;
};

// Appends shapes to a mesh under a current transform and colour.
class MeshBuilder {
public:
    explicit MeshBuilder(MeshData& out) : out_(out) {}

    void setColor(Rgb c, bool paintable = false) { color_ = c; paint_ = paintable; }
    void setTransform(const Mat4& m);
    const Mat4& transform() const { return xf_; }

    // An axis-aligned box (in the current transform) around a centre.
    void box(Vec3 center, Vec3 size);
    // A cylinder between two points, with end caps; `segments` around.
    void cylinder(Vec3 a, Vec3 b, float radius, int segments, bool caps = true);
    // A tapered tube: radius ra at a, rb at b (rb 0 makes a cone).
    void cone(Vec3 a, Vec3 b, float ra, float rb, int segments, bool caps = true);
    void sphere(Vec3 center, Vec3 radii, int segments, int rings);
    // A ring around `axis` through `center`: major radius R, tube radius r.
    void torus(Vec3 center, Vec3 axis, float R, float r, int segments, int sides);
    // A flat rectangle facing +Y, `tiles` texture repeats across it.
    void plane(Vec3 center, float sizeX, float sizeZ, int divisions, float tiles);
    // A wedge rising along +Z: a ramp of the given size standing on y = min.
    void ramp(Vec3 center, Vec3 size);
    // A lumpy rock: a sphere pushed in and out by a seeded hash.
    void rock(Vec3 center, Vec3 radii, uint32_t seed);

    // One triangle; its winding is fixed so that it faces `outward`.
    void triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 outward);
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal);

private:
    uint32_t vertex(Vec3 p, Vec3 n, float u, float v);
    MeshData& out_;
    Mat4 xf_;
    float nrm_[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // inverse transpose of the transform's 3×3
    Rgb color_;
    bool paint_ = false;
};

}  // namespace dl::render
