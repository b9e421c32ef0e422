// A motorbike built as the race scene builds the player's, on real physics, with the measures the
// riding tests read: lean, pitch, tilt and heading in degrees.
#pragma once
#include <algorithm>
#include <cmath>
#include <functional>

#include "PhysicsFixture.h"
#include "platform/BikeKit.h"

namespace dl::test {

class RidingTest : public PhysicsTest {
protected:
    static constexpr float kDegrees = 180.0f / kPi;
    // 180 kg, its box above the wheels, two 0.35 wheels 1.44 apart; facing +z.
    MotorbikeController* bike(Vec3 at, float power = 50) {
        GameObject* g = object("bike", at);
        auto* rb = body(g, 180);
        rb->angularDrag = 0.5f;
        auto* b = g->addComponent<BoxCollider>();
        b->center = {0, 0.7f, 0};
        b->size = {0.5f, 0.9f, 1.9f};
        for (float z : {0.72f, -0.72f}) object(z > 0 ? "front" : "rear", at + Vec3{0, 0.35f, z}, g)->addComponent<WheelCollider>();
        auto* c = g->addComponent<MotorbikeController>();
        c->power = power;
        c->handling = 60;
        c->braking = 45;
        c->nitro = 40;
        rb_ = rb;
        return c;
    }
    // Lean to the bike's right of the world's up, degrees, and its nose up, degrees.
    static float roll(const GameObject& g) {
        Vec3 up = g.rotation() * Vec3::up(), right = g.rotation() * Vec3::right();
        Vec3 flatRight = Vec3{right.x, 0, right.z}.normalized();
        return std::asin(std::clamp(up.dot(flatRight), -1.0f, 1.0f)) * kDegrees;
    }
    static float pitch(const GameObject& g) {
        Vec3 fwd = g.rotation() * Vec3::forward();
        return std::asin(std::clamp(fwd.y, -1.0f, 1.0f)) * kDegrees;
    }
    static float tilt(const GameObject& g) { return std::acos(std::clamp((g.rotation() * Vec3::up()).y, -1.0f, 1.0f)) * kDegrees; }
    // Heading about the vertical, degrees: 0 along +z, growing towards +x.
    static float heading(const GameObject& g) {
        Vec3 f = g.rotation() * Vec3::forward();
        return std::atan2(f.x, f.z) * kDegrees;
    }
    static float turnedBy(float from, float to) {
        float d = std::fmod(to - from + 540.0f, 360.0f) - 180.0f;
        return d;
    }
    // Runs `s` seconds, calling `each` after every frame.
    void ride(double s, const std::function<void()>& each) {
        for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) {
            frames(1);
            each();
        }
    }
    // Throttle that holds about `target` units per second, as a rider would.
    static void holdSpeed(MotorbikeController* c, float target) { c->throttle = c->speed() < target ? 1.0f : 0.0f; }
    // Bumps 0.5 high every 6 units or so, on ground 256 across.
    Terrain* bumpyGround() {
        return terrain({-128, 0, -128}, 256, 2, 257, [](int x, int z) {
            return 0.5f + 0.125f * std::sin(1.1f * static_cast<float>(x)) * std::sin(1.05f * static_cast<float>(z));
        });
    }
    Rigidbody* rb_ = nullptr;
};

}  // namespace dl::test
