// Frames the player's bike once it has finished: a camera of its own at a pose beside and ahead of
// the bike (scene data), looking back at it, so the bike and the finish behind it are in view
// whatever lies behind the finish pose (the arena's wall sits right behind its end pose). In the
// modes with a completion sequence it takes over while the fade hides the move to the finish pose.
#pragma once
#include "platform/GameObject.h"

class FinishCamera : public dl::Component {
    DL_COMPONENT(FinishCamera)
public:
    dl::Ref<dl::GameObject> cam;       // inactive until the finish
    dl::Vec3 offset{-3.2f, 2.0f, 6.5f};  // from the bike, in the bike's own axes
    float lookHeight = 0.8f;           // above the bike's origin, where the camera looks
    float clearance = 1.0f;            // kept above the ground
    bool framing = false;              // read by tests and scripts

    void lateUpdate() override;

private:
    bool sawFade_ = false;
};
