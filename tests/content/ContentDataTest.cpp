// What the game's content promises beyond a ride: the garage's stats are the ones the race rides
// with, every bike has its own look, and every rider has a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "../game/RaceFixture.h"
#include "menu/BikeSelection.h"
#include "platform/BikeKit.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"
#include "platform/UI.h"

namespace {

TEST(ContentDataTest, TheRaceRidesEachGarageBikeWithItsStatsAndLook) {
    std::vector<BikeInfor> garage;
    {
        racetest::Game g;
        dl::Prefs::setInt("FirstTime", 0);
        dl::Prefs::setString("PlayerName", "Ana");
        ASSERT_TRUE(g.engine().scenes().loadNow("MainMenu"));
        auto* sel = dl::findObjectOfType<BikeSelection>(true);
        ASSERT_NE(sel, nullptr);
        garage = sel->bikeData;
    }
    ASSERT_GE(garage.size(), 6u);
    EXPECT_EQ(garage[0].Price, 0);
    std::set<std::string> looks;
    for (size_t i = 0; i < garage.size(); ++i) {
        SCOPED_TRACE("bike " + std::to_string(i));
        if (i > 0) {
            EXPECT_GT(garage[i].Price, garage[i - 1].Price);
        }
        racetest::Game g;
        g.choose(1, 0, static_cast<int>(i));
        ASSERT_TRUE(g.load());
        ASSERT_EQ(g.gm().Players.size(), garage.size());
        auto* moto = g.player()->getComponent<dl::MotorbikeController>();
        ASSERT_NE(moto, nullptr);
        EXPECT_EQ(moto->power, garage[i].Power);
        EXPECT_EQ(moto->handling, garage[i].Handling);
        EXPECT_EQ(moto->braking, garage[i].Break);
        EXPECT_EQ(moto->nitro, garage[i].Nitro);
        std::vector<dl::Renderer*> parts;
        g.player()->getComponentsInChildren(parts, true);
        std::string look;
        for (auto* r : parts)
            if (r->mesh == "bike" && !r->sharedMaterials.empty()) look = r->mesh + "/" + r->sharedMaterials[0];
        EXPECT_FALSE(look.empty());
        looks.insert(look);
    }
    EXPECT_EQ(looks.size(), garage.size()) << "two bikes look the same";
}

TEST(ContentDataTest, EveryRiderOfBothListsHasItsOwnName) {
    racetest::Game g;
    g.choose(1, 0);
    ASSERT_TRUE(g.load());
    std::set<std::string> names;
    for (auto* list : {&g.gm().levelData.AIObject, &g.gm().levelData.DirtAIObject}) {
        ASSERT_EQ(list->size(), 5u);
        for (auto& t : *list) {
            ASSERT_TRUE(t);
            // The name label: the text on child 0 of child 1.
            dl::GameObject* holder = t->child(1);
            dl::Text* label = holder && holder->child(0) ? holder->child(0)->getComponent<dl::Text>() : nullptr;
            ASSERT_NE(label, nullptr);
            EXPECT_FALSE(label->text.empty());
            names.insert(label->text);
        }
    }
    EXPECT_EQ(names.size(), 10u);
}

// The layer that weighs most at a world position: 0 Water, 1 Grass, 2 RockGrass, 3 Ground.
int layerAt(const dl::Terrain& t, dl::Vec3 p) {
    const dl::TerrainData& d = t.terrainData;
    dl::Vec3 o = t.gameObject().position();
    int x = static_cast<int>(dl::roundHalfEven((p.x - o.x) / d.size.x * (d.alphamapWidth - 1)));
    int z = static_cast<int>(dl::roundHalfEven((p.z - o.z) / d.size.z * (d.alphamapHeight - 1)));
    int best = 0;
    for (int l = 1; l < 4; ++l)
        if (d.alphamap(x, z, l) > d.alphamap(x, z, best)) best = l;
    return best;
}

// Each race level's own track is worn into the terrain: its line runs on ground (or through the
// water of a ford), the rough lies beside it, and its pond is painted as water.
TEST(ContentDataTest, EachRaceTrackIsPaintedOnTheTerrain) {
    for (int level = 0; level < 13; ++level) {
        SCOPED_TRACE("race level " + std::to_string(level + 1));
        racetest::Game g;
        g.choose(1, level);
        ASSERT_TRUE(g.load());
        dl::GameObject* line = dl::findWithTag("PlayerLine");
        ASSERT_NE(line, nullptr);
        auto* path = line->getComponent<dl::WaypointPath>();
        ASSERT_NE(path, nullptr);
        std::vector<dl::Vec3> pts;
        path->points(pts);
        ASSERT_GE(pts.size(), 10u);
        dl::Terrain* t = dl::Terrain::activeAt(pts[0]);
        ASSERT_NE(t, nullptr);
        int onGround = 0, inWater = 0, rough = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            dl::Vec3 p = pts[i];
            int layer = layerAt(*t, p);
            onGround += layer == 3;
            inWater += layer == 0;
            // 18 units to either side, square to the line, is off the track (one side may hold the pond).
            dl::Vec3 along = pts[std::min(i + 1, pts.size() - 1)] - pts[i > 0 && i + 1 == pts.size() ? i - 1 : i];
            along.y = 0;
            dl::Vec3 side = dl::Vec3{along.z, 0, -along.x}.normalized() * 18.0f;
            auto isRough = [&](dl::Vec3 q) { int l = layerAt(*t, q); return l == 1 || l == 2; };
            rough += isRough(p + side) || isRough(p - side);
        }
        // A ford is a few points of water; the rest is the worn track.
        EXPECT_LE(inWater, 3);
        EXPECT_GE(onGround + inWater, static_cast<int>(pts.size()) - 2);
        EXPECT_GE(rough, static_cast<int>(pts.size()) * 9 / 10);
        dl::Collider* pond = g.volume("water");
        ASSERT_NE(pond, nullptr);
        EXPECT_EQ(layerAt(*t, pond->gameObject().position()), 0);
        // The track is not flat: the ground rises and falls along it.
        float lo = 1e9f, hi = -1e9f;
        for (auto& p : pts) {
            lo = std::min(lo, t->sampleHeight(p));
            hi = std::max(hi, t->sampleHeight(p));
        }
        EXPECT_GT(hi - lo, 0.5f);
    }
}

TEST(ContentDataTest, TheArenaFloorWearsTheGroundTheMenuPicks) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    bool found = false;
    g.engine().world().forEachObject([&](dl::GameObject* o) {
        auto* r = o->getComponent<dl::Renderer>();
        if (r && o->activeInHierarchy() && !r->sharedMaterials.empty() && r->sharedMaterials[0] == "ArenaGround") found = true;
        return !found;
    }, false);
    EXPECT_TRUE(found);
}

}  // namespace
