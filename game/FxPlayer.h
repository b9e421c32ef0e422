// The fireworks of one finish: a set of particle systems started and stopped together.
#pragma once
#include <vector>

#include "platform/GameObject.h"
#include "platform/Particles.h"

class FxPlayer : public dl::Component {
    DL_COMPONENT(FxPlayer)
public:
    std::vector<dl::Ref<dl::ParticleSystem>> FireWorkFx;
    void PlayFx();
    void StopFx();
};
