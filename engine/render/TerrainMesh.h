// The terrain as the GPU draws it: one shared grid of vertices from the heightmap and, per chunk
// of the grid, index ranges at a few levels of detail with a bounding box for culling. Only the
// chunks inside the view are drawn, distant ones with fewer triangles. CPU only; tested without a GPU.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/Frustum.h"
#include "engine/render/MeshData.h"
#include "platform/Terrain.h"

namespace dl::render {

struct TerrainVertex {
    float px, py, pz;  // relative to the terrain's corner
    float nx, ny, nz;
    // Weights of the first four layers (summing to 255), read from the alphamap at the vertex as
    // the surface effects read it: cell (x, z) lies at x / (width - 1) of the terrain's size.
    uint8_t weight[4];
};

struct TerrainChunk {
    int x0 = 0, z0 = 0, x1 = 0, z1 = 0;  // heightmap sample range, inclusive
    Bounds bounds;                       // relative to the terrain's corner
    // Per level of detail (0 = every sample): where its triangles are in the index buffer.
    struct Lod {
        uint32_t firstIndex = 0, indexCount = 0;
    };
    std::vector<Lod> lods;
};

struct TerrainMesh {
    std::vector<TerrainVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<TerrainChunk> chunks;
    int resolution = 0;
    Vec3 size;
};

// Splits the heightmap into chunks of `quadsPerChunk` × `quadsPerChunk` cells (fewer at the far
// edge); `lodLevels` detail levels, each with half the samples of the one before. A coarse chunk
// hangs a skirt down its edges, so it leaves no gap against a finer neighbour.
TerrainMesh buildTerrainMesh(const TerrainData& data, int quadsPerChunk = 32, int lodLevels = 3);

// The level of detail for a chunk seen from `eye` (both relative to the terrain's corner):
// full detail nearby, coarser every `lodDistance` further.
int chooseLod(const TerrainChunk& c, Vec3 eye, float lodDistance);

// The chunks to draw: inside the frustum (given in the terrain's own space) and nearer than
// `maxDistance`. `out` holds (chunk index, lod) pairs; it is cleared, not reallocated, when it has room.
struct ChunkDraw {
    uint32_t chunk;
    uint32_t lod;
};
void visibleChunks(const TerrainMesh& m, const Frustum& f, Vec3 eye, float maxDistance, float lodDistance,
                   std::vector<ChunkDraw>& out);

}  // namespace dl::render
