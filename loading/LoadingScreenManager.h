// A loading screen that shows the real progress of loading the next scene of the build order and
// lets it take over as soon as it is ready.
#pragma once
#include "platform/Component.h"
#include "platform/UI.h"

class LoadingScreenManager : public dl::Component {
    DL_COMPONENT(LoadingScreenManager)
public:
    dl::Ref<dl::Slider> LoadingSlider;
    dl::Ref<dl::Text> ProgressText;

    void start() override;
    // One frame's display of a load progress (0..1, where 0.9 means loaded and held).
    void showProgress(float loadProgress);

private:
    dl::Routine load();
};
