// Raycast wheels: suspension on the ground, grip scaled by friction stiffness, drive, brakes and
// steering, and contacts that lie on the terrain's own surface.
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsFixture.h"

namespace dl::test {
namespace {

class PhysicsWheelTest : public PhysicsTest {
protected:
    // A 100 kg cart on four wheels, facing +z.
    GameObject* cart(Vec3 at, std::vector<WheelCollider*>* wheels = nullptr) {
        GameObject* g = object("cart", at);
        box(g, {1, 0.4f, 2});
        body(g, 100);
        const Vec3 spots[] = {{-0.5f, 0, 0.8f}, {0.5f, 0, 0.8f}, {-0.5f, 0, -0.8f}, {0.5f, 0, -0.8f}};
        for (Vec3 s : spots) {
            GameObject* w = object("wheel", at + s, g);
            auto* wc = w->addComponent<WheelCollider>();
            wc->radius = 0.3f;
            if (wheels) wheels->push_back(wc);
        }
        return g;
    }
};

TEST_F(PhysicsWheelTest, CartRestsOnItsSuspensionAndReportsTheGround) {
    Terrain* ground = flatGround(0);
    std::vector<WheelCollider*> wheels;
    GameObject* g = cart({0, 0.6f, 0}, &wheels);
    seconds(2.0);
    // The wheels hold the body up: its box (0.2 below its centre) stays clear of the ground.
    EXPECT_GT(g->position().y - 0.2f, 0.2f);
    EXPECT_LT(g->position().y, 0.55f);
    EXPECT_NEAR(g->getComponent<Rigidbody>()->velocity.length(), 0.0f, 0.05f);
    for (WheelCollider* w : wheels) {
        EXPECT_TRUE(w->isGrounded);
        EXPECT_NEAR(w->contactPoint.y, 0.0f, 1e-4f);
        EXPECT_EQ(w->groundObject.get(), &ground->gameObject());
    }
    // Lifted clear of the ground, they hang free.
    g->setPosition({0, 5, 0});
    frames(2);
    for (WheelCollider* w : wheels) EXPECT_FALSE(w->isGrounded);
}

TEST_F(PhysicsWheelTest, SidewaysStiffnessScalesTheGripAgainstASlide) {
    flatGround(0);
    std::vector<WheelCollider*> grippy, slippery;
    GameObject* a = cart({0, 0.5f, 0}, &grippy);
    GameObject* b = cart({0, 0.5f, 30}, &slippery);
    for (WheelCollider* w : slippery) w->sidewaysFriction.stiffness = 0.5f;
    seconds(1.0);
    float ax = a->position().x, bx = b->position().x;
    a->getComponent<Rigidbody>()->velocity = {6, 0, 0};
    b->getComponent<Rigidbody>()->velocity = {6, 0, 0};
    seconds(3.0);
    float slideA = a->position().x - ax, slideB = b->position().x - bx;
    // Sliding at 6 units a second against a grip of g (and g / 2): about 1.8 (and 3.7) units.
    EXPECT_NEAR(slideA, 36.0f / (2 * 9.81f), 0.4f);
    EXPECT_NEAR(slideB / slideA, 2.0f, 0.3f);
    EXPECT_NEAR(a->getComponent<Rigidbody>()->velocity.x, 0.0f, 0.05f);
}

TEST_F(PhysicsWheelTest, MotorTorqueDrivesBrakesStopAndSteeringTurns) {
    flatGround(0);
    std::vector<WheelCollider*> w;  // front left, front right, rear left, rear right
    GameObject* g = cart({0, 0.5f, 0}, &w);
    Rigidbody* rb = g->getComponent<Rigidbody>();
    seconds(0.5);
    w[2]->motorTorque = w[3]->motorTorque = 150;
    seconds(1.0);
    EXPECT_GT(rb->velocity.z, 2.0f);
    EXPECT_NEAR(rb->velocity.x, 0.0f, 0.05f);
    EXPECT_GT(w[2]->rpm, 60.0f);
    // Rolling: rpm is the ground speed over the wheel's circumference.
    EXPECT_NEAR(w[0]->rpm, rb->velocity.z / (2 * kPi * 0.3f) * 60.0f, 5.0f);
    w[0]->steerAngle = w[1]->steerAngle = 20;
    seconds(1.5);
    float yaw = g->eulerAngles().y;
    EXPECT_GT(yaw, 15.0f);
    EXPECT_LT(yaw, 180.0f);  // turned right, towards +x
    w[0]->steerAngle = w[1]->steerAngle = 0;
    w[2]->motorTorque = w[3]->motorTorque = 0;
    for (WheelCollider* x : w) x->brakeTorque = 600;
    seconds(2.0);
    EXPECT_NEAR(rb->velocity.length(), 0.0f, 0.05f);
}

TEST_F(PhysicsWheelTest, ContactsLieOnTheSurfaceThatSampleHeightGives) {
    Terrain* t = terrain({-16, 0, -16}, 32, 6, 9, [](int x, int z) {
        return 0.5f + 0.4f * std::sin(1.3f * static_cast<float>(x)) * std::cos(0.9f * static_cast<float>(z));
    });
    GameObject* probe = object("probe", {0, 20, 0});
    body(probe)->isKinematic = true;
    auto* wc = object("wheel", {0, 20, 0}, probe)->addComponent<WheelCollider>();
    wc->suspensionDistance = 30;
    const Vec3 spots[] = {{0.3f, 0, 0.2f}, {-5.1f, 0, 7.7f}, {3.9f, 0, -2.2f}, {11.0f, 0, 11.0f}, {-1.4f, 0, -9.6f}, {2.2f, 0, 2.1f}};
    for (Vec3 s : spots) {
        SCOPED_TRACE(s.x);
        probe->setPosition({s.x, 20, s.z});
        frames(2);
        ASSERT_TRUE(wc->isGrounded);
        EXPECT_NEAR(wc->contactPoint.x, s.x, 1e-4f);
        EXPECT_NEAR(wc->contactPoint.y, t->sampleHeight(s), 2e-3f);
    }
}

}  // namespace
}  // namespace dl::test
