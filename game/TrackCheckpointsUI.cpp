/*
 * Subscribes to the course's two events at start, then hides its own object until a wrong pass
 * shows it. The events call the handlers directly, so they reach the indicator while its object is
 * inactive.
 */
#include "game/TrackCheckpointsUI.h"

#include "game/TrackCheckpoints.h"

void TrackCheckpointsUI::start() {
    if (TrackCheckpoints* course = trackCheckpoints.get()) {
        // Never unsubscribed; the handlers check the indicator still exists.
        dl::Ref<TrackCheckpointsUI> self(this);
        course->OnPlayerWrongCheckpoint.subscribe([self](TrackCheckpoints* s, const CheckpointEventArgs& e) {
            if (self) self->TrackCheckpoints_OnPlayerWrongCheckpoint(s, e);
        });
        course->OnPlayerCorrectCheckpoint.subscribe([self](TrackCheckpoints* s, const CheckpointEventArgs& e) {
            if (self) self->TrackCheckpoints_OnPlayerCorrectCheckpoint(s, e);
        });
    }
    // Runs even without a course, in which case nothing here shows the indicator again.
    Hide();
}

void TrackCheckpointsUI::TrackCheckpoints_OnPlayerWrongCheckpoint(TrackCheckpoints*, const CheckpointEventArgs&) { Show(); }

void TrackCheckpointsUI::TrackCheckpoints_OnPlayerCorrectCheckpoint(TrackCheckpoints*, const CheckpointEventArgs&) { Hide(); }

void TrackCheckpointsUI::Show() { gameObject().setActive(true); }

void TrackCheckpointsUI::Hide() { gameObject().setActive(false); }

DL_DESCRIBE(TrackCheckpointsUI, dl::Component) { d.field("trackCheckpoints", &TrackCheckpointsUI::trackCheckpoints); }
