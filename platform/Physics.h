// Physics kinds. Components hold the state the game reads and writes; the physics backend copies
// it into the simulation before each fixed step and the results back after it. A pose set by code
// on an object with a body moves the body there (a teleport) at the next step.
//
// Triggers: a pair reports enter and exit only when at least one of the two colliders moves with
// a rigid body (static geometry never walks into a static volume). Both sides hear it: every
// component on each collider's object and on its rigid body's object. Kinematic bodies follow
// their object's pose and report no velocity. A collider that is disabled, or whose object is
// deactivated or destroyed, leaves every volume it was in. A body and the bodies on objects below
// it form one rig (a rider and its wheels): its parts neither collide nor trigger each other.
#pragma once
#include "platform/GameObject.h"

namespace dl {

// Backend bookkeeping held by a component; a copy of the component starts without it.
struct BackendLink {
    void* entry = nullptr;
    uint64_t serial = 0;  // order of first arrival in the simulation, for a stable contact order
    BackendLink() = default;
    BackendLink(const BackendLink&) {}
    BackendLink& operator=(const BackendLink&) { return *this; }
};

enum RigidbodyConstraints : int32_t {
    FreezeNone = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};

enum class ForceMode { Force, Impulse, VelocityChange, Acceleration };

class Rigidbody : public Component {
    DL_COMPONENT(Rigidbody)
public:
    float mass = 1;
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    int32_t constraints = FreezeNone;  // RigidbodyConstraints bits
    Vec3 velocity;
    Vec3 angularVelocity;  // radians per second, world axes
    Vec3 centerOfMass;     // local offset

    void sleep() { sleepRequested_ = true; asleep_ = true; }
    void wakeUp() { asleep_ = false; wakeRequested_ = true; }
    bool isSleeping() const { return asleep_; }
    // Applied at the next step.
    void addForce(Vec3 f, ForceMode m = ForceMode::Force);
    void addTorque(Vec3 t, ForceMode m = ForceMode::Force);
    void addForceAtPosition(Vec3 f, Vec3 worldPoint, ForceMode m = ForceMode::Force);

    // Backend bookkeeping.
    struct Pending {
        Vec3 force, torque, impulse, angularImpulse;
        // Torques given as accelerations or velocity changes: scaled by the inertia in the step.
        Vec3 angularAcceleration, angularVelocityChange;
    } pending;
    bool sleepRequested_ = false, wakeRequested_ = false, asleep_ = false;

    void onEnable() override;
    void onDisable() override;
    BackendLink link_;
};

// Base of the shapes. A trigger reports contacts instead of colliding.
class Collider : public Component {
    DL_COMPONENT(Collider)
public:
    bool isTrigger = false;
    Vec3 center;
    // The body this collider moves with: on its object or an ancestor's.
    Rigidbody* attachedRigidbody() const { return gameObject().getComponentInParent<Rigidbody>(); }

    void onEnable() override;
    void onDisable() override;
    BackendLink link_;
};

class BoxCollider : public Collider {
    DL_COMPONENT(BoxCollider)
public:
    Vec3 size = Vec3::one();
};

class SphereCollider : public Collider {
    DL_COMPONENT(SphereCollider)
public:
    float radius = 0.5f;
};

struct WheelFrictionCurve {
    DL_RECORD(WheelFrictionCurve)
public:
    float extremumSlip = 0.4f;
    float extremumValue = 1;
    float asymptoteSlip = 0.8f;
    float asymptoteValue = 0.5f;
    float stiffness = 1;
};

// A raycast wheel of the body above it.
class WheelCollider : public Collider {
    DL_COMPONENT(WheelCollider)
public:
    float radius = 0.35f;
    float suspensionDistance = 0.2f;
    float suspensionSpring = 35000;
    float suspensionDamper = 4500;
    WheelFrictionCurve forwardFriction;
    WheelFrictionCurve sidewaysFriction;
    float motorTorque = 0;
    float brakeTorque = 0;
    float steerAngle = 0;  // degrees
    // Read back after each step.
    bool isGrounded = false;
    float rpm = 0;
    Vec3 contactPoint;
    Ref<GameObject> groundObject;
};

// Pins the rigid body on its object to the world about an axis, as a see-saw's plank turns on its
// pivot. Angles are degrees about `axis` (right-handed) from the pose the body had when the hinge
// was made, which is when the body enters the simulation; the body turns only between the limits.
// A kinematic body is not held by it.
class HingeJoint : public Component {
    DL_COMPONENT(HingeJoint)
public:
    Vec3 anchor;            // a point on the axis, in the object's frame
    Vec3 axis = {1, 0, 0};  // in the object's frame
    bool useLimits = true;
    float lowerLimit = -30;  // degrees
    float upperLimit = 30;
    // Read back after each step.
    float angle = 0;

    void onEnable() override;
    void onDisable() override;
    BackendLink link_;
};

}  // namespace dl
