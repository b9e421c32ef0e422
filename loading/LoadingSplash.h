// The splash screen's timed loader: the bar of `Loading` plus a percentage text. The consent
// hand-off restarts its timer with the splash duration of the remote configuration.
#pragma once
#include "loading/TimedLoadingScreen.h"

class LoadingSplash : public TimedLoadingScreen {
    DL_COMPONENT(LoadingSplash)
public:
    dl::Ref<dl::Text> progressText;

    void showProgress(float value) override;
};
