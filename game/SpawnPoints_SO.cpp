/*
 * Registers the pose record and the component's pose list as described fields.
 */
#include "game/SpawnPoints_SO.h"

DL_DESCRIBE_RECORD(SpawnPoint) { d.field("position", &SpawnPoint::position).field("rotation", &SpawnPoint::rotation); }

DL_DESCRIBE(SpawnPoints_SO, dl::Component) { d.field("spawnPoints", &SpawnPoints_SO::spawnPoints); }
