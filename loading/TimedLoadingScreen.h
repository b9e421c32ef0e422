// What the two timed loading screens share: a bar driven by a 10-second tween on scaled time, a
// background load of `sceneName` held at 0.9, and a finishing step that lets the loaded scene take
// over once the timer has run out, or at once when the player presses the screen's continue control
// (shown as soon as the scene has loaded). `Loading` and `LoadingSplash` are the placed components.
#pragma once
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/SceneManager.h"
#include "platform/Tween.h"
#include "platform/UI.h"

class TimedLoadingScreen : public dl::Component {
public:
    std::string sceneName;
    std::shared_ptr<dl::SceneLoadOperation> asyncOperation;
    bool splasher = false;
    dl::Ref<dl::Slider> loadingSlider;
    bool loadStarted = false;
    dl::Ref<dl::GameObject> splashAd;
    dl::TweenHandle loadingTween;
    // Shown once the scene is loaded and waiting, for a player who would rather not wait out the
    // bar; it calls LoadSceneManually. Optional: the splash has none.
    dl::Ref<dl::GameObject> continueButton;

    static constexpr float kLoadingSeconds = 10;

    void RestartLoading(float newTimer);
    void LoadScene();
    void LoadSceneManually();

    void onEnable() override;
    void start() override;
    void update() override;

    // One step of the timer: the bar, and what a subclass shows beside it.
    virtual void showProgress(float value);

private:
    void startTimer(float from, float seconds);
    void startBackgroundLoad();
    dl::Routine finish();
};

// The registry description both placed components share, field by field in their order.
template <class C>
void describeTimedLoadingScreen(dl::Describer<C>& d) {
    d.field("sceneName", static_cast<std::string C::*>(&C::sceneName))
        .field("splasher", static_cast<bool C::*>(&C::splasher))
        .field("loadingSlider", static_cast<dl::Ref<dl::Slider> C::*>(&C::loadingSlider))
        .field("loadStarted", static_cast<bool C::*>(&C::loadStarted))
        .field("splashAd", static_cast<dl::Ref<dl::GameObject> C::*>(&C::splashAd))
        .field("continueButton", static_cast<dl::Ref<dl::GameObject> C::*>(&C::continueButton))
        .op("RestartLoading", static_cast<void (C::*)(float)>(&C::RestartLoading))
        .op("LoadScene", static_cast<void (C::*)()>(&C::LoadScene))
        .op("LoadSceneManually", static_cast<void (C::*)()>(&C::LoadSceneManually));
}
