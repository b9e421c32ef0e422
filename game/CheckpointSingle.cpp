/*
 * Passes a rider's entry into the trigger on to the course, and tells its own listeners only if
 * the course accepts it. SetTrackCheckpoints() must have linked a course, or the field been set,
 * for an entry to count.
 */
#include "game/CheckpointSingle.h"

#include "game/Player.h"
#include "game/TrackCheckpoints.h"
#include "platform/Physics.h"

void CheckpointSingle::SetTrackCheckpoints(TrackCheckpoints* course) { trackCheckpoints = course; }

void CheckpointSingle::Show() { gameObject().setActive(true); }

void CheckpointSingle::Hide() { gameObject().setActive(false); }

void CheckpointSingle::onTriggerEnter(dl::Collider& other) {
    // Only riders count, and only through the collider on the rider's own object.
    if (!other.gameObject().getComponent<Player>()) return;
    TrackCheckpoints* course = trackCheckpoints.get();
    // The course judges first; a false answer ends it here, so OnTrigger does not run for a
    // refused pass.
    if (!course || !course->CarThroughCheckpoint(this, &other.gameObject())) return;
    OnTrigger.invoke();
}

DL_DESCRIBE(CheckpointSingle, dl::Component) {
    d.field("trackCheckpoints", &CheckpointSingle::trackCheckpoints)
        .field("OnTrigger", &CheckpointSingle::OnTrigger)
        .op("Show", &CheckpointSingle::Show)
        .op("Hide", &CheckpointSingle::Hide);
}
