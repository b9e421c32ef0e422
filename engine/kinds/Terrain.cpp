// The terrain's data (heights, texture layers, layer weights) and its queries. Heights between
// samples follow the same two triangles per grid cell as the collision shape, so something placed
// at sampleHeight sits exactly on the ground the physics sees.
#include "platform/Terrain.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/BulletPhysics.h"

namespace dl {

DL_DESCRIBE_RECORD(TerrainLayer) {
    d.field("diffuseTexture", &TerrainLayer::diffuseTexture).field("tileSize", &TerrainLayer::tileSize);
}

DL_DESCRIBE_RECORD(TerrainData) {
    d.field("size", &TerrainData::size)
        .field("heightmapResolution", &TerrainData::heightmapResolution)
        .field("heights", &TerrainData::heights)
        .field("alphamapWidth", &TerrainData::alphamapWidth)
        .field("alphamapHeight", &TerrainData::alphamapHeight)
        .field("layers", &TerrainData::layers)
        .field("alphamaps", &TerrainData::alphamaps)
        .field("heightsRevision", &TerrainData::heightsRevision);
}

DL_DESCRIBE(Terrain, Component) { d.field("terrainData", &Terrain::terrainData); }

namespace {

// n must be at least 1, or the result is -1.
int clampIndex(int v, int n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

// The enabled terrains on active objects, in the order they came.
std::vector<Ref<Terrain>>& activeTerrains() {
    // Holds Refs, which can turn null, so users of the list test each entry.
    static std::vector<Ref<Terrain>> list;
    return list;
}

}  // namespace

// Samples lie row by row along x: at resolution 3, (5, 1) clamps to (2, 1) and reads index 1 * 3 +
// 2 = 5. A sample missing from the array counts as 0.
float TerrainData::height(int x, int z) const {
    int res = std::max(1, heightmapResolution);
    size_t i = static_cast<size_t>(clampIndex(z, res)) * static_cast<size_t>(res) + static_cast<size_t>(clampIndex(x, res));
    return i < heights.size() ? heights[i] * size.y : 0.0f;
}

float TerrainData::interpolatedHeight(float localX, float localZ) const {
    int res = std::max(2, heightmapResolution);
    float cells = static_cast<float>(res - 1);
    // World units become grid units: with size 100 and resolution 5 there are 4 cells, so localX
    // 30 gives 1.2, which is cell 1 and u = 0.2.
    float gx = size.x > 0 ? localX / size.x * cells : 0.0f;
    float gz = size.z > 0 ? localZ / size.z * cells : 0.0f;
    gx = std::clamp(gx, 0.0f, cells);
    gz = std::clamp(gz, 0.0f, cells);
    // On the far edge the floor would name the last sample, which has no neighbour beyond it. The
    // limit keeps to the last cell, with u or v at 1.
    int x0 = std::min(static_cast<int>(std::floor(gx)), res - 2);
    int z0 = std::min(static_cast<int>(std::floor(gz)), res - 2);
    float u = gx - static_cast<float>(x0), v = gz - static_cast<float>(z0);
    float h00 = height(x0, z0), h10 = height(x0 + 1, z0), h01 = height(x0, z0 + 1), h11 = height(x0 + 1, z0 + 1);
    // Each cell is split along the diagonal from (x, z+1) to (x+1, z).
    if (u + v <= 1.0f) return h00 + (h10 - h00) * u + (h01 - h00) * v;
    // The far triangle is measured back from h11: with h11 = 4, h01 = 2, h10 = 3 and u = v = 0.75
    // it gives 4 - 0.5 - 0.25 = 3.25. On the diagonal both formulas agree, so there is no step.
    return h11 + (h01 - h11) * (1.0f - u) + (h10 - h11) * (1.0f - v);
}

float TerrainData::alphamap(int x, int z, int layer) const {
    int n = static_cast<int>(layers.size());
    if (x < 0 || z < 0 || layer < 0 || x >= alphamapWidth || z >= alphamapHeight || layer >= n) return 0.0f;
    // The weights of one point lie side by side: with width 4 and 3 layers, point (2, 1) layer 1
    // is (4 + 2) * 3 + 1 = 19.
    size_t i = (static_cast<size_t>(z) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) * static_cast<size_t>(n) + static_cast<size_t>(layer);
    return i < alphamaps.size() ? alphamaps[i] : 0.0f;
}

// Writes one weight and leaves the point's other layers as they are, so the caller keeps the blend
// balanced.
void TerrainData::setAlphamap(int x, int z, int layer, float w) {
    int n = static_cast<int>(layers.size());
    if (x < 0 || z < 0 || layer < 0 || x >= alphamapWidth || z >= alphamapHeight || layer >= n) return;
    size_t need = static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) * static_cast<size_t>(n);
    if (alphamaps.size() < need) alphamaps.resize(need, 0.0f);
    alphamaps[(static_cast<size_t>(z) * static_cast<size_t>(alphamapWidth) + static_cast<size_t>(x)) * static_cast<size_t>(n) + static_cast<size_t>(layer)] = w;
}

// Drops the painted weights. The layers must be in place first, since their count sets the map's
// size; with none it is empty.
void TerrainData::resizeAlphamap(int width, int h) {
    alphamapWidth = std::max(1, width);
    alphamapHeight = std::max(1, h);
    size_t n = layers.size();
    // A fresh map is all the first layer, a valid blend.
    alphamaps.assign(static_cast<size_t>(alphamapWidth) * static_cast<size_t>(alphamapHeight) * n, 0.0f);
    if (n > 0)
        for (size_t i = 0; i < alphamaps.size(); i += n) alphamaps[i] = 1.0f;
}

// At least 2 samples a side, which makes one cell. The ground becomes flat.
void TerrainData::resizeHeights(int resolution) {
    heightmapResolution = std::max(2, resolution);
    heights.assign(static_cast<size_t>(heightmapResolution) * static_cast<size_t>(heightmapResolution), 0.0f);
    ++heightsRevision;
}

// Takes a share of size.y: 0.5 with a height of 40 reads back as 20. Points off the grid are
// ignored here, where height() clamps them.
void TerrainData::setHeight(int x, int z, float normalized) {
    int res = heightmapResolution;
    if (x < 0 || z < 0 || x >= res || z >= res) return;
    size_t need = static_cast<size_t>(res) * static_cast<size_t>(res);
    if (heights.size() < need) heights.resize(need, 0.0f);
    heights[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)] = normalized;
    // Counts up for each write, even of an equal value; alphamap changes do not move it.
    ++heightsRevision;
}

// Only the object's position is taken into account, not its rotation or scale. Beyond the edge the
// nearest edge height is returned.
float Terrain::sampleHeight(Vec3 worldPos) const {
    Vec3 p = gameObject().position();
    return terrainData.interpolatedHeight(worldPos.x - p.x, worldPos.z - p.z) + p.y;
}

Terrain* Terrain::activeAt(Vec3 worldPos) {
    for (const Ref<Terrain>& r : activeTerrains()) {
        Terrain* t = r.get();
        if (!t || !t->isActiveAndEnabled()) continue;
        Vec3 p = t->gameObject().position();
        const Vec3& s = t->terrainData.size;
        // Borders count as inside and height is ignored, so on a shared border the terrain enabled
        // earlier wins.
        if (worldPos.x >= p.x && worldPos.x <= p.x + s.x && worldPos.z >= p.z && worldPos.z <= p.z + s.z) return t;
    }
    return nullptr;
}

void Terrain::onEnable() {
    auto& list = activeTerrains();
    // Removing itself first prevents a double entry and moves a re-enabled terrain to the end,
    // behind the others in activeAt. Null entries are swept out too.
    std::erase_if(list, [this](const Ref<Terrain>& r) { return !r || r.get() == this; });
    list.push_back(this);
    if (BulletPhysics* p = BulletPhysics::current()) p->added(*this);
}

void Terrain::onDisable() {
    std::erase_if(activeTerrains(), [this](const Ref<Terrain>& r) { return !r || r.get() == this; });
    if (BulletPhysics* p = BulletPhysics::current()) p->removed(*this);
}

}  // namespace dl
