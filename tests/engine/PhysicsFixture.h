// An engine with Bullet physics, and small builders for bodies, volumes and terrains.
#pragma once
#include <string>
#include <vector>

#include "engine/physics/BulletPhysics.h"
#include "platform/Physics.h"
#include "platform/Terrain.h"
#include "support/EngineFixture.h"

namespace dl::test {

// Sets a test up with an engine running Bullet and gives it short builders that attach components
// to named objects and return raw pointers for further tuning. The base class builds the engine
// first, so the constructor can pass it to Bullet and keep the reference it gets back. A test
// places an object, adds a collider and perhaps a body, then runs frames.
class PhysicsTest : public EngineTest {
protected:
    PhysicsTest() : physics(useBulletPhysics(engine)) {}

    GameObject* object(const std::string& name, Vec3 pos, GameObject* parent = nullptr) {
        GameObject* g = createObject(name, parent);
        g->setPosition(pos);
        return g;
    }
    BoxCollider* box(GameObject* g, Vec3 size = Vec3::one(), bool trigger = false) {
        auto* c = g->addComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    Rigidbody* body(GameObject* g, float mass = 1, bool gravity = true) {
        auto* rb = g->addComponent<Rigidbody>();
        rb->mass = mass;
        rb->useGravity = gravity;
        return rb;
    }
    // A terrain with its corner at `corner`, heights from f(x, z) in 0..1 of `height`.
    template <class F>
    Terrain* terrain(Vec3 corner, float side, float height, int res, F f) {
        GameObject* g = object("terrain", corner);
        auto* t = g->addComponent<Terrain>();
        TerrainData& d = t->terrainData;
        d.size = {side, height, side};
        d.heightmapResolution = res;
        d.heights.assign(static_cast<size_t>(res * res), 0.0f);
        for (int z = 0; z < res; ++z)
            for (int x = 0; x < res; ++x) d.heights[static_cast<size_t>(z * res + x)] = f(x, z);
        // Raised after the heights are filled in, so the new revision stands for the finished map.
        ++d.heightsRevision;
        return t;
    }
    Terrain* flatGround(float level = 0, float side = 100) {
        // A height of 0.1 of 10 is 1 unit, which cancels the corner's level - 1: the surface lies
        // at `level`, centred on the origin.
        return terrain({-side / 2, level - 1, -side / 2}, side, 10, 9, [](int, int) { return 0.1f; });
    }
    BulletPhysics& physics;
};

}  // namespace dl::test
