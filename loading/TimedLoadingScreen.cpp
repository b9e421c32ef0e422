#include "loading/TimedLoadingScreen.h"

#include "platform/Debug.h"
#include "platform/DecimalText.h"

void TimedLoadingScreen::showProgress(float value) {
    if (auto* s = loadingSlider.get()) s->setValue(value);
}

void TimedLoadingScreen::startTimer(float from, float seconds) {
    // The callbacks check this reference first, so a step that comes after the component is gone
    // does nothing.
    dl::Ref<TimedLoadingScreen> self(this);
    loadingTween = dl::Tweens::value(from, 1, seconds, [self](float v) {
                       if (self) self->showProgress(v);
                   })
                       .onComplete([self] {
                           if (self) self->LoadScene();
                       })
                       .setTarget(this);
}

void TimedLoadingScreen::startBackgroundLoad() {
    asyncOperation = dl::SceneManager::loadSceneAsync(sceneName);
    asyncOperation->allowSceneActivation = false;
}

void TimedLoadingScreen::onEnable() {
    if (auto* c = continueButton.get()) c->setActive(false);
    loadingTween.kill();
    startTimer(0, kLoadingSeconds);
    if (!splasher) startBackgroundLoad();
}

void TimedLoadingScreen::start() {
    if (splasher) startBackgroundLoad();
}

void TimedLoadingScreen::update() {
    auto* c = continueButton.get();
    if (!c || c->activeSelf() || !asyncOperation || asyncOperation->allowSceneActivation) return;
    // Held at 0.9: the scene is ready and only waits to be let in.
    if (asyncOperation->progress() >= 0.9f) c->setActive(true);
}

void TimedLoadingScreen::LoadScene() {
    // The timer and outside callers can both get here; only the first call starts finish().
    if (loadStarted) return;
    loadStarted = true;
    startRoutine(finish());
    if (auto* ad = splashAd.get()) ad->setActive(false);
}

dl::Routine TimedLoadingScreen::finish() {
    // The splash lingers a moment on its full bar; a menu loader goes on with the next frame.
    if (splasher) co_await dl::waitRealSeconds(0.1);
    else co_await dl::nextFrame();
    if (asyncOperation) asyncOperation->allowSceneActivation = true;
}

void TimedLoadingScreen::RestartLoading(float newTimer) {
    loadingTween.kill();
    float from = loadingSlider ? loadingSlider->value() : 0;
    startTimer(from, newTimer);
    dl::Debug::log("Loading Restarted" + dl::decimalText(newTimer));
}

void TimedLoadingScreen::LoadSceneManually() {
    if (!asyncOperation) return;
    asyncOperation->allowSceneActivation = true;
    if (auto* c = continueButton.get()) c->setActive(false);
}
