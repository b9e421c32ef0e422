// The stunt time limit: counts the level's allowance down on scaled time, shows it as mm:ss and
// fails the level when it runs out before the rider has finished.
#pragma once
#include "platform/GameObject.h"
#include "platform/UI.h"

class CountdownTimer : public dl::Component {
    DL_COMPONENT(CountdownTimer)
public:
    float timeRemaining = 10;
    bool timerIsRunning = false;
    dl::Ref<dl::Text> countdownText;

    void DisplayTime(float timeToDisplay);
    void update() override;
};
