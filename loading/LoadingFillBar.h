// A loading bar that fills in equal steps on scaled time and starts loading the next scene of the
// build order, with activation allowed, on the step where the bar first reaches 0.9.
#pragma once
#include "platform/Component.h"
#include "platform/UI.h"

class LoadingFillBar : public dl::Component {
    DL_COMPONENT(LoadingFillBar)
public:
    dl::Ref<dl::Slider> slider;
    float duration = 3;
    int32_t steps = 30;
    bool sceneLoaded = false;

    void start() override;

private:
    dl::Routine fill();
};
