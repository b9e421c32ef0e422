// The chase camera behind a real bike, with the game's tuning: above the ground and with the
// horizon in the picture while reversing, level while the bike leans, pulled in front of a drawn
// box that comes between it and the bike (never so near the bike leaves the picture), left where
// it is by thin and unseen ones, and wider while the nitro fires.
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
    // Is every corner of the bike (wheels to the rider's head) inside the camera's picture, at the
    // window's 16:9, less a small margin?
    bool wholeBikeInView(const GameObject& cam, const GameObject& bike) const {
        float tanV = std::tan(cam_->fieldOfView / 2 / kDegrees) * 0.97f, tanH = tanV * 16.0f / 9.0f;
        Vec3 eye = cam.position(), fwd = cam.forward(), up = cam.rotation() * Vec3::up(), right = cam.rotation() * Vec3::right();
        for (float x : {-0.35f, 0.35f})
            for (float y : {0.0f, 1.9f})
                for (float z : {-1.07f, 1.07f}) {
                    Vec3 d = bike.position() + bike.rotation() * Vec3{x, y, z} - eye;
                    float depth = d.dot(fwd);
                    if (depth < cam_->nearClip || std::fabs(d.dot(up)) > depth * tanV || std::fabs(d.dot(right)) > depth * tanH)
                        return false;
                }
        return true;
    }
    static float fromLookPoint(const VirtualCamera& vc, const GameObject& bike) {
        return distance(vc.gameObject().position(), bike.position() + Vec3::up() * vc.lookHeight);
    }
    // A box the camera's ray meets; drawn (a stretched box model on a child, as the levels lay
    // their solids) or a collider only.
    GameObject* wall(Vec3 centre, Vec3 size, bool drawn, float yaw = 0) {
        GameObject* w = object("wall", centre);
        w->setRotation(Quat::euler(0, yaw, 0));
        box(w, size);
        if (drawn) {
            GameObject* look = object("look", centre, w);
            look->localScale = size;
            look->addComponent<Renderer>()->mesh = "box";
        }
        return w;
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

TEST_F(ChaseCameraTest, OnlyADrawnSolidBoxPullsItInAndNeverSoNearThatTheBikeLeavesThePicture) {
    flatGround(0, 400);
    // Boxes across the camera's place behind the bike: drawn ones half way and as a high wall
    // (pulled in front of), one nearer the bike than a whole-bike view allows (the camera stays
    // behind it and the bike shows through), and a collider only or a post (left alone).
    enum Expect { InFront, AtNearest, LeftAlone };
    struct Case {
        const char* what;
        float behind;
        Vec3 size;
        bool drawn;
        Expect expect;
    } cases[] = {{"half way", 4.5f, {3, 2, 1}, true, InFront},
                 {"high wall", 5.5f, {12, 8, 0.5f}, true, InFront},
                 {"close behind", 2.5f, {4, 3, 1}, true, AtNearest},
                 {"collider only", 4.5f, {4, 3, 1}, false, LeftAlone},
                 {"post", 4.5f, {0.3f, 4, 0.3f}, true, LeftAlone}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        MotorbikeController* c = bike({0, 0.3f, 0});
        GameObject& g = c->gameObject();
        VirtualCamera* vc = chase(c);
        seconds(1.0);
        float free = fromLookPoint(*vc, g);
        Vec3 centre{0, k.size.y / 2, -k.behind};
        GameObject* w = wall(centre, k.size, k.drawn);
        // The physics takes a new collider in at its next step.
        frames(2);
        int hidden = 0, inside = 0, outOfView = 0;
        float nearest = 1e9f;
        // Standing, then riding slowly away from it and turning past its edge.
        ride(5.0, [&] {
            holdSpeed(c, 4);
            c->steer = g.position().z > 6 ? 0.6f : 0.0f;
            Vec3 p = vc->gameObject().position();
            Vec3 bikeCentre = g.position() + Vec3::up() * 0.7f;
            if (crosses(p, bikeCentre, centre, k.size)) ++hidden;
            if (crosses(p, p, centre, k.size)) ++inside;
            if (!wholeBikeInView(vc->gameObject(), g)) ++outOfView;
            nearest = std::min(nearest, fromLookPoint(*vc, g));
        });
        EXPECT_EQ(outOfView, 0);
        EXPECT_GT(nearest, vc->nearestInView - 0.05f);
        if (k.expect == InFront) {
            EXPECT_EQ(hidden, 0);
            EXPECT_EQ(inside, 0);
        } else if (k.expect == AtNearest) {
            EXPECT_LT(nearest, vc->nearestInView + 0.1f);
        } else {
            EXPECT_GT(nearest, free - 0.3f);
        }
        destroy(&g);
        destroy(&vc->gameObject());
        destroy(w);
        frames(1);
    }
}

TEST_F(ChaseCameraTest, RidingAlongAWallThatIsOnlyAColliderKeepsTheWholeBikeInView) {
    // The levels' valley walls are colliders only, with a fence drawn just inside them: a bike
    // weaving along one swings the camera's line of sight through it.
    flatGround(0, 600);
    wall({2.6f, 3, 0}, {3, 6, 500}, false);
    MotorbikeController* c = bike({0, 0.3f, -200});
    GameObject& g = c->gameObject();
    VirtualCamera* vc = chase(c);
    seconds(1.0);
    int outOfView = 0;
    float nearest = 1e9f;
    double t = 0;
    ride(8.0, [&] {
        t += 1.0 / 60;
        holdSpeed(c, 12);
        // Towards the wall and away again, never touching it.
        c->steer = g.position().x > 0.4f ? -0.5f : (std::fmod(t, 2.0) < 1.0 ? 0.5f : 0.0f);
        if (!wholeBikeInView(vc->gameObject(), g)) ++outOfView;
        nearest = std::min(nearest, fromLookPoint(*vc, g));
    });
    EXPECT_LT(g.position().x, 1.0f);  // rode beside the wall, not into it
    EXPECT_EQ(outOfView, 0);
    EXPECT_GT(nearest, vc->nearestInView - 0.05f);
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
