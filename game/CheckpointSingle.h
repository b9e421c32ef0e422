// One checkpoint of a course: a trigger volume that reports riders entering it to its course.
#pragma once
#include <vector>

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
    void fixedUpdate() override;

private:
    // Riders this checkpoint appeared around (where it overlaps the one just passed): the physics
    // reports them entering at once, but they have not ridden through it. They count once they
    // have left it and come through it.
    std::vector<dl::Ref<dl::GameObject>> appearedAround_;
    bool around(const dl::GameObject& rider) const;
};
