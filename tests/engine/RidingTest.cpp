// Riding the race's motorbike on real physics: upright over bumps, leaning into turns, landing
// jumps on its wheels, braking distance growing with speed and power setting the top speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "RidingFixture.h"

namespace dl::test {
namespace {

TEST_F(RidingTest, FullThrottleOverBumpsStaysUprightAndGetsOn) {
    bumpyGround();
    MotorbikeController* c = bike({0, 1.6f, -100});
    GameObject& g = c->gameObject();
    seconds(1.0);
    c->throttle = 1;
    float maxRoll = 0, maxPitch = 0;
    ride(8.0, [&] {
        maxRoll = std::max(maxRoll, std::fabs(roll(g)));
        maxPitch = std::max(maxPitch, std::fabs(pitch(g)));
    });
    EXPECT_LT(maxRoll, 20.0f);
    EXPECT_LT(maxPitch, 25.0f);
    EXPECT_GT(g.position().z, -100.0f + 60.0f);
    EXPECT_NEAR(g.position().x, 0.0f, 8.0f);
    EXPECT_GT(c->speed(), 10.0f);
}

TEST_F(RidingTest, LeansIntoATurnAtSpeedAndStandsUpWhenTheSteeringIsReleased) {
    flatGround(0, 600);
    MotorbikeController* c = bike({0, 0.3f, -200});
    GameObject& g = c->gameObject();
    seconds(0.5);
    c->throttle = 0.6f;
    seconds(4.0);
    ASSERT_GT(c->speed(), 10.0f);
    EXPECT_NEAR(roll(g), 0.0f, 2.0f);
    for (float steer : {1.0f, -1.0f}) {
        SCOPED_TRACE(steer);
        c->steer = steer;
        float lean = 0;
        ride(1.5, [&] { lean = steer > 0 ? std::max(lean, roll(g)) : std::min(lean, roll(g)); });
        // Towards the inside of the turn, well short of lying down.
        EXPECT_GT(lean * steer, 8.0f);
        EXPECT_LT(lean * steer, c->maxLeanAngle + 5.0f);
        EXPECT_GT(roll(g) * steer, 5.0f);  // still leaning while still turning
        c->steer = 0;
        seconds(1.5);
        EXPECT_NEAR(roll(g), 0.0f, 3.0f);
        EXPECT_NEAR(rb_->angularVelocity.y, 0.0f, 0.1f);
    }
}

TEST_F(RidingTest, FullLockAtSpeedCarvesARoundTurnWithoutSpinningOut) {
    // Held at full lock, the bike rides a steady circle: leaning, its wheels rolling the way they
    // point (no sideways slide), at the turn rate the steering asks for.
    flatGround(0, 800);
    for (float target : {15.0f, 18.0f}) {
        SCOPED_TRACE(target);
        MotorbikeController* c = bike({0, 0.3f, -100});
        GameObject& g = c->gameObject();
        seconds(0.5);
        rb_->velocity = {0, 0, target};
        frames(1);
        c->steer = 1;
        float worstTilt = 0, worstSlip = 0, minYaw = 1e9f, maxYaw = -1e9f;
        double t = 0;
        ride(6.0, [&] {
            t += 1.0 / 60;
            float v = c->speed();
            c->throttle = v < target ? 1.0f : 0.0f;  // hold the speed as a rider would
            if (t < 1.5) return;                     // settled into the turn
            Vec3 fwd = g.rotation() * Vec3::forward();
            Vec3 flatFwd = Vec3{fwd.x, 0, fwd.z}.normalized();
            Vec3 vel{rb_->velocity.x, 0, rb_->velocity.z};
            worstSlip = std::max(worstSlip, std::fabs(flatFwd.cross(vel).y) / std::max(vel.length(), 0.1f));
            worstTilt = std::max(worstTilt, tilt(g));
            minYaw = std::min(minYaw, rb_->angularVelocity.y);
            maxYaw = std::max(maxYaw, rb_->angularVelocity.y);
        });
        EXPECT_LT(worstTilt, c->maxLeanAngle + 5.0f);
        EXPECT_GT(roll(g), 5.0f);
        EXPECT_LT(worstSlip, 0.2f);  // sine of the slip angle: under 12 degrees
        EXPECT_GT(minYaw, 0.2f);     // always turning the same way
        EXPECT_LT(maxYaw - minYaw, 0.5f);
        EXPECT_GT(c->speed(), target * 0.7f);
        destroy(&g);
        frames(1);
    }
}

TEST_F(RidingTest, AJumpLandsOnTheWheels) {
    flatGround(0, 400);
    for (float nose : {0.0f, 12.0f}) {
        SCOPED_TRACE(nose);
        MotorbikeController* c = bike({0, 3.0f, -150 + nose * 10});
        GameObject& g = c->gameObject();
        g.setRotation(Quat::euler(-nose, 0, 0));  // nose up as off a ramp's lip
        rb_->velocity = {0, 2, 14};
        c->throttle = 1;
        double landedAt = -1, bothAt = -1;
        float worstTilt = 0;
        double t = 0;
        ride(3.0, [&] {
            t += 1.0 / 60;
            bool any = c->frontWheel->isGrounded || c->rearWheel->isGrounded;
            bool both = c->frontWheel->isGrounded && c->rearWheel->isGrounded;
            if (any && landedAt < 0) landedAt = t;
            if (both && bothAt < 0) bothAt = t;
            if (landedAt >= 0) worstTilt = std::max(worstTilt, tilt(g));
        });
        ASSERT_GE(landedAt, 0.0);
        ASSERT_GE(bothAt, 0.0);
        EXPECT_LT(bothAt - landedAt, 0.5);
        EXPECT_LT(worstTilt, 30.0f);
        EXPECT_TRUE(c->frontWheel->isGrounded && c->rearWheel->isGrounded);
        EXPECT_LT(tilt(g), 8.0f);
        EXPECT_GT(c->speed(), 10.0f);  // rode away from it
        destroy(&g);
    }
}

TEST_F(RidingTest, BrakingDistanceGrowsWithSpeed) {
    flatGround(0, 600);
    float dist[2] = {};
    const float speeds[2] = {8, 16};
    for (int i = 0; i < 2; ++i) {
        MotorbikeController* c = bike({0, 0.3f, -250});
        GameObject& g = c->gameObject();
        seconds(0.5);
        rb_->velocity = {0, 0, speeds[i]};
        frames(1);
        c->brake = true;
        float from = g.position().z;
        seconds(8.0);
        EXPECT_LT(c->speed(), 0.1f);
        EXPECT_GT((g.rotation() * Vec3::up()).y, 0.95f);
        dist[i] = g.position().z - from;
        destroy(&g);
        frames(1);
    }
    EXPECT_GT(dist[0], 1.0f);
    EXPECT_GT(dist[1], 2.5f * dist[0]);  // about the square of the speed
    EXPECT_LT(dist[1], 40.0f);
}

TEST_F(RidingTest, MorePowerReachesAHigherTopSpeed) {
    flatGround(0, 1000);
    float top[2] = {};
    const float powers[2] = {50, 95};
    for (int i = 0; i < 2; ++i) {
        MotorbikeController* c = bike({0, 0.3f, -450}, powers[i]);
        seconds(0.5);
        c->throttle = 1;
        seconds(20.0);
        float a = c->speed();
        seconds(2.0);
        top[i] = c->speed();
        EXPECT_NEAR(top[i], a, 0.5f);  // settled at its top speed
        destroy(&c->gameObject());
        frames(1);
    }
    EXPECT_GT(top[0], 20.0f);  // the race's cruising speed is within reach of the slowest bike
    EXPECT_GT(top[1], top[0] * 1.15f);
}

}  // namespace
}  // namespace dl::test
