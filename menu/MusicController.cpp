/*
 * Keeps two audio sources, their sliders and toggles, and the preference store in step. A
 * control's change goes to its source first, and the save methods then read the values back from
 * the sources, so the sources are the shared state. At start the controls are connected, stored
 * volumes are loaded, and the resulting volumes and mute states are written back.
 */
#include "menu/MusicController.h"

#include <optional>

#include "core/PrefKeys.h"
#include "platform/Prefs.h"

DL_DESCRIBE(MusicController, dl::Component) {
    d.field("backgroundMusic", &MusicController::backgroundMusic)
        .field("buttonSound", &MusicController::buttonSound)
        .field("musicVolumeSlider", &MusicController::musicVolumeSlider)
        .field("buttonSoundVolumeSlider", &MusicController::buttonSoundVolumeSlider)
        .field("musicMuteToggle", &MusicController::musicMuteToggle)
        .field("buttonSoundMuteToggle", &MusicController::buttonSoundMuteToggle)
        .op("OnMusicVolumeChanged", &MusicController::OnMusicVolumeChanged)
        .op("OnButtonSoundVolumeChanged", &MusicController::OnButtonSoundVolumeChanged)
        .op("OnMusicMuteChanged", &MusicController::OnMusicMuteChanged)
        .op("OnButtonSoundMuteChanged", &MusicController::OnButtonSoundMuteChanged)
        .op("SaveVolumes", &MusicController::SaveVolumes)
        .op("LoadVolumes", &MusicController::LoadVolumes)
        .op("SaveMuteSettings", &MusicController::SaveMuteSettings)
        .op("PlayButtonSound", &MusicController::PlayButtonSound);
}

// The callbacks hold a Ref to this component and test it before each call, because the controls
// may outlive it.
void MusicController::start() {
    dl::Ref<MusicController> self(this);
    if (auto* s = musicVolumeSlider.get())
        s->onValueChanged.subscribe([self](float v) { if (self) self->OnMusicVolumeChanged(v); });
    if (auto* s = buttonSoundVolumeSlider.get())
        s->onValueChanged.subscribe([self](float v) { if (self) self->OnButtonSoundVolumeChanged(v); });
    // The toggles show the sources' mute states as the scene sets them.
    if (auto* t = musicMuteToggle.get()) {
        // The toggle is set without notifying, so showing the present state does not count as a
        // change by the player.
        if (backgroundMusic) t->setIsOnWithoutNotify(backgroundMusic->mute);
        t->onValueChanged.subscribe([self](bool on) { if (self) self->OnMusicMuteChanged(on); });
    }
    if (auto* t = buttonSoundMuteToggle.get()) {
        if (buttonSound) t->setIsOnWithoutNotify(buttonSound->mute);
        t->onValueChanged.subscribe([self](bool on) { if (self) self->OnButtonSoundMuteChanged(on); });
    }
    // Loading comes before saving, or the scene's volumes would overwrite the stored ones. A
    // volume with no stored value keeps the scene's, and the save then records it.
    LoadVolumes();
    SaveVolumes();
    SaveMuteSettings();
}

void MusicController::LoadVolumes() {
    // Both are read before either slider moves: a slider's change saves both volumes.
    std::optional<float> music, clicks;
    // With 0.2 stored for clicks and a click source at 1.0, moving the music slider first would
    // save 1.0 over the 0.2 before it was read.
    if (dl::Prefs::hasKey(Keys::MusicVolume)) music = prefs::getFloat(Keys::MusicVolume);
    if (dl::Prefs::hasKey(Keys::ButtonSoundVolume)) clicks = prefs::getFloat(Keys::ButtonSoundVolume);
    if (music) {
        // The source is set directly as well, so the volume is restored even when the scene has no
        // slider.
        if (backgroundMusic) backgroundMusic->volume = *music;
        if (musicVolumeSlider) musicVolumeSlider->setValue(*music);
    }
    if (clicks) {
        if (buttonSound) buttonSound->volume = *clicks;
        if (buttonSoundVolumeSlider) buttonSoundVolumeSlider->setValue(*clicks);
    }
}

// A missing source is skipped, which leaves its last stored volume untouched.
void MusicController::SaveVolumes() {
    if (backgroundMusic) dl::Prefs::setFloat(Keys::MusicVolume, backgroundMusic->volume);
    if (buttonSound) dl::Prefs::setFloat(Keys::ButtonSoundVolume, buttonSound->volume);
    dl::Prefs::save();
}

// Stored as 1 for muted and 0 for audible; a missing source keeps its old entry.
void MusicController::SaveMuteSettings() {
    if (backgroundMusic) dl::Prefs::setInt(Keys::MusicMuted, backgroundMusic->mute ? 1 : 0);
    if (buttonSound) dl::Prefs::setInt(Keys::ButtonSoundMuted, buttonSound->mute ? 1 : 0);
    dl::Prefs::save();
}

// The source must change before the save, since SaveVolumes reads the source and not the slider.
void MusicController::OnMusicVolumeChanged(float value) {
    if (backgroundMusic) backgroundMusic->volume = value;
    SaveVolumes();
}

void MusicController::OnButtonSoundVolumeChanged(float value) {
    if (buttonSound) buttonSound->volume = value;
    SaveVolumes();
}

void MusicController::OnMusicMuteChanged(bool isMuted) {
    if (backgroundMusic) backgroundMusic->mute = isMuted;
    SaveMuteSettings();
}

void MusicController::OnButtonSoundMuteChanged(bool isMuted) {
    if (buttonSound) buttonSound->mute = isMuted;
    SaveMuteSettings();
}

void MusicController::PlayButtonSound() {
    if (buttonSound) buttonSound->play();
}
