// Particle simulation on scaled time: emission at a rate (and a burst on play), up to the maximum,
// from a box around the object, moving along the object's forward axis; ageing, gravity and
// removal in a fixed order, with its own random sequence so two runs emit the same particles.
// The live particles sit in one buffer reserved up to the maximum: nothing is allocated per frame.
#include "platform/Particles.h"

#include <algorithm>
#include <mutex>
#include <cmath>

#include "platform/Time.h"

namespace dl {

DL_DESCRIBE(ParticleSystem, Component) {
    d.field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("looping", &ParticleSystem::looping)
        .field("duration", &ParticleSystem::duration)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColorMin", &ParticleSystem::startColorMin)
        .field("startColorMax", &ParticleSystem::startColorMax)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("burstCount", &ParticleSystem::burstCount)
        .field("shapeScale", &ParticleSystem::shapeScale)
        .field("velocityScale", &ParticleSystem::velocityScale)
        .field("look", &ParticleSystem::look)
        .field("playing", &ParticleSystem::playing_)
        .op("play", &ParticleSystem::play)
        .op("stop", &ParticleSystem::stop)
        .op("clear", &ParticleSystem::clear);
}

namespace {
constexpr float kGravity = 9.81f;

// xorshift32: small, fast, and the same on every machine.
float nextRandom(uint32_t& s) {
    if (s == 0) s = 0x9e3779b9u;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(s >> 8) * (1.0f / 16777216.0f);
}
}  // namespace

namespace {
// The buffers of destroyed particle systems, for the next ones (at most kSpares kept).
constexpr size_t kSpares = 512;
std::mutex g_sparesMutex;
std::vector<std::vector<Particle>>& spares() {
    static auto* s = new std::vector<std::vector<Particle>>();  // outlives every system
    return *s;
}
}  // namespace

void ParticleBuffer::adoptSpare() {
    {
        std::lock_guard lock(g_sparesMutex);
        auto& s = spares();
        if (!s.empty()) {
            swap(s.back());
            s.pop_back();
        }
    }
    clear();
    reserve(kRoom);
}

void ParticleBuffer::giveBack() {
    if (capacity() == 0) return;
    clear();
    std::lock_guard lock(g_sparesMutex);
    auto& s = spares();
    if (s.size() >= kSpares) return;
    if (s.capacity() == 0) s.reserve(kSpares);
    s.emplace_back();
    s.back().swap(*this);
}

void ParticleSystem::awake() {
    // Room beyond the buffer's usual while the scene is built (emit makes it for a maximum raised later).
    if (maxParticles > 0) particles_.reserve(static_cast<size_t>(maxParticles));
    if (playOnAwake) play();
}

void ParticleSystem::play() {
    if (playing_) return;
    playing_ = true;
    playTime_ = 0;
    emitAccumulator_ = 0;
    if (burstCount > 0) emit(burstCount);
}

void ParticleSystem::stop() {
    playing_ = false;
    emitAccumulator_ = 0;
}

void ParticleSystem::clear() {
    particles_.clear();
    head_ = 0;
}

int ParticleSystem::getParticles(std::vector<Particle>& out) const {
    size_t n = std::min(out.size(), particles_.size() - head_);
    std::copy_n(particles_.begin() + static_cast<long>(head_), n, out.begin());
    return static_cast<int>(n);
}

void ParticleSystem::setParticles(const std::vector<Particle>& in, int count) {
    size_t n = std::min(in.size(), static_cast<size_t>(std::max(0, count)));
    if (maxParticles >= 0) n = std::min(n, static_cast<size_t>(maxParticles));
    particles_.assign(in.begin(), in.begin() + static_cast<long>(n));
    head_ = 0;
}

void ParticleSystem::emit(int n) {
    int room = std::max(0, maxParticles - particleCount());
    n = std::min(n, room);
    if (n <= 0) return;
    // The dead at the front make room once the buffer's end is reached.
    if (particles_.size() + static_cast<size_t>(n) > particles_.capacity() && head_ > 0) {
        particles_.erase(particles_.begin(), particles_.begin() + static_cast<long>(head_));
        head_ = 0;
    }
    if (particles_.capacity() < static_cast<size_t>(maxParticles)) particles_.reserve(static_cast<size_t>(maxParticles));
    GameObject& g = gameObject();
    Vec3 origin = g.position();
    Quat rot = g.rotation();
    Vec3 dir = rot * Vec3::forward();
    for (int i = 0; i < n; ++i) {
        Particle p;
        Vec3 local{(nextRandom(seed) - 0.5f) * shapeScale.x, (nextRandom(seed) - 0.5f) * shapeScale.y, (nextRandom(seed) - 0.5f) * shapeScale.z};
        p.position = origin + rot * local;
        p.velocity = dir * startSpeed;
        p.startSize = startSize;
        p.startColor = Color::lerp(startColorMin, startColorMax, nextRandom(seed));
        p.startLifetime = startLifetime;
        p.remainingLifetime = startLifetime;
        particles_.push_back(p);
    }
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0) return;
    // Age and move; the dead go, the rest keep their order. The oldest die first and only step
    // past the front, so the others are not moved down the buffer each frame.
    Vec3 fall{0, -kGravity * gravityModifier * dt, 0};
    Particle* all = particles_.data();
    const size_t n = particles_.size();
    size_t first = head_;
    while (first < n && all[first].remainingLifetime - dt <= 0) ++first;
    size_t keep = first;
    for (size_t i = first; i < n; ++i) {
        float left = all[i].remainingLifetime - dt;
        if (left <= 0) continue;
        if (keep != i) all[keep] = all[i];
        Particle& p = all[keep++];
        p.remainingLifetime = left;
        p.velocity += fall;
        p.position += p.velocity * dt;
    }
    particles_.resize(keep);
    head_ = first;
    if (head_ == keep) clear();
    if (maxParticles >= 0 && particleCount() > maxParticles) particles_.resize(head_ + static_cast<size_t>(maxParticles));
    if (!playing_) return;
    playTime_ += dt;
    emitAccumulator_ += std::max(0.0f, rateOverTime) * dt;
    int due = static_cast<int>(std::floor(emitAccumulator_));
    emitAccumulator_ -= static_cast<float>(due);
    emit(due);
    if (!looping && playTime_ >= duration) playing_ = false;
}

void ParticleSystem::update() { simulate(Time::deltaTime()); }

}  // namespace dl
