// What the game's content promises beyond a ride: the garage's stats are the ones the race rides
// with, every bike has its own look, every rider has a name, and the stunt levels hold the
// see-saws their catalogue rows ask for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../game/RaceFixture.h"
#include "LineShare.h"
#include "engine/storage/AssetsDir.h"
#include "menu/BikeSelection.h"
#include "platform/BikeKit.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"
#include "platform/UI.h"

namespace {

using lineshare::fromItsStart;
using lineshare::sharedShare;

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

TEST(ContentDataTest, SharedShareCountsOnlyThePointsNearTheOtherLine) {
    // Two lines alike for their first 20 units, then one turns off square.
    std::vector<dl::Vec3> straight = fromItsStart({{5, 0, 5}, {5, 0, 105}});
    std::vector<dl::Vec3> turning = fromItsStart({{-40, 0, 0}, {-20, 0, 0}, {-20, 0, -80}});
    ASSERT_EQ(straight.size(), 51u);
    EXPECT_NEAR(straight.back().z, 100, 1e-3);
    EXPECT_NEAR(turning.back().x, 80, 1e-3);
    EXPECT_NEAR(sharedShare(straight, turning, 5), 13.0f / 51.0f, 1e-4);
    EXPECT_FLOAT_EQ(sharedShare(straight, straight, 5), 1.0f);
}

// A level's racing line from its start, and what it looks like: what stands beside it and its hour.
struct LevelLook {
    std::vector<dl::Vec3> line;
    std::set<std::string> props;
    float hour = -1;
};

LevelLook lookOf(racetest::Game& g) {
    LevelLook l;
    dl::GameObject* line = dl::findWithTag("PlayerLine");
    if (!line) return l;
    std::vector<dl::Vec3> pts;
    line->getComponent<dl::WaypointPath>()->points(pts);
    l.line = fromItsStart(pts);
    g.engine().world().forEachObject([&](dl::GameObject* o) {
        if (!o->activeInHierarchy()) return true;
        if (auto* sc = o->getComponent<dl::Scenery>())
            for (size_t k = 0; k < sc->kinds.size() && k < sc->materials.size(); ++k) l.props.insert(sc->kinds[k] + "/" + sc->materials[k]);
        if (auto* sky = o->getComponent<dl::Sky>()) l.hour = sky->timeOfDay;
        return true;
    }, false);
    return l;
}

// No two tracks of a mode ride alike, their starts laid on each other facing the same way: no
// more than a fifth of either line within 5 units of the other. Nor do two look alike: each
// differs from every other in what stands beside it or in its hour of the day.
class TracksDifferTest : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(TracksDifferTest, InTheirLinesAndTheirLooks) {
    const auto [mode, count] = GetParam();
    std::vector<LevelLook> levels;
    for (int level = 0; level < count; ++level) {
        racetest::Game g;
        g.choose(mode, level);
        ASSERT_TRUE(g.load());
        levels.push_back(lookOf(g));
        EXPECT_GE(levels.back().line.size(), 20u) << "level " << level + 1 << " has no racing line";
        EXPECT_GE(levels.back().props.size(), 5u) << "level " << level + 1;
        EXPECT_GE(levels.back().hour, 0) << "level " << level + 1 << " has no sky";
    }
    for (size_t i = 0; i < levels.size(); ++i)
        for (size_t j = i + 1; j < levels.size(); ++j) {
            SCOPED_TRACE("levels " + std::to_string(i + 1) + " and " + std::to_string(j + 1));
            EXPECT_LE(sharedShare(levels[i].line, levels[j].line, 5), 0.2f);
            EXPECT_LE(sharedShare(levels[j].line, levels[i].line, 5), 0.2f);
            EXPECT_TRUE(levels[i].props != levels[j].props || std::fabs(levels[i].hour - levels[j].hour) >= 1.0f);
        }
}

INSTANTIATE_TEST_SUITE_P(Modes, TracksDifferTest, ::testing::Values(std::pair{1, 13}, std::pair{2, 10}, std::pair{4, 7}),
                         [](const auto& info) {
                             return std::string(info.param.first == 1 ? "Race" : info.param.first == 2 ? "Stunt" : "Challenge");
                         });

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

// Each see-saw is a plank hinged across its track, resting on its near end with the far end up,
// and free to tip until just short of its far end meeting the ground; the bump runs are there too.
TEST(ContentDataTest, EachStuntLevelHoldsTheSeeSawsAndBumpsOfItsCatalogueRow) {
    std::ifstream in(dl::assetPath("race/catalogue.json"));
    const nlohmann::json rows = nlohmann::json::parse(in)["stunt"];
    ASSERT_FALSE(rows.empty());
    int total = 0;
    for (size_t level = 0; level < rows.size(); ++level) {
        SCOPED_TRACE("stunt level " + std::to_string(level + 1));
        racetest::Game g;
        g.choose(2, static_cast<int>(level));
        ASSERT_TRUE(g.load());
        std::vector<dl::Vec3> line;
        dl::GameObject* lineObj = dl::findWithTag("PlayerLine");
        ASSERT_NE(lineObj, nullptr);
        lineObj->getComponent<dl::WaypointPath>()->points(line);
        int count = 0;
        g.engine().world().forEachObject([&](dl::GameObject* o) {
            auto* hinge = o->getComponent<dl::HingeJoint>();
            if (!hinge || !o->activeInHierarchy()) return true;
            ++count;
            auto* box = o->getComponent<dl::BoxCollider>();
            EXPECT_TRUE(box && o->getComponent<dl::Rigidbody>()) << o->name;
            if (!box) return true;
            dl::Vec3 p = o->position();
            dl::Quat q = o->rotation();
            // Across the track: square to the line where the plank lies.
            size_t near = 0;
            for (size_t i = 1; i < line.size(); ++i)
                if ((line[i] - p).length() < (line[near] - p).length()) near = i;
            dl::Vec3 along = line[std::min(near + 1, line.size() - 1)] - line[near > 0 ? near - 1 : 0];
            along.y = 0;
            EXPECT_LT(std::fabs((q * hinge->axis).normalized().dot(along.normalized())), 0.1f);
            dl::Terrain* t = dl::Terrain::activeAt(p);
            EXPECT_NE(t, nullptr);
            if (!t) return true;
            float half = box->size.z / 2, under = -box->size.y / 2;
            auto clearance = [&](dl::Quat r, float end) {
                dl::Vec3 c = p + r * dl::Vec3{0, under, end * half};
                return c.y - t->sampleHeight(c);
            };
            EXPECT_NEAR(clearance(q, -1), 0.0f, 0.1f) << o->name << ": the near end rests on the ground";
            EXPECT_GT(clearance(q, 1), 1.0f) << o->name << ": the far end is up";
            dl::Quat tipped = q * dl::Quat::angleAxis(hinge->upperLimit, hinge->axis);
            EXPECT_GT(clearance(tipped, 1), 0.0f) << o->name << ": tipped, the far end stops short of the ground";
            EXPECT_LT(clearance(tipped, 1), 0.5f) << o->name;
            return true;
        }, false);
        EXPECT_EQ(count, rows[level].value("seesaws", 0));
        total += count;
        // And the runs of bumps it asks for, each starting with its first bar.
        int bumps = 0;
        g.engine().world().forEachObject([&](dl::GameObject* o) {
            const std::string& n = o->name;
            bumps += o->activeInHierarchy() && n.rfind("Bumps", 0) == 0 && n.size() > 9 && n.compare(n.size() - 4, 4, "Bar0") == 0;
            return true;
        }, false);
        EXPECT_EQ(bumps, rows[level].value("bumps", 0));
    }
    EXPECT_GT(total, 0);
}

// Whether the upright line through (x, z) meets the box: the box's footprint on the ground.
bool standsAt(const dl::BoxCollider& box, float x, float z) {
    const dl::GameObject& o = box.gameObject();
    dl::Quat inv = o.rotation().inverse();
    dl::Vec3 from = inv * (dl::Vec3{x, 0, z} - o.position()) - box.center;
    dl::Vec3 up = inv * dl::Vec3::up();
    const float p[3] = {from.x, from.y, from.z}, d[3] = {up.x, up.y, up.z};
    const float h[3] = {box.size.x / 2, box.size.y / 2, box.size.z / 2};
    float lo = -1e9f, hi = 1e9f;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-6f) {
            if (std::fabs(p[k]) > h[k]) return false;
            continue;
        }
        float t0 = (-h[k] - p[k]) / d[k], t1 = (h[k] - p[k]) / d[k];
        lo = std::max(lo, std::min(t0, t1));
        hi = std::min(hi, std::max(t0, t1));
    }
    return lo <= hi;
}

// The way to a stunt level's finish goes over its obstacles: between the valley's walls, the
// obstacle and the fences beside it leave no way round it that a bike could take.
TEST(ContentDataTest, EveryStuntObstacleClosesItsTrackFromWallToWall) {
    std::ifstream in(dl::assetPath("race/catalogue.json"));
    const nlohmann::json rows = nlohmann::json::parse(in)["stunt"];
    ASSERT_FALSE(rows.empty());
    const char* kinds[] = {"Ramp", "Gap", "Bumps", "Ridge", "Seesaw"};
    for (size_t level = 0; level < rows.size(); ++level) {
        SCOPED_TRACE("stunt level " + std::to_string(level + 1));
        racetest::Game g;
        g.choose(2, static_cast<int>(level));
        ASSERT_TRUE(g.load());
        std::vector<dl::Vec3> line;
        dl::GameObject* lineObj = dl::findWithTag("PlayerLine");
        ASSERT_NE(lineObj, nullptr);
        lineObj->getComponent<dl::WaypointPath>()->points(line);
        ASSERT_GE(line.size(), 2u);
        // Solid boxes, the valley's walls among them; each obstacle's boxes by its name.
        std::vector<const dl::BoxCollider*> solid;
        std::map<std::string, std::vector<dl::Vec3>> obstacles;
        g.engine().world().forEachObject([&](dl::GameObject* o) {
            auto* box = o->getComponent<dl::BoxCollider>();
            if (!box || box->isTrigger || !o->activeInHierarchy() || o->getComponent<dl::MotorbikeController>()) return true;
            solid.push_back(box);
            for (const char* k : kinds) {
                size_t n = std::strlen(k), e = n;
                while (e < o->name.size() && std::isdigit(static_cast<unsigned char>(o->name[e]))) ++e;
                if (o->name.compare(0, n, k) == 0 && e > n && o->name.find("Gate") == std::string::npos) obstacles[o->name.substr(0, e)].push_back(o->position());
            }
            return true;
        }, false);
        int expected = 0;
        for (const char* key : {"ramps", "gaps", "bumps", "ridges", "seesaws"}) expected += rows[level].value(key, 0);
        EXPECT_EQ(static_cast<int>(obstacles.size()), expected);
        // The line by its length: the place and direction `s` units along it.
        std::vector<float> at{0};
        for (size_t i = 1; i < line.size(); ++i) at.push_back(at.back() + std::hypot(line[i].x - line[i - 1].x, line[i].z - line[i - 1].z));
        auto along = [&](float s, dl::Vec3& p, dl::Vec3& dir) {
            size_t i = 1;
            while (i + 1 < line.size() && at[i] < s) ++i;
            float f = std::clamp((s - at[i - 1]) / std::max(at[i] - at[i - 1], 1e-4f), 0.0f, 1.0f);
            p = line[i - 1] + (line[i] - line[i - 1]) * f;
            dir = line[i] - line[i - 1];
            dir.y = 0;
            dir = dir.normalized();
        };
        auto distanceAlong = [&](dl::Vec3 q) {
            float best = 1e9f, s = 0;
            for (size_t i = 1; i < line.size(); ++i) {
                dl::Vec3 a = line[i - 1], d = line[i] - a;
                d.y = 0;
                float len2 = std::max(d.dot(d), 1e-6f);
                float f = std::clamp(((q.x - a.x) * d.x + (q.z - a.z) * d.z) / len2, 0.0f, 1.0f);
                float dist = std::hypot(a.x + d.x * f - q.x, a.z + d.z * f - q.z);
                if (dist < best) best = dist, s = at[i - 1] + f * (at[i] - at[i - 1]);
            }
            return s;
        };
        // Whether a bike can get from the line `s0` along to the line `s1` along without riding
        // over anything: a grid of 0.25-unit cells on the ground around that stretch, each solid
        // where a box stands, flooded from the first place. The valley's walls keep the flood in.
        const float cell = 0.25f;
        auto passable = [&](float s0, float s1) {
            dl::Vec3 p, dir;
            float x0 = 1e9f, z0 = 1e9f, x1 = -1e9f, z1 = -1e9f;
            for (float s = s0; s <= s1; s += 1) {
                along(s, p, dir);
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
            }
            x0 -= 45, z0 -= 45, x1 += 45, z1 += 45;
            const int nx = static_cast<int>((x1 - x0) / cell) + 1, nz = static_cast<int>((z1 - z0) / cell) + 1;
            std::vector<char> open(static_cast<size_t>(nx * nz), 1);
            auto index = [&](float x, float z) {
                int i = static_cast<int>((x - x0) / cell), k = static_cast<int>((z - z0) / cell);
                return i < 0 || k < 0 || i >= nx || k >= nz ? -1 : k * nx + i;
            };
            for (const dl::BoxCollider* box : solid) {
                dl::Vec3 c = box->gameObject().position();
                float r = box->size.length() / 2 + 0.5f;
                if (c.x + r < x0 || c.x - r > x1 || c.z + r < z0 || c.z - r > z1) continue;
                for (int k = std::max(0, static_cast<int>((c.z - r - z0) / cell)); k < std::min(nz, static_cast<int>((c.z + r - z0) / cell) + 1); ++k)
                    for (int i = std::max(0, static_cast<int>((c.x - r - x0) / cell)); i < std::min(nx, static_cast<int>((c.x + r - x0) / cell) + 1); ++i)
                        if (open[static_cast<size_t>(k * nx + i)] && standsAt(*box, x0 + (i + 0.5f) * cell, z0 + (k + 0.5f) * cell))
                            open[static_cast<size_t>(k * nx + i)] = 0;
            }
            // The nearest open place on the line at each end, looking away from the obstacle.
            auto openOnLine = [&](float s, float step) {
                for (int n = 0; n < 60; ++n, s += step) {
                    along(s, p, dir);
                    int at = index(p.x, p.z);
                    if (at >= 0 && open[static_cast<size_t>(at)]) return at;
                }
                return -1;
            };
            int from = openOnLine(s0, -1), to = openOnLine(s1, 1);
            if (from < 0 || to < 0) {
                ADD_FAILURE() << "no open place on the line " << (from < 0 ? s0 : s1) << " units along";
                return true;
            }
            std::vector<int> todo{from};
            open[static_cast<size_t>(from)] = 2;
            while (!todo.empty()) {
                int at = todo.back();
                todo.pop_back();
                if (at == to) return true;
                int i = at % nx, k = at / nx;
                for (auto [di, dk] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    int ii = i + di, kk = k + dk;
                    if (ii < 0 || kk < 0 || ii >= nx || kk >= nz) continue;
                    char& o = open[static_cast<size_t>(kk * nx + ii)];
                    if (o == 1) o = 2, todo.push_back(kk * nx + ii);
                }
            }
            return false;
        };
        for (const auto& [name, parts] : obstacles) {
            float from = 1e9f, to = -1e9f;
            for (dl::Vec3 q : parts) {
                float s = distanceAlong(q);
                from = std::min(from, s);
                to = std::max(to, s);
            }
            // From well before its near edge to past its far end (a ridge's beam reaches some 12
            // units past its middle).
            EXPECT_FALSE(passable(from - 40, to + 16)) << name << ": the way to the finish passes beside it";
        }
    }
}

}  // namespace
