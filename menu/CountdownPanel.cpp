/*
 * Counts down in a routine, one step a frame, and hides the panel when the time is up. Enabling
 * resets the time and replaces a routine still running; running_ holds its id, or 0 when there is
 * none.
 */
#include "menu/CountdownPanel.h"

#include <cmath>

#include "platform/Time.h"

DL_DESCRIBE(CountdownPanel, dl::Component) {
    d.field("panel", &CountdownPanel::panel)
        .field("countdownText", &CountdownPanel::countdownText)
        .field("countdownTime", &CountdownPanel::countdownTime)
        .field("currentTime", &CountdownPanel::currentTime);
}

void CountdownPanel::onEnable() {
    currentTime = countdownTime;
    // Enabled again while still counting (the component alone was switched off and on): one count.
    if (running_) stopRoutine(running_);
    running_ = startRoutine(countdown());
}

dl::Routine CountdownPanel::countdown() {
    for (;;) {
        if (currentTime <= 0) {
            // Cleared so that the next onEnable() does not try to stop a finished routine.
            running_ = 0;
            if (auto* p = panel.get()) p->setActive(false);
            co_return;
        }
        currentTime -= dl::Time::deltaTime();
        if (auto* t = countdownText.get()) t->text = std::to_string(static_cast<int>(std::ceil(currentTime)));
        co_await dl::nextFrame();
    }
}
