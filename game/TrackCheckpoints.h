// A checkpoint course: the children of the course's "Checkpoints" child, passed strictly in order.
// Only the checkpoint due next is present; after the last one the first comes back.
#pragma once
#include <vector>

#include "platform/Event.h"
#include "platform/GameObject.h"

class CheckpointSingle;

// The (empty) arguments of the course's two events.
struct CheckpointEventArgs {};

class TrackCheckpoints : public dl::Component {
    DL_COMPONENT(TrackCheckpoints)
public:
    using CheckpointEvent = dl::Event<TrackCheckpoints*, const CheckpointEventArgs&>;
    CheckpointEvent OnPlayerCorrectCheckpoint;
    CheckpointEvent OnPlayerWrongCheckpoint;
    std::vector<dl::Ref<dl::GameObject>> carTransformList;
    std::vector<dl::Ref<CheckpointSingle>> checkpointSingleList;
    std::vector<int32_t> nextCheckpointSingleIndexList;
    // Parallel to the riders: the correct passes each has made. A timed run counts only once it
    // has passed every checkpoint.
    std::vector<int32_t> checkpointsPassedList;

    // Judges one pass. False when the rider is not tracked: the pass is dropped altogether.
    bool CarThroughCheckpoint(CheckpointSingle* checkpointSingle, dl::GameObject* carTransform);
    // Whether the rider has passed every checkpoint in order (a course without any is clear).
    bool AllCheckpointsPassed(const dl::GameObject* carTransform) const;

    void awake() override;
    void start() override;
};
