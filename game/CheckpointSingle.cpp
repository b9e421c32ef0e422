#include "game/CheckpointSingle.h"

#include <algorithm>

#include "game/BoxOverlap.h"
#include "game/Player.h"
#include "game/TrackCheckpoints.h"
#include "platform/Physics.h"

void CheckpointSingle::SetTrackCheckpoints(TrackCheckpoints* course) { trackCheckpoints = course; }

void CheckpointSingle::Show() {
    gameObject().setActive(true);
    appearedAround_.clear();
    if (TrackCheckpoints* course = trackCheckpoints.get())
        for (const auto& rider : course->carTransformList)
            if (rider && around(*rider)) appearedAround_.push_back(rider);
}

void CheckpointSingle::Hide() {
    gameObject().setActive(false);
    appearedAround_.clear();
}

bool CheckpointSingle::around(const dl::GameObject& rider) const {
    auto* gate = gameObject().getComponent<dl::BoxCollider>();
    if (!gate) return false;
    for (const auto& c : rider.components())
        if (auto* box = dynamic_cast<const dl::BoxCollider*>(c.get()); box && box->enabled() && !box->isTrigger && boxesOverlap(*gate, *box))
            return true;
    return false;
}

void CheckpointSingle::fixedUpdate() {
    // Out of the gate it appeared around: the next time in is a real pass.
    std::erase_if(appearedAround_, [this](const dl::Ref<dl::GameObject>& r) { return !r || !around(*r); });
}

void CheckpointSingle::onTriggerEnter(dl::Collider& other) {
    // Only riders count, and only through the collider on the rider's own object.
    if (!other.gameObject().getComponent<Player>()) return;
    for (const auto& r : appearedAround_)
        if (r.get() == &other.gameObject()) return;
    TrackCheckpoints* course = trackCheckpoints.get();
    if (!course || !course->CarThroughCheckpoint(this, &other.gameObject())) return;
    OnTrigger.invoke();
}

DL_DESCRIBE(CheckpointSingle, dl::Component) {
    d.field("trackCheckpoints", &CheckpointSingle::trackCheckpoints)
        .field("OnTrigger", &CheckpointSingle::OnTrigger)
        .op("Show", &CheckpointSingle::Show)
        .op("Hide", &CheckpointSingle::Hide);
}
