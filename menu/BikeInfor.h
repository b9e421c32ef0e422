// One bike of the garage, in garage order: its price (0: free), its four stats on a 0 to 100 scale
// and its showroom model.
#pragma once
#include <cstdint>

#include "platform/GameObject.h"

struct BikeInfor {
    DL_RECORD(BikeInfor)
    int32_t Price = 0;
    float Power = 0;
    float Handling = 0;
    float Break = 0;
    float Nitro = 0;
    dl::Ref<dl::GameObject> Bike;
};
