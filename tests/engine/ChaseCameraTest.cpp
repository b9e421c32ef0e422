// The chase camera behind a real bike, with the game's tuning: above the ground and with the
// horizon in the picture while reversing, level while the bike leans, pulled in front of a box
// that comes between it and the bike, and wider while the nitro fires.
#include <gtest/gtest.h>

#include <cmath>

#include "RidingFixture.h"
#include "platform/Rendering.h"

namespace dl::test {
namespace {

class ChaseCameraTest : public RidingTest {
protected:
    VirtualCamera* chase(MotorbikeController* c) {
        GameObject* g = object("cam", {0, 5, 0});
        cam_ = g->addComponent<Camera>();
        auto* vc = g->addComponent<VirtualCamera>();
        vc->follow = &c->gameObject();
        vc->lookAt = &c->gameObject();
        return vc;
    }
    // Degrees the view points below level (negative: above).
    static float lookDown(const GameObject& cam) {
        Vec3 f = cam.forward();
        return -std::asin(std::clamp(f.y, -1.0f, 1.0f)) * kDegrees;
    }
    // Does the segment a..b pass through the axis-aligned box?
    static bool crosses(Vec3 a, Vec3 b, Vec3 centre, Vec3 size) {
        float t0 = 0, t1 = 1;
        const float from[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
        const float lo[3] = {centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2};
        const float hi[3] = {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2};
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(d[i]) < 1e-7f) {
                if (from[i] < lo[i] || from[i] > hi[i]) return false;
                continue;
            }
            float u = (lo[i] - from[i]) / d[i], v = (hi[i] - from[i]) / d[i];
            if (u > v) std::swap(u, v);
            t0 = std::max(t0, u);
            t1 = std::min(t1, v);
            if (t0 > t1) return false;
        }
        return true;
    }
    Camera* cam_ = nullptr;
};

TEST_F(ChaseCameraTest, ReversingKeepsItAboveTheGroundWithTheHorizonInThePicture) {
    // Rolling ground, and a reverse that swings the bike round.
    Terrain* ground = terrain({-128, 0, -128}, 256, 6, 129, [](int x, int z) {
        return 0.5f + 0.2f * std::sin(0.35f * static_cast<float>(x)) * std::cos(0.3f * static_cast<float>(z));
    });
    for (float steer : {0.0f, 1.0f}) {
        SCOPED_TRACE(steer);
        Vec3 at{0, 0, -20};
        at.y = ground->sampleHeight(at) + 0.4f;
        MotorbikeController* c = bike(at);
        GameObject& g = c->gameObject();
        VirtualCamera* vc = chase(c);
        seconds(1.0);
        c->throttle = -1;
        c->steer = steer;
        float lowest = 1e9f, steepest = -90, nearest = 1e9f;
        double t = 0;
        ride(2.0 + c->reverseHoldSeconds, [&] {
            t += 1.0 / 60;
            Vec3 p = vc->gameObject().position();
            lowest = std::min(lowest, p.y - ground->sampleHeight(p));
            steepest = std::max(steepest, lookDown(vc->gameObject()));
            nearest = std::min(nearest, std::hypot(p.x - g.position().x, p.z - g.position().z));
        });
        EXPECT_TRUE(c->reversing);
        EXPECT_GT(c->speed(), 3.0f);
        EXPECT_GT(lowest, vc->groundClearance - 0.05f);
        // The horizon, straight ahead at level, stays inside the top half of the view.
        EXPECT_LT(steepest, cam_->fieldOfView / 2 - 5);
        EXPECT_GT(nearest, vc->minDistance - 0.05f);
        destroy(&g);
        destroy(&vc->gameObject());
        frames(1);
    }
}

TEST_F(ChaseCameraTest, TheHorizonStaysLevelWhileTheBikeLeans) {
    flatGround(0, 600);
    MotorbikeController* c = bike({0, 0.3f, -200});
    VirtualCamera* vc = chase(c);
    seconds(0.5);
    rb_->velocity = {0, 0, 15};
    c->steer = 1;
    float mostLean = 0, worstRoll = 0;
    ride(3.0, [&] {
        holdSpeed(c, 15);
        mostLean = std::max(mostLean, roll(c->gameObject()));
        worstRoll = std::max(worstRoll, std::fabs((vc->gameObject().rotation() * Vec3::right()).y));
    });
    EXPECT_GT(mostLean, 8.0f);
    EXPECT_LT(worstRoll, 1e-3f);
}

TEST_F(ChaseCameraTest, ABoxBetweenCameraAndBikeNeverHidesTheBikesCentre) {
    flatGround(0, 400);
    // Boxes across the camera's place behind the bike: close to it, half way, and a high wall.
    struct Case {
        float behind;
        Vec3 size;
    } cases[] = {{2.5f, {4, 3, 1}}, {4.5f, {3, 2, 1}}, {5.5f, {12, 8, 0.5f}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.behind);
        MotorbikeController* c = bike({0, 0.3f, 0});
        GameObject& g = c->gameObject();
        VirtualCamera* vc = chase(c);
        seconds(1.0);
        Vec3 centre{0, k.size.y / 2, -k.behind};
        GameObject* wall = object("wall", centre);
        box(wall, k.size);
        // The physics takes a new collider in at its next step.
        frames(2);
        int hidden = 0, inside = 0;
        // Standing, then riding slowly away from it and turning past its edge.
        ride(5.0, [&] {
            holdSpeed(c, 4);
            c->steer = g.position().z > 6 ? 0.6f : 0.0f;
            Vec3 p = vc->gameObject().position();
            Vec3 bikeCentre = g.position() + Vec3::up() * 0.7f;
            if (crosses(p, bikeCentre, centre, k.size)) ++hidden;
            if (crosses(p, p, centre, k.size)) ++inside;
        });
        EXPECT_EQ(hidden, 0);
        EXPECT_EQ(inside, 0);
        destroy(&g);
        destroy(&vc->gameObject());
        destroy(wall);
        frames(1);
    }
}

TEST_F(ChaseCameraTest, TheNitroWidensTheViewWhileItFires) {
    flatGround(0, 2000);
    MotorbikeController* c = bike({0, 0.3f, -900});
    VirtualCamera* vc = chase(c);
    seconds(0.5);
    float base = cam_->fieldOfView;
    c->throttle = 1;
    c->boost = true;
    seconds(1.5);
    EXPECT_NEAR(cam_->fieldOfView, base + vc->nitroFieldOfView, 0.5f);
    c->boost = false;
    seconds(1.5);
    EXPECT_NEAR(cam_->fieldOfView, base, 0.5f);
}

}  // namespace
}  // namespace dl::test
