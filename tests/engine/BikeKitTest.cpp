// The bike kit: crash and recovery, the rider animation, riding on two wheels, the waypoint path
// follower over a terrain and the follow camera.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/BikeKit.h"
#include "platform/Time.h"

namespace dl::test {
namespace {

// Sets the crash flag every frame, as a chaser that has caught the rider does.
class KeepsCrashing : public Component {
    DL_COMPONENT(KeepsCrashing)
public:
    Ref<MotorbikeController> bike;
    void update() override {
        if (bike) bike->crash = true;
    }
};
DL_DESCRIBE(KeepsCrashing, Component) {}

class BikeKitTest : public PhysicsTest {
protected:
    // A 150 kg bike facing +z with a rider on it.
    MotorbikeController* bike(Vec3 at) {
        GameObject* g = object("bike", at);
        box(g, {0.3f, 0.5f, 1.4f});
        body(g, 150)->centerOfMass = {0, -0.2f, 0};
        for (float z : {0.75f, -0.75f}) {
            auto* w = object(z > 0 ? "front" : "rear", at + Vec3{0, -0.1f, z}, g)->addComponent<WheelCollider>();
            w->radius = 0.33f;
            w->suspensionDistance = 0.25f;
        }
        auto* c = g->addComponent<MotorbikeController>();
        rider = object("rider", at + Vec3{0, 0.6f, 0}, g)->addComponent<RiderAnimation>();
        return c;
    }
    RiderAnimation* rider = nullptr;
};

TEST_F(BikeKitTest, CrashClearsAfterTwoSecondsOfScaledTimeAndTheRiderGetsBackOn) {
    flatGround(0);
    MotorbikeController* c = bike({0, 0.8f, 0});
    frames(2);
    EXPECT_EQ(RiderAnimation::instance.get(), rider);
    c->Crash();
    frames(1);
    EXPECT_TRUE(c->riderDown);
    EXPECT_TRUE(rider->fallen);
    seconds(1.9);
    EXPECT_TRUE(c->crash);
    Time::setTimeScale(0);
    seconds(5.0);
    EXPECT_TRUE(c->crash);
    Time::setTimeScale(1);
    seconds(0.15);
    EXPECT_FALSE(c->crash);
    frames(2);
    EXPECT_FALSE(c->riderDown);
    EXPECT_FALSE(rider->fallen);
    // Back on an upright bike.
    EXPECT_GT((c->gameObject().rotation() * Vec3::up()).y, 0.9f);
}

TEST_F(BikeKitTest, ACrashKeptUpByAChaserKeepsTheRiderDown) {
    MotorbikeController* c = bike({0, 50, 0});
    c->gameObject().getComponent<Rigidbody>()->isKinematic = true;
    auto* chaser = createObject("chaser")->addComponent<KeepsCrashing>();
    chaser->bike = c;
    rider->isTiger = false;
    frames(2);
    for (int i = 0; i < 300; ++i) {
        frames(1);
        ASSERT_TRUE(c->riderDown) << "frame " << i;
        ASSERT_TRUE(rider->fallen);
    }
    // Caught for good: even once nothing sets the flag, the rider animation stays down.
    destroy(&chaser->gameObject());
    seconds(3.0);
    EXPECT_FALSE(c->riderDown);
    EXPECT_TRUE(rider->fallen);
}

TEST_F(BikeKitTest, ThrottleRidesTheBikeForwardUprightAndSteerTurnsIt) {
    flatGround(0, 400);
    MotorbikeController* c = bike({0, 0.75f, 0});
    GameObject& g = c->gameObject();
    seconds(1.0);
    ASSERT_TRUE(c->rearWheel);
    ASSERT_TRUE(c->frontWheel);
    EXPECT_EQ(c->rearWheel->gameObject().name, "rear");
    c->throttle = 1;
    seconds(3.0);
    EXPECT_GT(c->speed(), 5.0f);
    EXPECT_GT(g.position().z, 5.0f);
    EXPECT_GT((g.rotation() * Vec3::up()).y, 0.95f);
    c->steer = 1;
    seconds(2.0);
    float yaw = g.eulerAngles().y;
    EXPECT_GT(yaw, 20.0f);
    EXPECT_LT(yaw, 270.0f);
    EXPECT_GT((g.rotation() * Vec3::up()).y, 0.8f);
    c->steer = 0;
    c->throttle = 0;
    c->brake = true;
    seconds(4.0);
    EXPECT_LT(c->speed(), 0.2f);
}

TEST_F(BikeKitTest, PathFollowerCarriesAKinematicRiderOverSlopedTerrainAtItsSpeed) {
    // Rising 12 units over 80 along x.
    Terrain* t = terrain({0, 0, 0}, 80, 12, 9, [](int x, int) { return static_cast<float>(x) / 8.0f; });
    GameObject* pathObj = createObject("path");
    auto* path = pathObj->addComponent<WaypointPath>();
    for (Vec3 p : {Vec3{60, 0, 10}, Vec3{60, 0, 50}}) object("wp", p, pathObj);
    // A volume at the end of the path.
    GameObject* goal = object("goal", {60, t->sampleHeight({60, 0, 50}), 50});
    box(goal, {2, 4, 2}, true);

    GameObject* ai = object("ai", {10, t->sampleHeight({10, 0, 10}), 10});
    body(ai)->isKinematic = true;
    box(ai);
    auto* f = ai->addComponent<WaypointPathFollower>();
    f->path = path;
    f->speed = 12;
    frames(1);
    // 50 units along x, then 40 along z: 7.5 seconds at 12.
    seconds(1.0);
    EXPECT_NEAR(ai->position().x, 22.0f, 0.25f);
    EXPECT_NEAR(ai->position().y, t->sampleHeight(ai->position()), 1e-4f);
    EXPECT_NEAR(ai->eulerAngles().y, 90.0f, 0.5f);  // facing where it goes
    EXPECT_GT(ai->eulerAngles().x, 180.0f);         // nose up the slope
    seconds(6.3);
    EXPECT_FALSE(f->finished);
    seconds(0.3);
    EXPECT_TRUE(f->finished);
    EXPECT_NEAR(ai->position().x, 60.0f, 1e-3f);
    EXPECT_NEAR(ai->position().z, 50.0f, 1e-3f);
    EXPECT_NEAR(ai->position().y, t->sampleHeight({60, 0, 50}), 1e-4f);
    EXPECT_NEAR(ai->eulerAngles().y, 0.0f, 0.5f);
    EXPECT_EQ(physics.triggerPairCount(), 1);  // its body came along into the volume
    Vec3 end = ai->position();
    seconds(1.0);
    EXPECT_EQ(ai->position(), end);
}

TEST_F(BikeKitTest, VirtualCameraSitsBehindItsTargetAndLooksAtIt) {
    GameObject* target = object("target", {10, 0, 5});
    target->setRotation(Quat::euler(0, 90, 0));  // facing +x
    GameObject* camObj = object("cam", {0, 0, 0});
    auto* vc = camObj->addComponent<VirtualCamera>();
    vc->follow = target;
    vc->lookAt = target;
    frames(2);
    EXPECT_NEAR(camObj->position().x, 4.0f, 1e-4f);  // 6 behind along -x
    EXPECT_NEAR(camObj->position().y, 2.5f, 1e-4f);
    EXPECT_NEAR(camObj->position().z, 5.0f, 1e-4f);
    // At a point a little above the target: (6, -1.5, 0) away.
    EXPECT_NEAR(camObj->forward().x, 6.0f / std::sqrt(38.25f), 1e-3f);
    target->setPosition({30, 0, 5});
    frames(1);
    EXPECT_GT(camObj->position().x, 4.0f);
    EXPECT_LT(camObj->position().x, 24.0f);  // easing, not jumping
    seconds(3.0);
    EXPECT_NEAR(camObj->position().x, 24.0f, 0.01f);
}

}  // namespace
}  // namespace dl::test
