// The arena's courses as a player meets them: each level a course of 8 to 12 checkpoints with
// banked turns and jumps, ridden by the bot in 40 to 90 s on every ground and longer level by
// level, and three grounds that each look like their name, floor and surroundings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../game/RaceFixture.h"
#include "LineShare.h"
#include "content/AutoplayBot.h"
#include "engine/render/FrameView.h"
#include "engine/render/ProceduralTextures.h"
#include "game/BoxOverlap.h"
#include "game/TrackCheckpoints.h"
#include "menu/UI_Manager.h"
#include "platform/UI.h"
#include "platform/BikeKit.h"
#include "platform/Physics.h"
#include "platform/Rendering.h"

namespace {

const char* kGround[] = {"Green", "Snow", "Desert"};
constexpr int kLevels = 3;

// The ground picked on the menu's arena panel, as a player picks it: the shared floor material
// then wears that ground's texture.
void pickGround(racetest::Game& game, int ground) {
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    ASSERT_TRUE(game.engine().scenes().loadNow("MainMenu"));
    game.frames(1);
    UI_Manager* ui = dl::findObjectOfType<UI_Manager>(true);
    ASSERT_NE(ui, nullptr);
    ui->ArenaMode(ground);
}

void loadArena(racetest::Game& game, int level, int ground, int bike = 0) {
    pickGround(game, ground);
    if (::testing::Test::HasFatalFailure()) return;
    game.choose(3, level, bike);
    ASSERT_TRUE(game.load());
    game.frames(2);
}

// Solid boxes of the active level, by how they lean: rolled ones bank a turn, pitched ones are
// the ramps of a jump.
struct Lean {
    int banked = 0, pitched = 0;
};
Lean leansOf(dl::GameObject* level) {
    Lean lean;
    std::vector<dl::BoxCollider*> boxes;
    level->getComponentsInChildren(boxes, false);
    for (dl::BoxCollider* b : boxes) {
        if (b->isTrigger) continue;
        dl::Vec3 up = b->gameObject().rotation() * dl::Vec3::up();
        dl::Vec3 fwd = b->gameObject().rotation() * dl::Vec3::forward();
        float tilt = std::acos(std::min(1.0f, up.y)) * 57.2958f;
        if (tilt < 5 || tilt > 40) continue;
        // A ramp tilts along its length; a bank across it.
        if (std::fabs(fwd.y) > 0.1f) ++lean.pitched;
        else ++lean.banked;
    }
    return lean;
}

TEST(ArenaCourseTest, EachLevelIsACourseOfEightToTwelveCheckpointsWithBanksAndJumps) {
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("arena level " + std::to_string(level + 1));
        racetest::Game game;
        game.choose(3, level);
        ASSERT_TRUE(game.load());
        game.frames(2);
        auto* course = dl::findObjectOfType<TrackCheckpoints>();
        ASSERT_NE(course, nullptr);
        EXPECT_GE(course->checkpointSingleList.size(), 8u);
        EXPECT_LE(course->checkpointSingleList.size(), 12u);
        // The gate that comes up next never stands around the rider passing the last one.
        const auto& cps = course->checkpointSingleList;
        for (size_t i = 0; i < cps.size(); ++i) {
            auto* a = cps[i]->gameObject().getComponent<dl::BoxCollider>();
            auto* b = cps[(i + 1) % cps.size()]->gameObject().getComponent<dl::BoxCollider>();
            ASSERT_TRUE(a && b);
            EXPECT_FALSE(boxesOverlap(*a, *b)) << "checkpoints " << i + 1 << " and " << (i + 1) % cps.size() + 1 << " overlap";
        }
        dl::GameObject* active = game.gm().ArenaModeLevelData.levelObject[static_cast<size_t>(level)].get();
        ASSERT_NE(active, nullptr);
        Lean lean = leansOf(active);
        EXPECT_GE(lean.banked, 20) << "banked turns";
        EXPECT_GE(lean.pitched, 4) << "jumps: a kicker and a landing each";
    }
}

// A level's line in points 2 units apart over the floor.
std::vector<dl::Vec3> lineOf(int level) {
    racetest::Game game;
    game.choose(3, level);
    if (!game.load()) return {};
    std::vector<dl::Vec3> pts;
    dl::GameObject* holder = dl::findWithTag("PlayerLine");
    if (!holder) return {};
    holder->getComponent<dl::WaypointPath>()->points(pts);
    return lineshare::everyTwoUnits(pts);
}

// The courses share the arena, its start and its finish, but not their ground: no more than a
// fifth of either line runs within 5 units of the other's.
TEST(ArenaCourseTest, NoTwoCoursesRideTheSameGround) {
    std::vector<std::vector<dl::Vec3>> lines;
    for (int level = 0; level < kLevels; ++level) {
        lines.push_back(lineOf(level));
        ASSERT_GT(lines.back().size(), 100u) << "arena level " << level + 1;
    }
    // The measure itself: all of a line is near a copy moved 4 units aside, none near one moved
    // out of the arena.
    std::vector<dl::Vec3> near = lines[0], away = lines[0];
    for (dl::Vec3& p : near) p.x += 4;
    for (dl::Vec3& p : away) p.x += 200;
    EXPECT_FLOAT_EQ(lineshare::sharedShare(lines[0], near, 5), 1.0f);
    EXPECT_FLOAT_EQ(lineshare::sharedShare(lines[0], away, 5), 0.0f);
    for (int i = 0; i < kLevels; ++i)
        for (int j = 0; j < kLevels; ++j) {
            if (i == j) continue;
            EXPECT_LE(lineshare::sharedShare(lines[static_cast<size_t>(i)], lines[static_cast<size_t>(j)], 5), 0.2f)
                << "arena level " << i + 1 << " along level " << j + 1;
        }
}

// The ride from the task panel's continue to the finish line, as the arena's clock times it,
// and the gates passed in order and out of it on the way.
struct ArenaRun {
    double seconds = -1;
    int correct = 0, wrong = 0;
};
void ride(racetest::Game& game, AutoplayBot* bot, TrackCheckpoints& course, ArenaRun& run) {
    course.OnPlayerCorrectCheckpoint.subscribe([&](TrackCheckpoints*, const CheckpointEventArgs&) { ++run.correct; });
    course.OnPlayerWrongCheckpoint.subscribe([&](TrackCheckpoints*, const CheckpointEventArgs&) { ++run.wrong; });
    double started = -1;
    for (int frame = 0; frame < 150 * 60; ++frame) {
        game.frames(1);
        GameManager& gm = game.gm();
        if (started < 0 && bot->continuePressed) started = game.now();
        if (started >= 0 && gm.Bike_Controlls && !gm.Bike_Controlls->activeInHierarchy()) {
            run.seconds = game.now() - started;
            break;
        }
        if (gm.FailPanel->activeInHierarchy()) break;
    }
}

TEST(ArenaCourseTest, TheBotRidesEveryGroundInFortyToNinetySecondsLongerLevelByLevel) {
    std::vector<int> bikes{0};
    if (getenv("DL_ALL_BIKES")) bikes = {0, 1, 2, 3, 4, 5};
    std::printf("arena ride times (s), continue to finish\n%-8s %-6s %-5s\n", "ground", "level", "bike");
    for (int ground = 0; ground < 3; ++ground)
        for (int bike : bikes) {
            double times[kLevels] = {};
            for (int level = 0; level < kLevels; ++level) {
                SCOPED_TRACE(std::string(kGround[ground]) + " level " + std::to_string(level + 1) + " bike " + std::to_string(bike));
                racetest::Game game;
                AutoplayBot* bot = AutoplayBot::install();
                loadArena(game, level, ground, bike);
                if (HasFatalFailure()) return;
                auto* course = dl::findObjectOfType<TrackCheckpoints>();
                ASSERT_NE(course, nullptr);
                ArenaRun run;
                ride(game, bot, *course, run);
                times[level] = run.seconds;
                std::printf("%-8s %-6d %-5d %6.2f\n", kGround[ground], level + 1, bike, times[level]);
                // Gate by gate: a run that reached the finish another way does not count.
                EXPECT_EQ(run.correct, static_cast<int>(course->checkpointSingleList.size()));
                EXPECT_EQ(run.wrong, 0);
                EXPECT_GE(times[level], 40.0) << "resets " << bot->resets;
                EXPECT_LE(times[level], 90.0) << "resets " << bot->resets;
            }
            EXPECT_LT(times[0], times[1]) << kGround[ground] << " bike " << bike;
            EXPECT_LT(times[1], times[2]) << kGround[ground] << " bike " << bike;
        }
}

// The arena panel's tile of a ground, and a child of it by name.
dl::GameObject* arenaTile(racetest::Game& game, const std::string& ground, const char* child = nullptr) {
    dl::GameObject* tile = nullptr;
    game.engine().world().forEachObject([&](dl::GameObject* o) {
        if (o->name == ground && o->parent() && o->parent()->name == "ArenaPanel") tile = o;
        return tile == nullptr;
    }, true);
    return tile && child ? tile->findChild(child) : tile;
}

// Each ground has its own course, so a ground's best time is always that course's: the panel marks
// the chosen ground, Start rides its course, and each tile tells how many checkpoints it has.
TEST(ArenaCourseTest, EachGroundOnTheArenaPanelRidesItsOwnCourseAndShowsItsCheckpoints) {
    size_t checkpoints[kLevels] = {};
    for (int level = 0; level < kLevels; ++level) {
        racetest::Game game;
        game.choose(3, level);
        ASSERT_TRUE(game.load());
        auto* course = dl::findObjectOfType<TrackCheckpoints>();
        ASSERT_NE(course, nullptr);
        checkpoints[level] = course->checkpointSingleList.size();
    }
    racetest::Game game;
    dl::Prefs::setInt("FirstTime", 0);
    dl::Prefs::setString("PlayerName", "Ana");
    ASSERT_TRUE(game.engine().scenes().loadNow("MainMenu"));
    game.frames(1);
    UI_Manager* ui = dl::findObjectOfType<UI_Manager>(true);
    ASSERT_NE(ui, nullptr);
    ui->SwitchMode(3);
    game.frames(1);
    auto chosen = [&] {
        std::string s;
        for (const char* g : kGround) {
            dl::GameObject* mark = arenaTile(game, g, "Chosen");
            s += mark && mark->activeInHierarchy() ? '1' : '0';
        }
        return s;
    };
    EXPECT_EQ(chosen(), "100") << "a ground never chosen is Green";
    const char* marks[] = {"100", "010", "001"};
    for (int ground : {2, 1, 0}) {
        SCOPED_TRACE(kGround[ground]);
        dl::GameObject* tile = arenaTile(game, kGround[ground]);
        ASSERT_NE(tile, nullptr);
        ASSERT_TRUE(tile->getComponent<dl::Button>()->click());
        EXPECT_EQ(chosen(), marks[ground]);
        dl::GameObject* count = arenaTile(game, kGround[ground], "Checkpoints");
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->getComponent<dl::Text>()->text, std::to_string(checkpoints[ground]) + " CHECKPOINTS");
        dl::GameObject* start = tile->parent()->findChild("Start");
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(start->getComponent<dl::Button>()->click());
        EXPECT_EQ(dl::Prefs::getInt("CurrentArenaLvlIndex"), ground);
        EXPECT_EQ(game.eventCount("select_arena_levelno_" + std::to_string(ground + 1)), 1);
        // Back to the panel for the next ground.
        game.frames(1);
        ASSERT_TRUE(game.engine().scenes().loadNow("MainMenu"));
        game.frames(1);
        ui = dl::findObjectOfType<UI_Manager>(true);
        ui->SwitchMode(3);
        game.frames(1);
        EXPECT_EQ(chosen(), marks[ground]) << "the choice is kept";
    }
}

// What a ground shows: its floor's texture kind and how much that texture varies, and the
// kinds of prop (model and tint) drawn while it is chosen.
struct Look {
    dl::render::TextureKind floor = dl::render::TextureKind::Plain;
    float mean = 0, spread = 0;  // of the floor texture's luminance, 0..255
    std::set<std::string> props;
};

Look lookOf(int ground) {
    Look look;
    racetest::Game game;
    loadArena(game, 0, ground);
    if (::testing::Test::HasFatalFailure()) return look;
    std::string texture = dl::Materials::shared("ArenaGround")->mainTexture;
    look.floor = dl::render::textureKind(texture);
    dl::render::Pixels px = dl::render::proceduralTexture(look.floor, 128);
    double sum = 0, sq = 0;
    size_t n = px.rgba.size() / 4;
    for (size_t i = 0; i < n; ++i) {
        double l = 0.3 * px.rgba[i * 4] + 0.59 * px.rgba[i * 4 + 1] + 0.11 * px.rgba[i * 4 + 2];
        sum += l;
        sq += l * l;
    }
    look.mean = static_cast<float>(sum / n);
    look.spread = static_cast<float>(std::sqrt(std::max(0.0, sq / n - (sum / n) * (sum / n))));
    game.engine().world().forEachObject([&](dl::GameObject* o) {
        if (!o->activeInHierarchy()) return true;
        auto* s = o->getComponent<dl::Scenery>();
        if (s && !s->whenMaterial.empty() && dl::render::groundMatches(s->whenMaterial, s->whenTexture))
            for (size_t k = 0; k < s->kinds.size(); ++k) look.props.insert(s->kinds[k] + "/" + s->materials[k]);
        return true;
    }, false);
    return look;
}

TEST(ArenaCourseTest, TheThreeGroundsFloorsAndSurroundingsDiffer) {
    Look green = lookOf(0), snow = lookOf(1), desert = lookOf(2);
    EXPECT_EQ(green.floor, dl::render::TextureKind::Grass);
    EXPECT_EQ(snow.floor, dl::render::TextureKind::Snow);
    EXPECT_EQ(desert.floor, dl::render::TextureKind::Sand);
    // Snow is not one white: it has a grain of its own and is greyer than paper.
    EXPECT_GT(snow.spread, 8.0f);
    EXPECT_LT(snow.mean, 240.0f);
    EXPECT_NE(green.props, snow.props);
    EXPECT_NE(snow.props, desert.props);
    EXPECT_NE(green.props, desert.props);
    // Each ground by what it is known for: hedges on grass, ruts in the snow, rock in the sand.
    EXPECT_TRUE(green.props.count("hedge/Hedge")) << "no hedges on grass";
    EXPECT_TRUE(snow.props.count("rut/SnowRut")) << "no ruts in the snow";
    EXPECT_TRUE(desert.props.count("rock/RockSand")) << "no rock in the desert";
    // And by what it is not: no hedge in the desert, no ruts on grass.
    EXPECT_FALSE(desert.props.count("hedge/Hedge"));
    EXPECT_FALSE(green.props.count("rut/SnowRut"));
}

}  // namespace
