/*
 * Drives tweens through a real Engine and checks the values they apply, when they complete and how
 * handles behave. Most tests call step(), which runs one tween pass with a chosen time, so
 * expected values can be worked out by hand. Tests that depend on the time scale or on object
 * destruction run whole engine frames instead. The value v and the completion counter are shared
 * by the tweens of one test, so several checks count on from an earlier tween.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TweenManager.h"
#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UI.h"

using namespace dl;

namespace {

// An engine whose tween pass the test steps by hand, plus one float tween's output.
struct TweenFixture : ::testing::Test {
    Engine engine;
    float v = -100;  // untouched until the tween first applies
    int completions = 0;

    void step(float dt) { engine.tweens().update(dt, dt); }
    void steps(int n, float dt) {
        for (int i = 0; i < n; ++i) step(dt);
    }
    // Linear by default so that v reads directly as progress between from and to. The callbacks
    // capture the fixture, which also owns the engine, and add to the same counter for every tween
    // made here.
    TweenHandle valueTween(float from, float to, float duration, Ease ease = Ease::Linear) {
        return Tweens::value(from, to, duration, [this](float x) { v = x; })
            .setEase(ease)
            .onComplete([this] { ++completions; });
    }
};

}  // namespace

TEST(TweenEase, ValuesAtChosenTimes) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    const Case cases[] = {
        {Ease::OutQuad, 0.5f, 0.75f},  {Ease::OutQuad, 0.25f, 0.4375f}, {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},   {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f},
        // 1 + 2.70158 * (-0.4)^3 + 1.70158 * (-0.4)^2
        {Ease::OutBack, 0.6f, 1.0993517f},
    };
    // OutQuad is 1 - (1 - t)^2, so t = 0.25 gives 1 - 0.5625 = 0.4375. InOutQuad is 2t^2 in its
    // first half: 2 * 0.0625 = 0.125.
    for (const Case& c : cases) EXPECT_NEAR(evaluateEase(c.ease, c.t), c.expected, 1e-5f) << int(c.ease) << " at " << c.t;
    // The ends are compared exactly, because a curve that missed 0 or 1 by a rounding error would
    // leave tweens a little off their target.
    for (Ease e : {Ease::OutQuad, Ease::Linear, Ease::OutBack, Ease::InQuad, Ease::InOutQuad}) {
        EXPECT_EQ(evaluateEase(e, 0), 0.0f) << int(e);
        EXPECT_EQ(evaluateEase(e, 1), 1.0f) << int(e);
    }
}

TEST_F(TweenFixture, DefaultEaseIsQuadraticOutAndEndsExactlyOnTarget) {
    // Made without the fixture helper, which would set an ease and hide the default.
    Tweens::value(0.1f, 0.7f, 1, [this](float x) { v = x; }).onComplete([this] { ++completions; });
    step(0.5f);
    EXPECT_NEAR(v, 0.1f + 0.6f * 0.75f, 1e-6f);
    step(0.5f);
    // Exact on purpose: 0.1 + 0.6 in floats need not equal 0.7, so the final value has to be the
    // target itself and not a sum.
    EXPECT_EQ(v, 0.7f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::activeCount(), 0u);
}

TEST_F(TweenFixture, BackOutOvershootsThenSettles) {
    valueTween(0, 1, 1, Ease::OutBack);
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        step(1.0f / 60);
        peak = std::max(peak, v);
    }
    // This curve rises about a tenth past the target, so the peak is near 1.1.
    EXPECT_GT(peak, 1.09f);
    EXPECT_LT(peak, 1.11f);
    // Sixty steps of 1/60 may not add up to exactly 1 in floats, yet the tween must have finished
    // and landed exactly.
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, DelayComesFirstAndTheRestOfTheFrameGoesToTheValue) {
    TweenHandle h = valueTween(0, 1, 1).setDelay(0.5f);
    step(0.4f);
    EXPECT_EQ(v, -100) << "nothing is applied during the delay";
    EXPECT_EQ(h.elapsed(), 0.0f);
    // 0.6 seconds have passed and 0.5 of them were delay, so the remaining 0.1 must reach the
    // value in this same step. Dropping it would make delayed tweens run late by up to a frame.
    step(0.2f);
    EXPECT_NEAR(v, 0.1f, 1e-6f);
    EXPECT_NEAR(h.elapsed(), 0.1f, 1e-6f);
    // Brings the tween to 0.95 of its second, just short of the end; the next step takes it past.
    step(0.85f);
    EXPECT_EQ(completions, 0);
    step(0.1f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, LoopTypes) {
    struct Case {
        LoopType type;
        int loops;
        float at, expectedAt, expectedEnd;
    };
    const Case cases[] = {
        {LoopType::Restart, 3, 2.25f, 0.25f, 1},
        {LoopType::Incremental, 3, 1.5f, 1.5f, 3},
        {LoopType::Yoyo, 2, 1.25f, 0.75f, 0},
        {LoopType::Yoyo, 3, 2.25f, 0.25f, 1},
    };
    for (const Case& c : cases) {
        // The fixture is shared by the cases, so the counter starts afresh for each.
        completions = 0;
        float total = c.loops * 1.0f;
        valueTween(0, 1, 1).setLoops(c.loops, c.type);
        step(c.at);
        // Each loop lasts a second. Incremental at 1.5 has one whole loop behind it plus half of
        // the next: 1 + 0.5. Yoyo at 1.25 is a quarter of the way back, at 0.75.
        EXPECT_NEAR(v, c.expectedAt, 1e-5f) << int(c.type) << " x" << c.loops;
        EXPECT_EQ(completions, 0);
        step(total - c.at - 0.01f);
        EXPECT_EQ(completions, 0) << "completes only when the last loop ends";
        step(0.01f);
        // An even number of yoyo loops ends where it began, at 0, and an odd number ends at 1.
        // Three incremental loops end at 3.
        EXPECT_EQ(v, c.expectedEnd) << int(c.type) << " x" << c.loops;
        EXPECT_EQ(completions, 1);
        // A finished tween must not complete again on later passes.
        step(1);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(TweenFixture, IncrementalLoopsInFramesAndInOneLongStepAgree) {
    valueTween(0, 1, 1).setLoops(3, LoopType::Incremental);
    steps(180, 1.0f / 60);
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(completions, 1);

    valueTween(0, 1, 1).setLoops(3, LoopType::Incremental);
    // Ten seconds for a three-second tween: one pass has to run through all the loops and drop the
    // rest, without overshooting 3.
    step(10);
    EXPECT_EQ(v, 3.0f);
    // Two because the counter still holds the first tween's completion.
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenFixture, EndlessLoopsNeverComplete) {
    TweenHandle h = valueTween(0, 1, 1).setLoops(-1, LoopType::Incremental);
    step(100.25f);
    EXPECT_TRUE(h.isActive());
    EXPECT_NEAR(v, 100.25f, 1e-3f);
    // Elapsed time is counted within the current loop, so the 100 finished loops don't show.
    EXPECT_NEAR(h.elapsed(), 0.25f, 1e-3f);
    h.kill(true);  // endless: the end of the loop it is in
    EXPECT_NEAR(v, 101, 1e-3f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, KillWithAndWithoutCompleting) {
    TweenHandle a = valueTween(0, 1, 1).setLoops(3, LoopType::Incremental);
    step(0.5f);
    // Without the argument, kill leaves the value where it was and stays silent.
    a.kill();
    EXPECT_FALSE(a.isActive());
    EXPECT_EQ(v, 0.5f);
    step(1);
    EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(completions, 0);

    TweenHandle b = valueTween(0, 1, 1).setLoops(3, LoopType::Incremental);
    step(0.5f);
    b.kill(true);
    EXPECT_EQ(v, 3.0f) << "jumps to the end of the last loop";
    EXPECT_EQ(completions, 1);
    // The tween is already gone, so killing it again must not raise the counter.
    b.kill(true);
    step(1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(Tweens::activeCount(), 0u);
}

TEST_F(TweenFixture, HandleOfAGoneTweenDoesNothing) {
    TweenHandle h = valueTween(0, 1, 1);
    step(1);
    ASSERT_EQ(completions, 1);
    // Every setter in the chain has to accept a dead handle and return something the next call can
    // use. Had the callback been stored and run, the counter would jump by 100.
    h.setDelay(5).setLoops(-1).onComplete([this] { completions += 100; }).rewind();
    h.play();
    step(1);
    EXPECT_FALSE(h.isActive());
    EXPECT_EQ(h.elapsed(), 0.0f);
    EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(completions, 1);
    TweenHandle().kill(true);  // never had a tween
}

TEST_F(TweenFixture, RewindRestoresStartAndDelayAndPauses) {
    TweenHandle h = valueTween(2, 4, 1).setDelay(0.5f).setLoops(3, LoopType::Incremental);
    // After the 0.5 delay, 1.5 seconds are left: one loop from 2 to 4, then half of the next,
    // giving 5.
    step(2.0f);  // into the second loop: from 4 towards 6
    EXPECT_NEAR(v, 5, 1e-5f);
    h.rewind();
    // The start value is applied at once by rewind itself, without waiting for a pass.
    EXPECT_EQ(v, 2.0f);
    EXPECT_EQ(h.elapsed(), 0.0f);
    step(1);
    EXPECT_EQ(v, 2.0f) << "rewound tweens are paused";
    h.play();
    step(0.4f);
    EXPECT_EQ(v, 2.0f) << "the delay runs again";
    // 0.75 seconds since play, less the 0.5 delay, leaves a quarter of the loop: 2 + 0.25 * 2 =
    // 2.5. Without the reset to the first loop it would count from 4.
    step(0.35f);
    EXPECT_NEAR(v, 2.5f, 1e-5f) << "and the first loop starts from the start values";
    h.pause();
    step(1);
    EXPECT_NEAR(v, 2.5f, 1e-5f);
    EXPECT_TRUE(h.isActive());
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenFixture, TimeScaleZeroFreezesOnlyScaledTweens) {
    float scaled = 0, unscaled = 0;
    Tweens::value(0, 1, 1, [&](float x) { scaled = x; }).setEase(Ease::Linear);
    Tweens::value(0, 1, 1, [&](float x) { unscaled = x; }).setEase(Ease::Linear).setUnscaled();
    Time::setTimeScale(0);
    // Whole frames are needed here because step() passes in its own time and would bypass the time
    // scale. Thirty frames make half a second.
    engine.runFrames(30);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_NEAR(unscaled, 0.5f, 1e-4f);
    Time::setTimeScale(1);
    engine.runFrames(30);
    EXPECT_NEAR(scaled, 0.5f, 1e-4f);
    EXPECT_EQ(unscaled, 1.0f);
}

TEST_F(TweenFixture, TweensCreatedDuringAPassWaitForTheNextOne) {
    float second = -1;
    // The new tween is added while the manager is still going through its tweens, so adding must
    // not disturb the pass.
    valueTween(0, 1, 0.5f).onComplete([&] {
        Tweens::value(10, 20, 1, [&](float x) { second = x; }).setEase(Ease::Linear);
    });
    bool spawned = false;
    Tweens::value(0, 1, 1, [&](float) {
        // The apply callback runs in each pass, so the flag keeps it from starting another tween
        // every time.
        if (spawned) return;
        spawned = true;
        Tweens::value(5, 6, 1, [&](float x) { v = x; });
    });
    step(0.5f);
    EXPECT_EQ(second, -1) << "not advanced in the pass that created it";
    // The inner tween writes values from 5 upwards, so v still being 1 shows that it hasn't run.
    EXPECT_EQ(v, 1.0f) << "the tween started from an apply was not advanced either";
    step(0.5f);
    EXPECT_NEAR(second, 15, 1e-5f);
}

TEST_F(TweenFixture, CallbacksMayKillTweensIncludingTheirOwn) {
    float other = 0;
    TweenHandle later;
    TweenHandle self = Tweens::value(0, 1, 1, [this](float x) { v = x; });
    // The callback reaches both handles by reference. The second is assigned further down, before
    // the first step, so it is valid by the time it is killed.
    self.setEase(Ease::Linear).onUpdate([&] {
        if (v >= 0.5f) {
            self.kill();
            later.kill();
        }
    }).onComplete([this] { ++completions; });
    later = Tweens::value(0, 1, 1, [&](float x) { other = x; }).setEase(Ease::Linear);

    step(0.25f);
    EXPECT_EQ(other, 0.25f);
    step(0.25f);
    EXPECT_FALSE(self.isActive());
    // Both tweens reach the half in this pass, but the first one runs earlier and kills the
    // second, which keeps its value from the pass before.
    EXPECT_EQ(other, 0.25f) << "killed before its turn in the same pass";
    EXPECT_EQ(completions, 0);

    // A completion callback that kills everything, itself included, and starts the next step.
    TweenHandle next;
    valueTween(0, 1, 0.5f).onComplete([&] {
        ++completions;
        // Completes the other tween but must not complete this one a second time, as it is already
        // inside its own completion callback. The tween started afterwards is not part of the kill
        // and lives on.
        Tweens::killAll(true);
        next = Tweens::value(0, 1, 1, [](float) {});
    });
    int otherDone = 0;
    Tweens::value(0, 1, 2, [](float) {}).onComplete([&] { ++otherDone; });
    step(0.5f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(otherDone, 1);
    EXPECT_TRUE(next.isActive());
    EXPECT_EQ(Tweens::activeCount(), 1u);
    step(1);
    EXPECT_EQ(Tweens::activeCount(), 0u);
}

TEST_F(TweenFixture, RewindFromTheLastUpdateCallbackPreventsCompletion) {
    TweenHandle h = valueTween(0, 1, 1);
    h.onUpdate([&] {
        // Fires after the final value is applied but before completion is settled. The tween
        // therefore has to look at its state again after the callback, or it would complete
        // although it was rewound.
        if (v == 1.0f) h.rewind();
    });
    step(1);
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(h.isActive());
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenFixture, ObjectHelpers) {
    GameObject* g = createObject("Panel");
    g->localScale = {2, 2, 2};
    Tweens::scale(*g, {4, 4, 4}, 1).setEase(Ease::Linear);
    step(0.5f);
    // Starts from the scale the object has, 2, so halfway to 4 is 3.
    EXPECT_EQ(g->localScale, Vec3(3, 3, 3));
    step(0.5f);
    EXPECT_EQ(g->localScale, Vec3(4, 4, 4));

    AlphaGroup* group = g->addComponent<AlphaGroup>();
    group->alpha = 0;
    Tweens::fade(*group, 1, 1.5f).onComplete([this] { ++completions; });
    step(0.75f);
    // No ease is set, so the default applies: half the time gives 0.75 of the way.
    EXPECT_NEAR(group->alpha, 0.75f, 1e-6f);
    step(0.75f);
    EXPECT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, RotateTakesTheShortWayAndRewindsToItsStart) {
    GameObject* g = createObject("Model");
    g->localRotation = Quat::euler(0, 350, 0);
    TweenHandle h = Tweens::rotate(*g, {0, 20, 0}, 1).setEase(Ease::Linear);
    step(0.5f);
    // From 350 to 20 the short way is 30 degrees forward, so halfway is 365, which reads as 5. The
    // long way round would pass 185.
    EXPECT_NEAR(g->localRotation.eulerAngles().y, 5, 1e-3f);
    h.rewind();
    EXPECT_NEAR(g->localRotation.eulerAngles().y, 350, 1e-3f);
    // The rewound tween is only paused and still tied to this object, so it is removed before
    // another one drives the same rotation.
    h.kill();

    // The showroom turn: endless incremental loops keep adding the same turn.
    g->localRotation = Quat::identity();
    Tweens::rotate(*g, {0, 20, 0}, 2.5f).setEase(Ease::Linear).setLoops(-1, LoopType::Incremental);
    step(2.5f);
    step(2.5f);
    step(1.25f);
    // Two and a half loops of 20 degrees each make 50. Restarting the turn in each loop would show
    // 10 instead.
    EXPECT_NEAR(g->localRotation.eulerAngles().y, 50, 1e-3f);
}

TEST_F(TweenFixture, DeadTargetKillsItsTweenSilently) {
    GameObject* g = createObject("Doomed");
    Tweens::scale(*g, {3, 3, 3}, 1).onComplete([this] { ++completions; });
    // A plain value tween has no object of its own, so setTarget ties its life to one. The scale
    // and fade tweens are given theirs when created.
    Tweens::value(0, 1, 1, [this](float x) { v = x; }).setTarget(g).onComplete([this] { ++completions; });
    AlphaGroup* group = createObject("Fader")->addComponent<AlphaGroup>();
    Tweens::fade(*group, 0, 1).onComplete([this] { ++completions; });
    engine.runFrames(6);
    float before = v;
    ASSERT_EQ(Tweens::activeCount(), 3u);
    destroy(g);
    // Removes only the component; its object stays, and the fade must still end.
    destroy(group);
    engine.runFrames(1);  // destruction happens at the end of this frame
    engine.runFrames(60);
    EXPECT_EQ(Tweens::activeCount(), 0u);
    // Sixty more frames would have carried the tween to 1, so a lower value shows it was stopped.
    // It may have moved on a little in the frame that destroyed its target.
    EXPECT_LT(v, 1.0f);
    EXPECT_GE(v, before);
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenFixture, PunchPeaksNearThePunchAndReturnsExactlyToTheStart) {
    GameObject* g = createObject("Text");
    // The axes differ and aren't round numbers, so a tween that returned to 1 or copied one axis
    // to the others would fail the exact check.
    const Vec3 start{1.25f, 0.8f, 1};
    g->localScale = start;
    Tweens::punchScale(*g, {0.5f, 0.5f, 0.5f}, 1, 1, 1).onComplete([this] { ++completions; });
    // Both extremes start well outside the reachable range, so the first frame replaces them.
    float peak = -1, low = 10;
    for (int i = 0; i < 60; ++i) {
        engine.runFrames(1);
        peak = std::max(peak, g->localScale.x - start.x);
        low = std::min(low, g->localScale.x - start.x);
    }
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    EXPECT_GE(low, 0.0f) << "one vibration only grows and springs back";
    EXPECT_EQ(g->localScale, start);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenFixture, PunchElasticityScalesTheBackwardSwings) {
    GameObject* g = createObject("Button");
    for (float elasticity : {0.0f, 1.0f}) {
        g->localScale = Vec3::one();
        TweenHandle h = Tweens::punchScale(*g, {0.2f, 0.2f, 0.2f}, 1, 10, elasticity);
        float low = 10, high = -10;
        // Stops one frame before the end, so that the completing kill below does the landing.
        for (int i = 0; i < 59; ++i) {
            step(1.0f / 60);
            low = std::min(low, g->localScale.y - 1);
            high = std::max(high, g->localScale.y - 1);
        }
        EXPECT_GT(high, 0.15f) << elasticity;
        // With elasticity 0 the backward swings are cut off and the scale stays at or above its
        // start. With 1 they go more than 0.1 below it, over half of the 0.2 punch.
        if (elasticity == 0) EXPECT_GE(low, 0.0f);
        else EXPECT_LT(low, -0.1f);
        h.kill(true);
        EXPECT_EQ(g->localScale, Vec3::one()) << elasticity;
    }
}
