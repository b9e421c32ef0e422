// The physics backend on Bullet: rigid bodies with box and sphere colliders, trigger volumes,
// raycast wheels, hinges to the world and heightfield terrains, stepped on the engine's fixed step.
//
// The physics kinds (platform/Physics.h, platform/Terrain.h) tell the backend when they are enabled
// and disabled; what they add is built at the next step, what they drop is taken out at once. Each
// step copies the components' state in (poses set by code are teleports, kinematic bodies follow
// their objects), steps the world, and copies poses, velocities and wheel contacts back. Trigger
// contacts are worked out from the step's contact manifolds and held until deliverTriggers.
#pragma once
#include <memory>

#include "engine/core/Engine.h"
#include "platform/Math.h"

namespace dl {

class Component;
class Collider;

class BulletPhysics final : public PhysicsBackend {
public:
    BulletPhysics();
    ~BulletPhysics() override;
    void step(float dt) override;
    void deliverTriggers() override;

    // The engine's backend when it is this kind, else nullptr.
    static BulletPhysics* current();
    // A rigid body, collider, hinge or terrain became enabled and active / stopped being so.
    void added(Component& c);
    void removed(Component& c);

    Vec3 gravity() const;
    void setGravity(Vec3 g);
    // The first solid static geometry or terrain on the segment from `from` to `to` (bodies and
    // trigger volumes are not in the way): true with the share of the way to it in `fraction`.
    // With `counts`, a static collider it turns down is passed through (the terrain never is).
    using RayFilter = bool (*)(const Collider& hit, const void* context);
    bool raycastStatic(Vec3 from, Vec3 to, float* fraction, RayFilter counts = nullptr, const void* context = nullptr) const;
    // What is in the simulation now (for tests and benchmarks).
    int bodyCount() const;
    int triggerPairCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Gives the engine a Bullet backend: the game and the tests put physics in this way.
BulletPhysics& useBulletPhysics(Engine& engine);

}  // namespace dl
