#include "game/TrackCheckpoints.h"

#include "game/CheckpointSingle.h"
#include "platform/BikeKit.h"
#include "platform/Debug.h"

void TrackCheckpoints::awake() {
    checkpointSingleList.clear();
    if (dl::GameObject* holder = gameObject().findChild("Checkpoints")) {
        for (dl::GameObject* child : holder->children()) {
            auto* cp = child->getComponent<CheckpointSingle>();
            if (!cp) continue;
            cp->SetTrackCheckpoints(this);
            checkpointSingleList.push_back(cp);
        }
    }
    nextCheckpointSingleIndexList.assign(carTransformList.size(), 0);
    checkpointsPassedList.assign(carTransformList.size(), 0);
    for (size_t i = 0; i < checkpointSingleList.size(); ++i) {
        if (!checkpointSingleList[i]) continue;
        if (i == 0) checkpointSingleList[i]->Show();
        else checkpointSingleList[i]->Hide();
    }
}

void TrackCheckpoints::start() {
    // Rider 0 is the player's bike, which the race controller created at set-up.
    auto* bike = dl::findObjectOfType<dl::MotorbikeController>();
    if (carTransformList.empty()) {
        carTransformList.emplace_back();
        nextCheckpointSingleIndexList.push_back(0);
        checkpointsPassedList.push_back(0);
    }
    carTransformList[0] = bike ? &bike->gameObject() : nullptr;
}

bool TrackCheckpoints::CarThroughCheckpoint(CheckpointSingle* checkpointSingle, dl::GameObject* carTransform) {
    int rider = -1;
    for (size_t i = 0; i < carTransformList.size(); ++i)
        if (carTransform && carTransformList[i].get() == carTransform) { rider = static_cast<int>(i); break; }
    if (rider < 0 || static_cast<size_t>(rider) >= nextCheckpointSingleIndexList.size()) return false;

    int next = nextCheckpointSingleIndexList[static_cast<size_t>(rider)];
    int passed = -1;
    for (size_t i = 0; i < checkpointSingleList.size(); ++i)
        if (checkpointSingleList[i].get() == checkpointSingle) { passed = static_cast<int>(i); break; }

    if (passed >= 0 && passed == next) {
        dl::Debug::log("Correct");
        if (auto* cp = checkpointSingleList[static_cast<size_t>(next)].get()) cp->Hide();
        int following = (next + 1) % static_cast<int>(checkpointSingleList.size());
        nextCheckpointSingleIndexList[static_cast<size_t>(rider)] = following;
        if (static_cast<size_t>(rider) < checkpointsPassedList.size()) ++checkpointsPassedList[static_cast<size_t>(rider)];
        if (auto* cp = checkpointSingleList[static_cast<size_t>(following)].get()) cp->Show();
        OnPlayerCorrectCheckpoint.raise(this, CheckpointEventArgs{});
    } else {
        dl::Debug::log("Wrong");
        OnPlayerWrongCheckpoint.raise(this, CheckpointEventArgs{});
    }
    return true;
}

bool TrackCheckpoints::AllCheckpointsPassed(const dl::GameObject* carTransform) const {
    if (checkpointSingleList.empty()) return true;
    for (size_t i = 0; i < carTransformList.size() && i < checkpointsPassedList.size(); ++i)
        if (carTransform && carTransformList[i].get() == carTransform)
            return checkpointsPassedList[i] >= static_cast<int32_t>(checkpointSingleList.size());
    return false;
}

DL_DESCRIBE(TrackCheckpoints, dl::Component) {
    d.field("carTransformList", &TrackCheckpoints::carTransformList)
        .field("checkpointSingleList", &TrackCheckpoints::checkpointSingleList)
        .field("nextCheckpointSingleIndexList", &TrackCheckpoints::nextCheckpointSingleIndexList)
        .field("checkpointsPassedList", &TrackCheckpoints::checkpointsPassedList);
}
