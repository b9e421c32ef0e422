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
    // Starts from the riding tuning of the game's data (the feel figures below), then scene data.
    MotorbikeController();
    // Stats from the garage, 0..100: turned into power, handling, braking and nitro.
    float power = 50;
    float handling = 50;
    float braking = 50;
    float nitro = 50;
    // Controls, set each frame by the player's input, the on-screen controls or the autoplay bot.
    float throttle = 0;  // -1..1; negative brakes, and reverses once held at a standstill
    float steer = 0;     // -1..1, what the rider asks for; the bars follow it eased (steerEased)
    bool brake = false;
    bool boost = false;  // nitro, while any is left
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
    // Steering feel. The lock falls with speed (halved at steerFalloffSpeed); the bars turn towards
    // the asked steering at steerRiseRate of full lock per second at a standstill, slower with
    // speed (halved at steerRateFalloffSpeed), and come back to centre at steerReturnRate, so a
    // tap is a nudge and a hold a turn.
    float steerFalloffSpeed = 15;
    float steerRiseRate = 5;
    float steerRateFalloffSpeed = 10;
    float steerReturnRate = 8;
    // Hands off, the heading is brought back to the line the bike was on when the bars centred,
    // at this rate per second of heading error.
    float lineHold = 4;
    // Reverse: braking brings the bike to a standstill (below standstillSpeed) and holding the
    // brake there for reverseHoldSeconds puts it in reverse.
    float standstillSpeed = 0.6f;
    float reverseHoldSeconds = 0.35f;
    // Nitro: a full tank lasts nitroSeconds of boost and refills from empty in nitroRefillSeconds.
    float nitroSeconds = 5;
    float nitroRefillSeconds = 12;
    // What the rider and the gauges see: the bars' steering (-1..1), the nitro left (0..1), and
    // whether the nitro is firing and the bike is in reverse this step.
    float steerEased = 0;
    float nitroAmount = 1;
    bool boosting = false;
    bool reversing = false;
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
    float reverseHeld_ = 0;  // seconds the brake has been held at a standstill
    float heldHeading_ = 0;  // radians: the line held while hands off
    void refillNitro(float dt);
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

// The chase camera that follows and looks at a target: behind and above it along its heading
// (`offset` in the heading's frame), turning after it with a lag, its horizon always level. It
// never goes below the ground: something solid and seen between it and the target pulls it in
// along the line of sight, but never nearer than keeps the whole bike in the picture. What is
// thin or unseen (a fence, a tree, a wall that is only a collider) does not pull it in; the
// renderer lets the target show through whatever still stands in front of it. A bike firing its
// nitro widens the camera's field of view.
class VirtualCamera : public Component {
    DL_COMPONENT(VirtualCamera)
public:
    // Starts from the riding tuning of the game's data, then scene data.
    VirtualCamera();
    Ref<GameObject> follow;
    Ref<GameObject> lookAt;
    Vec3 offset{0, 2.5f, -6};
    float damping = 4;          // per second: how fast the camera catches up with the target
    float turnDamping = 5;      // per second: how fast the camera swings round after the heading
    float lookHeight = 1;       // looks at this far above the look-at target
    float minDistance = 3.5f;   // never nearer the target than this, flat, unless pulled in
    float maxLag = 3;           // the trailing point stays this close to the target
    float maxLookDown = 20;     // degrees below level at most, so the horizon stays in the picture
    float groundClearance = 0.6f;  // above the ground under it
    float pullInMargin = 0.3f;     // kept clear of what it pulled in front of
    float pullOutRate = 3;         // per second: easing back out once the way is clear
    float nearestInView = 3.5f;    // pulled in, never nearer the look point than this
    float thinSize = 2;            // a solid whose two smaller sides are under this is seen through
    float seeThroughRadius = 1.2f;   // around the target's middle, what stands in front is thinned out
    float seeThroughShare = 0.7f;    // of what stands there, the share left out
    float nitroFieldOfView = 10;   // degrees added while the nitro fires
    float fieldOfViewRate = 4;     // per second
    void lateUpdate() override;
    // The target's middle, which the renderer keeps clear of what stands between it and the
    // camera; false without a target.
    bool seeThroughCentre(Vec3& centre) const;
    // Does a solid on the line of sight hide the target? Only one that is drawn and not thin.
    bool blocksView(const Collider& c) const;
    bool placed_ = false;  // the first placement snaps instead of easing in
    float heading_ = 0;    // degrees, the heading the camera sits behind
    Vec3 anchor_;          // the point that trails the target, eased
    float pulled_ = 1;     // share of the way out it may go, after a pull-in
    float baseFov_ = -1;   // the camera's own field of view, read at the first placement
};

}  // namespace dl
