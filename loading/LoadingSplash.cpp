/*
 * Adds a whole-number percentage to the timed loader's display, writing bar and text from the same
 * value on each step of the timer.
 */
#include "loading/LoadingSplash.h"

#include <cmath>

DL_DESCRIBE(LoadingSplash, dl::Component) {
    describeTimedLoadingScreen(d);
    d.field("progressText", &LoadingSplash::progressText);
}

void LoadingSplash::showProgress(float value) {
    TimedLoadingScreen::showProgress(value);
    // Halves go to the even neighbour: 12.5 shows as 12.
    if (auto* t = progressText.get())
        t->text = std::to_string(static_cast<int>(dl::roundHalfEven(static_cast<double>(value) * 100.0))) + "%";
}
