/*
 * Keeps a cube of particles centred on the camera and starts or stops the particle system by the
 * camera's speed. The set-up finds the system and sizes the cube. Each late update then moves the
 * object onto the camera, measures speed over short windows, and wraps stray particles by copying
 * them out, shifting them and writing them back. Without a particle system the object still
 * follows the camera.
 */
#include "game/SpeedLines.h"

#include <algorithm>
#include <cmath>

#include "platform/Rendering.h"
#include "platform/Time.h"

namespace {
// Measured speeds this close to the threshold count as reaching it: the positions are floats, and
// a camera at exactly the threshold speed must not flicker below it.
constexpr float kSpeedTolerance = 1e-3f;
}  // namespace

void SpeedLines::start() {
    dl::ParticleSystem* ps = gameObject().getComponent<dl::ParticleSystem>();
    ParticleSystem = ps;
    emission = ps;
    ParticleRenderer = ps;
    ParticlesMain = ps;
    SetParticleProperties();
    // Replaces whatever width was set before. The emission cube and the wrap step both use this
    // value, so a wrapped line lands back inside the region where lines are born.
    spawnWidth = 2 * spawnDistance;
    if (ps) ps->shapeScale = {spawnWidth, spawnWidth, spawnWidth};
    if (!camera) {
        if (dl::Camera* main = dl::Camera::main()) camera = &main->gameObject();
    }
}

void SpeedLines::SetParticleProperties() {
    if (ParticlesMain) {
        ParticlesMain->startSize = LinesSize;
        ParticlesMain->startColorMin = LinesColor1;
        ParticlesMain->startColorMax = LinesColor2;
        // Room for two seconds of emission: 500 lines a second gives a limit of 1000.
        ParticlesMain->maxParticles = 2 * LinesCount;
    }
    if (emission) emission->rateOverTime = static_cast<float>(LinesCount);
    if (ParticleRenderer) ParticleRenderer->velocityScale = LinesStretching;
}

void SpeedLines::lateUpdate() {
    dl::GameObject& self = gameObject();
    if (camera) self.setPosition(camera->position());
    dl::Vec3 pos = self.position();
    if (!isInitialized) {
        // Without this the first measurement would count the jump from the default position as
        // travel and could show the lines at rest.
        lastpos = pos;
        PositionUpdateTimeRemaining = PositionUpdateDelay;
        isInitialized = true;
    }
    if (UpdateAtRuntime) SetParticleProperties();

    PositionUpdateTimeRemaining -= dl::Time::deltaTime();
    if (PositionUpdateTimeRemaining <= 0) {
        // Over the time that really passed since the last measurement, not the nominal delay.
        float elapsed = PositionUpdateDelay - PositionUpdateTimeRemaining;
        // With a delay of 0.1 and seven frames of 0.016, the remaining time ends at -0.012, so the
        // distance is divided by 0.112.
        float speed = elapsed > 0 ? dl::distance(lastpos, pos) / elapsed : 0.0f;
        if (ParticleSystem) {
            if (speed + kSpeedTolerance < minSpeed) ParticleSystem->stop();
            else if (!ParticleSystem->isPlaying()) ParticleSystem->play();
        }
        lastpos = pos;
        PositionUpdateTimeRemaining = PositionUpdateDelay;
    }

    dl::ParticleSystem* ps = ParticleSystem.get();
    if (!ps) return;
    size_t need = static_cast<size_t>(std::max(ps->maxParticles, 0));
    if (particles.size() < need) particles.resize(need);  // grows only with the particle limit
    int live = ps->getParticles(particles);
    float reach = spawnDistance + margin;
    for (int i = 0; i < live; ++i) {
        dl::Vec3& p = particles[static_cast<size_t>(i)].position;
        float* axis[3] = {&p.x, &p.y, &p.z};
        const float centre[3] = {pos.x, pos.y, pos.z};
        for (int a = 0; a < 3; ++a) {
            float d = *axis[a] - centre[a];
            if (std::fabs(d) > reach) *axis[a] += d >= 0 ? -spawnWidth : spawnWidth;
        }
    }
    ps->setParticles(particles, live);
}

DL_DESCRIBE(SpeedLines, dl::Component) {
    d.field("ParticleSystem", &SpeedLines::ParticleSystem)
        .field("emission", &SpeedLines::emission)
        .field("ParticleRenderer", &SpeedLines::ParticleRenderer)
        .field("ParticlesMain", &SpeedLines::ParticlesMain)
        .field("camera", &SpeedLines::camera)
        .field("minSpeed", &SpeedLines::minSpeed)
        .field("spawnDistance", &SpeedLines::spawnDistance)
        .field("margin", &SpeedLines::margin)
        .field("spawnWidth", &SpeedLines::spawnWidth)
        .field("PositionUpdateDelay", &SpeedLines::PositionUpdateDelay)
        .field("PositionUpdateTimeRemaining", &SpeedLines::PositionUpdateTimeRemaining)
        .field("isInitialized", &SpeedLines::isInitialized)
        .field("lastpos", &SpeedLines::lastpos)
        .field("UpdateAtRuntime", &SpeedLines::UpdateAtRuntime)
        .field("LinesSize", &SpeedLines::LinesSize)
        .field("LinesColor1", &SpeedLines::LinesColor1)
        .field("LinesColor2", &SpeedLines::LinesColor2)
        .field("LinesCount", &SpeedLines::LinesCount)
        .field("LinesStretching", &SpeedLines::LinesStretching)
        .op("SetParticleProperties", &SpeedLines::SetParticleProperties);
}
