// Spins its object about its own axes on unscaled time, so AI wheels keep turning during a pause.
#pragma once
#include "platform/GameObject.h"

class Rotate : public dl::Component {
    DL_COMPONENT(Rotate)
public:
    int32_t speed = 0;
    // Axis and rate per unit of speed, degrees per second.
    dl::Vec3 Vector3;
    void update() override;
};
