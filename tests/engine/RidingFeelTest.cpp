// What a rider feels through the keys, with the game's own tuning (assets/tuning/riding.json):
// a tap nudges the heading, hands off holds the line, Down brakes before it reverses, and the
// nitro burns from a tank that refills.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "RidingFixture.h"
#include "engine/kinds/RidingTuning.h"
#include "support/TempDir.h"

namespace dl::test {
namespace {

using RidingFeelTest = RidingTest;

TEST_F(RidingFeelTest, ATapAtSpeedNudgesTheHeadingAndAHoldTurns) {
    flatGround(0, 800);
    struct Case {
        float speed, side, seconds, least, most;
    } cases[] = {
        // A tap at speed: a nudge of a degree or so, not a swerve (bars that jumped to full lock
        // turned it 2.6 to 4 degrees).
        {12, 1, 0.15f, 0.2f, 2},
        {20, -1, 0.15f, 0.2f, 2},
        {20, 1, 1.0f, 10, 90},  // a hold: a real turn
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.speed << " u/s, steer " << k.side << " for " << k.seconds << " s");
        MotorbikeController* c = bike({0, 0.3f, -300});
        GameObject& g = c->gameObject();
        seconds(0.5);
        rb_->velocity = {0, 0, k.speed};
        ride(1.0, [&] { holdSpeed(c, k.speed); });
        float from = heading(g);
        float mostEased = 0;
        c->steer = k.side;
        ride(k.seconds, [&] {
            holdSpeed(c, k.speed);
            mostEased = std::max(mostEased, std::fabs(c->steerEased));
        });
        if (k.seconds < 0.2f) {
            EXPECT_LT(mostEased, 0.8f);  // no jump to full lock
        }
        c->steer = 0;
        ride(2.0, [&] { holdSpeed(c, k.speed); });
        float turned = turnedBy(from, heading(g)) * k.side;
        EXPECT_GT(turned, k.least);
        EXPECT_LT(turned, k.most);
        EXPECT_NEAR(c->steerEased, 0.0f, 1e-6f);
        destroy(&g);
        frames(1);
    }
}

TEST_F(RidingFeelTest, HandsOffAtSpeedHoldsTheHeadingOverBumps) {
    bumpyGround();
    for (float target : {10.0f, 14.0f}) {
        SCOPED_TRACE(target);
        MotorbikeController* c = bike({0, 1.6f, -120});
        GameObject& g = c->gameObject();
        seconds(0.5);
        ride(4.0, [&] { holdSpeed(c, target); });
        ASSERT_GT(c->speed(), target * 0.8f);
        float from = heading(g), worst = 0;
        ride(10.0, [&] {
            holdSpeed(c, target);
            worst = std::max(worst, std::fabs(turnedBy(from, heading(g))));
        });
        EXPECT_LT(worst, 3.0f) << "line hold " << c->lineHold;
        EXPECT_GT(c->speed(), target * 0.8f);
        destroy(&g);
        frames(1);
    }
}

TEST_F(RidingFeelTest, DownBrakesToAStandstillAndReversesOnlyAfterAShortHold) {
    flatGround(0, 400);
    MotorbikeController* c = bike({0, 0.3f, -100});
    GameObject& g = c->gameObject();
    seconds(0.5);
    rb_->velocity = {0, 0, 10};
    frames(1);
    c->throttle = -1;
    double t = 0, stoppedAt = -1, backAt = -1;
    ride(6.0, [&] {
        t += 1.0 / 60;
        float ahead = rb_->velocity.dot(g.forward());
        if (stoppedAt < 0 && ahead < c->standstillSpeed) stoppedAt = t;
        if (backAt < 0 && ahead < -0.5f) backAt = t;
        if (stoppedAt < 0) {
            EXPECT_FALSE(c->reversing);
        }
    });
    ASSERT_GE(stoppedAt, 0.0);
    ASSERT_GE(backAt, 0.0);
    EXPECT_GT(backAt - stoppedAt, c->reverseHoldSeconds - 0.02);
    EXPECT_LT(backAt - stoppedAt, c->reverseHoldSeconds + 0.6);
    EXPECT_TRUE(c->reversing);
    EXPECT_LT(rb_->velocity.dot(g.forward()), -2.0f);

    // Stopped again, a press shorter than the hold only keeps it still.
    c->throttle = 0;
    c->brake = true;
    seconds(3.0);
    c->brake = false;
    ASSERT_LT(c->speed(), 0.1f);
    c->throttle = -1;
    seconds(c->reverseHoldSeconds * 0.6);
    c->throttle = 0;
    seconds(1.0);
    EXPECT_FALSE(c->reversing);
    EXPECT_LT(c->speed(), 0.1f);
}

TEST_F(RidingFeelTest, NitroBurnsFromATankThatRefills) {
    flatGround(0, 2000);
    MotorbikeController* c = bike({0, 0.3f, -900});
    seconds(0.5);
    c->throttle = 1;
    c->boost = true;
    EXPECT_FLOAT_EQ(c->nitroAmount, 1.0f);
    seconds(c->nitroSeconds * 0.5);
    EXPECT_TRUE(c->boosting);
    EXPECT_NEAR(c->nitroAmount, 0.5f, 0.02f);
    seconds(c->nitroSeconds * 0.5 + 0.1);
    EXPECT_FLOAT_EQ(c->nitroAmount, 0.0f);
    EXPECT_FALSE(c->boosting);  // held, but the tank is empty, and it fills only once let go
    c->boost = false;
    seconds(c->nitroRefillSeconds * 0.25);
    EXPECT_NEAR(c->nitroAmount, 0.25f, 0.02f);
    seconds(c->nitroRefillSeconds);
    EXPECT_FLOAT_EQ(c->nitroAmount, 1.0f);
}

TEST_F(RidingFeelTest, TheTuningFileSetsTheFiguresAndSkipsWhatItCannotUse) {
    // The game's own file is what a new bike starts from.
    MotorbikeController* game = bike({0, 0.3f, 0});
    EXPECT_FLOAT_EQ(game->steerRiseRate, 5.0f);
    EXPECT_FLOAT_EQ(game->reverseHoldSeconds, 0.35f);
    EXPECT_FLOAT_EQ(game->nitroSeconds, 5.0f);

    TempDir dir("riding-tuning");
    auto file = dir.path() / "riding.json";
    std::ofstream(file) << R"({"MotorbikeController": {"steerRiseRate": 2.5, "noSuchField": 1, "nitroSeconds": "long"},
                              "VirtualCamera": {"offset": [0, 3, -8], "maxLookDown": 12}})";
    RidingTuning::use(file);
    GameObject* g = object("tuned", {0, 0, 50});
    auto* tuned = g->addComponent<MotorbikeController>();
    auto* cam = g->addComponent<VirtualCamera>();
    RidingTuning::use({});
    EXPECT_FLOAT_EQ(tuned->steerRiseRate, 2.5f);
    EXPECT_FLOAT_EQ(tuned->nitroSeconds, 5.0f);  // refused: the value it had before
    EXPECT_FLOAT_EQ(cam->offset.z, -8.0f);
    EXPECT_FLOAT_EQ(cam->maxLookDown, 12.0f);
    EXPECT_TRUE(logged("Riding tuning: MotorbikeController has no field noSuchField"));
    EXPECT_TRUE(logged("Riding tuning: MotorbikeController.nitroSeconds does not take \"long\""));
}

}  // namespace
}  // namespace dl::test
