/*
 * Builds a terrain's mesh on the CPU and picks which parts of it to draw for a given eye. The
 * build makes one vertex grid shared by square chunks, and gives each chunk an index range per
 * level of detail, with skirts along its edges. For each view, visibleChunks drops chunks by
 * distance and frustum and chooses a level for the rest. Its results are positions in the mesh's
 * chunk list, so they are valid just for the mesh they came from.
 */
#include "engine/render/TerrainMesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace dl::render {

namespace {

// Heights straight from the data, so a terrain with a short or missing height list draws flat
// rather than reading past its end.
float sampleHeight01(const TerrainData& d, int x, int z) {
    // Rows run along z. Neither coordinate is checked against the row length, so callers clamp
    // them first.
    int res = d.heightmapResolution;
    size_t i = static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x);
    return i < d.heights.size() ? d.heights[i] : 0.0f;
}

// Sample positions along one side of a chunk at a level of detail: every step-th sample, always
// ending on the chunk's edge so neighbours share it.
void samplesAlong(int a0, int a1, int step, std::vector<int>& out) {
    // From 0 to 10 with step 4 this gives 0, 4, 8, 10. The loop stops short of a1, so the end is
    // never listed twice.
    out.clear();
    for (int a = a0; a < a1; a += step) out.push_back(a);
    out.push_back(a1);
}

// Bilinear layer weights at a fraction of the terrain; absent data weighs on the first layer.
void weightsAt(const TerrainData& d, float fx, float fz, uint8_t out[4]) {
    // Weighs the first four layers at most, yet the reads step by the full layer count, since the
    // data interleaves all layers per cell.
    int aw = d.alphamapWidth, ah = d.alphamapHeight;
    int layers = static_cast<int>(d.layers.size());
    size_t need = static_cast<size_t>(std::max(aw, 0)) * static_cast<size_t>(std::max(ah, 0)) * static_cast<size_t>(std::max(layers, 0));
    float w[4] = {0, 0, 0, 0};
    if (aw < 1 || ah < 1 || layers < 1 || d.alphamaps.size() < need) {
        out[0] = 255;
        out[1] = out[2] = out[3] = 0;
        return;
    }
    float ax = std::clamp(fx, 0.0f, 1.0f) * static_cast<float>(aw - 1), az = std::clamp(fz, 0.0f, 1.0f) * static_cast<float>(ah - 1);
    int x0 = static_cast<int>(ax), z0 = static_cast<int>(az);
    int x1 = std::min(x0 + 1, aw - 1), z1 = std::min(z0 + 1, ah - 1);
    float tx = ax - static_cast<float>(x0), tz = az - static_cast<float>(z0);
    auto at = [&](int x, int z, int l) { return d.alphamaps[(static_cast<size_t>(z) * aw + x) * layers + l]; };
    for (int l = 0; l < std::min(layers, 4); ++l) {
        float a = at(x0, z0, l) + (at(x1, z0, l) - at(x0, z0, l)) * tx;
        float b = at(x0, z1, l) + (at(x1, z1, l) - at(x0, z1, l)) * tx;
        w[l] = std::max(0.0f, a + (b - a) * tz);
    }
    float sum = w[0] + w[1] + w[2] + w[3];
    // Weights that are all zero can't be normalised, so the first layer takes everything.
    if (sum <= 1e-6f) {
        out[0] = 255;
        out[1] = out[2] = out[3] = 0;
        return;
    }
    int total = 0;
    for (int l = 0; l < 4; ++l) {
        out[l] = static_cast<uint8_t>(std::lround(w[l] / sum * 255));
        total += out[l];
    }
    // Rounding may leave the sum off by one; the strongest layer takes the difference.
    int strongest = static_cast<int>(std::max_element(w, w + 4) - w);
    // Two equal layers each round 127.5 up to 128, a total of 256; the first of them is lowered to
    // 127 and the sum is 255 again.
    out[strongest] = static_cast<uint8_t>(std::clamp(out[strongest] + 255 - total, 0, 255));
}

// Zero when the point is inside the box, so the chunk around the eye gets full detail.
float distanceToBox(const Bounds& b, Vec3 p) {
    float dx = std::max({b.min.x - p.x, 0.0f, p.x - b.max.x});
    float dy = std::max({b.min.y - p.y, 0.0f, p.y - b.max.y});
    float dz = std::max({b.min.z - p.z, 0.0f, p.z - b.max.z});
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

// A resolution below 2 or a chunk size below 1 returns a mesh without vertices or chunks, which
// also keeps res - 1 from being a zero divisor.
TerrainMesh buildTerrainMesh(const TerrainData& d, int quadsPerChunk, int lodLevels) {
    TerrainMesh m;
    int res = d.heightmapResolution;
    m.resolution = res;
    m.size = d.size;
    if (res < 2 || quadsPerChunk < 1) return m;
    lodLevels = std::max(lodLevels, 1);
    float cellX = d.size.x / static_cast<float>(res - 1), cellZ = d.size.z / static_cast<float>(res - 1);

    m.vertices.resize(static_cast<size_t>(res) * res);
    for (int z = 0; z < res; ++z)
        for (int x = 0; x < res; ++x) {
            auto h = [&](int xx, int zz) {
                return sampleHeight01(d, std::clamp(xx, 0, res - 1), std::clamp(zz, 0, res - 1)) * d.size.y;
            };
            // Slopes come from the neighbours on both sides. Ground rising 1 per cell of width 2
            // along x gives -2 / 4 = -0.5, so the normal leans away from the climb.
            Vec3 n{(h(x - 1, z) - h(x + 1, z)) / (2 * cellX), 1.0f, (h(x, z - 1) - h(x, z + 1)) / (2 * cellZ)};
            n = n.normalized();
            TerrainVertex& v = m.vertices[static_cast<size_t>(z) * res + x];
            v = {x * cellX, h(x, z), z * cellZ, n.x, n.y, n.z, {}};
            weightsAt(d, static_cast<float>(x) / static_cast<float>(res - 1), static_cast<float>(z) / static_cast<float>(res - 1), v.weight);
        }

    // Neighbouring chunks at different levels meet along edges with different samples, which opens
    // cracks; the skirts cover them. A height of 600 gives a depth of 30, and low terrain gets at
    // least 1.
    float skirt = std::max(1.0f, d.size.y * 0.05f);
    std::unordered_map<uint32_t, uint32_t> skirtOf;  // grid vertex → the vertex hanging below it
    // Each grid vertex gets one hanging vertex at most, shared by chunks and levels. It copies the
    // normal and weights, so the skirt is shaded like the edge above it. The copy is taken before
    // push_back, which may move the array.
    auto below = [&](uint32_t top) {
        auto [it, added] = skirtOf.try_emplace(top, static_cast<uint32_t>(m.vertices.size()));
        if (added) {
            TerrainVertex v = m.vertices[top];
            v.py -= skirt;
            m.vertices.push_back(v);
        }
        return it->second;
    };
    auto grid = [res](int x, int z) { return static_cast<uint32_t>(z * res + x); };

    std::vector<int> xs, zs;
    for (int z0 = 0; z0 < res - 1; z0 += quadsPerChunk)
        for (int x0 = 0; x0 < res - 1; x0 += quadsPerChunk) {
            TerrainChunk c;
            c.x0 = x0;
            c.z0 = z0;
            // The last chunk may be smaller: with 100 samples and 32 quads a chunk, it runs from
            // 96 to 99.
            c.x1 = std::min(x0 + quadsPerChunk, res - 1);
            c.z1 = std::min(z0 + quadsPerChunk, res - 1);
            // Measured at full detail; coarser levels use a subset of these samples, so the one
            // box fits them all.
            for (int z = c.z0; z <= c.z1; ++z)
                for (int x = c.x0; x <= c.x1; ++x) {
                    const TerrainVertex& v = m.vertices[grid(x, z)];
                    c.bounds.add({v.px, v.py, v.pz});
                }
            // Without this, a chunk could be culled while its skirt is still in view.
            c.bounds.min.y -= skirt;
            for (int l = 0; l < lodLevels; ++l) {
                // Steps double per level: 1, 2, 4. A step wider than the chunk leaves a single
                // quad.
                int step = 1 << l;
                TerrainChunk::Lod lod;
                lod.firstIndex = static_cast<uint32_t>(m.indices.size());
                samplesAlong(c.x0, c.x1, step, xs);
                samplesAlong(c.z0, c.z1, step, zs);
                for (size_t j = 0; j + 1 < zs.size(); ++j)
                    for (size_t i = 0; i + 1 < xs.size(); ++i) {
                        uint32_t v00 = grid(xs[i], zs[j]), v10 = grid(xs[i + 1], zs[j]);
                        uint32_t v01 = grid(xs[i], zs[j + 1]), v11 = grid(xs[i + 1], zs[j + 1]);
                        // Counter-clockwise seen from above.
                        m.indices.insert(m.indices.end(), {v00, v01, v11, v00, v11, v10});
                    }
                // Skirts: each edge as a strip hanging down, facing out of the chunk.
                auto edge = [&](const std::vector<int>& along, bool alongX, int fixed, bool outwardPositive) {
                    for (size_t i = 0; i + 1 < along.size(); ++i) {
                        uint32_t a = alongX ? grid(along[i], fixed) : grid(fixed, along[i]);
                        uint32_t b = alongX ? grid(along[i + 1], fixed) : grid(fixed, along[i + 1]);
                        uint32_t ab = below(a), bb = below(b);
                        // (a, below a, below b) faces +Z along X and -X along Z; turn it round
                        // where the outside is the other way.
                        bool flip = alongX ? !outwardPositive : outwardPositive;
                        if (flip) std::swap(a, b), std::swap(ab, bb);
                        m.indices.insert(m.indices.end(), {a, ab, bb, a, bb, b});
                    }
                };
                edge(xs, true, c.z0, false);
                edge(xs, true, c.z1, true);
                edge(zs, false, c.x0, false);
                edge(zs, false, c.x1, true);
                // Taken after the skirts, so surface and skirts are drawn as one range.
                lod.indexCount = static_cast<uint32_t>(m.indices.size()) - lod.firstIndex;
                c.lods.push_back(lod);
            }
            m.chunks.push_back(std::move(c));
        }
    return m;
}

// With a distance of 160, an eye 100 away gets level 0 and one 400 away level 2; beyond the last
// level the coarsest stays. A distance of zero or less means full detail everywhere.
int chooseLod(const TerrainChunk& c, Vec3 eye, float lodDistance) {
    if (c.lods.empty()) return 0;
    if (lodDistance <= 0) return 0;
    int lod = static_cast<int>(distanceToBox(c.bounds, eye) / lodDistance);
    return std::clamp(lod, 0, static_cast<int>(c.lods.size()) - 1);
}

void visibleChunks(const TerrainMesh& m, const Frustum& f, Vec3 eye, float maxDistance, float lodDistance,
                   std::vector<ChunkDraw>& out) {
    out.clear();
    for (size_t i = 0; i < m.chunks.size(); ++i) {
        const TerrainChunk& c = m.chunks[i];
        // Measured to the nearest point of the box, so a chunk that is partly within range is kept
        // whole.
        if (distanceToBox(c.bounds, eye) > maxDistance) continue;
        if (!f.intersects(c.bounds)) continue;
        out.push_back({static_cast<uint32_t>(i), static_cast<uint32_t>(chooseLod(c, eye, lodDistance))});
    }
}

}  // namespace dl::render
