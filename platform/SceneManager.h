// Scenes by name and build order, loaded at once (at the end of the frame) or in the background.
#pragma once
#include <memory>
#include <string>

#include "platform/Routine.h"

namespace dl {

// A background load: progress runs 0..0.9 while activation is held, then 1 once the scene took over.
class SceneLoadOperation : public AsyncOperation {
public:
    bool allowSceneActivation = true;
    float progress() const override { return progress_; }
    void setProgress(float p) { progress_ = p; }

private:
    float progress_ = 0;
};

namespace SceneManager {
// Replaces every object except those that survive loads, at the end of the frame.
void loadScene(const std::string& name);
void loadScene(int buildIndex);
std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name);
std::shared_ptr<SceneLoadOperation> loadSceneAsync(int buildIndex);
std::string activeSceneName();
int activeSceneBuildIndex();
int sceneCount();
}  // namespace SceneManager

}  // namespace dl
