// The racing HUD over the real race scene: the live position and the arena's checkpoint count, the
// times of the finishers and the player's row on the result panel, the arrow to an unseen
// checkpoint, the player's own name tag, and the finish view that keeps the bike in the picture.
#include <cmath>
#include <string>

#include "RaceFixture.h"
#include "game/AI_Path.h"
#include "game/FinishCamera.h"
#include "game/PlayerLine.h"
#include "game/RaceHud.h"
#include "game/TrackCheckpoints.h"
#include "game/CheckpointSingle.h"
#include "platform/BikeKit.h"
#include "platform/Rendering.h"

using racetest::textOf;

namespace {

RaceHud& hud() {
    auto* h = dl::findObjectOfType<RaceHud>();
    EXPECT_NE(h, nullptr);
    return *h;
}

dl::Vec3 onLine(float progress) {
    // Walk the level's line point by point to that share of its length.
    std::vector<dl::Vec3> pts;
    if (dl::GameObject* g = dl::findWithTag("PlayerLine"))
        if (auto* path = g->getComponent<dl::WaypointPath>()) path->points(pts);
    EXPECT_GE(pts.size(), 2u);
    if (pts.size() < 2) return {};
    float want = progress * PlayerLine(pts).length();
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        dl::Vec3 d = pts[i + 1] - pts[i];
        float seg = std::sqrt(d.x * d.x + d.z * d.z);
        if (want <= seg) return pts[i] + d * (seg > 0 ? want / seg : 0.0f);
        want -= seg;
    }
    return pts.back();
}

void pressContinue(racetest::Game& g) {
    dl::GameObject* b = g.gm().m_TaskPanel->findChild("ContinueButton");
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->getComponent<dl::Button>()->click());
    g.frames(1);
}

TEST(RaceHudTest, TimesAreMinutesSecondsAndHundredths) {
    struct Case {
        float s;
        const char* shown;
    } cases[] = {{0, "0:00.00"}, {9.994f, "0:09.99"}, {59.996f, "1:00.00"}, {75.5f, "1:15.50"}, {-1, "0:00.00"}};
    for (const Case& c : cases) EXPECT_EQ(RaceHud::formatTime(c.s), c.shown) << c.s;
}

TEST(RaceHudTest, RacePositionFollowsTheRidersAndTheResultShowsEachFinishersTime) {
    racetest::Game g;
    g.choose(1, 0, 0, "Ana");
    ASSERT_TRUE(g.load());
    g.seconds(5);
    GameManager& gm = g.gm();
    ASSERT_EQ(gm.spawnedRiders.size(), 5u);
    EXPECT_TRUE(hud().root->activeSelf());
    EXPECT_EQ(textOf(hud().counterCaption), "POSITION");
    EXPECT_GT(hud().rideTime, 1.5f);
    EXPECT_EQ(textOf(hud().raceTimeText), RaceHud::formatTime(hud().rideTime));

    // Far ahead of the field, then behind all of it.
    dl::GameObject* bike = g.player();
    bike->setPosition(onLine(0.8f) + dl::Vec3{0, 0.5f, 0});
    g.frames(2);
    EXPECT_EQ(textOf(hud().counterValue), "1/6");
    bike->setPosition(onLine(0.0f) + dl::Vec3{0, 0.5f, 0});
    g.frames(2);
    EXPECT_EQ(textOf(hud().counterValue), "6/6");

    // The nitro gauge shows what is left in the tank.
    auto* ctl = bike->getComponentInChildren<dl::MotorbikeController>();
    ASSERT_NE(ctl, nullptr);
    ASSERT_TRUE(hud().nitroFill);
    ctl->nitroAmount = 0.25f;
    g.frames(1);
    EXPECT_NEAR(hud().nitroFill->fillAmount, ctl->nitroAmount, 0.02f);
    ctl->nitroAmount = 1;
    g.frames(1);
    EXPECT_NEAR(hud().nitroFill->fillAmount, ctl->nitroAmount, 0.02f);

    // Ahead of the field again; two riders home first, then the player: third, and so it stays.
    bike->setPosition(onLine(0.8f) + dl::Vec3{0, 0.5f, 0});
    g.enter(g.rider(0), "Finish");
    g.enter(g.rider(1), "Finish");
    EXPECT_EQ(textOf(hud().counterValue), "3/6");
    g.seconds(1);
    g.enter(bike, "Finish");
    EXPECT_EQ(hud().position, 3);
    EXPECT_FALSE(hud().root->activeSelf()) << "the riding HUD goes with the controls";
    g.enter(g.rider(2), "Finish");
    g.seconds(9);
    ASSERT_TRUE(gm.CompletePanel->activeSelf());
    // The riders still out ride home during the countdown and are timed too.
    size_t home = gm.aiNames.size();
    ASSERT_GE(home, 4u);
    ASSERT_EQ(hud().finishTimes.size(), home);
    // Every rider is on the table: the four home in crossing order, then the two still out, the
    // furthest along first, with no place and no coins.
    PlayerLine line = PlayerLine::active();
    auto alongOf = [&](const std::string& name) {
        for (const auto& r : gm.spawnedRiders) {
            dl::GameObject* holder = r && r->getComponent<AI_Path>() ? r->child(1) : nullptr;
            dl::GameObject* label = holder ? holder->child(0) : nullptr;
            auto* t = label ? label->getComponent<dl::Text>() : nullptr;
            if (t && t->text == name) return line.nearest(r->position()).along;
        }
        ADD_FAILURE() << name << " is not a rider still out";
        return -1.0f;
    };
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(gm.ai_name[i]->gameObject().activeSelf());
        EXPECT_TRUE(hud().rowTimes[i]->gameObject().activeSelf());
        if (i < 4) {
            EXPECT_EQ(textOf(hud().rowTimes[i]), RaceHud::formatTime(hud().finishTimes[i]));
        } else {
            EXPECT_EQ(textOf(hud().rowTimes[i]), "not finished");
            EXPECT_EQ(textOf(gm.ai_Rank[i]), "-");
            EXPECT_EQ(textOf(gm.ai_Score[i]), "-");
        }
        EXPECT_EQ(hud().rowHighlights[i]->gameObject().activeSelf(), i == 2) << "only the player's row is lit";
    }
    EXPECT_NE(textOf(gm.ai_name[4]), textOf(gm.ai_name[5]));
    EXPECT_GE(alongOf(textOf(gm.ai_name[4])), alongOf(textOf(gm.ai_name[5])));
    EXPECT_EQ(dl::Prefs::getInt("coin"), 60) << "only the player's row pays";
    // No name tag over a bike on the track shows through the panel.
    for (const auto& r : gm.spawnedRiders) {
        dl::GameObject* holder = r ? r->child(1) : nullptr;
        dl::GameObject* label = holder ? holder->child(0) : nullptr;
        if (label) EXPECT_FALSE(label->activeInHierarchy()) << textOf(label->getComponent<dl::Text>());
    }
    EXPECT_LE(hud().finishTimes[0], hud().finishTimes[1]);
    EXPECT_LT(hud().finishTimes[1], hud().finishTimes[2]);
    EXPECT_FLOAT_EQ(hud().finishTimes[2], hud().rideTime);
    EXPECT_LT(hud().finishTimes[2], hud().finishTimes[3]) << "the clock runs on for the riders still out";
    // The race's own texts stay as they are.
    EXPECT_EQ(textOf(gm.ai_name[2]), "Ana");
    EXPECT_EQ(textOf(gm.ai_Score[2]), "60");
}

TEST(RaceHudTest, ArenaCountsCheckpointsAndPointsToTheNextWhenItIsOutOfView) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.2);
    EXPECT_FALSE(hud().root->activeSelf()) << "hidden under the task panel";
    pressContinue(g);
    EXPECT_TRUE(hud().root->activeSelf());
    g.seconds(0.5);
    auto* course = dl::findObjectOfType<TrackCheckpoints>();
    ASSERT_NE(course, nullptr);
    std::string n = std::to_string(course->checkpointSingleList.size());
    EXPECT_EQ(textOf(hud().counterCaption), "CHECKPOINTS");
    EXPECT_EQ(textOf(hud().counterValue), "0/" + n);
    dl::GameObject* bike = g.player();
    for (int k = 0; k < 2; ++k) {
        g.enter(bike, course->checkpointSingleList[static_cast<size_t>(k)]->gameObject().getComponent<dl::Collider>());
        g.leave(bike);
    }
    EXPECT_EQ(textOf(hud().counterValue), "2/" + n);

    // The camera held still, looking at the next checkpoint, then away from it.
    dl::Camera* cam = dl::Camera::main();
    ASSERT_NE(cam, nullptr);
    if (auto* vc = cam->gameObject().getComponent<dl::VirtualCamera>()) vc->setEnabled(false);
    dl::Vec3 next = course->checkpointSingleList[2]->gameObject().position() + dl::Vec3{0, 1.5f, 0};
    dl::Vec3 eye = next + dl::Vec3{0, 4, -25};
    cam->gameObject().setPose(eye, dl::Quat::lookRotation(next - eye));
    g.frames(1);
    EXPECT_FALSE(hud().arrow->activeSelf());
    // Turned to face the other way: the checkpoint is behind, the arrow at the bottom edge.
    cam->gameObject().setPose(eye, dl::Quat::lookRotation(eye - next));
    g.frames(1);
    ASSERT_TRUE(hud().arrow->activeSelf());
    dl::Vec2 at = hud().arrow->rect.anchorMin;
    EXPECT_LT(at.y, 0.5f);
    EXPECT_TRUE(at.x <= 0.08f + 1e-3f || at.x >= 0.92f - 1e-3f || at.y <= 0.08f + 1e-3f) << at.x << "," << at.y;
    // Turned a quarter to the left: the checkpoint lies to the right.
    cam->gameObject().setPose(eye, dl::Quat::lookRotation(dl::Vec3{-1, 0, 0}));
    g.frames(1);
    ASSERT_TRUE(hud().arrow->activeSelf());
    EXPECT_NEAR(hud().arrow->rect.anchorMin.x, 0.92f, 1e-3);
    EXPECT_EQ(textOf(hud().arrowText), "\u2192");
}

TEST(RaceHudTest, PlayersOwnTagIsSmallAndFadesCloseToTheCamera) {
    racetest::Game g;
    g.choose(1, 0);
    ASSERT_TRUE(g.load());
    g.seconds(4);
    dl::Text* tag = g.player()->child(1)->child(0)->getComponent<dl::Text>();
    ASSERT_TRUE(tag->enabled());
    EXPECT_EQ(tag->fontSize, 18);
    dl::Camera* cam = dl::Camera::main();
    if (auto* vc = cam->gameObject().getComponent<dl::VirtualCamera>()) vc->setEnabled(false);
    dl::Vec3 p = tag->gameObject().position();
    struct Case {
        float away, alpha;
    } cases[] = {{2, 0}, {6.5f, 0.5f}, {15, 1}};
    for (const Case& c : cases) {
        cam->gameObject().setPosition(p + dl::Vec3{0, 0, -c.away});
        g.frames(1);
        EXPECT_NEAR(tag->color.a, c.alpha, 0.02f) << c.away;
    }
    // Another rider's tag keeps its size: the renderer scales it with distance.
    dl::Text* other = g.rider(0)->child(1)->child(0)->getComponent<dl::Text>();
    EXPECT_EQ(other->fontSize, 28);
}

TEST(RaceHudTest, StuntAndChallengeResultsShowTheTimeRidden) {
    for (int mode : {2, 4}) {
        SCOPED_TRACE(mode);
        racetest::Game g;
        g.choose(mode, 0);
        ASSERT_TRUE(g.load());
        g.seconds(2.2);
        pressContinue(g);
        g.seconds(3);
        g.enter(g.player(), "Finish");
        float ridden = hud().rideTime;
        EXPECT_NEAR(ridden, 3.03f, 0.05f);
        g.seconds(9);
        ASSERT_TRUE(g.gm().CompletePanel->activeSelf());
        EXPECT_FLOAT_EQ(hud().rideTime, ridden) << "the clock stops at the finish";
        const dl::Ref<dl::Text>& shown = mode == 2 ? hud().stuntTimeText : hud().challengeTimeText;
        EXPECT_EQ(textOf(shown), RaceHud::formatTime(ridden));
        EXPECT_TRUE(shown->gameObject().activeInHierarchy());
        EXPECT_EQ(textOf(mode == 2 ? g.gm().m_OffroadCoinsReward : g.gm().m_StuntCoinsReward), "100");
    }
}

TEST(RaceHudTest, FinishViewFramesTheBikeInsideTheArenaWithoutAWhiteFlash) {
    racetest::Game g;
    g.choose(3, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.2);
    g.gm().ContinueBtn();
    g.seconds(1);
    g.passCheckpoints();
    g.enter(g.player(), "Finish");
    GameManager& gm = g.gm();
    // The fade that hides the move to the finish pose is dark.
    dl::Color fade = gm.m_fadeInImage->color;
    EXPECT_LT(fade.r + fade.g + fade.b, 0.3f);
    g.seconds(2.5);
    auto* view = dl::findObjectOfType<FinishCamera>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->framing);
    dl::Camera* cam = dl::Camera::main();
    ASSERT_EQ(&cam->gameObject(), view->cam.get());
    dl::Vec3 eye = cam->gameObject().position();
    dl::Vec3 bike = g.player()->position();
    EXPECT_NEAR(bike.z, gm.ArenaEndPos->position().z, 0.01f);
    // Inside the walls, a few bike lengths off, looking at the bike.
    EXPECT_LT(std::fabs(eye.x), 60.0f);
    EXPECT_LT(std::fabs(eye.z), 60.0f);
    float d = dl::distance(eye, bike);
    EXPECT_GT(d, 4.0f);
    EXPECT_LT(d, 12.0f);
    EXPECT_GT(cam->gameObject().forward().dot((bike - eye).normalized()), 0.97f);
}

}  // namespace
