/*
 * Fills a slider in equal timed steps from a coroutine and, near the end, starts loading the next
 * scene in build order.
 */
#include "loading/LoadingFillBar.h"

#include "platform/Debug.h"
#include "platform/SceneManager.h"

DL_DESCRIBE(LoadingFillBar, dl::Component) {
    d.field("slider", &LoadingFillBar::slider)
        .field("duration", &LoadingFillBar::duration)
        .field("steps", &LoadingFillBar::steps)
        .field("sceneLoaded", &LoadingFillBar::sceneLoaded);
}

void LoadingFillBar::start() {
    if (!slider) {
        dl::Debug::warning("LoadingFillBar on '" + gameObject().name + "' has no slider");
        return;
    }
    startRoutine(fill());
}

dl::Routine LoadingFillBar::fill() {
    // Zero steps would divide by zero: such a bar fills in one step.
    int n = steps > 0 ? steps : 1;
    float target = slider ? slider->maxValue : 1;
    float initial = slider ? slider->value() : 0;
    // The loop makes one pass more than there are steps: a duration of 5 in 10 steps waits 0.5
    // eleven times.
    double delay = static_cast<double>(duration) / n;
    for (int i = 0; i <= n; ++i) {
        dl::Slider* s = slider.get();
        // Fetched again after every wait, since the slider may be gone by then.
        if (!s) co_return;
        s->setValue(initial + (target - initial) * dl::clamp01(static_cast<float>(i) / static_cast<float>(n)));
        // The flag marks the load as requested, so later steps above 0.9 don't request it again.
        if (s->value() >= 0.9f && !sceneLoaded) {
            auto op = dl::SceneManager::loadSceneAsync(dl::SceneManager::activeSceneBuildIndex() + 1);
            op->allowSceneActivation = true;
            sceneLoaded = true;
        }
        co_await dl::waitSeconds(delay);
    }
    co_await dl::waitSeconds(3);
    if (auto* s = slider.get()) s->setValue(target);
}
