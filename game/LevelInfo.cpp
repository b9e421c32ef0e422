/*
 * Registers the members of the catalogue records under text names, so a renamed member needs its
 * string looked at too; LevelInfo holds lists of the two small records described before it.
 */
#include "game/LevelInfo.h"

DL_DESCRIBE_RECORD(SPInfo) { d.field("AI_SP", &SPInfo::AI_SP); }

DL_DESCRIBE_RECORD(PathInfo) { d.field("AI_Path", &PathInfo::AI_Path); }

DL_DESCRIBE_RECORD(LevelInfo) {
    d.field("levelObject", &LevelInfo::levelObject)
        .field("ConfettiPos", &LevelInfo::ConfettiPos)
        .field("AIObject", &LevelInfo::AIObject)
        .field("DirtAIObject", &LevelInfo::DirtAIObject)
        .field("AIpoint", &LevelInfo::AIpoint)
        .field("AIpath", &LevelInfo::AIpath)
        .field("ConfettiObject", &LevelInfo::ConfettiObject)
        .field("RainObject", &LevelInfo::RainObject)
        .field("SpawnPointsData", &LevelInfo::SpawnPointsData);
}
