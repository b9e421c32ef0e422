// The daily-reward result panel's countdown: each time the component becomes enabled it counts
// `countdownTime` seconds of scaled time down in whole seconds, then hides `panel`.
#pragma once
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

class CountdownPanel : public dl::Component {
    DL_COMPONENT(CountdownPanel)
public:
    dl::Ref<dl::GameObject> panel;
    dl::Ref<dl::Text> countdownText;
    float countdownTime = 30;
    float currentTime = 0;

    void onEnable() override;

private:
    dl::Routine countdown();
    dl::RoutineId running_ = 0;
};
