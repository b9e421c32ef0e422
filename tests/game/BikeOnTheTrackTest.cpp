// The player's bike in the real scene: the reset control, mud volumes and the surface effects.
#include <cmath>
#include <vector>

#include "RaceFixture.h"
#include "game/TyreCollide.h"
#include "platform/Physics.h"

namespace {

class BikeOnTheTrackTest : public ::testing::Test {
protected:
    racetest::Game game;
    void SetUp() override {
        game.choose(1, 0, 1);
        ASSERT_TRUE(game.load());
        game.seconds(1);
    }
    dl::Rigidbody* body() { return game.player()->getComponent<dl::Rigidbody>(); }
    // Collected afresh from the bike's children on each call; the pointers belong to the scene.
    std::vector<dl::WheelCollider*> wheels() {
        std::vector<dl::WheelCollider*> w;
        game.player()->getComponentsInChildren<dl::WheelCollider>(w, true);
        return w;
    }
};

TEST_F(BikeOnTheTrackTest, ResetStandsTheBikeUpTwoUnitsHigherOnItsHeadingAtRest) {
    dl::GameObject* bike = game.player();
    // Lying on its side, facing east, still sliding.
    bike->setRotation(dl::Quat::euler(0, 90, 90));
    body()->velocity = {3, 0, 1};
    body()->angularVelocity = {0, 2, 0};
    dl::Vec3 before = bike->position();
    game.gm().ResetVehicle();
    dl::Vec3 after = bike->position();
    EXPECT_FLOAT_EQ(after.y, before.y + 2);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.z, before.z);
    // Only the heading of 90 survives; the roll of 90 set above must be gone.
    dl::Vec3 e = bike->eulerAngles();
    EXPECT_NEAR(e.y, 90, 1e-3);
    EXPECT_NEAR(std::fmod(e.x + 360, 360), 0, 1e-3);
    // Maps the angle to -180..180 first, so a roll of 359.9999 reads as -0.0001 and passes.
    EXPECT_NEAR(std::fmod(e.z + 180, 360) - 180, 0, 1e-3);
    EXPECT_EQ(body()->velocity, dl::Vec3{});
    EXPECT_EQ(body()->angularVelocity, dl::Vec3{});
    // Again from where it is: another 2 units.
    game.gm().ResetVehicle();
    // No frame has run in between, so the two lifts add up exactly: 2 + 2.
    EXPECT_FLOAT_EQ(bike->position().y, before.y + 4);
    // Then it drops back under physics.
    game.seconds(2);
    EXPECT_LT(bike->position().y, before.y + 1);
}

TEST_F(BikeOnTheTrackTest, MudHalvesTheGripAndDragsUntilTheBikeLeaves) {
    ASSERT_EQ(wheels().size(), 2u);
    // Starting from 1 makes the halved value 0.5 and gives the restored one a known target.
    for (auto* w : wheels()) {
        w->forwardFriction.stiffness = 1;
        w->sidewaysFriction.stiffness = 1;
    }
    game.enter(game.player(), "Mud");
    EXPECT_FLOAT_EQ(body()->drag, 2);
    for (auto* w : wheels()) {
        EXPECT_FLOAT_EQ(w->forwardFriction.stiffness, 0.5f);
        EXPECT_FLOAT_EQ(w->sidewaysFriction.stiffness, 0.5f);
    }
    game.leave(game.player());
    EXPECT_FLOAT_EQ(body()->drag, 0);
    for (auto* w : wheels()) {
        EXPECT_FLOAT_EQ(w->forwardFriction.stiffness, 1);
        EXPECT_FLOAT_EQ(w->sidewaysFriction.stiffness, 1);
    }
}

TEST_F(BikeOnTheTrackTest, TheSurfaceUnderTheBikeSwitchesItsEffect) {
    auto* tyres = game.player()->getComponent<TyreCollide>();
    ASSERT_NE(tyres, nullptr);
    // `paint` below passes its weights in this layer order, with water first and ground last.
    EXPECT_EQ(tyres->waterTextureIndex, 0);
    EXPECT_EQ(tyres->groundTextureIndex, 3);
    // Paint the cell under the bike: mostly water, then an even grass and ground blend.
    dl::Terrain* t = tyres->terrain.get();
    dl::TerrainData& d = t->terrainData;
    // Relative to the terrain's origin, because the blend map is laid over the terrain and not
    // over the world.
    dl::Vec3 p = game.player()->position() - t->gameObject().position();
    // Maps 0..size to cells 0..width - 1 and takes the nearest: halfway across a map 513 wide is
    // 0.5 × 512 = cell 256.
    int x = static_cast<int>(dl::roundHalfEven(p.x / d.size.x * (d.alphamapWidth - 1)));
    int z = static_cast<int>(dl::roundHalfEven(p.z / d.size.z * (d.alphamapHeight - 1)));
    // Each call passes weights that add up to 1. The frame at the end lets the bike's component
    // read the new surface before the checks.
    auto paint = [&](float water, float grass, float rock, float ground) {
        float w[] = {water, grass, rock, ground};
        for (int l = 0; l < 4; ++l) d.setAlphamap(x, z, l, w[l]);
        game.frames(1);
    };
    // Counted beforehand, since the bike may have touched water already; only the increase
    // matters.
    int onWater = game.logCount("Player is on water!");
    paint(0.6f, 0, 0, 0.4f);
    EXPECT_TRUE(tyres->water->activeSelf());
    EXPECT_FALSE(tyres->Ground->activeSelf());
    EXPECT_EQ(game.logCount("Player is on water!"), onWater + 1);
    // At 0.5 each neither layer dominates, so no effect is switched on and the water effect goes
    // off.
    paint(0, 0.5f, 0, 0.5f);
    EXPECT_FALSE(tyres->water->activeSelf());
    EXPECT_FALSE(tyres->grass->activeSelf());
    EXPECT_FALSE(tyres->Ground->activeSelf());
    int onRock = game.logCount("Player is on rock grass!");
    paint(0, 0, 0.9f, 0.1f);
    EXPECT_TRUE(tyres->rockGrass->activeSelf());
    EXPECT_FALSE(tyres->water->activeSelf());
    EXPECT_EQ(game.logCount("Player is on rock grass!"), onRock + 1);
}

}  // namespace
