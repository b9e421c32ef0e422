// Shows the effect of the terrain surface under the rider (water, grass, rock grass or ground),
// read from the terrain's layer weights at the rider's position.
#pragma once
#include <string>

#include "platform/GameObject.h"
#include "platform/Terrain.h"

class TyreCollide : public dl::Component {
    DL_COMPONENT(TyreCollide)
public:
    // Left unset on a bike that serves every mode: it then reads the terrain under the rider when
    // it starts, the ground of whichever mode and level it was placed on.
    dl::Ref<dl::Terrain> terrain;
    dl::Ref<dl::GameObject> playerTransform;
    // The terrain's data, taken at start; only read while `terrain` is alive.
    const dl::TerrainData* terrainData = nullptr;
    int32_t waterTextureIndex = -1, grassTextureIndex = -1, rockGrassTextureIndex = -1, groundTextureIndex = -1;
    dl::Ref<dl::GameObject> water, grass, rockGrass, Ground;

    int32_t GetTextureIndex(const std::string& textureName) const;
    void start() override;
    void update() override;

private:
    // A terrain that is switched off or not under the rider is scene data gone wrong: said once.
    void offTerrain(const std::string& why);
    bool warned_ = false;
};
