// Clip animation: play and cross-fade, clip speed, and events raised when playback reaches them.
#include <gtest/gtest.h>

#include "platform/Animation.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

namespace dl::test {
namespace {

int g_jumpEnds = 0;

// An object's component with an operation named like a clip event.
class JumpListener : public Component {
    DL_COMPONENT(JumpListener)
public:
    void OnJumpEnd() { ++g_jumpEnds; }
};
DL_DESCRIBE(JumpListener, Component) { d.op("OnJumpEnd", &JumpListener::OnJumpEnd); }

class AnimationTest : public EngineTest {
protected:
    AnimationTest() {
        g_jumpEnds = 0;
        GameObject* g = createObject("lion");
        anim = g->addComponent<Animation>();
        anim->clips = {clip("Idle", 2, true), clip("Jump", 0.5f, false), clip("Run", 1, true)};
        anim->onClipEvent.subscribe([this](const std::string& n) { events.push_back(n + "@" + std::to_string(Time::frameCount())); });
    }
    static AnimationClip clip(const char* name, float length, bool loop) {
        AnimationClip c;
        c.name = name;
        c.length = length;
        c.loop = loop;
        return c;
    }
    Animation* anim;
    std::vector<std::string> events;
};

TEST_F(AnimationTest, CrossFadeSwitchesOnceAndFadingToTheShownClipKeepsItGoing) {
    anim->play("Idle");
    frames(30);
    EXPECT_NEAR(anim->clipTime, 0.5f, 1e-4f);
    anim->crossFade("Idle");  // already shown: it carries on
    frames(6);
    EXPECT_NEAR(anim->clipTime, 0.6f, 1e-4f);
    anim->crossFade("Run", 0.3f);
    EXPECT_TRUE(anim->isPlaying("Run"));
    EXPECT_EQ(anim->previous, "Idle");
    frames(12);
    EXPECT_NEAR(anim->fadeRemaining, 0.1f, 1e-4f);
    frames(12);
    EXPECT_EQ(anim->fadeRemaining, 0.0f);
    EXPECT_EQ(anim->previous, "");
    // A clip the component does not have changes nothing and is logged once.
    anim->crossFade("Eating");
    anim->crossFade("Eating");
    EXPECT_TRUE(anim->isPlaying("Run"));
    EXPECT_EQ(logTexts().size(), 1u);
}

TEST_F(AnimationTest, AnEventAtTheClipsEndFiresOnceWhenPlaybackGetsThere) {
    anim->clip("Jump")->events.push_back({0.5f, "OnJumpEnd"});
    anim->gameObject().addComponent<JumpListener>();
    anim->crossFade("Jump");
    frames(29);  // 0.483 s
    EXPECT_TRUE(events.empty());
    frames(1);  // frame 30 reaches 0.5 s
    EXPECT_EQ(events, (std::vector<std::string>{"OnJumpEnd@30"}));
    EXPECT_EQ(g_jumpEnds, 1);
    frames(60);  // it holds at its end
    EXPECT_EQ(events.size(), 1u);
    EXPECT_FLOAT_EQ(anim->clipTime, 0.5f);
}

TEST_F(AnimationTest, ClipSpeedAndLoopsPaceTheEventsAndTimeScaleZeroHoldsThem) {
    anim->clip("Run")->events = {{0, "step0"}, {0.5f, "step1"}};
    anim->clip("Run")->speed = 2;  // a lap every half second
    anim->play("Run");
    frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"step0@1"}));
    frames(14);  // 0.25 s in: half a lap
    EXPECT_EQ(events.size(), 2u);
    frames(15);  // a full lap: the start again
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back(), "step0@30");
    Time::setTimeScale(0);
    frames(120);
    EXPECT_EQ(events.size(), 3u);
    Time::setTimeScale(1);
    frames(60);  // two more laps
    EXPECT_EQ(events.size(), 7u);
}

}  // namespace
}  // namespace dl::test
