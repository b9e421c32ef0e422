// The audio source's state. Volume and mute are read by the mixer each frame; here only the
// playback position is kept, so logic and tests see the same thing with or without a device.
#include "platform/Audio.h"

#include "platform/Time.h"

namespace dl {

DL_DESCRIBE(AudioSource, dl::Component) {
    d.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("mute", &AudioSource::mute)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .op("play", &AudioSource::play)
        .op("stop", &AudioSource::stop);
}

void AudioSource::play() {
    playing_ = true;
    time_ = 0;
    ++plays_;
}

void AudioSource::stop() {
    playing_ = false;
    time_ = 0;
}

void AudioSource::awake() {
    if (playOnAwake) play();
}

void AudioSource::update() {
    if (playing_) time_ += Time::unscaledDeltaTime();
}

}  // namespace dl
