// The chasing animal on the race level that has one: the wait, the run, the leap and the catch.
#include "LineOfSight.h"
#include "RaceFixture.h"
#include "game/LionMovement.h"
#include "platform/Animation.h"
#include "platform/BikeKit.h"

namespace {

int copiesNamed(racetest::Game& g, const std::string& name) {
    int n = 0;
    // The callback returns true so that the walk goes on through the remaining objects. A template
    // with the same name adds nothing, so the result counts the copies put into play and not the
    // prefab they come from.
    g.engine().world().forEachObject([&](dl::GameObject* o) {
        n += o->name == name && !o->isTemplate();
        return true;
    }, false);
    return n;
}

class ChaserTest : public ::testing::Test {
protected:
    racetest::Game game;
    // Borrowed from the scene. A catch can remove the component, and after that this pointer must
    // not be read.
    LionMovement* lion = nullptr;
    void SetUp() override {
        game.choose(1, 1, 0);
        ASSERT_TRUE(game.load());
        lion = dl::findObjectOfType<LionMovement>();
        ASSERT_NE(lion, nullptr);
    }
    // A missing animation gives a text that matches no clip name, so the comparison fails instead
    // of reading through null.
    std::string clip() { return lion->anim ? lion->anim->playing : "<none>"; }
    dl::Collider* trigger() { return lion->gameObject().getComponent<dl::BoxCollider>(); }
};

TEST_F(ChaserTest, WaitsSevenSecondsRunsLeapsOnceAndCatchesTheBikeOnce) {
    // Taken before the first frame, so the exact comparison near the end of the wait proves that
    // it has not moved at all.
    dl::Vec3 start = lion->gameObject().position();
    game.frames(1);
    EXPECT_EQ(lion->target.get(), game.player());
    EXPECT_EQ(clip(), "Idle");
    EXPECT_TRUE(lion->Animcam->activeSelf());
    game.seconds(5.05);
    EXPECT_FALSE(lion->Animcam->activeSelf());  // the intro camera goes 2 s before the chase
    EXPECT_FALSE(lion->isRunning);
    // One frame, 5.05 s and 1.9 s come to about 6.97 s, just short of the seven-second wait. The
    // next 0.1 s carries the clock to about 7.07 s and over it.
    game.seconds(1.9);
    EXPECT_EQ(lion->gameObject().position(), start);
    game.seconds(0.1);
    EXPECT_TRUE(lion->isRunning);
    EXPECT_EQ(clip(), "Run");

    // The first approach within 5 units starts the leap; running away does not end it.
    float gap = dl::distance(lion->gameObject().position(), game.player()->position());
    // Over this second the gap must shrink by 5.7 to 6.3 units, which pins the running speed at
    // about 6 units per second against the unridden bike.
    game.seconds(1);
    EXPECT_NEAR(gap - dl::distance(lion->gameObject().position(), game.player()->position()), 6.0f, 0.3f);
    while (!lion->isJumping && game.now() < 30) game.frames(1);
    ASSERT_TRUE(lion->isJumping);
    EXPECT_LT(dl::distance(lion->gameObject().position(), game.player()->position()), 5.0f);
    EXPECT_EQ(clip(), "Jump");
    dl::GameObject* bike = game.player();
    // This puts the bike some 30 units further on, well outside the 5 units that began the leap. A
    // leap decided afresh from the distance would fall back to the run here.
    bike->setPosition(bike->position() + bike->forward() * 30.0f);
    game.seconds(1);
    EXPECT_TRUE(lion->isJumping);
    EXPECT_EQ(clip(), "Jump");

    // It closes in until its trigger touches the bike.
    dl::Ref<LionMovement> chaser = lion;
    while (chaser && game.now() < 40) game.frames(1);
    // The reference reads as false once its component is gone, so it can be tested where the raw
    // pointer no longer can.
    ASSERT_FALSE(chaser);
    EXPECT_TRUE(bike->getComponent<dl::MotorbikeController>()->crash);
    ASSERT_TRUE(dl::RiderAnimation::instance);
    EXPECT_FALSE(dl::RiderAnimation::instance->isTiger);
    // The extra seconds give a second catch time to show itself; the count must still be one.
    game.seconds(3);
    EXPECT_EQ(copiesNamed(game, "DummyTiger"), 1);
}

TEST_F(ChaserTest, ARiderWhoTouchesItWhileItWaitsIsCaughtAllTheSame) {
    game.seconds(2);
    // At 2 s the wait has 5 s left, so the catch must not depend on the run having begun.
    game.enter(game.player(), trigger());
    EXPECT_EQ(copiesNamed(game, "DummyTiger"), 1);
    EXPECT_EQ(dl::findObjectOfType<LionMovement>(), nullptr);
    EXPECT_TRUE(game.player()->getComponent<dl::MotorbikeController>()->crash);
}

TEST_F(ChaserTest, OnlyThePlayersTagSetsItOff) {
    game.seconds(2);
    game.enter(game.rider(0), trigger());
    // The component survives this touch, so its fields can still be read. The trigger stays on and
    // the player can still be caught later.
    EXPECT_FALSE(lion->tiger);
    EXPECT_TRUE(trigger()->enabled());
    EXPECT_EQ(copiesNamed(game, "DummyTiger"), 0);
}

TEST_F(ChaserTest, WithoutAReplacementItStaysAndKeepsTheBikeDown) {
    // Cleared before the touch, because the catch is when the replacement is needed. Without one
    // the component is not removed, which is why it can be inspected afterwards.
    lion->DummyTiger = nullptr;
    game.seconds(2);
    game.enter(game.player(), trigger());
    EXPECT_EQ(game.logCount("Prefab or target transform is not assigned!"), 1);
    EXPECT_TRUE(lion->tiger);
    // With the trigger off, the chaser that stays behind cannot be entered a second time.
    EXPECT_FALSE(trigger()->enabled());
    // The kit would let the rider up after 2 s; the chaser keeps setting the crash.
    game.seconds(4);
    EXPECT_TRUE(game.player()->getComponent<dl::MotorbikeController>()->crash);
}

// Every race level with a chaser, a rider who never moves: from the grid to the catch, and the
// stand-in eating beside the bike after it, nothing of the lion comes between the chase camera
// and the bike. It waits beside the track and comes from the side.
TEST(ChaserSightTest, ARiderWhoStaysSeesTheLionComeFromTheSideNeverInFrontOfTheBike) {
    for (int level : {1, 4, 8, 12}) {
        SCOPED_TRACE(level);
        racetest::Game game;
        game.choose(1, level, 0);
        ASSERT_TRUE(game.load());
        dl::Ref<LionMovement> lion = dl::findObjectOfType<LionMovement>();
        ASSERT_TRUE(lion);
        dl::GameObject* cam = game.gm().Bike_Cam.get();
        ASSERT_NE(cam, nullptr);
        int between = 0;
        double caughtAt = -1;
        for (int i = 0; i < 60 * 30; ++i) {
            game.frames(1);
            dl::GameObject* bike = game.player();
            ASSERT_NE(bike, nullptr);
            if (lion) {
                between += racetest::standsBetween(*cam, *bike, lion->gameObject(), {0, 0.8f, 0}, {1.4f, 1.6f, 2.6f});
            } else {
                if (caughtAt < 0) caughtAt = game.now();
                game.engine().world().forEachObject([&](dl::GameObject* o) {
                    if (o->name == "DummyTiger" && !o->isTemplate() && o->activeInHierarchy())
                        between += racetest::standsBetween(*cam, *bike, *o, {0, 0.8f, 0}, {1.4f, 1.6f, 2.6f});
                    return true;
                }, false);
                if (game.now() > caughtAt + 3) break;
            }
        }
        EXPECT_GE(caughtAt, 0) << "the lion never reached a rider who stayed";
        EXPECT_EQ(between, 0);
    }
}

}  // namespace
