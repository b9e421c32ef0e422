#include "game/MudEffect.h"

#include <vector>

#include "platform/Physics.h"

void MudEffect::scaleGrip(float factor) {
    std::vector<dl::WheelCollider*> wheels;
    gameObject().getComponentsInChildren<dl::WheelCollider>(wheels, true);
    for (dl::WheelCollider* w : wheels) {
        w->forwardFriction.stiffness *= factor;
        w->sidewaysFriction.stiffness *= factor;
    }
}

void MudEffect::onTriggerEnter(dl::Collider& other) {
    if (other.gameObject().tag != "Mud") return;
    if (auto* rb = gameObject().getComponent<dl::Rigidbody>()) rb->drag = 2;
    // Relative, so overlapping volumes compound and undo in the same measure.
    scaleGrip(mudFrictionMultiplier);
}

void MudEffect::onTriggerExit(dl::Collider& other) {
    if (other.gameObject().tag != "Mud") return;
    // Drag is not restored but set: leaving mud always leaves none.
    if (auto* rb = gameObject().getComponent<dl::Rigidbody>()) rb->drag = 0;
    if (mudFrictionMultiplier != 0) scaleGrip(1.0f / mudFrictionMultiplier);
}

DL_DESCRIBE(MudEffect, dl::Component) { d.field("mudFrictionMultiplier", &MudEffect::mudFrictionMultiplier); }
