/*
 * Runs a real Engine and AudioSystem together, without a sound card, and checks what the mixer
 * makes of the scene's audio sources and of the player's bike. Each step changes a component, runs
 * one frame and then reads the result back, because the audio system picks changes up only in its
 * update. A source that has no sound playing reads as volume -1, which sets it apart from a muted
 * one at 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/audio/AudioSystem.h"
#include "platform/Audio.h"
#include "platform/BikeKit.h"
#include "platform/Physics.h"

namespace dl::audio {
namespace {

class AudioSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads the driver name when audio starts, so this has to come before open.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine.log().echoToStderr = false;
        std::string why;
        ASSERT_TRUE(audio.open(&why)) << why;
    }
    // The world moves first, so that the audio update sees this frame's state.
    void frame() {
        engine.frame(1.0 / 60);
        audio.update(engine.world());
    }
    Engine engine;
    AudioSystem audio;
};

TEST_F(AudioSystemTest, SourcesPlayAtTheirVolumeAndStopWithTheirObject) {
    GameObject* g = createObject("Music");
    auto* music = g->addComponent<AudioSource>();
    music->clip = "audio/menu_music.ogg";  // not shipped: our own music plays instead
    music->loop = true;
    music->volume = 0.5f;
    frame();
    EXPECT_EQ(audio.volumeOf(*music), -1);  // not asked to play yet
    music->play();
    frame();
    // Volumes read back on a scale of 128, so 0.5 gives 64.
    EXPECT_EQ(audio.volumeOf(*music), 64);
    // Kept as a baseline, so the click check below counts only what the click adds.
    int withMusic = audio.playingChannels();

    music->mute = true;
    frame();
    EXPECT_EQ(audio.volumeOf(*music), 0);
    music->mute = false;
    music->volume = 1;
    frame();
    EXPECT_EQ(audio.volumeOf(*music), 128);

    // A click played twice in a row is restarted, not stacked.
    auto* click = createObject("Click")->addComponent<AudioSource>();
    click->clip = "audio/click.wav";
    click->play();
    frame();
    click->play();
    frame();
    EXPECT_EQ(audio.playingChannels(), withMusic + 1);

    music->stop();
    frame();
    EXPECT_EQ(audio.volumeOf(*music), -1);
    music->play();
    frame();
    EXPECT_GE(audio.volumeOf(*music), 0);
    g->setActive(false);
    frame();
    EXPECT_EQ(audio.volumeOf(*music), -1);
}

TEST_F(AudioSystemTest, TheEngineSoundRisesWithTheBikesSpeed) {
    GameObject* bike = createObject("Bike");
    bike->tag = "Player";
    auto* rb = bike->addComponent<Rigidbody>();
    // Kinematic, so gravity does not drop a bike that has no ground under it.
    rb->isKinematic = true;
    bike->addComponent<MotorbikeController>();
    frame();
    float idle = audio.enginePitch();
    rb->velocity = {0, 0, 20};
    frame();
    EXPECT_GT(audio.enginePitch(), idle + 30);
}

}  // namespace
}  // namespace dl::audio
