// The player's start pose of every level of a mode, as a data object in the scene.
#pragma once
#include <vector>

#include "platform/GameObject.h"

struct SpawnPoint {
    DL_RECORD(SpawnPoint)
public:
    dl::Vec3 position;
    dl::Quat rotation;
};

class SpawnPoints_SO : public dl::Component {
    DL_COMPONENT(SpawnPoints_SO)
public:
    // Indexed by level index.
    std::vector<SpawnPoint> spawnPoints;
};
