// The scene graph and the component lifecycle. Objects are owned as trees: the world owns the
// roots, each object its children. Lifecycle steps follow the order written in platform/Component.h.
#pragma once
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/GameObject.h"

namespace dl {

class World {
public:
    World();
    ~World();

    // While building a scene or a copy, lifecycle steps wait until the whole tree is there.
    class BuildScope {
    public:
        explicit BuildScope(World& w) : w_(w) { ++w_.buildDepth_; }
        ~BuildScope();
    private:
        World& w_;
    };
    bool building() const { return buildDepth_ > 0; }

    GameObject* create(std::string name, GameObject* parent, bool asTemplate);
    GameObject* instantiate(const GameObject& original, GameObject* parent, const Vec3* pos, const Quat* rot);
    void adopt(GameObject* g, GameObject* parent);     // relinks an existing object
    void detach(GameObject* g);                        // unlinks from parent or root list
    void markDontDestroyOnLoad(GameObject* g);

    void queueDestroy(GameObject* g);
    void queueDestroy(Component* c);
    // Runs the destruction queued this frame (and any it causes).
    void flushDestroyed();
    // Destroys every object of the scene with this handle at once (scene unload).
    void destroyScene(uint32_t sceneHandle);

    // Activation changes from setActive and setEnabled.
    void onActiveChanged(GameObject& g, bool nowActiveInHierarchy);
    void onEnabledChanged(Component& c);
    void onComponentAdded(Component& c);

    void runPendingStarts();
    void fixedUpdatePass();
    void updatePass();
    void lateUpdatePass();
    void broadcastApplicationPause(bool paused);

    // Hierarchy order: the active scene's roots, then the objects that survive loads.
    template <class F>
    void forEachObject(F&& f, bool includeInactive) const;
    const std::vector<GameObject*>& sceneRoots() const { return roots_; }
    const std::vector<GameObject*>& persistentRoots() const { return persistent_; }
    uint32_t activeScene = 1;
    size_t objectCount() const;

private:
    void activateTree(GameObject& root);
    void deactivateTree(GameObject& root);
    void stopAndDisable(const std::vector<GameObject*>& objs);
    void collectActive(GameObject& g, std::vector<GameObject*>& out, uint64_t pass);
    uint64_t collectPasses_ = 0;
    void destroyNow(GameObject* g);
    void destroyComponentNow(Component* c);
    void runDestroySteps(GameObject& g);
    void collectTree(GameObject& g, std::vector<GameObject*>& out);

    std::vector<GameObject*> roots_;        // scene objects (and scene-owned templates)
    std::vector<GameObject*> persistent_;   // objects that survive scene loads
    std::vector<Ref<Component>> pendingStarts_;
    // Started components, in start order, in the passes their class has a step for.
    std::vector<Component*> fixedUpdates_, updates_, lateUpdates_;
    void dropDestroyedFromPasses();
    std::vector<GameObject*> destroyQueue_;
    std::vector<Component*> componentDestroyQueue_;
    std::vector<GameObject*> pendingActivation_;
    std::vector<GameObject*> scratch_;
    int buildDepth_ = 0;
    bool startedDirty_ = false;
};

template <class F>
void World::forEachObject(F&& f, bool includeInactive) const {
    // Depth first, children in order, by recursion: a walk allocates nothing (scene trees are shallow).
    auto walk = [&](auto& self, GameObject* g) -> bool {
        if (g->destroyQueued && !includeInactive) return true;
        if (!includeInactive && !g->activeSelf()) return true;
        if (!f(g)) return false;
        for (size_t i = 0; i < g->childCount(); ++i)
            if (!self(self, g->child(i))) return false;
        return true;
    };
    for (GameObject* r : roots_)
        if (!r->templateRoot && !walk(walk, r)) return;
    for (GameObject* r : persistent_)
        if (!walk(walk, r)) return;
}

}  // namespace dl
