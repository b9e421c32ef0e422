// The game's own recovery in every mode: a bike past the terrain's edge, one under the ground and
// one left upside down are back on the track, upright and facing along it, within 4 s, and the
// level carries on to its finish. In the arena the bike goes back to the last checkpoint passed.
// A bike held at full throttle that gets nowhere along the line goes back after 5 s, and the
// rider's back-to-the-track control takes it there behind the same fade.
#include <cmath>
#include <string>

#include "RaceFixture.h"
#include "game/BikeRecovery.h"
#include "game/CheckpointSingle.h"
#include "game/PlayerLine.h"
#include "game/TrackCheckpoints.h"
#include "platform/BikeKit.h"
#include "platform/Physics.h"
#include "platform/Terrain.h"

namespace {

dl::Rigidbody* bodyOf(dl::GameObject* g) { return g ? g->getComponent<dl::Rigidbody>() : nullptr; }

// A level of the mode, ridden: the controls up (race) or the task panel's continue pressed.
void startRiding(racetest::Game& g, int mode) {
    g.choose(mode, 0);
    ASSERT_TRUE(g.load());
    if (mode == 1) g.seconds(3.5);
    else {
        g.seconds(2.2);
        g.gm().ContinueBtn();
        g.seconds(0.5);
    }
    ASSERT_FALSE(bodyOf(g.player())->isKinematic);
}

BikeRecovery& recovery() {
    auto* r = dl::findObjectOfType<BikeRecovery>();
    EXPECT_NE(r, nullptr);
    return *r;
}

// On the track: on the level's line (within its half width), on the ground, upright, at rest
// along the line's heading.
void expectOnTheTrack(dl::GameObject* bike, const char* where) {
    SCOPED_TRACE(where);
    dl::Vec3 p = bike->position();
    PlayerLine line = PlayerLine::active();
    ASSERT_FALSE(line.empty());
    PlayerLine::Place place = line.nearest(p);
    EXPECT_LT(place.off, 4.0f);
    dl::Terrain* ground = dl::Terrain::activeAt(p);
    ASSERT_NE(ground, nullptr);
    EXPECT_NEAR(p.y, ground->sampleHeight(p), 1.5f);
    EXPECT_GT((bike->rotation() * dl::Vec3::up()).y, 0.9f);
    float diff = std::fmod(std::fabs(bike->eulerAngles().y - place.heading) + 360.0f, 360.0f);
    EXPECT_LT(std::min(diff, 360 - diff), 25.0f) << "heading " << bike->eulerAngles().y << " line " << place.heading;
}

TEST(RecoveryTest, EveryModePutsTheBikeBackOnTheTrackWithin4sAndTheLevelGoesOn) {
    const char* modes[] = {"", "race", "stunt", "arena", "challenge"};
    enum Trouble { PastTheEdge, UnderTheGround, UpsideDown };
    const char* troubles[] = {"past the edge", "under the ground", "upside down"};
    const char* reasons[] = {"off the terrain", "below the ground", "upside down"};
    for (int mode = 1; mode <= 4; ++mode) {
        for (int trouble : {PastTheEdge, UnderTheGround, UpsideDown}) {
            SCOPED_TRACE(std::string(modes[mode]) + ", " + troubles[trouble]);
            racetest::Game g;
            startRiding(g, mode);
            GameManager& gm = g.gm();
            dl::GameObject* bike = g.player();
            dl::Rigidbody* body = bodyOf(bike);
            dl::Terrain* ground = dl::Terrain::activeAt(bike->position());
            ASSERT_NE(ground, nullptr);
            dl::Vec3 p = bike->position();
            if (trouble == PastTheEdge) {
                // Over the terrain's west edge and still riding away from it.
                dl::Vec3 corner = ground->gameObject().position();
                bike->setPosition({corner.x - 4, p.y + 1, p.z});
                body->velocity = {-15, 0, 0};
            } else if (trouble == UnderTheGround) {
                bike->setPosition({p.x, ground->sampleHeight(p) - 4, p.z});
            } else {
                // On its back: the seat and bars on the ground, the wheels in the air.
                bike->setPosition({p.x, ground->sampleHeight(p) + 1.3f, p.z});
            }
            int frames = 0;
            for (; frames < 4 * 60 && recovery().recoveries == 0; ++frames) {
                // Wedged on its back: whatever the rider does, it stays upside down.
                if (trouble == UpsideDown) {
                    bike->setRotation(dl::Quat::euler(0, 0, 180));
                    body->angularVelocity = {};
                }
                g.frames(1);
            }
            ASSERT_EQ(recovery().recoveries, 1) << "not put back within 4 s";
            EXPECT_EQ(recovery().lastReason, reasons[trouble]);
            // Upside down only counts once it has lasted 3 s; the others go back at once.
            if (trouble == UpsideDown) EXPECT_GE(frames, 3 * 60);
            else EXPECT_LT(frames, 30);
            // The fade clears and the bike settles where it was put.
            g.seconds(1);
            expectOnTheTrack(bike, troubles[trouble]);
            EXPECT_FALSE(recovery().fade->gameObject().activeSelf());
            EXPECT_EQ(recovery().recoveries, 1);

            // The level goes on: nothing decided, the controls and the clocks still running, and
            // the finish still counts.
            EXPECT_FALSE(gm.levelFailed);
            EXPECT_FALSE(gm.levelDecided);
            EXPECT_TRUE(gm.Bike_Controlls->activeSelf());
            if (mode == 2) EXPECT_TRUE(gm.CountDown->timerIsRunning);
            if (mode == 3) EXPECT_TRUE(gm.m_bestTime->isTiming);
            if (mode == 3) g.passCheckpoints();
            g.enter(bike, "Finish");
            if (mode == 1) EXPECT_TRUE(gm.playerDecision);
            else EXPECT_TRUE(gm.m_fadeInImage->gameObject().activeSelf());
        }
    }
}

TEST(RecoveryTest, ArenaBikeGoesBackToTheLastCheckpointPassedFacingOn) {
    racetest::Game g;
    startRiding(g, 3);
    auto* course = dl::findObjectOfType<TrackCheckpoints>();
    ASSERT_NE(course, nullptr);
    ASSERT_GE(course->checkpointSingleList.size(), 3u);
    dl::GameObject* bike = g.player();
    for (int k = 0; k < 2; ++k) {
        g.enter(bike, course->checkpointSingleList[static_cast<size_t>(k)].get()->gameObject().getComponent<dl::Collider>());
        g.leave(bike);
    }
    ASSERT_EQ(course->nextCheckpointSingleIndexList[0], 2);
    dl::Vec3 second = course->checkpointSingleList[1]->gameObject().position();
    dl::Vec3 p = bike->position();
    bike->setPosition({p.x, dl::Terrain::activeAt(p)->sampleHeight(p) - 4, p.z});
    g.seconds(1.5);
    ASSERT_EQ(recovery().recoveries, 1);
    dl::Vec3 at = bike->position();
    EXPECT_LT(std::hypot(at.x - second.x, at.z - second.z), 1.0f);
    // Facing on along the course, the way the rider passed the checkpoint (the next one may lie
    // behind, round a hairpin).
    dl::Vec3 passedFacing = course->checkpointSingleList[1]->gameObject().forward();
    EXPECT_GT(bike->forward().dot(passedFacing), 0.9f);
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 2) << "the course is not moved on or back";
}

TEST(RecoveryTest, BackToTheTrackTakesTheBikeToTheLineBehindTheFadeInEveryMode) {
    for (int mode = 1; mode <= 4; ++mode) {
        SCOPED_TRACE(mode);
        racetest::Game g;
        startRiding(g, mode);
        dl::GameObject* bike = g.player();
        // Off the line, upright, facing across it: nose to a fence.
        dl::Vec3 p = bike->position();
        PlayerLine::Place place = PlayerLine::active().nearest(p);
        dl::Vec3 across = dl::Quat::angleAxis(place.heading + 90, dl::Vec3::up()) * dl::Vec3{0, 0, 1};
        dl::Vec3 off = place.position + across * 7.0f;
        off.y = dl::Terrain::activeAt(off)->sampleHeight(off) + 0.4f;
        bike->setPose(off, dl::Quat::angleAxis(place.heading + 90, dl::Vec3::up()));
        g.frames(2);
        ASSERT_GT(PlayerLine::active().nearest(bike->position()).off, 5.0f);

        recovery().BackToTrack();
        recovery().BackToTrack();  // asked again while on its way: one trip
        g.frames(3);
        EXPECT_TRUE(recovery().fade->gameObject().activeSelf()) << "the screen fades out first";
        EXPECT_EQ(recovery().recoveries, 0) << "moved before the screen was dark";
        g.seconds(1.2);
        EXPECT_EQ(recovery().recoveries, 1);
        EXPECT_EQ(recovery().lastReason, "back to the track");
        EXPECT_FALSE(recovery().fade->gameObject().activeSelf());
        expectOnTheTrack(bike, "back to the track");
        EXPECT_FALSE(g.gm().levelFailed);
        EXPECT_TRUE(g.gm().Bike_Controlls->activeSelf());
    }
}

TEST(RecoveryTest, ThrottleHeldWithoutGettingOnAlongTheLineFor5sPutsTheBikeBack) {
    struct Case {
        const char* what;
        float throttle;
        float speed;  // units a second the bike is moved along the line (negative: the wrong way)
        bool putBack;
    } cases[] = {
        {"wedged, full throttle", 1, 0, true},
        {"riding the wrong way round", 1, -3, true},
        {"crawling on", 1, 0.5f, false},
        {"standing, throttle shut", 0, 0, false},
        {"wedged, throttle barely open", 0.3f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        racetest::Game g;
        startRiding(g, 1);
        dl::GameObject* bike = g.player();
        auto* moto = bike->getComponent<dl::MotorbikeController>();
        ASSERT_NE(moto, nullptr);
        PlayerLine::Place start = PlayerLine::active().nearest(bike->position());
        dl::Vec3 along = dl::Quat::angleAxis(start.heading, dl::Vec3::up()) * dl::Vec3{0, 0, 1};
        dl::Quat facing = dl::Quat::angleAxis(start.heading, dl::Vec3::up());
        auto hold = [&](int frames, int& from) {
            for (int f = 0; f < frames && recovery().recoveries == 0; ++f, ++from) {
                dl::Vec3 at = start.position + along * (c.speed * static_cast<float>(from) / 60.0f);
                at.y = dl::Terrain::activeAt(at)->sampleHeight(at) + 0.4f;
                bike->setPose(at, facing);
                bodyOf(bike)->velocity = {};
                moto->throttle = c.throttle;
                g.frames(1);
            }
        };
        int frame = 0;
        hold(290, frame);
        EXPECT_EQ(recovery().recoveries, 0) << "put back before 5 s";
        hold(8 * 60 - 290, frame);
        moto->throttle = 0;
        g.seconds(1);
        EXPECT_EQ(recovery().recoveries, c.putBack ? 1 : 0);
        if (c.putBack) {
            EXPECT_EQ(recovery().lastReason, "no progress");
            EXPECT_LE(frame, 5 * 60 + 30);
            expectOnTheTrack(bike, c.what);
        }
    }
}

TEST(RecoveryTest, FrozenOrFinishedBikeIsLeftAlone) {
    // At the task panel the bike is frozen where it stands; past the finish the sequence moves it.
    racetest::Game g;
    g.choose(2, 0);
    ASSERT_TRUE(g.load());
    dl::GameObject* bike = g.player();
    bike->setRotation(dl::Quat::euler(0, 0, 180));
    recovery().BackToTrack();
    g.seconds(4);
    EXPECT_EQ(recovery().recoveries, 0);
    g.gm().ContinueBtn();
    bike->setRotation(dl::Quat::identity());
    g.seconds(0.5);
    g.enter(bike, "Finish");
    bike->setRotation(dl::Quat::euler(0, 0, 180));
    recovery().BackToTrack();
    g.seconds(4);
    EXPECT_EQ(recovery().recoveries, 0);
}

TEST(PlayerLineTest, NearestPlaceAlongTheLine) {
    // An L: 10 units north, then 10 east.
    PlayerLine line({{0, 0, 0}, {0, 5, 10}, {10, 0, 10}});
    EXPECT_FLOAT_EQ(line.length(), 20);
    struct Case {
        dl::Vec3 p;
        float x, z, heading, along, off;
    } cases[] = {
        {{2, 9, 4}, 0, 4, 0, 4, 2},          // beside the first leg; heights ignored
        {{6, -3, 13}, 6, 10, 90, 16, 3},     // beside the second, heading east
        {{-5, 0, -5}, 0, 0, 0, 0, 7.0710678f},  // before the start: its first point
        {{14, 0, 10}, 10, 10, 90, 20, 4},    // past the end: its last point
    };
    for (const Case& c : cases) {
        PlayerLine::Place pl = line.nearest(c.p);
        EXPECT_NEAR(pl.position.x, c.x, 1e-4);
        EXPECT_NEAR(pl.position.z, c.z, 1e-4);
        EXPECT_NEAR(pl.heading, c.heading, 1e-3);
        EXPECT_NEAR(pl.along, c.along, 1e-4);
        EXPECT_NEAR(pl.off, c.off, 1e-4);
    }
    EXPECT_NEAR(line.progress({10, 0, 10}), 1, 1e-6);
    EXPECT_TRUE(PlayerLine({{1, 0, 1}}).empty());
}

}  // namespace
