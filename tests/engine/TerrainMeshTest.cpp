/*
 * Builds terrain meshes from synthetic height fields and checks their geometry, blend weights and
 * culling. The geometry tests tell surface from skirt by index: vertices below res * res are the
 * height samples in row order, and later ones belong to skirts. The visibility test passes camera
 * matrices through Frustum into visibleChunks and judges the returned chunk list and detail
 * levels. The last test checks Frustum alone with hand-placed boxes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/render/TerrainMesh.h"

namespace dl::render {
namespace {

// Heights stay within 0 to 1, since each is 0.5 plus or minus at most 0.5, and size.y scales them
// to world units. Samples are stored row by row along x, so (x, z) sits at z * res + x, the order
// the mesh tests rely on.
TerrainData hills(int res, Vec3 size = {200, 30, 200}) {
    TerrainData d;
    d.size = size;
    d.heightmapResolution = res;
    d.heights.resize(static_cast<size_t>(res) * res);
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x)
            d.heights[static_cast<size_t>(z) * res + x] = 0.5f + 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
    return d;
}

Vec3 pos(const TerrainVertex& v) { return {v.px, v.py, v.pz}; }

// The camera's view-projection as the renderer makes it.
Mat4 viewProj(Vec3 eye, Quat rot, float far = 1000) {
    // The view matrix is applied first and the projection second, so the product takes world
    // positions straight to clip space.
    return Mat4::perspective(60, 16.0f / 9.0f, 0.3f, far) * Mat4::view(eye, rot);
}

TEST(TerrainMesh, ChunksCoverEveryCellOnceAndFollowTheHeights) {
    // 65 samples give 64 cells, exactly two chunks a side. 70 give 69 cells, which leaves a last
    // chunk only 5 cells wide. 2 is a single cell, far smaller than a chunk.
    for (int res : {65, 70, 2}) {
        SCOPED_TRACE(res);
        TerrainData d = hills(res);
        TerrainMesh m = buildTerrainMesh(d, 32, 3);
        const int cells = res - 1;
        size_t grid = static_cast<size_t>(res) * res;
        // Stops here if the grid is incomplete, because the loops below index the first res * res
        // vertices directly.
        ASSERT_GE(m.vertices.size(), grid);
        for (int z = 0; z < res; ++z)
            for (int x = 0; x < res; ++x) {
                const TerrainVertex& v = m.vertices[static_cast<size_t>(z) * res + x];
                ASSERT_NEAR(v.py, d.heights[static_cast<size_t>(z) * res + x] * 30, 1e-4f);
                ASSERT_NEAR(v.px, x * 200.0f / cells, 1e-3f);
                ASSERT_GT(v.ny, 0);
            }
        // Rounds up so a partial chunk still counts: 64 cells give 95 / 32 = 2, 69 give 100 / 32 =
        // 3 and 1 gives 32 / 32 = 1.
        int perSide = (cells + 31) / 32;
        EXPECT_EQ(m.chunks.size(), static_cast<size_t>(perSide * perSide));
        // At full detail every cell is drawn by exactly one chunk, as two upward triangles.
        std::multiset<uint32_t> cornerOfCell;
        for (const TerrainChunk& c : m.chunks) {
            ASSERT_EQ(c.lods.size(), 3u);
            const auto& lod = c.lods[0];
            for (uint32_t i = lod.firstIndex; i < lod.firstIndex + lod.indexCount; i += 3) {
                uint32_t a = m.indices[i], b = m.indices[i + 1], cc = m.indices[i + 2];
                if (a >= grid || b >= grid || cc >= grid) continue;  // skirt
                // The cross product of two edges follows the winding order, so a triangle with its
                // indices swapped would give a negative y here.
                Vec3 face = (pos(m.vertices[b]) - pos(m.vertices[a])).cross(pos(m.vertices[cc]) - pos(m.vertices[a]));
                ASSERT_GT(face.y, 0) << "top triangles face up";
                cornerOfCell.insert(std::min({a, b, cc}));
                for (uint32_t v : {a, b, cc}) {
                    Vec3 p = pos(m.vertices[v]);
                    // Culling works from these bounds, so a vertex outside them could vanish while
                    // still in view.
                    ASSERT_TRUE(p.x >= c.bounds.min.x && p.x <= c.bounds.max.x && p.y >= c.bounds.min.y && p.y <= c.bounds.max.y);
                }
            }
        }
        // At 70 samples this is 69 * 69 * 2 = 9522 triangles. The total alone could hide one cell
        // drawn twice and another missed, hence the count per corner that follows.
        EXPECT_EQ(cornerOfCell.size(), static_cast<size_t>(cells * cells * 2));
        for (uint32_t corner : cornerOfCell) ASSERT_EQ(cornerOfCell.count(corner), 2u);
    }
}

TEST(TerrainMesh, CoarserLevelsKeepTheChunkEdgesAndHangSkirtsOutward) {
    TerrainData d = hills(70);
    TerrainMesh m = buildTerrainMesh(d, 32, 3);
    size_t grid = 70u * 70u;
    for (const TerrainChunk& c : m.chunks) {
        Vec3 centre = c.bounds.center();
        // Starts at the largest value so the strict comparison below holds for the first level,
        // which has nothing before it.
        size_t previousTop = SIZE_MAX;
        for (const auto& lod : c.lods) {
            size_t top = 0;
            std::set<uint32_t> used;
            for (uint32_t i = lod.firstIndex; i < lod.firstIndex + lod.indexCount; i += 3) {
                uint32_t a = m.indices[i], b = m.indices[i + 1], cc = m.indices[i + 2];
                Vec3 pa = pos(m.vertices[a]), pb = pos(m.vertices[b]), pc = pos(m.vertices[cc]);
                Vec3 face = (pb - pa).cross(pc - pa);
                // A triangle made only of grid vertices is surface. One that uses even a single
                // later vertex is treated as skirt.
                if (a < grid && b < grid && cc < grid) {
                    ++top;
                    used.insert({a, b, cc});
                    continue;
                }
                // A skirt: upright, facing away from the chunk.
                ASSERT_NEAR(face.normalized().y, 0.0f, 1e-4f);
                // The dot product of the face normal with the horizontal direction from chunk
                // centre to triangle is positive when the skirt faces outward. A skirt wound the
                // other way would be lost to back-face culling.
                Vec3 mid = (pa + pb + pc) / 3.0f;
                ASSERT_GT(face.x * (mid.x - centre.x) + face.z * (mid.z - centre.z), 0);
                // The triangle must span about one unit of height, so the skirt hangs low enough
                // to cover small gaps between levels. The 0.99 leaves room for rounding.
                ASSERT_LT(std::min({pa.y, pb.y, pc.y}), std::max({pa.y, pb.y, pc.y}) - 0.99f);
            }
            // The four corners are always there, so neighbours meet at any level.
            for (auto [x, z] : {std::pair{c.x0, c.z0}, {c.x1, c.z0}, {c.x0, c.z1}, {c.x1, c.z1}})
                EXPECT_TRUE(used.count(static_cast<uint32_t>(z * 70 + x)));
            // Strictly fewer surface triangles at each step; an equal count would mean a level
            // that saves nothing.
            EXPECT_LT(top, previousTop);
            previousTop = top;
        }
    }
}

TEST(TerrainMesh, VerticesCarryTheAlphamapWeightsWhereTheSurfaceEffectsReadThem) {
    TerrainData d;
    d.heightmapResolution = 5;
    d.heights.assign(25, 0.0f);
    d.layers.resize(2);
    d.alphamapWidth = 3;
    d.alphamapHeight = 3;
    d.alphamaps.assign(3 * 3 * 2, 0.0f);
    // Column 0 is all layer 0, columns 1 and 2 all layer 1; row 2 of column 2 a 0.6 / 0.4 blend.
    for (int z = 0; z < 3; ++z)
        for (int x = 0; x < 3; ++x) d.alphamaps[(z * 3 + x) * 2 + (x == 0 ? 0 : 1)] = 1;
    // Weights are stored as [z][x][layer], so this cell takes entries 16 and 17, the last two of
    // 18.
    d.alphamaps[(2 * 3 + 2) * 2 + 0] = 0.6f;
    d.alphamaps[(2 * 3 + 2) * 2 + 1] = 0.4f;
    TerrainMesh m = buildTerrainMesh(d, 4, 1);
    auto w = [&](int x, int z, int l) { return static_cast<int>(m.vertices[static_cast<size_t>(z) * 5 + x].weight[l]); };
    struct Case {
        int x, z, w0, w1;
    } cases[] = {
        {0, 0, 255, 0},    // on alphamap cell (0, 0)
        {2, 0, 0, 255},    // halfway across the terrain: cell (1, 0)
        {1, 0, 128, 127},  // between them: an even blend (rounding to a sum of 255)
        {4, 4, 153, 102},  // cell (2, 2): the 0.6 / 0.4 blend
    };
    // Five vertices span three alphamap cells, so vertex x reads at x * 2 / 4: vertex 1 falls at
    // 0.5, vertex 2 on cell 1 and vertex 4 on cell 2. A weight of 0.6 becomes 0.6 * 255 = 153.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.z));
        EXPECT_NEAR(w(c.x, c.z, 0), c.w0, 1);
        EXPECT_NEAR(w(c.x, c.z, 1), c.w1, 1);
        // The sum must be exact even though single weights may be off by one; otherwise rounding
        // would make the blended surface slightly too dark or too bright.
        EXPECT_EQ(w(c.x, c.z, 0) + w(c.x, c.z, 1) + w(c.x, c.z, 2) + w(c.x, c.z, 3), 255);
    }
    // No alphamap at all: everything on the first layer.
    d.alphamaps.clear();
    EXPECT_EQ(buildTerrainMesh(d, 4, 1).vertices[7].weight[0], 255);
}

TEST(TerrainMesh, MissingHeightsDrawFlat) {
    TerrainData d;
    d.heightmapResolution = 33;
    // Ten heights for 33 * 33 = 1089 samples. They are all 1, so a mesh that used them at the far
    // corner would show a raised vertex.
    d.heights.resize(10, 1.0f);  // far too short
    TerrainMesh m = buildTerrainMesh(d, 16, 1);
    ASSERT_EQ(m.chunks.size(), 4u);
    EXPECT_NEAR(m.vertices[32 * 33 + 32].py, 0.0f, 1e-6f);
    // Default terrain data together with a chunk size of 0 must give an empty mesh rather than
    // fail while dividing cells into chunks.
    EXPECT_TRUE(buildTerrainMesh(TerrainData{}, 0, 1).chunks.empty());
}

TEST(TerrainMesh, OnlyChunksInViewAndInReachAreDrawn) {
    // 256 cells over 512 units are 2 units each, so a 32-cell chunk is 64 units wide and the
    // terrain is 8 by 8 chunks.
    TerrainData d = hills(257, {512, 30, 512});
    TerrainMesh m = buildTerrainMesh(d, 32, 3);
    ASSERT_EQ(m.chunks.size(), 64u);
    std::vector<ChunkDraw> out;
    // Refills the shared list and returns its size. The case that expects none runs after cases
    // that found chunks, so visibleChunks has to replace the old contents, not append.
    auto count = [&](Vec3 eye, Quat rot, float maxDist, float far = 1000) {
        visibleChunks(m, Frustum(viewProj(eye, rot, far)), eye, maxDist, 100, out);
        return out.size();
    };
    struct Case {
        const char* name;
        Vec3 eye;
        Quat rot;
        float maxDist;
        // A range instead of an exact number, since chunks on the edge of the view may fall either
        // way.
        size_t atLeast, atMost;
    } cases[] = {
        {"from the middle, looking along +Z: about half", {256, 40, 256}, Quat::euler(10, 0, 0), 2000, 20, 40},
        {"from the corner, looking along the diagonal: nearly all", {0, 40, 0}, Quat::euler(10, 45, 0), 2000, 56, 64},
        {"from the corner, looking along an edge: about half", {0, 40, 0}, Quat::euler(10, 90, 0), 2000, 28, 48},
        {"from outside, looking away: none", {-10, 40, -10}, Quat::euler(0, 225, 0), 2000, 0, 0},
        {"high above, looking down: all", {256, 900, 256}, Quat::euler(90, 0, 0), 2000, 64, 64},
        {"short reach from the middle", {256, 40, 256}, Quat::euler(10, 0, 0), 60, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t n = count(c.eye, c.rot, c.maxDist);
        EXPECT_GE(n, c.atLeast);
        EXPECT_LE(n, c.atMost);
    }
    // Detail falls with distance.
    count({256, 40, 0}, Quat::euler(10, 0, 0), 2000);
    // Both start at values that fail the checks below, so an empty list can't pass by accident.
    uint32_t nearLod = 99, farLod = 0;
    for (const ChunkDraw& cd : out) {
        // Chunk rows start at z = 0, 64 and so on up to 448, so these limits pick out the first
        // row and the last one.
        float dz = m.chunks[cd.chunk].bounds.min.z;
        if (dz < 50) nearLod = std::min(nearLod, cd.lod);
        if (dz > 400) farLod = std::max(farLod, cd.lod);
    }
    EXPECT_EQ(nearLod, 0u);
    EXPECT_EQ(farLod, 2u);
}

TEST(Frustum, KeepsBoxesInsideAndDropsBoxesBehindOrBeyondFar) {
    Frustum f(viewProj({0, 0, 0}, Quat::identity(), 100));
    auto box = [](Vec3 c, float h) {
        Bounds b;
        b.add(c - Vec3{h, h, h});
        b.add(c + Vec3{h, h, h});
        return b;
    };
    EXPECT_TRUE(f.intersects(box({0, 0, 10}, 1)));     // ahead (+Z is forward)
    EXPECT_FALSE(f.intersects(box({0, 0, -10}, 1)));   // behind
    EXPECT_FALSE(f.intersects(box({0, 0, 150}, 1)));   // past the far plane
    // At depth 10 the view reaches roughly 10 units to each side, while this box begins at x = 49.
    EXPECT_FALSE(f.intersects(box({50, 0, 10}, 1)));   // far off to the side
    // Part of this box lies behind the camera, but it reaches forward to z = 5. A box is dropped
    // only when it is wholly outside, not when some corners are.
    EXPECT_TRUE(f.intersects(box({0, 0, 0}, 5)));      // around the eye
    EXPECT_TRUE(f.contains({0, 0, 50}));
    EXPECT_FALSE(f.intersects(Bounds{}));
}

}  // namespace
}  // namespace dl::render
