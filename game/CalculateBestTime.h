// The arena clock: shows the running time of a run and keeps the fastest run of each arena
// ground ("Arena" 0 Green, 1 Snow, 2 Desert) in the preference store.
#pragma once
#include <string>

#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/UI.h"

class CalculateBestTime : public dl::Component {
    DL_COMPONENT(CalculateBestTime)
public:
    static std::string GreenBestTimeKey;
    static std::string SnowBestTimeKey;
    static std::string DesertBestTimeKey;

    float startTime = 0;
    bool isTiming = false;
    float bestTime = dl::kFloatMax;
    dl::Ref<dl::Text> currentTimeText;
    dl::Ref<dl::Text> bestTimeText;

    void StartTimer();
    void StopTimer();
    void LoadBestTime();
    void SaveBestTime();
    void UpdateTimeDisplay(float currentTime, float best);
    void UpdateCurrentTimeDisplay(float currentTime);

    void start() override;
    void update() override;
};
