// A heightfield terrain with named texture layers and an alphamap of layer weights.
#pragma once
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/Physics.h"

namespace dl {

struct TerrainLayer {
    DL_RECORD(TerrainLayer)
public:
    std::string diffuseTexture;  // the layer's texture name: "Water", "Grass", "RockGrass", "Ground"
    Vec2 tileSize{10, 10};
};

struct TerrainData {
    DL_RECORD(TerrainData)
public:
    Vec3 size{200, 30, 200};        // world extent: x, height scale, z
    int32_t heightmapResolution = 65;  // samples per side
    std::vector<float> heights;     // resolution², row by z then x, 0..1 of size.y
    int32_t alphamapWidth = 64;
    int32_t alphamapHeight = 64;
    std::vector<TerrainLayer> layers;
    std::vector<float> alphamaps;   // height × width × layers: [z][x][layer]

    float height(int x, int z) const;
    // World-space height at a point given relative to the terrain's corner.
    float interpolatedHeight(float localX, float localZ) const;
    float alphamap(int x, int z, int layer) const;
    void setAlphamap(int x, int z, int layer, float w);
    void resizeAlphamap(int width, int height);
    void resizeHeights(int resolution);
    // Writes one height sample (0..1 of size.y) and tells the collision shape to follow.
    void setHeight(int x, int z, float normalized);
    // Raised whenever the heights change through these functions; code that writes `heights`
    // directly raises it itself so the collision shape is rebuilt.
    int32_t heightsRevision = 0;
};

class Terrain : public Component {
    DL_COMPONENT(Terrain)
public:
    TerrainData terrainData;
    // Height of the ground under a world position (terrain's own position added).
    float sampleHeight(Vec3 worldPos) const;
    // The active terrain under a world position, if any.
    static Terrain* activeAt(Vec3 worldPos);

    void onEnable() override;
    void onDisable() override;
    BackendLink link_;
};

}  // namespace dl
