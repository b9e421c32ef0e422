// One checkpoint of a course: a trigger volume that reports riders entering it to its course.
#pragma once
#include "platform/Event.h"
#include "platform/GameObject.h"

class TrackCheckpoints;

class CheckpointSingle : public dl::Component {
    DL_COMPONENT(CheckpointSingle)
public:
    dl::Ref<TrackCheckpoints> trackCheckpoints;
    // Scene-bound listeners, run after the course has judged the pass.
    dl::SceneEvent OnTrigger;

    void SetTrackCheckpoints(TrackCheckpoints* course);
    void Show();
    void Hide();
    void onTriggerEnter(dl::Collider& other) override;
};
