// The audio settings: music and click-sound volumes from two sliders, kept across launches, and a
// mute toggle for each (stored, but each start keeps the mute states the scene gives the sources).
#pragma once
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/UI.h"

class MusicController : public dl::Component {
    DL_COMPONENT(MusicController)
public:
    dl::Ref<dl::AudioSource> backgroundMusic;
    dl::Ref<dl::AudioSource> buttonSound;
    dl::Ref<dl::Slider> musicVolumeSlider;
    dl::Ref<dl::Slider> buttonSoundVolumeSlider;
    // The two mute toggles (on = muted); connected at start like the sliders.
    dl::Ref<dl::Toggle> musicMuteToggle;
    dl::Ref<dl::Toggle> buttonSoundMuteToggle;

    void OnMusicVolumeChanged(float value);
    void OnButtonSoundVolumeChanged(float value);
    void OnMusicMuteChanged(bool isMuted);
    void OnButtonSoundMuteChanged(bool isMuted);
    void SaveVolumes();
    void LoadVolumes();
    void SaveMuteSettings();
    void PlayButtonSound();

    void start() override;
};
