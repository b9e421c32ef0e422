// The small race components on their own, in a bare engine: the clocks' rules and texts, the
// checkpoint course's judging, speed lines, the scrolling texture and the surface lookup.
#include <gtest/gtest.h>

#include <vector>

#include "engine/storage/MemoryPreferenceStore.h"
#include "game/CalculateBestTime.h"
#include "game/CheckpointSingle.h"
#include "game/CountdownTimer.h"
#include "game/Player.h"
#include "game/SpeedLines.h"
#include "game/TrackCheckpoints.h"
#include "game/TrackCheckpointsUI.h"
#include "game/TyreCollide.h"
#include "platform/Terrain.h"
#include "game/Animationtexture.h"
#include "platform/BikeKit.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Rendering.h"
#include "platform/Time.h"
#include "platform/UI.h"
#include "support/EngineFixture.h"

namespace {

using dl::GameObject;

TEST(CountdownDisplayTest, ShowsTheTimeLeftRoundedUpToWholeSeconds) {
    dl::Engine engine;
    engine.log().echoToStderr = false;
    GameObject* g = dl::createObject("clock");
    auto* text = g->addComponent<dl::Text>();
    auto* clock = g->addComponent<CountdownTimer>();
    clock->countdownText = text;
    // The shown value behaves like the time left plus one second with the fraction dropped. So
    // 59.2 becomes 60.2 and reads 01:00, exactly 0 still reads 00:01, and only a value below zero,
    // such as -0.2, reaches 00:00. Minutes have two digits at least but no upper limit: 6000
    // becomes 6001 and reads 100:01.
    struct Case {
        float left;
        const char* shown;
    } cases[] = {{59.2f, "01:00"}, {58.9f, "00:59"}, {59.983f, "01:00"}, {124.98f, "02:05"},
                 {0.5f, "00:01"}, {0.0f, "00:01"}, {-0.2f, "00:00"}, {6000.0f, "100:01"}};
    // The function is called directly and no frame is run, so the clock's own updates cannot
    // overwrite the text.
    for (const Case& c : cases) {
        clock->DisplayTime(c.left);
        EXPECT_EQ(text->text, c.shown) << c.left;
    }
}

class BestTimeTest : public dl::test::EngineTest {
protected:
    BestTimeTest() {
        // The memory store counts flushes: the one trace of a save that leaves the value as it was.
        store = static_cast<dl::MemoryPreferenceStore*>(&engine.prefs());
        // Built by hand, with both texts attached before a test runs its first frame, since the
        // clock writes the stored best then.
        GameObject* g = dl::createObject("arenaClock");
        current = dl::createObject("current", g)->addComponent<dl::Text>();
        best = dl::createObject("best", g)->addComponent<dl::Text>();
        clock = g->addComponent<CalculateBestTime>();
        clock->currentTimeText = current;
        clock->bestTimeText = best;
    }
    // Quarter-second frames keep every clock reading exact.
    void quarters(int n) { engine.runFrames(n, 0.25); }
    // These pointers borrow from the engine and its world and are valid only as long as the
    // fixture's engine lives.
    dl::MemoryPreferenceStore* store;
    dl::Text* current;
    dl::Text* best;
    CalculateBestTime* clock;
};

TEST_F(BestTimeTest, AnEqualRunIsNotANewBestAndAFasterOneIs) {
    // Value 2 selects the Desert key. Both preferences are set before the first frame, in time for
    // the clock to show the best it finds.
    dl::Prefs::setInt("Arena", 2);
    dl::Prefs::setFloat("DesertBestTime", 2.0f);
    quarters(1);
    EXPECT_EQ(best->text, "Best Time: 2.00s");
    clock->StartTimer();
    // Eight quarters are exactly 2.00 s, the same as the stored best. A frame length with rounding
    // error could fall on either side and prove nothing about equality.
    quarters(8);
    EXPECT_EQ(current->text, "Time: 2.00s");
    clock->StopTimer();
    // No flush means that the comparison is strict: a tie neither replaces the best nor saves it
    // again.
    EXPECT_EQ(store->saves, 0);
    EXPECT_EQ(best->text, "Best Time: 2.00s");

    // Starting again begins at zero. Seven quarters give 1.75 s; a clock that carried on from the
    // first run would read 3.75 s and not be a best.
    clock->StartTimer();
    quarters(7);
    clock->StopTimer();
    EXPECT_EQ(store->saves, 1);
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("DesertBestTime"), 1.75f);
    EXPECT_EQ(current->text, "Time: 1.75s");
    EXPECT_EQ(best->text, "Best Time: 1.75s");
    EXPECT_FALSE(dl::Prefs::hasKey("GreenBestTime"));
}

TEST_F(BestTimeTest, StopWithoutARunningClockChangesNothing) {
    quarters(1);
    EXPECT_EQ(best->text, "Best Time: N/A");
    // A marker no clock would write. Stopping a running clock sets this text, so finding the
    // marker intact shows that the call returned without doing anything.
    current->text = "untouched";
    clock->StopTimer();
    EXPECT_EQ(current->text, "untouched");
    clock->StartTimer();
    quarters(2);
    clock->StopTimer();
    // The marker is put back after a real stop, to show that a second stop is ignored just like
    // one before the first start.
    current->text = "untouched";
    clock->StopTimer();
    EXPECT_EQ(current->text, "untouched");
    // The one save belongs to the real run, which set a first best of half a second. The two idle
    // stops added none.
    EXPECT_EQ(store->saves, 1);
}

TEST_F(BestTimeTest, AnUnknownGroundKeepsTheBestInMemoryOnly) {
    // No ground has the number 7, so there is no key to read a best from or write one to.
    dl::Prefs::setInt("Arena", 7);
    quarters(1);
    clock->StartTimer();
    quarters(4);
    clock->StopTimer();
    EXPECT_EQ(best->text, "Best Time: 1.00s");
    EXPECT_EQ(store->saves, 1);  // still flushed
    // The only key is the one this test wrote, so the best on show was not stored under some
    // fallback name.
    EXPECT_EQ(store->keys(), std::vector<std::string>{"Arena"});
}

TEST_F(BestTimeTest, TheClockStandsStillUnderTimeScaleZero) {
    quarters(1);
    clock->StartTimer();
    quarters(2);
    dl::Time::setTimeScale(0);
    // Five seconds' worth of frames pass at scale zero, yet only the two quarters before them
    // count.
    quarters(20);
    EXPECT_EQ(current->text, "Time: 0.50s");
    // The scale is set through a static call, so it is put back and not left at zero.
    dl::Time::setTimeScale(1);
}

// A course of `n` checkpoints with the rider's bike tracked as rider 0.
class CourseTest : public dl::test::EngineTest {
protected:
    void build(int n) {
        // The scope spans the whole build, in which the course is added before its checkpoints
        // exist and the sign before it is given its course. Objects added to the build belong
        // inside it as well.
        dl::World::BuildScope scope(engine.world());
        GameObject* root = dl::createObject("Course");
        course = root->addComponent<TrackCheckpoints>();
        // The slots start empty. The tests find the bike in slot 0 after the first frame, while
        // the second stays without a rider.
        course->carTransformList.resize(2);  // the bike and an untracked slot
        GameObject* holder = dl::createObject("Checkpoints", root);
        for (int i = 0; i < n; ++i) {
            GameObject* c = dl::createObject("Checkpoint" + std::to_string(i), holder);
            c->addComponent<dl::BoxCollider>()->isTrigger = true;
            cps.push_back(c->addComponent<CheckpointSingle>());
        }
        bike = dl::createObject("Bike");
        bike->addComponent<dl::MotorbikeController>();
        bikeCollider = bike->addComponent<dl::BoxCollider>();
        // A checkpoint judges only objects that carry this component, so without it the bike's
        // passes would be ignored.
        bike->addComponent<Player>();
        GameObject* sign = dl::createObject("Sign");
        ui = sign->addComponent<TrackCheckpointsUI>();
        ui->trackCheckpoints = course;
    }
    std::string present() {
        std::string s;
        for (auto* c : cps) s += c->gameObject().activeSelf() ? '1' : '0';
        return s;
    }
    TrackCheckpoints* course = nullptr;
    // Kept in course order, so an index here is also the checkpoint's number in the course's
    // progress list.
    std::vector<CheckpointSingle*> cps;
    GameObject* bike = nullptr;
    dl::BoxCollider* bikeCollider = nullptr;
    TrackCheckpointsUI* ui = nullptr;
};

TEST_F(CourseTest, EventsAndTheCheckpointsOwnListenersRunInOrderForJudgedPassesOnly) {
    build(3);
    frames(1);
    ASSERT_EQ(course->carTransformList[0].get(), bike);
    // All listeners write to one list, so it records the order between the course's events and the
    // checkpoints' own, not just that each one ran.
    std::vector<std::string> order;
    course->OnPlayerCorrectCheckpoint.subscribe([&](TrackCheckpoints* s, const CheckpointEventArgs&) {
        EXPECT_EQ(s, course);
        order.push_back("correct");
    });
    course->OnPlayerWrongCheckpoint.subscribe([&](TrackCheckpoints*, const CheckpointEventArgs&) { order.push_back("wrong"); });
    for (auto* c : cps) c->OnTrigger.addListener([&] { order.push_back("trigger"); });

    cps[0]->onTriggerEnter(*bikeCollider);
    cps[2]->onTriggerEnter(*bikeCollider);
    // Checkpoint 0 is due and counts as correct. That makes 1 due, so 2 is wrong. In both cases
    // the course's event comes first and the checkpoint's listener second, so that listener also
    // runs for a wrong pass.
    EXPECT_EQ(order, (std::vector<std::string>{"correct", "trigger", "wrong", "trigger"}));
    EXPECT_TRUE(ui->gameObject().activeSelf());

    // An object without Player is ignored, an untracked rider dropped: no events, no listeners.
    order.clear();
    // Both strangers go through checkpoint 1, the one that is due. The silence therefore comes
    // from who is passing and not from the order of the checkpoints.
    GameObject* stone = dl::createObject("Stone");
    cps[1]->onTriggerEnter(*stone->addComponent<dl::BoxCollider>());
    GameObject* other = dl::createObject("OtherBike");
    other->addComponent<Player>();
    cps[1]->onTriggerEnter(*other->addComponent<dl::BoxCollider>());
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(present(), "010");
    int wrong = 0;
    for (auto& t : logTexts()) wrong += t == "Wrong";
    // The one entry is from the earlier pass through checkpoint 2; a dropped rider is not logged
    // as wrong.
    EXPECT_EQ(wrong, 1);
}

TEST_F(CourseTest, ASingleCheckpointIsAlwaysTheCorrectOne) {
    build(1);
    frames(1);
    // Each lap the rider rides out of the gate and back through it.
    for (int i = 0; i < 3; ++i) {
        cps[0]->onTriggerEnter(*bikeCollider);
        bike->setPosition({0, 0, 10});
        frames(2);
        bike->setPosition({});
    }
    EXPECT_EQ(present(), "1");
    EXPECT_EQ(course->nextCheckpointSingleIndexList[0], 0);
    int correct = 0;
    for (auto& t : logTexts()) correct += t == "Correct";
    EXPECT_EQ(correct, 3);
    EXPECT_FALSE(logged("Wrong"));
}

class SpeedLinesTest : public dl::test::EngineTest {
protected:
    SpeedLinesTest() {
        cam = dl::createObject("cam");
        GameObject* g = dl::createObject("lines");
        ps = g->addComponent<dl::ParticleSystem>();
        // With automatic play off, the system can only be playing because the component started it
        // or a test did.
        ps->playOnAwake = false;
        lines = g->addComponent<SpeedLines>();
        lines->camera = cam;
    }
    // Moves the camera along x at `speed` for `n` frames.
    void ride(float speed, int n) {
        for (int i = 0; i < n; ++i) {
            // The step assumes 60 frames per second: at 20 units per second the camera moves a
            // third of a unit each frame. The speed has to be worked out from this movement, as
            // nothing else supplies it.
            cam->localPosition.x += speed / 60.0f;
            frames(1);
        }
    }
    GameObject* cam;
    dl::ParticleSystem* ps;
    SpeedLines* lines;
};

TEST_F(SpeedLinesTest, LinesShowFromTwentyUnitsPerSecondAndStopBelow) {
    frames(1);
    // The values are read after one frame, when the component has set up the system. The width of
    // 20 is the cube that the wrapping test relies on.
    EXPECT_EQ(ps->maxParticles, 1000);
    EXPECT_FLOAT_EQ(ps->rateOverTime, 500);
    EXPECT_FLOAT_EQ(ps->shapeScale.x, 20);
    ride(19, 30);
    EXPECT_FALSE(ps->isPlaying());
    // The limit itself counts as fast enough: 20 starts the lines, while 19 neither starts them
    // nor keeps them going. Each ride lasts half a second.
    ride(20, 30);
    EXPECT_TRUE(ps->isPlaying());
    ride(19, 30);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(SpeedLinesTest, ALineBeyondTheCubeWrapsToTheFarSide) {
    frames(1);
    ps->rateOverTime = 0;  // only the line placed below
    ps->play();
    frames(1);
    std::vector<dl::Particle> live(1);
    // The cube reaches 10 units to each side of the camera, so 12.5 is 2.5 units outside it.
    // Wrapping takes off the full width: 12.5 - 20 = -7.5.
    live[0].position = cam->position() + dl::Vec3{0, 0, 12.5f};
    // Long enough for the line to outlive the next frame; an expired one could not be read back.
    live[0].remainingLifetime = 5;
    ps->setParticles(live, 1);
    frames(1);
    std::vector<dl::Particle> out(4);
    // The call returns how many entries it filled, and only those may be read, so this must hold
    // before the first one is used.
    ASSERT_GE(ps->getParticles(out), 1);
    EXPECT_NEAR(out[0].position.z - cam->position().z, -7.5f, 1e-3f);
}

class BareEngineTest : public dl::test::EngineTest {};

TEST_F(BareEngineTest, ScrollingTextureMovesWithScaledTime) {
    GameObject* g = dl::createObject("river");
    auto* r = g->addComponent<dl::Renderer>();
    r->sharedMaterials = {"Water"};
    auto* scroll = g->addComponent<Animationtexture>();
    engine.runFrames(4, 0.25);
    // Four quarter-second frames make one second, so the default scroll is half a texture
    // backwards per second.
    EXPECT_FLOAT_EQ(scroll->uvOffset.x, -0.5f);
    // The component's own offset must also reach the material, since that is what gets drawn.
    EXPECT_FLOAT_EQ(r->material()->textureOffset("_MainTex").x, -0.5f);
    dl::Time::setTimeScale(0);
    engine.runFrames(8, 0.25);
    EXPECT_FLOAT_EQ(r->material()->textureOffset("_MainTex").x, -0.5f);
    dl::Time::setTimeScale(1);
}

TEST_F(BareEngineTest, SurfaceLookupWorksWhenALayerIsMissing) {
    GameObject* ground = dl::createObject("ground");
    // The ground is 20 units wide and starts at -10, so the origin is its middle. On the 5 by 5
    // map that is cell (2, 2), the one cell painted below, and the rider stands right on it.
    ground->localPosition = {-10, 0, -10};
    auto* terrain = ground->addComponent<dl::Terrain>();
    dl::TerrainData& d = terrain->terrainData;
    d.size = {20, 5, 20};
    d.layers = {{"Grass", {10, 10}}, {"Ground", {10, 10}}};  // no "Water", no "RockGrass"
    d.resizeAlphamap(5, 5);
    // Grass has 0.8 and Ground 0.2 in that cell. Only the strongest layer counts, so the Ground
    // effect must stay off although some of it is there.
    d.setAlphamap(2, 2, 0, 0.8f);
    d.setAlphamap(2, 2, 1, 0.2f);
    GameObject* rider = dl::createObject("rider");
    auto* tyres = rider->addComponent<TyreCollide>();
    tyres->terrain = terrain;
    tyres->playerTransform = rider;
    // None of the effects is switched off here. Those for the missing layers have to be turned off
    // as well, even though no index leads to them.
    for (auto* fx : {&tyres->water, &tyres->grass, &tyres->rockGrass, &tyres->Ground}) *fx = dl::createObject("fx");
    frames(2);
    // An absent layer gets -1, which must not be used as an index into the map. The others get
    // their place in the terrain's own list, which differs between terrains.
    EXPECT_EQ(tyres->waterTextureIndex, -1);
    EXPECT_EQ(tyres->grassTextureIndex, 0);
    EXPECT_EQ(tyres->groundTextureIndex, 1);
    EXPECT_TRUE(tyres->grass->activeSelf());
    EXPECT_FALSE(tyres->water->activeSelf());
    EXPECT_FALSE(tyres->rockGrass->activeSelf());
    EXPECT_FALSE(tyres->Ground->activeSelf());
    EXPECT_TRUE(logged("Player is on grass!"));
}

// Bikes serve every mode, so one left without a terrain reads the one it stands on; a terrain it
// cannot read (switched off, or not under the rider) is said once rather than passed over.
TEST_F(BareEngineTest, SurfaceLookupTakesTheGroundUnderTheRiderAndSaysWhenItCannotRead) {
    auto makeGround = [](const char* name, bool on) {
        GameObject* g = dl::createObject(name);
        g->localPosition = {-10, 0, -10};
        auto* t = g->addComponent<dl::Terrain>();
        t->terrainData.size = {20, 5, 20};
        t->terrainData.layers = {{"Water", {10, 10}}, {"Grass", {10, 10}}, {"RockGrass", {10, 10}}, {"Ground", {10, 10}}};
        t->terrainData.resizeAlphamap(5, 5);
        // Grass is second in this list, so its index is 1 here, where the terrain of the test
        // above had it at 0.
        t->terrainData.setAlphamap(2, 2, 1, 1.0f);
        // Both grounds cover the same area with the same paint, so being switched on is all that
        // tells them apart.
        g->setActive(on);
        return t;
    };
    dl::Terrain* off = makeGround("OldGround", false);
    dl::Terrain* ground = makeGround("Ground", true);
    auto rider = [](const char* name, dl::Vec3 at, dl::Terrain* reads) {
        GameObject* r = dl::createObject(name);
        r->localPosition = at;
        auto* tyres = r->addComponent<TyreCollide>();
        tyres->terrain = reads;
        tyres->playerTransform = r;
        tyres->grass = dl::createObject(std::string(name) + "Grass");
        // Starts switched off, so an active effect later shows that the lookup found grass.
        tyres->grass->setActive(false);
        return tyres;
    };
    TyreCollide* unset = rider("Unset", {}, nullptr);
    TyreCollide* stale = rider("Stale", {}, off);
    // The ground ends at 10 on both axes, so a rider at 50 is far outside and has no cell to read.
    TyreCollide* away = rider("Away", {50, 0, 50}, ground);
    // Five frames give a message repeated on each frame the chance to show up in the counts below.
    frames(5);
    // The switched-off ground was created first and lies in the same place, so the search has to
    // pass over inactive terrains and not take the first one.
    EXPECT_EQ(unset->terrain.get(), ground);
    EXPECT_TRUE(unset->grass->activeSelf());
    EXPECT_TRUE(logged("Player is on grass!"));
    EXPECT_FALSE(stale->grass->activeSelf());
    EXPECT_FALSE(away->grass->activeSelf());
    auto count = [&](const std::string& text) {
        int n = 0;
        // Whole lines are compared, so the rider's and the terrain's name must both be right for a
        // line to count.
        for (auto& t : logTexts()) n += t == text;
        return n;
    };
    EXPECT_EQ(count("TyreCollide on Stale: its terrain OldGround is switched off, so no surface is shown"), 1);
    EXPECT_EQ(count("TyreCollide on Away: the rider is outside its terrain Ground, so no surface is shown"), 1);
}

}  // namespace
