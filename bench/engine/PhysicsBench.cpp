// A race-like physics load: a terrain, the player's bike on its wheels, five kinematic AI riders
// on waypoint paths with spinning wheel bodies, volumes, static blocks, speed lines and a camera.
#include <benchmark/benchmark.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cmath>
#include <cstdlib>

#include "support/AllocationCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/BulletPhysics.h"
#include "platform/Animation.h"
#include "platform/BikeKit.h"
#include "platform/Particles.h"
#include "platform/Physics.h"
#include "platform/Terrain.h"

namespace {
// Kept apart from the operator new count: countedAlloc calls malloc directly, so an allocation
// made through it raises this counter and not the other.
std::atomic<uint64_t> g_btAllocs{0};
void* countedAlloc(size_t n) { g_btAllocs.fetch_add(1); return std::malloc(n); }
void countedFree(void* p) { std::free(p); }
}  // namespace

namespace dl {
namespace {

// Multiplies a fixed step onto the current rotation, so the turn is about the object's own x axis
// and builds on whatever the rotation was before.
class Spin : public Component {
    DL_COMPONENT(Spin)
public:
    void update() override { gameObject().localRotation = gameObject().localRotation * Quat::angleAxis(6, Vec3::right()); }
};
DL_DESCRIBE(Spin, Component) {}

// The terrain is filled in first because the bike, volumes and blocks below take their heights
// from it. Everything is created in the current engine, so one must exist before the call.
void buildRace() {
    GameObject* tg = createObject("terrain");
    // Half the terrain's size of 400, so the ground runs from -200 to 200 in x and z, with the
    // bike at its middle.
    tg->setPosition({-200, 0, -200});
    auto* t = tg->addComponent<Terrain>();
    t->terrainData.size = {400, 20, 400};
    t->terrainData.heightmapResolution = 129;
    // Rows go by z with x running fastest, 129 * 129 = 16641 samples to match the resolution set
    // above. The values stay between 0.2 and 0.4.
    for (int z = 0; z < 129; ++z)
        for (int x = 0; x < 129; ++x)
            t->terrainData.heights.push_back(0.3f + 0.1f * std::sin(0.11f * x) * std::cos(0.07f * z));
    t->terrainData.layers.resize(4);
    t->terrainData.resizeAlphamap(128, 128);

    GameObject* bike = createObject("bike");
    bike->tag = "Player";
    // Starts clear of the ground: the wheels sit 0.1 below the bike's origin with a radius of
    // 0.33, so their lowest point is 0.43 down, leaving 0.57 of the added 1.
    bike->setPosition({0, t->sampleHeight({0, 0, 0}) + 1, 0});
    bike->addComponent<BoxCollider>()->size = {0.3f, 0.5f, 1.4f};
    auto* rb = bike->addComponent<Rigidbody>();
    rb->mass = 150;
    rb->centerOfMass = {0, -0.2f, 0};
    for (float z : {0.75f, -0.75f}) {
        GameObject* w = createObject("wheel", bike);
        w->localPosition = {0, -0.1f, z};
        w->addComponent<WheelCollider>()->radius = 0.33f;
    }
    auto* mc = bike->addComponent<MotorbikeController>();
    // Throttle and steer are set once and held, so the bike keeps driving without any input code.
    mc->throttle = 0.6f;
    mc->steer = 0.2f;

    for (int i = 0; i < 5; ++i) {
        GameObject* path = createObject("path");
        auto* wp = path->addComponent<WaypointPath>();
        wp->loop = true;
        for (int k = 0; k < 12; ++k) {
            GameObject* p = createObject("wp", path);
            // About a twelfth of a full turn for each step, so twelve points close a circle. For
            // the first rider, k = 3 gives roughly (0, 0, 60). The radii go from 60 to 76, one
            // circle for each rider.
            float a = 0.5236f * k;
            p->setPosition({(60.0f + 4 * i) * std::cos(a), 0, (60.0f + 4 * i) * std::sin(a)});
        }
        GameObject* ai = createObject("ai");
        // The same place as waypoint k = 0 of this rider's path, so it starts on its line.
        ai->setPosition({60.0f + 4 * i, 0, 0});
        ai->addComponent<BoxCollider>()->size = {0.5f, 1.2f, 1.6f};
        ai->addComponent<Rigidbody>()->isKinematic = true;
        auto* f = ai->addComponent<WaypointPathFollower>();
        f->path = wp;
        f->speed = 14;
        for (float z : {0.7f, -0.7f}) {
            GameObject* w = createObject("aiwheel", ai);
            w->localPosition = {0, -0.4f, z};
            w->addComponent<SphereCollider>()->radius = 0.33f;
            // Clears one bit from the full mask, leaving only rotation about x free, the axis Spin
            // turns.
            w->addComponent<Rigidbody>()->constraints = FreezeAll & ~FreezeRotationX;
            w->addComponent<Spin>();
        }
    }
    // A row of triggers from x = -150 to 130, all inside the terrain, so each height sample falls
    // on it.
    for (int i = 0; i < 15; ++i) {
        GameObject* v = createObject("volume");
        v->setPosition({-150.0f + 20 * i, t->sampleHeight({-150.0f + 20 * i, 0, 40}), 40});
        v->addComponent<BoxCollider>()->size = {8, 4, 2};
        v->getComponent<BoxCollider>()->isTrigger = true;
    }
    // These have a collider but no Rigidbody, which makes them static. They run from x = -100 to
    // 90.
    for (int i = 0; i < 20; ++i) {
        GameObject* s = createObject("block");
        s->setPosition({-100.0f + 10 * i, t->sampleHeight({-100.0f + 10 * i, 0, -30}), -30});
        s->addComponent<BoxCollider>()->size = {3, 1, 3};
    }
    GameObject* lines = createObject("lines");
    auto* ps = lines->addComponent<ParticleSystem>();
    ps->rateOverTime = 500;
    ps->maxParticles = 1000;
    ps->shapeScale = {20, 20, 20};
    GameObject* chaser = createObject("chaser");
    auto* anim = chaser->addComponent<Animation>();
    anim->clips.resize(2);
    // The clips get their names before play asks for one by name.
    anim->clips[0].name = "Run";
    anim->clips[1].name = "Jump";
    anim->play("Run");
    GameObject* cam = createObject("cam");
    auto* vc = cam->addComponent<VirtualCamera>();
    vc->follow = bike;
    vc->lookAt = bike;
}

void BM_RaceFrameWithPhysics(benchmark::State& state) {
    Engine e;
    e.log().echoToStderr = false;
    // Physics is installed before the scene is built, so the bodies are created with it already in
    // place.
    useBulletPhysics(e);
    buildRace();
    e.runFrames(300);  // settled and warmed
    uint64_t before = bench::allocationCount();
    // A second baseline, since Bullet's counter also runs from the start of the program and
    // includes building the scene and the warm-up.
    uint64_t btBefore = g_btAllocs.load();
    int64_t frames = 0;
    for (auto _ : state) {
        e.frame(1.0 / 60.0);
        ++frames;
    }
    state.counters["allocs_per_frame"] = static_cast<double>(bench::allocationCount() - before) / static_cast<double>(frames);
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(g_btAllocs.load() - btBefore) / static_cast<double>(frames);
    state.counters["bodies"] = BulletPhysics::current()->bodyCount();
}
BENCHMARK(BM_RaceFrameWithPhysics)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace dl

// The program's main: Bullet's allocations are counted too, so every benchmark of bench_engine can
// report them.
int main(int argc, char** argv) {
    // Has to come before Bullet allocates anything: a block obtained from its default allocator
    // would otherwise be handed to countedFree, which did not create it.
    btAlignedAllocSetCustom(countedAlloc, countedFree);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
}
