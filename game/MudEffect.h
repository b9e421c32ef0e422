// On the bike: inside a mud volume the bike drags and its wheels lose grip.
#pragma once
#include "platform/GameObject.h"

class MudEffect : public dl::Component {
    DL_COMPONENT(MudEffect)
public:
    float mudFrictionMultiplier = 0.5f;
    void onTriggerEnter(dl::Collider& other) override;
    void onTriggerExit(dl::Collider& other) override;

private:
    void scaleGrip(float factor);
};
