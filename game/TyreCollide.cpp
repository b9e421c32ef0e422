/*
 * Turns the rider's position into a cell of the terrain's layer map and switches on the effect of
 * the layer that dominates there. Starting picks the terrain and looks up the four layer numbers
 * by texture name; each update reads the weights with them. Layers added or reordered later are
 * not noticed until those numbers are looked up again.
 */
#include "game/TyreCollide.h"

#include "platform/Debug.h"

// Returns the first layer whose texture name matches exactly, or -1 when there is no match or no
// terrain data.
int32_t TyreCollide::GetTextureIndex(const std::string& textureName) const {
    const dl::TerrainData* data = terrain ? &terrain->terrainData : terrainData;
    if (!data) return -1;
    for (size_t i = 0; i < data->layers.size(); ++i)
        if (data->layers[i].diffuseTexture == textureName) return static_cast<int32_t>(i);
    return -1;
}

void TyreCollide::start() {
    // A terrain set in the scene wins. The choice must come before the lookups below, which read
    // its layers.
    if (!terrain && playerTransform) terrain = dl::Terrain::activeAt(playerTransform->position());
    terrainData = terrain ? &terrain->terrainData : nullptr;
    if (!terrain) offTerrain("there is no terrain under the rider");
    waterTextureIndex = GetTextureIndex("Water");
    grassTextureIndex = GetTextureIndex("Grass");
    rockGrassTextureIndex = GetTextureIndex("RockGrass");
    groundTextureIndex = GetTextureIndex("Ground");
}

void TyreCollide::offTerrain(const std::string& why) {
    // One flag serves every reason, so the first warning silences the later ones.
    if (warned_) return;
    warned_ = true;
    dl::Debug::warning("TyreCollide on " + gameObject().name + ": " + why + ", so no surface is shown");
}

void TyreCollide::update() {
    if (!terrain || !playerTransform) return;
    if (!terrain->gameObject().activeInHierarchy()) {
        offTerrain("its terrain " + terrain->gameObject().name + " is switched off");
        return;
    }
    const dl::TerrainData& data = terrain->terrainData;
    dl::Vec3 rider = playerTransform->position();
    dl::Vec3 origin = terrain->gameObject().position();
    if (data.size.x <= 0 || data.size.z <= 0) return;
    // Scales the offset from the terrain's corner to a cell number: 250 into a width of 500, with
    // 512 cells, gives 255.5, which rounds to 256. The last cell is 511, hence the minus one.
    int x = static_cast<int>(dl::roundHalfEven((rider.x - origin.x) / data.size.x * static_cast<float>(data.alphamapWidth - 1)));
    int z = static_cast<int>(dl::roundHalfEven((rider.z - origin.z) / data.size.z * static_cast<float>(data.alphamapHeight - 1)));
    if (x < 0 || z < 0 || x >= data.alphamapWidth || z >= data.alphamapHeight) {
        offTerrain("the rider is outside its terrain " + terrain->gameObject().name);
        return;
    }

    struct Surface {
        int32_t layer;
        const dl::Ref<dl::GameObject>& effect;
        const char* message;
    };
    const Surface surfaces[] = {
        {waterTextureIndex, water, "Player is on water!"},
        {grassTextureIndex, grass, "Player is on grass!"},
        {rockGrassTextureIndex, rockGrass, "Player is on rock grass!"},
        {groundTextureIndex, Ground, "Player is on ground!"},
    };
    for (const Surface& s : surfaces) {
        // A layer the terrain lacks (index -1) never weighs anything.
        float w = s.layer >= 0 && static_cast<size_t>(s.layer) < data.layers.size() ? data.alphamap(x, z, s.layer) : 0.0f;
        // A layer must weigh more than half, so an even 0.5 and 0.5 blend shows neither. All four
        // are visited each time, which switches off the effect of the surface just left.
        if (w > 0.5f) {
            dl::Debug::log(s.message);
            if (s.effect) s.effect->setActive(true);
        } else if (s.effect) {
            s.effect->setActive(false);
        }
    }
}

DL_DESCRIBE(TyreCollide, dl::Component) {
    d.field("terrain", &TyreCollide::terrain)
        .field("playerTransform", &TyreCollide::playerTransform)
        .field("waterTextureIndex", &TyreCollide::waterTextureIndex)
        .field("grassTextureIndex", &TyreCollide::grassTextureIndex)
        .field("rockGrassTextureIndex", &TyreCollide::rockGrassTextureIndex)
        .field("groundTextureIndex", &TyreCollide::groundTextureIndex)
        .field("water", &TyreCollide::water)
        .field("grass", &TyreCollide::grass)
        .field("rockGrass", &TyreCollide::rockGrass)
        .field("Ground", &TyreCollide::Ground);
}
