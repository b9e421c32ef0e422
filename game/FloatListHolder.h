// A list of numbers as a data object in the scene: the stunt time allowances, in seconds, by level.
#pragma once
#include <vector>

#include "platform/GameObject.h"

class FloatListHolder : public dl::Component {
    DL_COMPONENT(FloatListHolder)
public:
    std::vector<float> floatDataList;
};
