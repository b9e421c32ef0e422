#include "game/CountdownTimer.h"

#include <cmath>
#include <cstdio>

#include "game/GameManager.h"
#include "platform/Debug.h"
#include "platform/Time.h"

void CountdownTimer::update() {
    if (!timerIsRunning) return;
    if (timeRemaining > 0) {
        timeRemaining -= dl::Time::deltaTime();
        DisplayTime(timeRemaining);
        return;
    }
    // Stopped before failing, so the clock can fail a level only once.
    dl::Debug::log("Time has run out!");
    timerIsRunning = false;
    timeRemaining = 0;
    GameManager* gm = GameManager::Instance.get();
    if (gm && !gm->playerDecision) {
        dl::Debug::log("failed");
        gm->FailLevel("time");
    }
}

void CountdownTimer::DisplayTime(float timeToDisplay) {
    // The added second shows the time left rounded up to whole seconds.
    float v = timeToDisplay + 1;
    // For example 75.3 seconds left become 76.3, shown as 01:16.
    int minutes = static_cast<int>(std::floor(v / 60));
    int seconds = static_cast<int>(std::floor(std::fmod(v, 60.0f)));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes, seconds);
    if (countdownText) countdownText->text = buf;
}

DL_DESCRIBE(CountdownTimer, dl::Component) {
    d.field("timeRemaining", &CountdownTimer::timeRemaining)
        .field("timerIsRunning", &CountdownTimer::timerIsRunning)
        .field("countdownText", &CountdownTimer::countdownText)
        .op("DisplayTime", &CountdownTimer::DisplayTime);
}
