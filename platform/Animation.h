// Clip animation: named clips with a length, a playback speed and events at a time, played or
// cross-faded. What the clips look like is the renderer's business; the state is here.
#pragma once
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/GameObject.h"

namespace dl {

struct AnimationEvent {
    DL_RECORD(AnimationEvent)
public:
    float time = 0;
    std::string functionName;
};

struct AnimationClip {
    DL_RECORD(AnimationClip)
public:
    std::string name;
    float length = 1;
    float speed = 1;
    bool loop = true;
    std::vector<AnimationEvent> events;
};

class Animation : public Component {
    DL_COMPONENT(Animation)
public:
    std::vector<AnimationClip> clips;
    std::string playing;      // the clip being shown (the target of the last cross-fade)
    float clipTime = 0;       // seconds into it
    float fadeRemaining = 0;  // seconds of cross-fade left
    std::string previous;     // the clip being faded out

    AnimationClip* clip(const std::string& name);
    void play(const std::string& name);
    void crossFade(const std::string& name, float fadeLength = 0.3f);
    bool isPlaying(const std::string& name) const { return playing == name; }
    // Every clip event reached while playing calls this with its function name.
    Event<const std::string&> onClipEvent;

    void update() override;

    // Bookkeeping: the next advance also fires events at the clip's start; the last missing clip
    // asked for (logged once, not every frame).
    bool atClipStart_ = true;
    std::string missing_;
};

}  // namespace dl
