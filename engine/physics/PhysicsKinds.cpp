// The physics kinds' descriptions and the parts of them that run outside the step: forces queued
// for the next step, and telling the backend when a body, collider or hinge comes and goes.
#include "engine/physics/BulletPhysics.h"
#include "platform/Physics.h"

namespace dl {

// Makes members of the physics components reachable by name, gathers pushes on bodies, and passes
// enabling and disabling on to the physics backend. Each push is sorted by its mode into one of
// the accumulators in Rigidbody::pending and then wakes the body; several pushes simply add up.
// Nothing here moves a body or empties the accumulators. The enable and disable hooks look up
// BulletPhysics::current() on each call and do nothing when it is null.
DL_DESCRIBE(Rigidbody, Component) {
    d.field("mass", &Rigidbody::mass)
        .field("drag", &Rigidbody::drag)
        .field("angularDrag", &Rigidbody::angularDrag)
        .field("useGravity", &Rigidbody::useGravity)
        .field("isKinematic", &Rigidbody::isKinematic)
        .field("constraints", &Rigidbody::constraints)
        .field("velocity", &Rigidbody::velocity)
        .field("angularVelocity", &Rigidbody::angularVelocity)
        .field("centerOfMass", &Rigidbody::centerOfMass)
        .field("sleeping", &Rigidbody::asleep_)
        .op("sleep", &Rigidbody::sleep)
        .op("wakeUp", &Rigidbody::wakeUp);
}

DL_DESCRIBE(Collider, Component) {
    d.field("isTrigger", &Collider::isTrigger).field("center", &Collider::center);
}

DL_DESCRIBE(BoxCollider, Collider) { d.field("size", &BoxCollider::size); }

DL_DESCRIBE(SphereCollider, Collider) { d.field("radius", &SphereCollider::radius); }

DL_DESCRIBE_RECORD(WheelFrictionCurve) {
    d.field("extremumSlip", &WheelFrictionCurve::extremumSlip)
        .field("extremumValue", &WheelFrictionCurve::extremumValue)
        .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
        .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
        .field("stiffness", &WheelFrictionCurve::stiffness);
}

// Values pass through here unchecked; wheelForces itself lifts a radius below 0.01 to 0.01 and
// takes a negative suspensionDistance as zero.
DL_DESCRIBE(WheelCollider, Collider) {
    d.field("radius", &WheelCollider::radius)
        .field("suspensionDistance", &WheelCollider::suspensionDistance)
        .field("suspensionSpring", &WheelCollider::suspensionSpring)
        .field("suspensionDamper", &WheelCollider::suspensionDamper)
        .field("forwardFriction", &WheelCollider::forwardFriction)
        .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
        .field("motorTorque", &WheelCollider::motorTorque)
        .field("brakeTorque", &WheelCollider::brakeTorque)
        .field("steerAngle", &WheelCollider::steerAngle)
        .field("isGrounded", &WheelCollider::isGrounded)
        .field("rpm", &WheelCollider::rpm)
        .field("contactPoint", &WheelCollider::contactPoint)
        .field("groundObject", &WheelCollider::groundObject);
}

DL_DESCRIBE(HingeJoint, Component) {
    d.field("anchor", &HingeJoint::anchor)
        .field("axis", &HingeJoint::axis)
        .field("useLimits", &HingeJoint::useLimits)
        .field("lowerLimit", &HingeJoint::lowerLimit)
        .field("upperLimit", &HingeJoint::upperLimit)
        .field("angle", &HingeJoint::angle);
}

// Reduces four modes to two sums. With a mass of 200, an Acceleration of 3 adds a force of 600 and
// a VelocityChange of 2 adds an impulse of 400. The mass is read now, so changing it afterwards
// does not rescale what is already queued.
void Rigidbody::addForce(Vec3 f, ForceMode m) {
    switch (m) {
        case ForceMode::Force: pending.force += f; break;
        case ForceMode::Acceleration: pending.force += f * mass; break;
        case ForceMode::Impulse: pending.impulse += f; break;
        case ForceMode::VelocityChange: pending.impulse += f * mass; break;
    }
    wakeUp();
}

// Unlike addForce, keeps all four modes apart: turning an angular acceleration into a torque takes
// the inertia tensor, not one factor like the mass.
void Rigidbody::addTorque(Vec3 t, ForceMode m) {
    switch (m) {
        case ForceMode::Force: pending.torque += t; break;
        case ForceMode::Acceleration: pending.angularAcceleration += t; break;
        case ForceMode::Impulse: pending.angularImpulse += t; break;
        case ForceMode::VelocityChange: pending.angularVelocityChange += t; break;
    }
    wakeUp();
}

// Splits the push into a linear part and a turning part about the centre of mass. A force of (0,
// 0, 10) applied 2 units along x from that centre gives a torque of (0, -20, 0); applied at the
// centre it gives none.
void Rigidbody::addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode m) {
    GameObject& g = gameObject();
    // centerOfMass is in the object's own axes, so it is rotated into the world; the object's
    // scale is not applied to it.
    Vec3 com = g.position() + g.rotation() * centerOfMass;
    Vec3 t = (worldPoint - com).cross(f);
    // An acceleration or a velocity change at a point is a force or an impulse of mass times it.
    switch (m) {
        case ForceMode::Force: pending.force += f; pending.torque += t; break;
        case ForceMode::Acceleration: pending.force += f * mass; pending.torque += t * mass; break;
        case ForceMode::Impulse: pending.impulse += f; pending.angularImpulse += t; break;
        case ForceMode::VelocityChange: pending.impulse += f * mass; pending.angularImpulse += t * mass; break;
    }
    wakeUp();
}

void Rigidbody::onEnable() {
    if (BulletPhysics* p = BulletPhysics::current()) p->added(*this);
}
void Rigidbody::onDisable() {
    if (BulletPhysics* p = BulletPhysics::current()) p->removed(*this);
}
void Collider::onEnable() {
    if (BulletPhysics* p = BulletPhysics::current()) p->added(*this);
}
void Collider::onDisable() {
    if (BulletPhysics* p = BulletPhysics::current()) p->removed(*this);
}
void HingeJoint::onEnable() {
    if (BulletPhysics* p = BulletPhysics::current()) p->added(*this);
}
void HingeJoint::onDisable() {
    if (BulletPhysics* p = BulletPhysics::current()) p->removed(*this);
}

}  // namespace dl
