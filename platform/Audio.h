// Audio sources: a clip with a volume and a mute switch, played from its start. The logic sets the
// state; the mixer (when there is a sound device) follows it, so headless runs behave the same.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Component.h"

namespace dl {

class AudioSource : public Component {
    DL_COMPONENT(AudioSource)
public:
    std::string clip;  // sound file in assets/
    float volume = 1;  // 0..1
    bool mute = false;
    bool loop = false;
    bool playOnAwake = false;

    // Starts the clip from its beginning, also when it is already playing.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    // Seconds since the last play() (scaled time is not used: sound runs on in a pause).
    double playbackTime() const { return playing_ ? time_ : 0; }
    // How many times play() started the clip; the mixer restarts its voice when this changes.
    int64_t playCount() const { return plays_; }

    void awake() override;
    void update() override;

private:
    bool playing_ = false;
    double time_ = 0;
    int64_t plays_ = 0;
};

}  // namespace dl
