// The race scene's data: the scene file is made from the catalogue by a script (a catalogue edited
// without running it would leave the game on stale levels), and every level keeps what the game
// relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "RaceFixture.h"
#include "game/Animationtexture.h"
#include "game/TyreCollide.h"
#include "platform/BikeKit.h"
#include "platform/Rendering.h"
#include "platform/Terrain.h"

namespace {

int surfaceLines(racetest::Game& g) {
    int n = 0;
    for (const char* line : {"Player is on water!", "Player is on grass!", "Player is on rock grass!", "Player is on ground!"})
        n += g.logCount(line);
    return n;
}

bool drawsARider(const dl::GameObject& rider) {
    std::vector<dl::Renderer*> parts;
    rider.getComponentsInChildren<dl::Renderer>(parts, true);
    return std::any_of(parts.begin(), parts.end(), [](const dl::Renderer* r) { return r->mesh == "rider"; });
}

// Degrees between where the rider faces and its path's first point, over the ground.
float offItsPath(const dl::GameObject& rider) {
    auto* follower = rider.getComponent<dl::WaypointPathFollower>();
    if (!follower || !follower->path || follower->path->gameObject().childCount() == 0) return 180;
    dl::Vec3 to = follower->path->gameObject().child(0)->position() - rider.position();
    dl::Vec3 ahead = rider.forward();
    to.y = ahead.y = 0;
    float c = to.normalized().dot(ahead.normalized());
    return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f;
}

}  // namespace

TEST(RaceSceneDataTest, TheSceneFileIsUpToDateWithTheCatalogue) {
    if (std::system("python3 --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is not installed";
    std::filesystem::path tool = std::filesystem::path(DL_TEST_DIR).parent_path() / "tools" / "gen_race_scene.py";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    std::string cmd = "python3 '" + tool.string() + "' --check";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << "run tools/gen_race_scene.py";
}


// What every level of the catalogue promises, checked on the loaded scene so that levels added
// later are held to it too: each one starts with its bike, race levels with five riders on five
// paths, and the panels start as the player must first see them.
TEST(RaceSceneDataTest, EveryLevelOfEveryModeStartsAsTheGameExpects) {
    size_t counts[5] = {};
    {
        racetest::Game g;
        g.choose(1, 0);
        ASSERT_TRUE(g.load());
        GameManager& gm = g.gm();
        counts[1] = gm.levelData.levelObject.size();
        counts[2] = gm.StuntModeLevelData.levelObject.size();
        counts[3] = gm.ArenaModeLevelData.levelObject.size();
        counts[4] = gm.ChallengeModeLevelData.levelObject.size();
        EXPECT_EQ(gm.levelData.AIObject.size(), 5u);
        EXPECT_EQ(gm.levelData.DirtAIObject.size(), 5u);
        EXPECT_EQ(gm.ai_Rank.size(), 6u);
        EXPECT_EQ(gm.ai_name.size(), 6u);
        EXPECT_EQ(gm.ai_Score.size(), 6u);
        EXPECT_EQ(gm.countdownTime, 1.0f);
        EXPECT_EQ(gm.timer, 7.0f);
        ASSERT_TRUE(gm.TimeGiven);
        EXPECT_EQ(gm.TimeGiven->floatDataList.size(), counts[2]);
        for (float t : gm.TimeGiven->floatDataList) EXPECT_GT(t, 0.0f);
        EXPECT_EQ(gm.FxPlayer.size(), std::max(counts[2], counts[3]));
        EXPECT_EQ(gm.FxPlayersChallengeMode.size(), counts[4]);
        EXPECT_EQ(gm.m_finishPos.size(), counts[2]);
        EXPECT_EQ(gm.m_FinishPosChallengeMode.size(), counts[4]);
        EXPECT_FALSE(gm.SkipLevelNextBtn->gameObject().activeSelf());
        EXPECT_TRUE(gm.WatchAdSkipLevelBtn->interactable);
        EXPECT_TRUE(gm.TwoXRewardBtn->interactable);
        // Full-screen ads come from the result and pause panels alone: anything else asking for
        // one would put an ad over the start of the race.
        if (const dl::TypeDesc* handler = dl::Registry::get().find("AdHandler")) {
            int handlers = 0;
            g.engine().world().forEachObject([&](dl::GameObject* o) {
                for (auto& c : o->components()) {
                    if (!c->type().isA(handler)) continue;
                    ++handlers;
                    EXPECT_TRUE(o == gm.CompletePanel.get() || o == gm.FailPanel.get() || o == gm.PausedPanel.get()) << o->name;
                }
                return true;
            }, true);
            EXPECT_EQ(handlers, 3);
        }
    }
    // Rain and mud come on some race levels, not on all.
    size_t rainy = 0, muddy = 0;
    for (int mode = 1; mode <= 4; ++mode) {
        EXPECT_GE(counts[mode], 2u) << "mode " << mode;
        for (size_t level = 0; level < counts[mode]; ++level) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
            racetest::Game g;
            g.choose(mode, static_cast<int>(level), static_cast<int>(level % 6));
            ASSERT_TRUE(g.load());
            ASSERT_NE(g.player(), nullptr);
            GameManager& gm = g.gm();
            EXPECT_TRUE(gm.m_VirtualCam->follow.get() == g.player());
            EXPECT_NE(g.volume("Finish"), nullptr);
            EXPECT_NE(g.volume("water"), nullptr);
            if (mode == 1) {
                EXPECT_EQ(gm.levelData.AIpoint[level].AI_SP.size(), 5u);
                EXPECT_EQ(gm.levelData.AIpath[level].AI_Path.size(), 5u);
                EXPECT_EQ(gm.spawnedRiders.size(), 5u);
                EXPECT_TRUE(gm.levelData.RainObject[level]);
                rainy += g.volume("rain") != nullptr;
                muddy += g.volume("Mud") != nullptr;
                for (size_t i = 0; i < gm.spawnedRiders.size(); ++i) {
                    ASSERT_NE(g.rider(i), nullptr);
                    EXPECT_TRUE(drawsARider(*g.rider(i))) << "AI rider " << i;
                    EXPECT_LT(offItsPath(*g.rider(i)), 5.0f) << "AI rider " << i;
                }
            }
            // The bike rests on the ground where it starts.
            g.seconds(1);
            dl::Vec3 p = g.player()->position();
            g.seconds(1);
            EXPECT_LT(dl::distance(p, g.player()->position()), 0.05f);
            EXPECT_TRUE(gm.Bike_Cam->activeSelf());
            // The bike reads the ground it stands on, whichever mode placed it there.
            auto* tyres = g.player()->getComponent<TyreCollide>();
            ASSERT_NE(tyres, nullptr);
            EXPECT_TRUE(tyres->terrain && tyres->terrain.get() == dl::Terrain::activeAt(g.player()->position()));
            EXPECT_GT(surfaceLines(g), 0);
            // The pond's surface drifts.
            Animationtexture* drift = nullptr;
            for (dl::GameObject* c : g.volume("water")->gameObject().children())
                if (auto* a = c->getComponent<Animationtexture>(); a && c->getComponent<dl::Renderer>()) drift = a;
            ASSERT_NE(drift, nullptr);
            EXPECT_FALSE(drift->uvOffset == dl::Vec2{});
        }
    }
    EXPECT_GT(rainy, 0u);
    EXPECT_LT(rainy, counts[1]);
    EXPECT_GT(muddy, 0u);
    EXPECT_LT(muddy, counts[1]);
}

namespace {

float segmentDistance2d(dl::Vec3 p, dl::Vec3 a, dl::Vec3 b) {
    float abx = b.x - a.x, abz = b.z - a.z;
    float len = abx * abx + abz * abz;
    float t = len > 0 ? std::clamp(((p.x - a.x) * abx + (p.z - a.z) * abz) / len, 0.0f, 1.0f) : 0.0f;
    return std::hypot(p.x - (a.x + abx * t), p.z - (a.z + abz * t));
}

dl::GameObject* levelObject(GameManager& gm, int mode, size_t level) {
    const LevelInfo* info[] = {nullptr, &gm.levelData, &gm.StuntModeLevelData, &gm.ArenaModeLevelData, &gm.ChallengeModeLevelData};
    return info[mode]->levelObject[level].get();
}

}  // namespace

// Every level stands in a world of its own: hundreds of props, none of them on the track, the
// racing line or an AI rider's path (ruts, pressed into the snow, lie on the line by design), a
// sky, and walls round its ground.
TEST(RaceSceneDataTest, EveryLevelsSceneryStaysOffItsTrackAndPaths) {
    for (int mode = 1; mode <= 4; ++mode) {
        size_t levels = 1;
        for (size_t level = 0; level < levels; ++level) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " level " + std::to_string(level));
            racetest::Game g;
            g.choose(mode, static_cast<int>(level));
            ASSERT_TRUE(g.load());
            GameManager& gm = g.gm();
            const LevelInfo* info[] = {nullptr, &gm.levelData, &gm.StuntModeLevelData, &gm.ArenaModeLevelData, &gm.ChallengeModeLevelData};
            levels = info[mode]->levelObject.size();
            dl::GameObject* lv = levelObject(gm, mode, level);
            ASSERT_NE(lv, nullptr);
            std::vector<std::vector<dl::Vec3>> paths;
            std::vector<dl::WaypointPath*> ways;
            lv->getComponentsInChildren<dl::WaypointPath>(ways, true);
            for (dl::WaypointPath* w : ways) {
                paths.emplace_back();
                w->points(paths.back());
            }
            ASSERT_GE(paths.size(), 1u);
            size_t props = 0, skies = 0, walls = 0, onPath = 0;
            g.engine().world().forEachObject([&](dl::GameObject* o) {
                if (!o->activeInHierarchy()) return true;
                for (auto& c : o->components()) {
                    if (c->type().isA(&dl::Sky::staticType())) ++skies;
                    if (auto* b = dynamic_cast<dl::BoxCollider*>(c.get()); b && !b->isTrigger && o->name.rfind("Wall", 0) == 0) ++walls;
                    auto* s = dynamic_cast<dl::Scenery*>(c.get());
                    if (!s) continue;
                    for (size_t i = 0; i < s->count(); ++i) {
                        const float* p = &s->props[i * dl::Scenery::kStride];
                        const std::string& kind = s->kinds.at(static_cast<size_t>(p[0]));
                        if (kind == "rut" || kind == "mud") continue;  // marks on the ground, ridden over
                        ++props;
                        dl::Vec3 at{p[1], p[2], p[3]};
                        for (const auto& path : paths)
                            for (size_t k = 0; k + 1 < path.size(); ++k)
                                if (segmentDistance2d(at, path[k], path[k + 1]) <= 2.5f && onPath++ == 0)
                                    ADD_FAILURE() << kind << " stands on a path at " << at.x << ", " << at.z;
                    }
                }
                return true;
            }, false);
            EXPECT_EQ(onPath, 0u);
            EXPECT_GE(props, 200u);
            EXPECT_GE(skies, 1u);
            EXPECT_GE(walls, 4u);
        }
    }
}

// Thrown at its valley's wall at speed, the bike stays inside.
TEST(RaceSceneDataTest, TheBikeCannotPassALevelsWall) {
    for (int mode : {1, 2, 4}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        racetest::Game g;
        g.choose(mode, 0);
        ASSERT_TRUE(g.load());
        g.seconds(4);
        GameManager& gm = g.gm();
        gm.SetisKinematic(false);
        dl::GameObject* wall = nullptr;
        for (dl::GameObject* w : levelObject(gm, mode, 0)->children())
            for (dl::GameObject* c : w->children())
                if (c->name == "WallL1") wall = c;
        ASSERT_NE(wall, nullptr);
        // The wall's across axis points off the track or onto it: take the side the line is on.
        dl::Vec3 across = wall->rotation() * dl::Vec3::right();
        dl::Vec3 toTrack = g.player()->position() - wall->position();
        if (across.dot(toTrack) < 0) across = -across;
        dl::Vec3 start = wall->position() + across * 5.0f;
        start.y = dl::Terrain::activeAt(start)->sampleHeight(start) + 0.5f;
        dl::GameObject* bike = g.player();
        bike->setPosition(start);
        // At 90 km/h, square on.
        bike->getComponent<dl::Rigidbody>()->velocity = -across * 25.0f;
        g.seconds(2);
        EXPECT_GT((bike->position() - wall->position()).dot(across), 0.0f);
    }
}
