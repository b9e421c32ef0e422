/*
 * Checks the built-in models and the builder that makes their triangles, by measuring the geometry
 * rather than comparing stored vertices. Two helpers do most of the work: an enclosed volume whose
 * sign shows the winding, and a count of triangles that face against their normals. The tests go
 * from rules that hold for every model, through primitives and transforms, to the sizes, pivots
 * and part roles of particular models.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/MeshLibrary.h"

namespace dl::render {
namespace {

Vec3 pos(const MeshVertex& v) { return {v.px, v.py, v.pz}; }
Vec3 nrm(const MeshVertex& v) { return {v.nx, v.ny, v.nz}; }

// Volume enclosed by the triangles; positive only when they all wind outward.
double signedVolume(const MeshData& m) {
    double vol = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vec3 a = pos(m.vertices[m.indices[i]]), b = pos(m.vertices[m.indices[i + 1]]), c = pos(m.vertices[m.indices[i + 2]]);
        // Each triangle forms a tetrahedron with the origin, of volume a·(b×c)/6 with a sign. Over
        // a closed mesh the parts outside the shape cancel, so the origin may lie anywhere.
        vol += a.dot(b.cross(c)) / 6.0;
    }
    return vol;
}

// Share of triangles whose winding disagrees with their vertex normals.
double wrongWayShare(const MeshData& m) {
    size_t wrong = 0, counted = 0;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        Vec3 face = (pos(b) - pos(a)).cross(pos(c) - pos(a));
        // A triangle squashed to a line or point has no direction to compare.
        if (face.length() < 1e-9f) continue;
        ++counted;
        // The three normals are summed because on a curved surface each leans away from the flat
        // face. A right angle counts as wrong too.
        if (face.dot(nrm(a) + nrm(b) + nrm(c)) <= 0) ++wrong;
    }
    return counted ? static_cast<double>(wrong) / counted : 0;
}

TEST(MeshLibrary, EveryNamedModelIsWellFormed) {
    for (const std::string& name : modelNames()) {
        SCOPED_TRACE(name);
        const Model* m = findModel(name);
        ASSERT_NE(m, nullptr);
        ASSERT_FALSE(m->parts.empty());
        EXPECT_FALSE(m->bounds.empty());
        for (const ModelPart& p : m->parts) {
            ASSERT_FALSE(p.mesh.indices.empty());
            EXPECT_EQ(p.mesh.indices.size() % 3, 0u);
            // These must stop the test on failure, since wrongWayShare below uses the indices
            // without checking them.
            for (uint32_t i : p.mesh.indices) ASSERT_LT(i, p.mesh.vertices.size());
            for (const MeshVertex& v : p.mesh.vertices) ASSERT_NEAR(nrm(v).length(), 1.0f, 1e-3f);
            EXPECT_EQ(wrongWayShare(p.mesh), 0.0);
        }
    }
    EXPECT_EQ(findModel("no such mesh"), nullptr);
    EXPECT_EQ(findModel(""), nullptr);
}

TEST(MeshLibrary, PrimitivesEncloseTheirVolumeFacingOut) {
    // Exact volumes for shapes one unit across and one high: the sphere has radius 0.5, so
    // 4/3·π·0.125 is about 0.524, and the ramp is half the box.
    struct Case {
        const char* name;
        double volume;
    } cases[] = {
        {"box", 1.0},
        {"sphere", 4.0 / 3.0 * kPi * 0.125},
        {"cylinder", kPi * 0.25},
        {"cone", kPi * 0.25 / 3.0},
        {"ramp", 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double v = signedVolume(findModel(c.name)->parts[0].mesh);
        EXPECT_NEAR(v, c.volume, c.volume * 0.05);  // facets cut a little off curved shapes
    }
}

TEST(MeshLibrary, ScaledShapesKeepNormalsAtRightAnglesToTheSurface) {
    MeshData m;
    MeshBuilder b(m);
    // Unequal scales are the point here: with a uniform one, normals transformed like positions
    // would still come out right.
    b.setTransform(Mat4::scale({3, 1, 0.5f}) * Mat4::rotate(Quat::euler(0, 30, 0)));
    b.sphere({}, {1, 1, 1}, 32, 16);
    // The unit sphere's volume times 3·1·0.5 = 1.5, about 6.28; the rotation does not change it.
    EXPECT_NEAR(signedVolume(m), 4.0 / 3.0 * kPi * 1.5, 0.2);
    // Each vertex normal must agree with the faces around it, which only a proper inverse
    // transpose gives on a squashed sphere.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &bb = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
        Vec3 face = (pos(bb) - pos(a)).cross(pos(c) - pos(a));
        if (face.length() < 1e-6f) continue;
        // A dot product of 0.8 allows about 37 degrees, room for the tilt between a flat facet and
        // the normal at its corner.
        ASSERT_GT(face.normalized().dot(nrm(a)), 0.8f);
    }
    // A mirroring transform still winds outward.
    MeshData mirrored;
    MeshBuilder mb(mirrored);
    // Mirroring reverses the winding, so the builder has to turn the triangles back; otherwise the
    // volume of this 1 by 2 by 3 box would be -6.
    mb.setTransform(Mat4::scale({-1, 1, 1}));
    mb.box({}, {1, 2, 3});
    EXPECT_NEAR(signedVolume(mirrored), 6.0, 1e-4);
}

TEST(MeshLibrary, BikeWheelsSitOnTheirAxlesAtTheDocumentedPlaces) {
    const Model* bike = findModel("bike");
    ASSERT_NE(bike, nullptr);
    int front = 0, rear = 0;
    for (const ModelPart& p : bike->parts) {
        if (p.role != PartRole::FrontWheel && p.role != PartRole::RearWheel) continue;
        (p.role == PartRole::FrontWheel ? front : rear)++;
        EXPECT_NEAR(p.pivot.y, 0.35f - 0.6f, 1e-4f);  // the body sits 0.6 above the ground
        EXPECT_NEAR(p.pivot.z, p.role == PartRole::FrontWheel ? 0.72f : -0.72f, 1e-4f);
        // Every point of the wheel lies within the tyre's radius of its axle, so it turns in place.
        for (const MeshVertex& v : p.mesh.vertices) {
            // The axle runs along X, so only the distance in the YZ plane matters for turning.
            float r = std::hypot(v.py - p.pivot.y, v.pz - p.pivot.z);
            ASSERT_LE(r, 0.351f);
        }
        // Axle height -0.25 less the radius 0.35 gives -0.6, ground level in the model's
        // coordinates.
        EXPECT_NEAR(p.mesh.bounds().min.y, -0.6f, 0.01f);  // the tyre touches the ground
    }
    // Exactly one of each; this also catches a bike with no wheel parts, for which the loop would
    // check nothing.
    EXPECT_EQ(front, 1);
    EXPECT_EQ(rear, 1);
    EXPECT_NEAR(bike->bounds.extent().z, 2.25f, 0.05f);
    EXPECT_NEAR(bike->wheelRadius, 0.35f, 1e-6f);

    const Model* frame = findModel("bike_frame");
    // The frame model must carry no wheel parts of its own.
    for (const ModelPart& p : frame->parts) EXPECT_EQ(p.role, PartRole::Body);
}

TEST(MeshLibrary, SceneSizedModelsHaveTheirDocumentedExtent) {
    struct Case {
        const char* name;
        float height;
        float width;  // along X
        float top;    // highest point above the origin
    } cases[] = {{"tree", 6.0f, 3.0f, 6.0f}, {"arch", 6.0f, 10.6f, 6.0f}, {"ring", 4.32f, 4.32f, 4.46f},
                 {"gate", 6.35f, 12.6f, 6.35f}, {"rider", 1.4f, 0.8f, 0.85f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Height and top together place the model: the tree's equal values put its base at the
        // origin, while the rider's 0.85 - 1.4 = -0.55 reaches below it.
        const Bounds& b = findModel(c.name)->bounds;
        EXPECT_NEAR(b.extent().y, c.height, c.height * 0.06f);
        EXPECT_NEAR(b.max.y, c.top, c.top * 0.06f);
        EXPECT_NEAR(b.extent().x, c.width, c.width * 0.12f);
    }
    const Model* animal = findModel("animal");
    // The range test relies on the four leg roles standing next to each other in the enum.
    int legs = 0;
    for (const ModelPart& p : animal->parts)
        if (p.role >= PartRole::LegFrontLeft && p.role <= PartRole::LegBackRight) ++legs;
    EXPECT_EQ(legs, 4);
    EXPECT_TRUE(findModel("water")->water);
    EXPECT_TRUE(findModel("ring")->unlit);
}

}  // namespace
}  // namespace dl::render
