#include "engine/physics/WheelModel.h"

#include <algorithm>
#include <cmath>

namespace dl {

namespace {
float clampAbs(float v, float limit) { return std::max(-limit, std::min(limit, v)); }
// A wheel off the ground keeps spinning, slowing a little, sped up or held by its torques.
constexpr float kAirSpinInertia = 1.5f;
constexpr float kAirSpinDecay = 0.98f;
constexpr float kRollingResistance = 0.012f;
}  // namespace

WheelResult wheelForces(const WheelCollider& w, const WheelContact& c, float omega) {
    WheelResult r;
    float radius = std::max(w.radius, 0.01f);
    float travel = std::max(w.suspensionDistance, 0.0f) + radius;
    if (!c.hit || c.distance > travel) {
        omega += w.motorTorque / kAirSpinInertia * c.dt;
        float brake = w.brakeTorque / kAirSpinInertia * c.dt;
        omega = std::fabs(omega) <= brake ? 0.0f : omega - std::copysign(brake, omega);
        r.angularVelocity = omega * kAirSpinDecay;
        return r;
    }
    r.grounded = true;
    float dt = std::max(c.dt, 1e-4f);
    Vec3 center = c.point + c.up * radius;
    Vec3 arm = center - c.centerOfMass;
    // The mass the body shows to a push at the wheel along a direction, this wheel's share of it.
    // Forces are worked out before the step and applied over it, so each is held to what stops
    // that motion within one step: more would overshoot and shake the body apart.
    auto massAlong = [&](Vec3 dir) {
        Vec3 a = arm.cross(dir);
        Vec3 ia{c.invInertia[0].dot(a), c.invInertia[1].dot(a), c.invInertia[2].dot(a)};
        float inv = c.invMass + a.dot(ia);
        if (c.groundMoves) {
            Vec3 g = (center - c.groundCenterOfMass).cross(dir);
            Vec3 ig{c.groundInvInertia[0].dot(g), c.groundInvInertia[1].dot(g), c.groundInvInertia[2].dot(g)};
            inv += c.groundInvMass + g.dot(ig);
        }
        return inv > 1e-9f ? 1.0f / inv / static_cast<float>(std::max(1, c.sharedBy)) : 0.0f;
    };
    float m = massAlong(c.up);
    float k = std::min(w.suspensionSpring, 0.25f * m / (dt * dt));
    float d = std::min(w.suspensionDamper, 0.8f * m / dt);
    float compression = travel - c.distance;
    float extending = c.velocity.dot(c.up);
    float load = std::max(0.0f, k * compression - d * extending);
    r.suspension = c.up * load;

    Vec3 n = c.normal;
    Vec3 fwd = (c.forward - n * c.forward.dot(n)).normalized();
    Vec3 side = n.cross(fwd).normalized();
    float vf = c.velocity.dot(fwd);
    float vs = c.velocity.dot(side);
    float gripF = std::max(0.0f, w.forwardFriction.extremumValue * w.forwardFriction.stiffness) * load;
    float gripS = std::max(0.0f, w.sidewaysFriction.extremumValue * w.sidewaysFriction.stiffness) * load;

    // Along the wheel: drive, then brakes and rolling resistance, which stop the wheel but never
    // push it backwards.
    float stopForce = massAlong(fwd) * std::fabs(vf) / dt;
    float drive = w.motorTorque / radius;
    float resist = std::min(std::max(w.brakeTorque, 0.0f) / radius + kRollingResistance * load, stopForce);
    float along = clampAbs(drive - std::copysign(resist, vf), gripF);
    // Across the wheel: hold against the slide, as far as the grip goes.
    float across = clampAbs(-vs * massAlong(side) / dt, gripS);
    r.grip = fwd * along + side * across;
    r.gripPoint = center;
    r.angularVelocity = vf / radius;
    return r;
}

}  // namespace dl
