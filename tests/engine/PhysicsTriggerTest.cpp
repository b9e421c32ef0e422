// Trigger volumes: enter and exit reach the components of both sides, after the step, once each;
// nothing while time stands still or the collider is off; leaving by being switched off, disabled
// or destroyed reports the exit.
#include <gtest/gtest.h>

#include "PhysicsFixture.h"
#include "platform/Time.h"

namespace dl::test {
namespace {

std::vector<std::string>* g_notes = nullptr;

class TriggerRecorder : public Component {
    DL_COMPONENT(TriggerRecorder)
public:
    std::string id;
    float seenY = 0;  // the recorder's own object's height when it heard the last notification
    void onTriggerEnter(Collider& other) override { note("enter", other); }
    void onTriggerExit(Collider& other) override { note("exit", other); }
    void note(const char* what, Collider& other) {
        seenY = gameObject().position().y;
        if (g_notes) g_notes->push_back(id + " " + what + " " + other.gameObject().name);
    }
};
DL_DESCRIBE(TriggerRecorder, Component) {}

class PhysicsTriggerTest : public PhysicsTest {
protected:
    PhysicsTriggerTest() { g_notes = &notes; }
    ~PhysicsTriggerTest() override { g_notes = nullptr; }
    TriggerRecorder* recorder(GameObject* g, const std::string& id) {
        auto* r = g->addComponent<TriggerRecorder>();
        r->id = id;
        return r;
    }
    std::vector<std::string> take() {
        auto n = notes;
        notes.clear();
        return n;
    }
    // A static volume 2 units wide at x = 5.
    GameObject* volume() {
        GameObject* v = object("volume", {5, 0, 0});
        box(v, {2, 2, 2}, true);
        recorder(v, "V");
        return v;
    }
    std::vector<std::string> notes;
};

using V = std::vector<std::string>;

TEST_F(PhysicsTriggerTest, EnterAndExitOnceEachToBothSidesAndTheBodysObject) {
    volume();
    // A body sliding through it, its collider on a child object.
    GameObject* rider = object("rider", {0, 0, 0});
    Rigidbody* rb = body(rider, 1, false);
    rb->velocity = {5, 0, 0};
    recorder(rider, "R");
    GameObject* shell = object("shell", {0, 0, 0}, rider);
    box(shell, {0.5f, 0.5f, 0.5f});
    recorder(shell, "S");
    seconds(0.6);  // its front edge reaches the volume at 0.75 s
    EXPECT_TRUE(take().empty());
    seconds(0.4);
    EXPECT_EQ(take(), (V{"V enter shell", "S enter volume", "R enter volume"}));
    seconds(0.2);  // its back edge leaves at 1.25 s
    EXPECT_TRUE(take().empty());
    seconds(1.0);
    EXPECT_EQ(take(), (V{"V exit shell", "S exit volume", "R exit volume"}));
    seconds(1.0);
    EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTriggerTest, NotificationsArriveAfterTheStepHasMovedTheBodies) {
    GameObject* v = object("volume", {0, 0, 0});
    box(v, {4, 1, 4}, true);
    GameObject* ball = object("ball", {0, 3, 0});
    ball->addComponent<SphereCollider>()->radius = 0.25f;
    body(ball);
    TriggerRecorder* r = recorder(ball, "B");
    for (int i = 0; i < 120 && notes.empty(); ++i) frames(1);
    ASSERT_EQ(take(), (V{"B enter volume"}));
    // The handler saw the pose the step wrote back, not the one before it.
    EXPECT_EQ(r->seenY, ball->position().y);
}

TEST_F(PhysicsTriggerTest, NothingIsReportedWhileTimeStandsStill) {
    volume();
    GameObject* rider = object("rider", {0, 0, 0});
    box(rider);
    body(rider, 1, false);
    recorder(rider, "R");
    frames(3);
    Time::setTimeScale(0);
    rider->setPosition({5, 0, 0});  // as a script's `enter` does
    seconds(1.0);
    EXPECT_TRUE(take().empty());
    Time::setTimeScale(1);
    frames(2);
    EXPECT_EQ(take(), (V{"V enter rider", "R enter volume"}));
}

TEST_F(PhysicsTriggerTest, ADisabledColliderDetectsNothing) {
    GameObject* v = volume();
    v->getComponent<BoxCollider>()->setEnabled(false);
    GameObject* rider = object("rider", {5, 0, 0});
    box(rider);
    body(rider, 1, false);
    recorder(rider, "R");
    seconds(0.5);
    EXPECT_TRUE(take().empty());
    v->getComponent<BoxCollider>()->setEnabled(true);
    frames(3);
    EXPECT_EQ(take(), (V{"V enter rider", "R enter volume"}));
}

TEST_F(PhysicsTriggerTest, StaticGeometryInAStaticVolumeIsNoContact) {
    volume();
    GameObject* rock = object("rock", {5, 0, 0});
    box(rock);
    recorder(rock, "X");
    seconds(0.5);
    EXPECT_TRUE(take().empty());
}

TEST_F(PhysicsTriggerTest, KinematicRiderMovedByCodeEntersAndLeaves) {
    volume();
    GameObject* ai = object("ai", {0, 0, 0});
    box(ai);
    body(ai)->isKinematic = true;
    recorder(ai, "A");
    frames(3);
    ai->setPosition({5, 0, 0});
    frames(2);
    EXPECT_EQ(take(), (V{"V enter ai", "A enter volume"}));
    ai->setPosition({0, 0, 0});
    frames(2);
    EXPECT_EQ(take(), (V{"V exit ai", "A exit volume"}));
}

TEST_F(PhysicsTriggerTest, LeavingBySwitchingOffDisablingOrDestroyingReportsTheExit) {
    volume();
    auto inside = [&](const std::string& name) {
        GameObject* g = object(name, {5, 0, 0});
        box(g);
        body(g, 1, false);
        recorder(g, name);
        frames(3);
        take();
        return g;
    };
    // Deactivated: the volume hears it after the next step; the switched-off side hears nothing.
    GameObject* a = inside("a");
    a->setActive(false);
    EXPECT_TRUE(take().empty());
    frames(2);
    EXPECT_EQ(take(), (V{"V exit a"}));
    // Its collider disabled: both sides hear it, the object being still active.
    GameObject* b = inside("b");
    b->getComponent<BoxCollider>()->setEnabled(false);
    frames(2);
    EXPECT_EQ(take(), (V{"V exit b", "b exit volume"}));
    // Destroyed: the volume hears it as the object goes at the end of the frame.
    GameObject* c = inside("c");
    destroy(c);
    frames(1);
    EXPECT_EQ(take(), (V{"V exit c"}));
    frames(3);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(physics.triggerPairCount(), 0);
}

TEST_F(PhysicsTriggerTest, AVolumeOnAMovingBodyFindsWhatItReaches) {
    // The chaser's set-up: a kinematic body carrying a volume, closing in on a resting rider.
    flatGround(0);
    GameObject* rider = object("rider", {10, 0.5f, 0});
    box(rider);
    body(rider);
    recorder(rider, "R");
    seconds(3.0);  // long enough for the rider to be asleep
    GameObject* chaser = object("chaser", {0, 0.5f, 0});
    body(chaser)->isKinematic = true;
    box(chaser, {1, 1, 1}, true);
    recorder(chaser, "C");
    for (int i = 0; i < 120 && notes.empty(); ++i) {
        chaser->setPosition(chaser->position() + Vec3{0.1f, 0, 0});
        frames(1);
    }
    EXPECT_EQ(take(), (V{"C enter rider", "R enter chaser"}));
    EXPECT_GT(chaser->position().x, 8.5f);
}

}  // namespace
}  // namespace dl::test
