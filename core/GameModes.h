// The menu's in-memory mode. The stored "GameMode" key holds the mode number: the value plus 1.
#pragma once
#include "platform/Reflect.h"

enum GameModes { RaceMode = 0, StuntMode = 1, ArenaMode = 2, ChallengeMode = 3 };
DL_ENUM(GameModes, RaceMode, StuntMode, ArenaMode, ChallengeMode)
