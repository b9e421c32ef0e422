// Audio sources keep their state for the mixer: play always starts from the beginning.
#include "platform/Audio.h"

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "support/EngineFixture.h"

namespace dl {
namespace {

using AudioSourceTest = test::EngineTest;

TEST_F(AudioSourceTest, PlayStartsFromTheBeginningEvenWhilePlaying) {
    auto* a = createObject("a")->addComponent<AudioSource>();
    EXPECT_FALSE(a->isPlaying());
    a->play();
    frames(30);
    EXPECT_NEAR(a->playbackTime(), 0.5, 1e-6);
    a->play();
    EXPECT_EQ(a->playbackTime(), 0);
    EXPECT_EQ(a->playCount(), 2);
    Time::setTimeScale(0);  // sound runs on through a pause
    frames(6);
    EXPECT_NEAR(a->playbackTime(), 0.1, 1e-6);
    a->stop();
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(a->playbackTime(), 0);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWithTheScene) {
    GameObject* g = createObject("music");
    g->setActive(false);
    auto* a = g->addComponent<AudioSource>();
    a->playOnAwake = true;
    EXPECT_FALSE(a->isPlaying());
    g->setActive(true);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_EQ(a->playCount(), 1);
}

}  // namespace
}  // namespace dl
