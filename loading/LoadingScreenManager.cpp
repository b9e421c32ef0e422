/*
 * Starts the display at zero and runs one routine that loads the scene after the active one,
 * copying its progress to slider and text each frame until the load reports done.
 */
#include "loading/LoadingScreenManager.h"

#include "platform/SceneManager.h"

DL_DESCRIBE(LoadingScreenManager, dl::Component) {
    d.field("LoadingSlider", &LoadingScreenManager::LoadingSlider).field("ProgressText", &LoadingScreenManager::ProgressText);
}

void LoadingScreenManager::start() {
    if (auto* s = LoadingSlider.get()) s->setValue(0);
    if (auto* t = ProgressText.get()) t->text = "0%";
    startRoutine(load());
}

void LoadingScreenManager::showProgress(float loadProgress) {
    // A load counts as complete at 0.9, where it waits for activation.
    float p = dl::clamp01(loadProgress / 0.9f);
    // Bar and text share the scaled value: a progress of 0.45 gives 0.5 and reads 50%.
    if (auto* s = LoadingSlider.get()) s->setValue(p);
    if (auto* t = ProgressText.get())
        t->text = std::to_string(static_cast<int>(dl::roundHalfEven(static_cast<double>(p) * 100.0))) + "%";
}

dl::Routine LoadingScreenManager::load() {
    auto op = dl::SceneManager::loadSceneAsync(dl::SceneManager::activeSceneBuildIndex() + 1);
    op->allowSceneActivation = false;
    while (!op->isDone()) {
        showProgress(op->progress());
        // Without this release the load would stay held at 0.9 and the loop would not end.
        if (op->progress() >= 0.9f) op->allowSceneActivation = true;
        co_await dl::nextFrame();
    }
}
