// Rigid bodies on the fixed step: gravity, resting on a heightfield, drag, freeze constraints,
// kinematic bodies, teleports, sleep, coming and going with their objects, and repeatability.
#include <gtest/gtest.h>

#include <cstring>

#include "PhysicsFixture.h"
#include "platform/Time.h"

namespace dl::test {
namespace {

using PhysicsBodyTest = PhysicsTest;

TEST_F(PhysicsBodyTest, BodyFallsUnderGravityAndComesToRestOnTheHeightfield) {
    flatGround(0);  // the ground is at y = 0
    GameObject* ball = object("ball", {0, 10, 0});
    ball->addComponent<SphereCollider>()->radius = 0.5f;
    Rigidbody* rb = body(ball);
    seconds(1.0);
    // Fifty steps of 0.02 s: close to the free fall of 4.9 units, falling at about 9.8 a second.
    EXPECT_NEAR(ball->position().y, 10 - 4.9f, 0.15f);
    EXPECT_NEAR(rb->velocity.y, -9.81f, 0.2f);
    seconds(3.0);
    EXPECT_NEAR(ball->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->velocity.length(), 0.0f, 0.05f);
}

TEST_F(PhysicsBodyTest, NothingMovesWhileTheTimeScaleIsZero) {
    GameObject* ball = object("ball", {0, 10, 0});
    box(ball);
    Rigidbody* rb = body(ball);
    rb->velocity = {3, 0, 0};
    Time::setTimeScale(0);
    seconds(1.0);
    EXPECT_EQ(ball->position(), (Vec3{0, 10, 0}));
    Time::setTimeScale(1);
    seconds(0.5);
    EXPECT_GT(ball->position().x, 1.0f);
    EXPECT_LT(ball->position().y, 10.0f);
}

TEST_F(PhysicsBodyTest, DragSlowsAsTheFactorOnePlusDragTimesTheStepPerStep) {
    GameObject* a = object("a", {0, 0, 0});
    GameObject* b = object("b", {0, 0, 10});
    Rigidbody* free = body(a, 1, false);
    Rigidbody* dragged = body(b, 1, false);
    free->velocity = dragged->velocity = {10, 0, 0};
    dragged->drag = 2;
    seconds(1.0);  // 50 steps
    EXPECT_FLOAT_EQ(free->velocity.x, 10.0f);
    EXPECT_NEAR(dragged->velocity.x, 10.0f * std::pow(1.0f / 1.04f, 50.0f), 0.01f);
    EXPECT_LT(b->position().x, a->position().x / 2);
}

TEST_F(PhysicsBodyTest, FreezeConstraintsHoldTheFrozenAxes) {
    struct Case {
        int32_t constraints;
        Vec3 velocity, angularVelocity;
        bool keepsX, keepsY, keepsRotation;
    };
    const Case cases[] = {
        {FreezePositionY, {2, 0, 0}, {}, false, true, true},
        {FreezePositionX, {2, 0, 0}, {}, true, false, true},
        {FreezeRotation, {}, {0, 3, 1}, true, false, true},
        {FreezePosition, {2, 5, 0}, {1, 0, 0}, true, true, false},
    };
    std::vector<GameObject*> objs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        GameObject* g = object("b" + std::to_string(i), {0, 50, 10.0f * static_cast<float>(i)});
        box(g);
        Rigidbody* rb = body(g);
        rb->constraints = cases[i].constraints;
        rb->velocity = cases[i].velocity;
        rb->angularVelocity = cases[i].angularVelocity;
        objs.push_back(g);
    }
    seconds(1.0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        GameObject* g = objs[i];
        const Case& c = cases[i];
        auto* rb = g->getComponent<Rigidbody>();
        if (c.keepsX) EXPECT_EQ(g->position().x, 0.0f);
        else EXPECT_GT(g->position().x, 1.5f);
        if (c.keepsY) {
            EXPECT_EQ(g->position().y, 50.0f);
            EXPECT_EQ(rb->velocity.y, 0.0f);
        } else {
            EXPECT_LT(g->position().y, 46.0f);
        }
        if (c.keepsRotation) EXPECT_EQ(g->rotation(), Quat{});
        else EXPECT_FALSE(g->rotation() == Quat{});
    }
}

TEST_F(PhysicsBodyTest, KinematicBodyIsNotMovedReportsNoVelocityAndFollowsItsObject) {
    flatGround(0);
    GameObject* platform = object("platform", {0, 3, 0});
    box(platform, {4, 1, 4});
    Rigidbody* k = body(platform, 5);
    k->isKinematic = true;
    k->velocity = {4, 0, 0};
    GameObject* crate = object("crate", {0, 4.5f, 0});
    box(crate);
    body(crate, 50);
    seconds(1.0);
    // Gravity, the velocity it was given and the crate on top move it not at all.
    EXPECT_EQ(platform->position(), (Vec3{0, 3, 0}));
    EXPECT_EQ(k->velocity, Vec3{});
    EXPECT_EQ(k->angularVelocity, Vec3{});
    EXPECT_NEAR(crate->position().y, 4.0f, 0.05f);  // resting on it
    // Moved by code, it takes its body along: the crate falls once the platform is gone from under it.
    platform->setPosition({20, 3, 0});
    seconds(1.0);
    EXPECT_EQ(platform->position(), (Vec3{20, 3, 0}));
    EXPECT_NEAR(crate->position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsBodyTest, PoseSetByCodeIsATeleportAtTheNextStep) {
    flatGround(0);
    GameObject* g = object("crate", {0, 0.5f, 0});
    box(g);
    body(g);
    seconds(1.0);
    EXPECT_NEAR(g->position().y, 0.5f, 0.02f);
    g->setPosition({30, 5, -7});
    g->setRotation(Quat::euler(0, 90, 0));
    frames(2);
    EXPECT_NEAR(g->position().x, 30.0f, 1e-3f);
    EXPECT_NEAR(g->position().z, -7.0f, 1e-3f);
    EXPECT_LT(g->position().y, 5.0f);  // and falls from there
    EXPECT_GT(g->position().y, 4.5f);
    EXPECT_NEAR(g->eulerAngles().y, 90.0f, 0.01f);
}

TEST_F(PhysicsBodyTest, ForcesImpulsesAndSleep) {
    GameObject* a = object("a", {0, 0, 0});
    Rigidbody* rb = body(a, 2, false);
    rb->addForce({4, 0, 0}, ForceMode::Impulse);           // 2 units a second
    rb->addForce({0, 0, 1}, ForceMode::VelocityChange);    // 1 unit a second
    frames(2);
    EXPECT_NEAR(rb->velocity.x, 2.0f, 1e-5f);
    EXPECT_NEAR(rb->velocity.z, 1.0f, 1e-5f);
    rb->sleep();
    frames(2);
    EXPECT_TRUE(rb->isSleeping());
    EXPECT_EQ(rb->velocity, Vec3{});
    Vec3 at = a->position();
    seconds(0.5);
    EXPECT_EQ(a->position(), at);
    rb->addForce({0, 10, 0}, ForceMode::Acceleration);  // one step of it: 0.2 units a second
    frames(2);
    EXPECT_FALSE(rb->isSleeping());
    EXPECT_NEAR(rb->velocity.y, 0.2f, 1e-4f);
}

TEST_F(PhysicsBodyTest, BodiesGoWithTheirObjectsAndComeBack) {
    flatGround(0);
    GameObject* g = object("crate", {0, 5, 0});
    box(g);
    body(g);
    frames(2);
    EXPECT_EQ(physics.bodyCount(), 1);
    g->setActive(false);
    frames(2);
    EXPECT_EQ(physics.bodyCount(), 0);
    float y = g->position().y;
    seconds(0.5);
    EXPECT_EQ(g->position().y, y);  // not simulated while inactive
    g->setActive(true);
    seconds(0.5);
    EXPECT_EQ(physics.bodyCount(), 1);
    EXPECT_LT(g->position().y, y);
    destroy(g);
    frames(2);
    EXPECT_EQ(physics.bodyCount(), 0);
}

TEST_F(PhysicsBodyTest, PartsOfOneRigNeitherCollideNorTriggerAndRideAlong) {
    // A kinematic rider with a free wheel body inside its box and a volume around both.
    GameObject* rider = object("rider", {0, 0, 0});
    box(rider, {2, 2, 2});
    body(rider)->isKinematic = true;
    GameObject* wheel = object("wheel", {0.5f, 0, 0}, rider);
    wheel->addComponent<SphereCollider>();
    body(wheel, 1, false);
    box(object("sensor", {0, 0, 0}, rider), {3, 3, 3}, true);
    seconds(0.5);
    EXPECT_NEAR(wheel->position().x, 0.5f, 1e-5f);  // not pushed out of the rider's box
    EXPECT_EQ(physics.triggerPairCount(), 0);
    rider->setPosition({10, 0, 0});
    frames(2);
    EXPECT_NEAR(wheel->position().x, 10.5f, 1e-4f);  // moved with its rider
}

// A pile of boxes dropped on uneven ground, run in two fresh engines.
std::vector<float> runPile() {
    Engine e;
    e.log().echoToStderr = false;
    useBulletPhysics(e);
    GameObject* tg = createObject("terrain");
    tg->setPosition({-20, -2, -20});
    auto* t = tg->addComponent<Terrain>();
    t->terrainData.size = {40, 4, 40};
    t->terrainData.heightmapResolution = 17;
    for (int z = 0; z < 17; ++z)
        for (int x = 0; x < 17; ++x) t->terrainData.heights.push_back(0.5f + 0.25f * std::sin(0.7f * static_cast<float>(x)) * std::cos(0.5f * static_cast<float>(z)));
    std::vector<GameObject*> boxes;
    for (int i = 0; i < 12; ++i) {
        GameObject* g = createObject("b");
        g->setPosition({0.3f * static_cast<float>(i % 3), 3.0f + 1.2f * static_cast<float>(i), 0.2f * static_cast<float>(i % 4)});
        g->setRotation(Quat::euler(7.0f * static_cast<float>(i), 11.0f * static_cast<float>(i), 0));
        if (i % 2) g->addComponent<SphereCollider>();
        else g->addComponent<BoxCollider>();
        g->addComponent<Rigidbody>()->mass = 1.0f + static_cast<float>(i);
        boxes.push_back(g);
    }
    e.runFrames(300);
    std::vector<float> out;
    for (GameObject* g : boxes) {
        Vec3 p = g->position();
        Quat q = g->rotation();
        out.insert(out.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsRepeatTest, TwoIdenticalRunsGiveBitIdenticalPoses) {
    std::vector<float> a = runPile();
    std::vector<float> b = runPile();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    // The pile did move: the run is not trivially repeatable.
    EXPECT_LT(a[1], 3.0f);
}

}  // namespace
}  // namespace dl::test
