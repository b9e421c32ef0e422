// The wrong-checkpoint indicator: shown by a wrong pass, hidden again by the next correct one.
#pragma once
#include "platform/GameObject.h"

class TrackCheckpoints;
struct CheckpointEventArgs;

class TrackCheckpointsUI : public dl::Component {
    DL_COMPONENT(TrackCheckpointsUI)
public:
    dl::Ref<TrackCheckpoints> trackCheckpoints;
    void start() override;

private:
    void TrackCheckpoints_OnPlayerWrongCheckpoint(TrackCheckpoints* sender, const CheckpointEventArgs& e);
    void TrackCheckpoints_OnPlayerCorrectCheckpoint(TrackCheckpoints* sender, const CheckpointEventArgs& e);
    void Show();
    void Hide();
};
