// The raycast wheel: a spring and damper along the suspension, and grip in the ground plane that
// drives, brakes and holds the wheel against sliding, limited by the load on the wheel times the
// friction curve's peak value times its stiffness (so halving the stiffness halves the grip).
#pragma once
#include "platform/Physics.h"

namespace dl {

struct WheelContact {
    Vec3 up;             // suspension direction, world (the wheel's up)
    Vec3 forward;        // the wheel's heading after steering, world
    bool hit = false;    // the ray from the top of the suspension found ground
    float distance = 0;  // from the top of the suspension to the ground along -up
    Vec3 point, normal;  // ground contact
    Vec3 velocity;       // of the body at the wheel's centre
    // The body: how it answers a push at a point (inverse mass, inverse inertia in world axes as
    // rows, centre of mass), and how many grounded wheels share it.
    float invMass = 1;
    Vec3 invInertia[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 centerOfMass;
    int sharedBy = 1;
    // The ground's, when it is a body that moves (a see-saw's plank): the push is shared between
    // the two, so a light plank under a heavy bike is not shoved further than one step can stop.
    bool groundMoves = false;
    float groundInvMass = 0;
    Vec3 groundInvInertia[3];
    Vec3 groundCenterOfMass;
    float dt = 0.02f;
};

struct WheelResult {
    bool grounded = false;
    Vec3 suspension;      // force along up, applied at the contact
    Vec3 grip;            // force in the ground plane, applied at the wheel's centre
    Vec3 gripPoint;
    float angularVelocity = 0;  // radians per second about the axle
};

WheelResult wheelForces(const WheelCollider& w, const WheelContact& c, float angularVelocity);

}  // namespace dl
