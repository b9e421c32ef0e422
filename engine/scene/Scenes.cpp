/*
 * Keeps the registered scene builders and swaps the active scene. requestLoad and requestLoadAsync
 * only record a name; endOfFrame picks at most one recorded load and passes it to loadNow, which
 * destroys the old scene and runs the new builder. The SceneManager functions forward to the
 * current engine's Scenes, turning a build index into a name first.
 */
#include "engine/scene/Scenes.h"

#include <chrono>
#include <cstdio>

#include "engine/core/Engine.h"
#include "engine/scene/SceneFile.h"
#include "engine/core/Scheduler.h"
#include "engine/tween/TweenManager.h"
#include "engine/core/World.h"
#include "platform/Debug.h"

namespace dl {

void Scenes::add(const std::string& name, Builder b) {
    // Adding a known name swaps its builder in place, so its build index and those of the others
    // stay the same.
    for (auto& e : scenes_)
        if (e.name == name) { e.build = std::move(b); return; }
    scenes_.push_back({name, std::move(b)});
}

bool Scenes::has(const std::string& name) const { return indexOf(name) >= 0; }

int Scenes::indexOf(const std::string& name) const {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name) return static_cast<int>(i);
    return -1;
}

const std::string& Scenes::nameOf(int i) const {
    // Static, so the reference returned for an index out of range outlives the call.
    static const std::string none;
    return i >= 0 && i < count() ? scenes_[static_cast<size_t>(i)].name : none;
}

void Scenes::requestLoad(const std::string& name) {
    if (!has(name)) {
        Debug::error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings.");
        return;
    }
    // A single slot: of two requests in one frame, the later wins.
    requested_ = name;
}

std::shared_ptr<SceneLoadOperation> Scenes::requestLoadAsync(const std::string& name) {
    auto op = std::make_shared<SceneLoadOperation>();
    if (!has(name)) {
        Debug::error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings.");
        return op;  // never completes, as a load that cannot happen
    }
    // The work of a background load is done at once: it reports 0.9 until activation is allowed.
    op->setProgress(0.9f);
    async_.push_back({name, op});
    return op;
}

bool Scenes::loadNow(const std::string& name) {
    int idx = indexOf(name);
    if (idx < 0) {
        Debug::error("Scene '" + name + "' couldn't be loaded because it has not been added to the build settings.");
        return false;
    }
    // The real work of a load (the old scene gone, the new one built and created), timed for the
    // log, as a loading bar's length says nothing of it.
    auto began = std::chrono::steady_clock::now();
    // Cleared before the builder runs, so a load requested while building is kept for a later
    // endOfFrame.
    async_.clear();
    requested_.clear();
    World& w = engine_.world();
    w.flushDestroyed();
    w.destroyScene(w.activeScene);
    w.activeScene = ++nextHandle_;
    // Set before the build, so a builder that asks for the active scene gets the new name.
    active_ = name;
    {
        World::BuildScope scope(w);
        SceneFile::beginScene();
        scenes_[static_cast<size_t>(idx)].build();
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    char line[160];
    // A very long scene name is cut: the line holds at most 159 characters and the ending zero.
    std::snprintf(line, sizeof line, "Scene %s built in %.1f ms", name.c_str(), ms);
    Debug::log(line);
    return true;
}

void Scenes::endOfFrame() {
    if (!requested_.empty()) {
        // A copy, because loadNow takes a reference and clears requested_ before it reads the name
        // for active_.
        std::string n = requested_;
        loadNow(n);
        return;
    }
    // The first allowed load in request order wins. With A still held back and B allowed, B is
    // loaded and A is dropped, its operation left at 0.9.
    for (size_t i = 0; i < async_.size(); ++i) {
        if (!async_[i].op->allowSceneActivation) continue;
        // The copy keeps the name and the operation alive once the list is emptied.
        Pending p = async_[i];
        loadNow(p.name);  // clears async_
        // Finished only after the build, so code waiting on the operation finds the new scene in
        // place.
        p.op->setProgress(1.0f);
        p.op->complete();
        return;
    }
}

namespace SceneManager {
void loadScene(const std::string& name) { Engine::current().scenes().requestLoad(name); }
void loadScene(int i) { Engine::current().scenes().requestLoad(Engine::current().scenes().nameOf(i)); }
std::shared_ptr<SceneLoadOperation> loadSceneAsync(const std::string& name) { return Engine::current().scenes().requestLoadAsync(name); }
std::shared_ptr<SceneLoadOperation> loadSceneAsync(int i) { return loadSceneAsync(Engine::current().scenes().nameOf(i)); }
std::string activeSceneName() { return Engine::current().scenes().activeName(); }
int activeSceneBuildIndex() { return Engine::current().scenes().activeIndex(); }
int sceneCount() { return Engine::current().scenes().count(); }
}  // namespace SceneManager

}  // namespace dl
