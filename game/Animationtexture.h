// Scrolls the main texture of its renderer at a constant speed (running water, conveyor tracks).
#pragma once
#include "platform/GameObject.h"

class Animationtexture : public dl::Component {
    DL_COMPONENT(Animationtexture)
public:
    dl::Vec2 Animationspeed{-0.5f, 0};  // texture units per second
    dl::Vec2 uvOffset;
    void lateUpdate() override;
};
