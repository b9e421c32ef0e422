// Particle systems: emission, start values, live particles that code may read and write, and a
// stretched-line renderer setting. Simulated on scaled time.
#pragma once
#include <algorithm>
#include <vector>

#include "platform/GameObject.h"

namespace dl {

struct Particle {
    Vec3 position;  // world space
    Vec3 velocity;
    float startSize = 0.1f;
    Color startColor;
    float startLifetime = 1;
    float remainingLifetime = 1;
};

// The live particles. Each buffer has room for the usual maximum from the moment its system is
// created or copied with its scene, so an effect first played mid-race (rain, a splash) allocates
// nothing then; buffers of destroyed systems are kept for the next scene's, so reloading a level
// neither allocates them again nor scatters them over the heap.
class ParticleBuffer : public std::vector<Particle> {
public:
    static constexpr size_t kRoom = 1000;
    ParticleBuffer() { adoptSpare(); }
    ParticleBuffer(const ParticleBuffer& o) : std::vector<Particle>() {
        adoptSpare();
        insert(end(), o.begin(), o.end());
    }
    ParticleBuffer& operator=(const ParticleBuffer& o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    ~ParticleBuffer() { giveBack(); }

private:
    void adoptSpare();
    void giveBack();
};

class ParticleSystem : public Component {
    DL_COMPONENT(ParticleSystem)
public:
    // Main settings.
    bool playOnAwake = true;
    bool looping = true;
    float duration = 5;
    float startLifetime = 2;
    float startSpeed = 1;
    float startSize = 0.1f;
    Color startColorMin{1, 1, 1, 1};
    Color startColorMax{1, 1, 1, 1};
    int32_t maxParticles = static_cast<int32_t>(ParticleBuffer::kRoom);
    float gravityModifier = 0;
    // Emission and shape.
    float rateOverTime = 10;
    int32_t burstCount = 0;   // particles emitted at once on play
    Vec3 shapeScale = Vec3::one();  // emitter box
    // Renderer.
    float velocityScale = 0;  // stretch along the velocity
    std::string look = "spark";

    void play();
    void stop();  // emission stops; live particles fade out
    void clear();
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(particles_.size() - head_); }
    // Copies up to out.size() live particles into out; returns how many.
    int getParticles(std::vector<Particle>& out) const;
    void setParticles(const std::vector<Particle>& in, int count);
    void simulate(float dt);

    void awake() override;
    void update() override;
    uint32_t seed = 12345;  // deterministic emission

private:
    void emit(int n);
    bool playing_ = false;
    float emitAccumulator_ = 0;
    float playTime_ = 0;
    ParticleBuffer particles_;
    size_t head_ = 0;  // the live particles are particles_[head_...]
};

}  // namespace dl
