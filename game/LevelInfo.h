// The level catalogue of the race scene: one LevelInfo per mode, indexed by level index, with the
// per-level AI start poses and path holders. Scene data, read only by the race logic.
#pragma once
#include <vector>

#include "game/SpawnPoints_SO.h"
#include "platform/GameObject.h"

// The AI start poses of one level, one per AI slot.
struct SPInfo {
    DL_RECORD(SPInfo)
public:
    std::vector<dl::Ref<dl::GameObject>> AI_SP;
};

// The objects carrying each AI slot's waypoint path on one level.
struct PathInfo {
    DL_RECORD(PathInfo)
public:
    std::vector<dl::Ref<dl::GameObject>> AI_Path;
};

struct LevelInfo {
    DL_RECORD(LevelInfo)
public:
    // Its length is the number of levels of the mode, which bounds unlocking.
    std::vector<dl::Ref<dl::GameObject>> levelObject;
    std::vector<dl::Ref<dl::GameObject>> ConfettiPos;
    // Raced against with the bikes from index 3 on; its length is also the number of AI finishes
    // that decides a race for the AI.
    std::vector<dl::Ref<dl::GameObject>> AIObject;
    // Raced against with the dirt bikes 0 to 2.
    std::vector<dl::Ref<dl::GameObject>> DirtAIObject;
    std::vector<SPInfo> AIpoint;
    std::vector<PathInfo> AIpath;
    dl::Ref<dl::GameObject> ConfettiObject;
    std::vector<dl::Ref<dl::GameObject>> RainObject;
    dl::Ref<SpawnPoints_SO> SpawnPointsData;
};
