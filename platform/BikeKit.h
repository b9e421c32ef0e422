// The bike kit the race uses: the player's motorbike controller (riding, crash), the rider
// animation singleton, the AI riders' waypoint path follower and the virtual camera.
#pragma once
#include <vector>

#include "platform/GameObject.h"
#include "platform/Physics.h"

namespace dl {

// Drives a bike body through its wheel colliders from the riding controls.
class MotorbikeController : public Component {
    DL_COMPONENT(MotorbikeController)
public:
    // Stats from the garage, 0..100: turned into power, handling, braking and nitro.
    float power = 50;
    float handling = 50;
    float braking = 50;
    float nitro = 50;
    // Controls, set each frame by the player's input, the on-screen controls or the autoplay bot.
    float throttle = 0;  // -1..1 (negative: reverse)
    float steer = 0;     // -1..1
    bool brake = false;
    bool boost = false;
    // Set by Crash(); the rider falls and, unless something keeps setting it, the kit clears it
    // and the rider gets back on 2 seconds of scaled time later.
    bool crash = false;
    float crashRecoverSeconds = 2;
    void Crash();
    float speed() const;  // units per second along the ground

    void update() override;
    void fixedUpdate() override;
    float crashTimer = 0;

    // Riding tuning, reached at a stat of 100 (a stat of 0 gives a third of it): drive torque on
    // the rear wheel, brake torque, steering lock in degrees, the boost's torque (and top speed)
    // factor, and the top speed in units per second.
    float maxMotorTorque = 900;
    float maxBrakeTorque = 2400;
    float maxSteerAngle = 32;
    float maxBoost = 1.6f;
    float maxSpeed = 50;
    // Keeps the two-wheeler upright about its length (per second², per second), and levels it
    // gently in the air.
    float uprightStiffness = 150;
    float uprightDamping = 24;
    float airPitchStiffness = 6;
    // How hard, per second, the turn is held to the rate the steering asks for on the ground.
    float yawHold = 6;
    // Most the rider leans into a turn, degrees.
    float maxLeanAngle = 35;
    // True from a crash until the rider is back on the bike.
    bool riderDown = false;
    // The wheels it drives: found among its descendants at start (front: the farthest forward).
    Ref<WheelCollider> frontWheel;
    Ref<WheelCollider> rearWheel;
    void start() override;

    // Bookkeeping: the flag was cleared by the timer and the rider gets up unless it is set again.
    bool getUpPending_ = false;
    bool crashSeen_ = false;
    float lean_ = 0;  // radians, to the right
    void findWheels();
};

// The rider's animation state. `isTiger` false means a chaser caught the rider.
class RiderAnimation : public Component {
    DL_COMPONENT(RiderAnimation)
public:
    static Ref<RiderAnimation> instance;
    bool isTiger = true;
    bool fallen = false;
    void awake() override;
    void update() override;
};

// Waypoints as the positions of its children, in order.
class WaypointPath : public Component {
    DL_COMPONENT(WaypointPath)
public:
    bool loop = false;
    void points(std::vector<Vec3>& out) const;
};

// Carries its object along the assigned path over the terrain at `speed` while enabled.
class WaypointPathFollower : public Component {
    DL_COMPONENT(WaypointPathFollower)
public:
    Ref<WaypointPath> path;
    float speed = 12;          // units per second
    float turnSpeed = 180;     // degrees per second
    float heightOffset = 0;    // above the ground
    int32_t currentWaypoint = 0;
    bool finished = false;
    void update() override;
};

// The camera rig that follows and looks at a target.
class VirtualCamera : public Component {
    DL_COMPONENT(VirtualCamera)
public:
    Ref<GameObject> follow;
    Ref<GameObject> lookAt;
    Vec3 offset{0, 2.5f, -6};
    float damping = 4;
    void lateUpdate() override;
    bool placed_ = false;  // the first placement snaps instead of easing in
};

}  // namespace dl
