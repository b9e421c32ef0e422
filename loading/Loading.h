// The timed loading screen of a menu: enabling it starts the bar and the background load of
// `sceneName`; the scene takes over once the 10-second bar is full.
#pragma once
#include "loading/TimedLoadingScreen.h"

class Loading : public TimedLoadingScreen {
    DL_COMPONENT(Loading)
};
