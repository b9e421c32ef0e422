// Each challenge level's twist: what the task panel tells the rider is what the level holds, and
// the lion of a chasing level waits for Continue, then runs down a rider who stays, and not one
// who rides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../game/LineOfSight.h"
#include "../game/RaceFixture.h"
#include "content/AutoplayBot.h"
#include "game/ChallengeTwist.h"
#include "game/LionMovement.h"
#include "platform/BikeKit.h"
#include "platform/Rendering.h"
#include "platform/UI.h"

namespace {

// Used to walk the level list by index, so it has to match the scene: with too large a number the
// `at()` below throws, with too small a one the last levels go unchecked.
constexpr int kChallengeLevels = 7;

bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// Shortest distance from p to the polyline on the x/z plane, height ignored. For p (3, 9, 4) and
// the segment (0, 0, 0) to (0, 0, 10), t is 0.4, the nearest point is (0, 4) and the result is 3.
// With fewer than two points there is no segment and the result stays 1e9, which is near nothing.
float flatToLine(dl::Vec3 p, const std::vector<dl::Vec3>& line) {
    float best = 1e9f;
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        dl::Vec3 a = line[k], b = line[k + 1];
        float dx = b.x - a.x, dz = b.z - a.z, len2 = dx * dx + dz * dz;
        // The clamp keeps the nearest point between a and b. Two equal points give len2 = 0, where
        // the division is skipped and the distance is taken to a.
        float t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t)));
    }
    return best;
}

dl::Button* continueButton(GameManager& gm) {
    std::vector<dl::Button*> buttons;
    gm.m_TaskPanel->getComponentsInChildren(buttons, true);
    for (dl::Button* b : buttons)
        if (b->gameObject().name == "ContinueButton") return b;
    return nullptr;
}

// What one level's scene holds, counted over its active objects (and the chaser, which sleeps).
struct Held {
    // Stays -1 when no active object carries a Sky.
    float hour = -1;
    int lanterns = 0, mudNearLine = 0, mud = 0;
    float rain = 0;
    LionMovement* lion = nullptr;
};

// Walks the whole world, not just the level object, so sky, weather and mud count wherever they
// hang as long as they are active. The lion needs its own search below, since the walk skips
// inactive objects.
Held heldBy(racetest::Game& g, dl::GameObject& level) {
    Held h;
    std::vector<dl::Vec3> line;
    if (dl::GameObject* l = dl::findWithTag("PlayerLine")) l->getComponent<dl::WaypointPath>()->points(line);
    g.engine().world().forEachObject([&](dl::GameObject* o) {
        if (!o->activeInHierarchy()) return true;
        if (auto* sky = o->getComponent<dl::Sky>()) h.hour = sky->timeOfDay;
        if (auto* w = o->getComponent<dl::Weather>()) h.rain = std::max(h.rain, w->rain);
        if (auto* r = o->getComponent<dl::Renderer>(); r && r->mesh == "lantern") ++h.lanterns;
        if (o->tag == "Mud") {
            ++h.mud;
            // The comparison adds 1 or 0. Without a PlayerLine the line is empty and no mud counts
            // as near.
            h.mudNearLine += flatToLine(o->position(), line) < 3.0f;
        }
        return true;
    }, false);
    std::vector<LionMovement*> lions;
    level.getComponentsInChildren(lions, true);
    if (!lions.empty()) h.lion = lions.front();
    return h;
}

TEST(ChallengeTwistTest, EveryLevelHoldsTheTwistItsTaskPanelStates) {
    for (int level = 0; level < kChallengeLevels; ++level) {
        SCOPED_TRACE("challenge level " + std::to_string(level + 1));
        // A new game for each level, so nothing active in one level is counted in the next.
        racetest::Game g;
        g.choose(4, level);
        ASSERT_TRUE(g.load());
        g.frames(2);
        GameManager& gm = g.gm();
        dl::GameObject* lv = gm.ChallengeModeLevelData.levelObject.at(static_cast<size_t>(level)).get();
        ASSERT_NE(lv, nullptr);
        auto* twist = lv->getComponent<ChallengeTwist>();
        ASSERT_NE(twist, nullptr);
        ASSERT_FALSE(twist->twists.empty());
        ASSERT_TRUE(twist->label);
        EXPECT_FALSE(twist->text.empty());
        EXPECT_EQ(twist->label->text, twist->text);
        EXPECT_TRUE(twist->label->gameObject().activeInHierarchy()) << "the line is on the task panel";

        Held h = heldBy(g, *lv);
        const auto& t = twist->twists;
        // Both bounds are strict: 5 and 20 exactly are still day.
        bool night = h.hour < 5 || h.hour > 20;
        // Comparing the two booleans checks both directions: a stated twist must be there, and an
        // unstated one must not.
        EXPECT_EQ(night, has(t, "night")) << "hour " << h.hour;
        EXPECT_EQ(h.lanterns >= 10, has(t, "night")) << h.lanterns << " lanterns";
        EXPECT_TRUE(gm.m_DirectionlLightChllengeMode->gameObject().activeInHierarchy());
        // Needs at least three volumes, all of them near the line: four with one off the track
        // gives false.
        EXPECT_EQ(h.mud >= 3 && h.mudNearLine == h.mud, has(t, "mud")) << h.mudNearLine << " of " << h.mud << " mud volumes on the line";
        // The false above would also fit one or two stray volumes, so a level that doesn't state
        // mud must hold none.
        if (!has(t, "mud")) {
            EXPECT_EQ(h.mud, 0);
        }
        EXPECT_EQ(h.rain > 0.5f, has(t, "rain")) << "rain " << h.rain;
        EXPECT_EQ(h.lion != nullptr, has(t, "chaser"));
        if (h.lion) {
            EXPECT_FALSE(h.lion->gameObject().activeInHierarchy()) << "the lion sleeps while the task panel is up";
        }
        // A misspelt word would match none of the checks above and slip through, so the words
        // themselves are checked too.
        for (const std::string& s : t) EXPECT_TRUE(s == "night" || s == "mud" || s == "rain" || s == "chaser") << s;
    }
}

TEST(ChallengeTwistTest, TheOtherModesLeaveTheTwistLineEmpty) {
    for (int mode : {2, 3}) {
        racetest::Game g;
        g.choose(mode, 0);
        ASSERT_TRUE(g.load());
        g.seconds(2.5);
        // Inactive objects are searched as well, because the component need not be active in these
        // modes.
        const ChallengeTwist* any = dl::findObjectOfType<ChallengeTwist>(true);
        ASSERT_NE(any, nullptr);
        EXPECT_EQ(any->label->text, "") << "mode " << mode;
    }
}

class ChallengeChaserTest : public ::testing::Test {
protected:
    racetest::Game game;
    // Reads Current_Level, so call it only after a load. Null when the level has no lion.
    LionMovement* sleeping() {
        GameManager& gm = game.gm();
        std::vector<LionMovement*> lions;
        gm.ChallengeModeLevelData.levelObject[static_cast<size_t>(gm.Current_Level)]->getComponentsInChildren(lions, true);
        return lions.empty() ? nullptr : lions.front();
    }
};

TEST_F(ChallengeChaserTest, TheLionWaitsForContinueThenRunsDownARiderWhoStays) {
    game.choose(4, 3);
    ASSERT_TRUE(game.load());
    LionMovement* lion = sleeping();
    ASSERT_NE(lion, nullptr);
    dl::Vec3 lair = lion->gameObject().position();
    // Reading the task panel for half a minute costs nothing.
    game.seconds(30);
    EXPECT_FALSE(lion->gameObject().activeInHierarchy());
    EXPECT_EQ(lion->gameObject().position(), lair);
    auto* bike = game.player()->getComponent<dl::MotorbikeController>();
    EXPECT_FALSE(bike->crash);

    dl::Button* cont = continueButton(game.gm());
    ASSERT_NE(cont, nullptr);
    ASSERT_TRUE(cont->click());
    game.frames(1);
    EXPECT_TRUE(lion->gameObject().activeInHierarchy());
    EXPECT_EQ(lion->Animcam.get(), nullptr) << "no intro camera takes the view from a rider already riding";
    game.seconds(6.9);
    EXPECT_FALSE(lion->isRunning);
    game.seconds(0.2);
    EXPECT_TRUE(lion->isRunning);
    // The rider stays put: the lion reaches the bike and brings it down, coming from the side,
    // never between the chase camera and the bike.
    dl::Ref<LionMovement> chaser = lion;
    int between = 0;
    for (int i = 0; i < 60 * 20 && chaser; ++i) {
        game.frames(1);
        if (chaser)
            between += racetest::standsBetween(*game.gm().Bike_Cam, *game.player(), chaser->gameObject(), {0, 0.8f, 0}, {1.4f, 1.6f, 2.6f});
    }
    EXPECT_FALSE(chaser) << "the lion never reached a standing rider";
    EXPECT_EQ(between, 0);
    EXPECT_TRUE(bike->crash || bike->riderDown);
}

TEST(ChallengeChaserBotTest, TheBotRidesAwayFromTheLionOnEveryChasingLevel) {
    // Zero-based: challenge levels 4 and 7.
    for (int level : {3, 6}) {
        SCOPED_TRACE("challenge level " + std::to_string(level + 1));
        racetest::Game g;
        // The test never presses Continue; getting past the task panel is left to the bot.
        AutoplayBot::install();
        g.choose(4, level);
        ASSERT_TRUE(g.load());
        std::vector<LionMovement*> lions;
        g.gm().ChallengeModeLevelData.levelObject[static_cast<size_t>(level)]->getComponentsInChildren(lions, true);
        ASSERT_EQ(lions.size(), 1u);
        dl::Ref<LionMovement> lion = lions.front();
        bool ran = false;
        // 240 half-second steps, so at most 120 seconds of game time.
        for (int i = 0; i < 240 && !g.gm().CompletePanel->activeInHierarchy(); ++i) {
            g.seconds(0.5);
            // Latched, since isRunning is sampled only between steps. The Ref is tested first
            // because the lion may be gone by then.
            ran = ran || (lion && lion->isRunning);
        }
        EXPECT_TRUE(g.gm().CompletePanel->activeInHierarchy());
        EXPECT_TRUE(ran) << "the lion never ran";
        // A lion that catches its rider is removed, as the test above expects, so one still there
        // at the finish caught nobody.
        EXPECT_TRUE(lion) << "the lion caught the bot";
    }
}

}  // namespace
