// On an AI rider: holds it and its wheels still through the start countdown, then lets its path
// follower carry it, keeps it upright, and reports its finish.
#pragma once
#include <vector>

#include "platform/GameObject.h"

class AI_Path : public dl::Component {
    DL_COMPONENT(AI_Path)
public:
    bool activator = false;
    // Each wheel carries a rigid body and a Rotate.
    std::vector<dl::Ref<dl::GameObject>> Wheel;

    void start() override;
    void lateUpdate() override;
    void onTriggerEnter(dl::Collider& other) override;

private:
    void startRacing();
    void setWheels(int32_t constraints, bool spinning);
};
