// The audio settings in the real menu scene: volumes kept across a restart of the game, mute states
// stored but not restored, and the click sound.
#include "menu/MusicController.h"

#include "menu/MenuFixture.h"
#include "platform/Audio.h"
#include "platform/Prefs.h"

namespace menutest {
namespace {

// Reaches both audio sources through the scene's controller. The pointer belongs to the loaded
// scene, so start() has to run again after every restart().
class AudioSettingsTest : public MenuTest {
protected:
    void start() {
        openMenu();
        music = component<MusicController>();
    }
    // Read through the controller on each call, so these checks look at the very source the
    // settings act on.
    dl::AudioSource* musicSource() { return music->backgroundMusic.get(); }
    dl::AudioSource* clickSource() { return music->buttonSound.get(); }
    MusicController* music = nullptr;
};

TEST_F(AudioSettingsTest, FirstLaunchKeepsTheSceneVolumesAndStoresThemWithTheMuteStates) {
    start();
    EXPECT_FLOAT_EQ(musicSource()->volume, 0.8f);
    EXPECT_FLOAT_EQ(clickSource()->volume, 1);
    EXPECT_FALSE(musicSource()->mute);
    EXPECT_FALSE(clickSource()->mute);
    EXPECT_TRUE(musicSource()->isPlaying());
    // The defaults of -1 lie outside the valid values, so these checks pass only if the first
    // launch really wrote the keys.
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("MusicVolume", -1), 0.8f);
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("ButtonSoundVolume", -1), 1);
    EXPECT_EQ(dl::Prefs::getInt("MusicMuted", -1), 0);
    EXPECT_EQ(dl::Prefs::getInt("ButtonSoundMuted", -1), 0);
}

TEST_F(AudioSettingsTest, VolumesSurviveARestartAndMuteDoesNot) {
    start();
    auto* musicSlider = get<dl::Slider>("MenuCanvas/Setting_Panel/MusicVolume");
    auto* clickSlider = get<dl::Slider>("MenuCanvas/Setting_Panel/ButtonSoundVolume");
    // Setting the slider is enough to change the source: no frame runs between here and the volume
    // checks.
    musicSlider->setValue(0.3f);
    clickSlider->setValue(0.6f);
    EXPECT_FLOAT_EQ(musicSource()->volume, 0.3f);
    EXPECT_FLOAT_EQ(clickSource()->volume, 0.6f);
    get<dl::Toggle>("MenuCanvas/Setting_Panel/MusicMute")->setIsOn(true);
    EXPECT_TRUE(musicSource()->mute);
    EXPECT_EQ(dl::Prefs::getInt("MusicMuted"), 1);

    restart();
    start();
    EXPECT_FLOAT_EQ(musicSource()->volume, 0.3f);
    EXPECT_FLOAT_EQ(clickSource()->volume, 0.6f);
    // The sliders are looked up afresh, since the pointers taken above belong to the scene before
    // the restart.
    EXPECT_FLOAT_EQ(get<dl::Slider>("MenuCanvas/Setting_Panel/MusicVolume")->value(), 0.3f);
    EXPECT_FLOAT_EQ(get<dl::Slider>("MenuCanvas/Setting_Panel/ButtonSoundVolume")->value(), 0.6f);
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("MusicVolume"), 0.3f);
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("ButtonSoundVolume"), 0.6f);
    EXPECT_FALSE(musicSource()->mute);
    EXPECT_FALSE(get<dl::Toggle>("MenuCanvas/Setting_Panel/MusicMute")->isOn());
    // The stored 1 has been overwritten: starting the menu writes the unmuted state back, so
    // store, toggle and source agree.
    EXPECT_EQ(dl::Prefs::getInt("MusicMuted", -1), 0);
}

TEST_F(AudioSettingsTest, StoredVolumesAreAllReadBeforeEitherSliderMoves) {
    // Moving the music slider saves both volumes; the click volume must not be lost on the way.
    dl::Prefs::setFloat("MusicVolume", 0.3f);
    // Differs from the scene's own click volume of 1. If the music slider's save came before this
    // key was read, that 1 would replace the 0.6.
    dl::Prefs::setFloat("ButtonSoundVolume", 0.6f);
    start();
    EXPECT_FLOAT_EQ(musicSource()->volume, 0.3f);
    EXPECT_FLOAT_EQ(clickSource()->volume, 0.6f);
    EXPECT_FLOAT_EQ(dl::Prefs::getFloat("ButtonSoundVolume"), 0.6f);
}

TEST_F(AudioSettingsTest, ButtonsPlayTheClickFromTheStart) {
    start();
    // Counted relative to this value, so plays during loading do not matter.
    int64_t before = clickSource()->playCount();
    ASSERT_TRUE(press("MenuCanvas/Menu_Panel/Settings"));
    EXPECT_EQ(clickSource()->playCount(), before + 1);
    // Lets the sound run on a little, so that the return to zero below proves a second click
    // restarts it from the beginning.
    frames(10);
    EXPECT_GT(clickSource()->playbackTime(), 0);
    music->PlayButtonSound();
    EXPECT_EQ(clickSource()->playCount(), before + 2);
    EXPECT_EQ(clickSource()->playbackTime(), 0);
    get<dl::Toggle>("MenuCanvas/Setting_Panel/ButtonSoundMute")->setIsOn(true);
    EXPECT_TRUE(clickSource()->mute);
    EXPECT_EQ(dl::Prefs::getInt("ButtonSoundMuted"), 1);
}

}  // namespace
}  // namespace menutest
