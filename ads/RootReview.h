// The rate-us document ("Rate_Us_V_1"). Kept by the coordinator; nothing reads its fields yet.
#pragma once
#include <cstdint>

#include "platform/Reflect.h"

struct IngameReview {
    DL_RECORD(IngameReview)
    bool enabled = false;
    int32_t level_number = 0;
    int32_t stars_count = 0;
};

struct Rateus {
    DL_RECORD(Rateus)
    bool enabled = false;
    IngameReview ingame_review;
};

struct RootReview {
    DL_RECORD(RootReview)
    Rateus rateus;
};
