// A cloud of stretched particle lines kept around the camera, shown only while the camera moves
// fast. Lines that fall behind wrap to the far side of the cube, so the field never runs out.
#pragma once
#include <vector>

#include "platform/GameObject.h"
#include "platform/Particles.h"

class SpeedLines : public dl::Component {
    DL_COMPONENT(SpeedLines)
public:
    // The platform keeps the main, emission and renderer settings on the one particle system,
    // so these three name the same component.
    dl::Ref<dl::ParticleSystem> ParticleSystem;
    dl::Ref<dl::ParticleSystem> emission;
    dl::Ref<dl::ParticleSystem> ParticleRenderer;
    dl::Ref<dl::ParticleSystem> ParticlesMain;
    std::vector<dl::Particle> particles;  // working copy of the live lines, reused
    dl::Ref<dl::GameObject> camera;
    float minSpeed = 20;
    float spawnDistance = 10;
    float margin = 2;
    float spawnWidth = 20;
    float PositionUpdateDelay = 0.1f;
    float PositionUpdateTimeRemaining = 0;
    bool isInitialized = false;
    dl::Vec3 lastpos;
    bool UpdateAtRuntime = false;
    float LinesSize = 0.02f;
    dl::Color LinesColor1{1, 1, 1, 0.7f};
    dl::Color LinesColor2{0.7f, 0.7f, 0.7f, 0.7f};
    int32_t LinesCount = 500;
    float LinesStretching = 0.035f;

    void SetParticleProperties();
    void start() override;
    void lateUpdate() override;
};
