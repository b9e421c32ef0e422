/*
 * Keeps a table of scenery props, each with a detailed near mesh, a cheaper far mesh or none, a
 * radius and two distances. The near mesh is either copied from the mesh library or built here
 * from simple shapes; the far meshes are built here. The whole table is made on the first call to
 * findPropModel, which therefore also runs the library lookups, and is only read after that.
 */
#include "engine/render/PropModels.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <string>

#include "engine/render/MeshLibrary.h"

namespace dl::render {

namespace {

constexpr Rgb kBark{92, 66, 44};
constexpr Rgb kPaint{255, 255, 255};
constexpr Rgb kSkin{222, 180, 140};
constexpr Rgb kTrousers{50, 55, 70};
constexpr Rgb kTyre{28, 28, 30};

// Flattens a library model into one mesh, dropping the roles and pivots of its parts, so a prop
// made this way has no separately moving pieces. An unknown name gives an empty mesh rather than
// an error.
MeshData libraryMesh(const char* name) {
    MeshData out;
    if (const Model* m = findModel(name))
        for (const ModelPart& p : m->parts) out.append(p.mesh);
    return out;
}

// Runs f on a builder that writes into a local mesh. The builder is gone when this returns, so f
// must not keep a reference to it.
template <class F>
MeshData build(F f) {
    MeshData out;
    MeshBuilder b(out);
    f(b);
    return out;
}

// Measured from the model's origin, not the middle of its box, because props stand on their
// origin: a tree 6 high gets a radius of at least 6. Empty bounds give 1.
float radiusOf(const MeshData& m) {
    Bounds b = m.bounds();
    if (b.empty()) return 1;
    float r = 0;
    for (Vec3 c : {b.min, b.max, Vec3{b.min.x, b.max.y, b.max.z}, Vec3{b.max.x, b.min.y, b.min.z}}) r = std::max(r, c.length());
    return r;
}

// The transparent std::less<> lets findPropModel search with a string_view without making a
// string. Where the far mesh is empty, both distances are the same number, which leaves no range
// between them for the missing mesh; keep that when adding a prop.
std::map<std::string, PropModel, std::less<>> buildAll() {
    std::map<std::string, PropModel, std::less<>> all;
    auto put = [&](const char* name, MeshData nearMesh, MeshData farMesh, float lod, float cull) {
        PropModel m;
        // Must come before the move below, which takes the mesh's contents away.
        m.radius = radiusOf(nearMesh);
        m.nearMesh = std::move(nearMesh);
        m.farMesh = std::move(farMesh);
        m.lodDistance = lod;
        m.cullDistance = cull;
        // emplace keeps the first entry when a name is repeated, so a second put of the same name
        // is dropped silently.
        all.emplace(name, std::move(m));
    };
    put("tree", libraryMesh("tree"), build([](MeshBuilder& b) {
            b.setColor(kBark);
            b.cylinder({0, 0, 0}, {0, 1.4f, 0}, 0.18f, 4, false);
            b.setColor({38, 92, 48}, true);
            // The cone starts at 1.2, below the trunk's top at 1.4, so no gap shows between them.
            b.cone({0, 1.2f, 0}, {0, 6.0f, 0}, 1.45f, 0, 6, false);
        }), 45, 900);
    put("tree_round", libraryMesh("tree_round"), build([](MeshBuilder& b) {
            b.setColor(kBark);
            b.cylinder({0, 0, 0}, {0, 2.4f, 0}, 0.2f, 4, false);
            b.setColor({70, 120, 50}, true);
            b.sphere({0, 3.3f, 0}, {1.8f, 1.5f, 1.8f}, 6, 4);
        }), 45, 900);
    put("bush", libraryMesh("bush"), build([](MeshBuilder& b) {
            b.setColor({64, 110, 46}, true);
            b.sphere({0, 0.35f, 0}, {0.65f, 0.42f, 0.6f}, 5, 3);
        }), 45, 220);
    put("rock", libraryMesh("rock"), build([](MeshBuilder& b) {
            b.setColor({140, 134, 124}, true);
            b.sphere({0, 0.3f, 0}, {0.6f, 0.42f, 0.5f}, 5, 3);
        }), 50, 450);
    put("fence", libraryMesh("fence"), build([](MeshBuilder& b) {
            b.setColor({150, 110, 70}, true);
            // At 4.1 the board is slightly longer than the 4 long section, so sections set end to
            // end overlap.
            b.box({0, 0.68f, 0}, {4.1f, 0.6f, 0.06f});
        }), 40, 240);
    put("flag", libraryMesh("flag"), {}, 140, 140);
    put("barrel", libraryMesh("barrel"), {}, 120, 120);
    put("traffic_cone", libraryMesh("traffic_cone"), {}, 90, 90);
    put("tyres", build([](MeshBuilder& b) {
            for (float x : {-0.36f, 0.36f})
                for (int k = 0; k < 3; ++k) {
                    b.setColor(k == 1 ? kPaint : kTyre, k == 1);
                    // Ring and tube radii add up to 0.36, the offset of each stack, so the two
                    // stacks just touch. Centres lie at 0.13, 0.38 and 0.63, and the middle tyre
                    // is the painted one.
                    b.torus({x, 0.13f + 0.25f * static_cast<float>(k), 0}, {0, 1, 0}, 0.25f, 0.11f, 12, 5);
                }
        }), build([](MeshBuilder& b) {
            b.setColor(kTyre);
            b.box({0, 0.36f, 0}, {1.4f, 0.72f, 0.7f});
        }), 35, 200);
    put("spectator", build([](MeshBuilder& b) {
            b.setColor(kTrousers);
            for (float x : {-0.1f, 0.1f}) b.cylinder({x, 0, 0}, {x, 0.85f, 0}, 0.075f, 6);
            b.setColor(kPaint, true);
            b.cone({0, 0.82f, 0}, {0, 1.45f, 0}, 0.19f, 0.16f, 8);
            for (float x : {-0.24f, 0.24f}) b.cylinder({x, 1.4f, 0}, {x * 1.1f, 0.95f, 0.05f}, 0.055f, 5);
            b.setColor(kSkin);
            b.sphere({0, 1.6f, 0}, {0.12f, 0.14f, 0.12f}, 8, 5);
        }), build([](MeshBuilder& b) {
            b.setColor(kTrousers);
            // The three boxes cover heights 0 to 0.84, 0.84 to 1.46 and 1.45 to 1.71, so they join
            // without gaps and nearly match the near figure's 1.74.
            b.box({0, 0.42f, 0}, {0.3f, 0.84f, 0.2f});
            b.setColor(kPaint, true);
            b.box({0, 1.15f, 0}, {0.42f, 0.62f, 0.28f});
            b.setColor(kSkin);
            b.box({0, 1.58f, 0}, {0.22f, 0.26f, 0.22f});
        }), 30, 180);
    put("hedge", build([](MeshBuilder& b) {
            b.setColor({52, 100, 40}, true);
            b.box({0, 0.6f, 0}, {4.1f, 1.2f, 1.0f});
            for (float x : {-1.4f, 0.0f, 1.4f}) b.sphere({x, 1.2f, 0}, {0.8f, 0.32f, 0.52f}, 8, 4);
        }), build([](MeshBuilder& b) {
            b.setColor({52, 100, 40}, true);
            // The height of 1.4 lies between the near hedge's box at 1.2 and the tops of its bumps
            // at 1.52, so the outline changes little.
            b.box({0, 0.7f, 0}, {4.1f, 1.4f, 1.0f});
        }), 50, 420);
    put("snowbank", build([](MeshBuilder& b) {
            b.setColor({245, 248, 255}, true);
            // Centred on the ground, so the lower half is buried and only a mound shows.
            b.sphere({0, 0, 0}, {1.5f, 0.7f, 0.9f}, 10, 5);
            b.sphere({0.9f, 0, 0.3f}, {0.8f, 0.45f, 0.6f}, 8, 4);
        }), build([](MeshBuilder& b) {
            b.setColor({245, 248, 255}, true);
            b.sphere({0, 0, 0}, {1.6f, 0.7f, 0.95f}, 6, 3);
        }), 60, 450);
    put("dune", build([](MeshBuilder& b) {
            b.setColor({226, 190, 130}, true);
            // Sunk by 0.3, the crest stands 1.2 above the origin. The far mesh has the same shape
            // with fewer divisions, so the outline barely moves.
            b.sphere({0, -0.3f, 0}, {4.0f, 1.5f, 2.6f}, 12, 6);
        }), build([](MeshBuilder& b) {
            b.setColor({226, 190, 130}, true);
            b.sphere({0, -0.3f, 0}, {4.0f, 1.5f, 2.6f}, 6, 3);
        }), 90, 900);
    put("cactus", build([](MeshBuilder& b) {
            b.setColor({70, 120, 60}, true);
            b.cylinder({0, 0, 0}, {0, 2.5f, 0}, 0.2f, 8);
            b.sphere({0, 2.5f, 0}, {0.2f, 0.2f, 0.2f}, 6, 3);
            // The arms start inside the trunk, at 0.15 against its radius of 0.2, and the uprights
            // start just below the arm's axis, which closes the joints.
            b.cylinder({0.15f, 1.1f, 0}, {0.55f, 1.1f, 0}, 0.13f, 6, false);
            b.cylinder({0.55f, 1.05f, 0}, {0.55f, 1.8f, 0}, 0.13f, 6);
            b.cylinder({-0.15f, 1.4f, 0}, {-0.45f, 1.4f, 0}, 0.12f, 6, false);
            b.cylinder({-0.45f, 1.35f, 0}, {-0.45f, 1.95f, 0}, 0.12f, 6);
        }), build([](MeshBuilder& b) {
            b.setColor({70, 120, 60}, true);
            b.cylinder({0, 0, 0}, {0, 2.5f, 0}, 0.25f, 4);
        }), 50, 300);
    // Far hills are always drawn far away, so their one model is already a light one.
    MeshData hill = build([](MeshBuilder& b) {
        b.setColor(kPaint, true);
        // Modelled 1 across, so a scale is the width in metres. The base goes 0.02 below the
        // origin to keep its rim from showing above the ground.
        b.cone({0, -0.02f, 0}, {0, 0.22f, 0}, 0.5f, 0.3f, 14, false);
        b.sphere({0, 0.2f, 0}, {0.3f, 0.15f, 0.3f}, 12, 4);
    });
    put("hill", hill, hill, 0, 5000);
    MeshData mesa = build([](MeshBuilder& b) {
        b.setColor(kPaint, true);
        b.cone({0, -0.02f, 0}, {0, 0.4f, 0}, 0.5f, 0.38f, 9);
    });
    put("mesa", mesa, mesa, 0, 5000);
    put("rut", build([](MeshBuilder& b) {
            b.setColor({150, 150, 160}, true);
            // Lifted off the ground so the two surfaces do not flicker through each other; the mud
            // blot lies higher still, at 0.08.
            b.plane({0, 0.035f, 0}, 0.3f, 4.0f, 1, 1);
        }), {}, 120, 120);
    // A wet blot of mud lying on the ground, about 2.4 across, its edge uneven.
    put("mud", build([](MeshBuilder& b) {
            b.setColor({255, 255, 255}, true);
            const float edge[] = {1.0f, 0.82f, 1.15f, 0.9f, 1.08f, 0.78f, 1.0f, 1.2f, 0.86f, 1.05f, 0.92f};
            const int n = static_cast<int>(std::size(edge));
            // A fan of 11 triangles around the centre, with rim radii from 1.2 * 0.78 = 0.94 to
            // 1.2 * 1.2 = 1.44. Neighbours share a rim point, and % n makes the last triangle end
            // on the first radius, closing the outline.
            for (int i = 0; i < n; ++i) {
                float a0 = 6.2831853f * i / n, a1 = 6.2831853f * (i + 1) / n;
                float r0 = 1.2f * edge[i], r1 = 1.2f * edge[(i + 1) % n];
                b.triangle({0, 0.08f, 0}, {std::sin(a1) * r1, 0.08f, std::cos(a1) * r1}, {std::sin(a0) * r0, 0.08f, std::cos(a0) * r0},
                           {0, 1, 0});
            }
        }), {}, 110, 110);
    return all;
}

}  // namespace

// Names match exactly, case included, and an unknown one gives nullptr. The static table is built
// once, even with several threads calling, and does not change afterwards, so returned pointers
// stay valid until the program's statics are destroyed.
const PropModel* findPropModel(std::string_view kind) {
    static const auto all = buildAll();
    auto it = all.find(kind);
    return it == all.end() ? nullptr : &it->second;
}

}  // namespace dl::render
