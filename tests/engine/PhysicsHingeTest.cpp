// A plank hinged to the world, as a see-saw is: it tips under a weight, stops at its limit, turns
// about its axis only, and the same drop gives the same ride every time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "PhysicsFixture.h"

namespace dl::test {
namespace {

constexpr float kStartTilt = 15;  // degrees, the +z end raised

// A 6-unit plank balanced on an axis across its middle, 2 units up, free to turn from -5 to 20
// degrees (towards its +z end going down), and a weight held 1 unit over its raised end.
struct SeeSaw {
    GameObject* plank;
    HingeJoint* hinge;
    GameObject* weight;
};

SeeSaw buildSeeSaw() {
    GameObject* plank = createObject("plank");
    plank->setPosition({0, 2, 0});
    plank->setRotation(Quat::angleAxis(-kStartTilt, Vec3::right()));
    plank->addComponent<BoxCollider>()->size = {1, 0.2f, 6};
    plank->addComponent<Rigidbody>()->mass = 10;
    auto* hinge = plank->addComponent<HingeJoint>();
    hinge->axis = {1, 0, 0};
    hinge->lowerLimit = -5;
    hinge->upperLimit = 20;
    GameObject* weight = createObject("weight");
    weight->setPosition(plank->position() + plank->rotation() * Vec3{0, 0.1f, 1.8f} + Vec3{0, 1, 0});
    weight->addComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
    weight->addComponent<Rigidbody>()->mass = 20;
    return {plank, hinge, weight};
}

// How far the plank's +z end has gone down from where it started, in degrees.
float tipOf(const GameObject& plank) {
    Vec3 f = plank.rotation() * Vec3::forward();
    return std::asin(-f.y) * kRad2Deg + kStartTilt;
}

using PhysicsHingeTest = PhysicsTest;

TEST_F(PhysicsHingeTest, APlankTipsUnderAWeightStopsAtItsLimitAndTurnsOnlyAboutItsAxis) {
    SeeSaw s = buildSeeSaw();
    frames(2);
    EXPECT_NEAR(s.hinge->angle, 0.0f, 0.5f);  // balanced: nothing turns it yet
    float most = 0;
    for (int i = 0; i < 180; ++i) {
        frames(1);
        most = std::max(most, s.hinge->angle);
        // The angle it reports is the plank's own turn, the right-handed way about the axis.
        ASSERT_NEAR(s.hinge->angle, tipOf(*s.plank), 0.2f) << "frame " << i;
    }
    EXPECT_NEAR(s.hinge->angle, 20.0f, 1.0f);  // down on its limit, the weight still on it
    EXPECT_LT(most, 23.0f);  // no more than a step's swing past it
    EXPECT_GT(s.weight->position().y, 0.5f);
    // The axis stays where it was put, across the track.
    EXPECT_NEAR((s.plank->position() - Vec3{0, 2, 0}).length(), 0.0f, 0.02f);
    Vec3 axis = s.plank->rotation() * Vec3::right();
    EXPECT_NEAR(axis.x, 1.0f, 1e-3f);
}

// The same drop in two fresh engines.
std::vector<float> dropAngles() {
    Engine e;
    e.log().echoToStderr = false;
    useBulletPhysics(e);
    SeeSaw s = buildSeeSaw();
    std::vector<float> out;
    for (int i = 0; i < 120; ++i) {
        e.runFrames(1);
        out.push_back(s.hinge->angle);
        Quat q = s.plank->rotation();
        out.insert(out.end(), {q.x, q.y, q.z, q.w});
    }
    return out;
}

TEST(PhysicsHingeRepeatTest, TheSameDropTwiceGivesBitIdenticalAngles) {
    std::vector<float> a = dropAngles();
    std::vector<float> b = dropAngles();
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    EXPECT_GT(a[a.size() - 5], 15.0f);  // it did tip
}

}  // namespace
}  // namespace dl::test
