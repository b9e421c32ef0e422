// Scene objects: name, tag, own active flag, parent and ordered children, a pose, and components.
// Active in the hierarchy = own flag and every ancestor's. Templates are detached, inactive trees
// that are only ever copied.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace dl {

// Layout rectangle of a UI object, in reference-canvas pixels.
struct RectData {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition;
    Vec2 sizeDelta{100, 100};
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;
    static const TypeDesc& staticType();

    std::string name;
    std::string tag = "Untagged";

    bool activeSelf() const { return active_; }
    void setActive(bool a);
    bool activeInHierarchy() const;
    bool isTemplate() const;

    GameObject* parent() const { return parent_; }
    const std::vector<GameObject*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    GameObject* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    GameObject* findChild(std::string_view childName) const;
    // Moves the object under a new parent (nullptr: a scene root), keeping its local pose.
    void setParent(GameObject* p);
    GameObject* root();

    // Pose relative to the parent.
    Vec3 localPosition;
    Quat localRotation;
    Vec3 localScale = Vec3::one();
    Vec3 position() const;
    Quat rotation() const;
    void setPosition(Vec3 p);
    void setRotation(Quat q);
    void setPose(Vec3 p, Quat q) { setPosition(p); setRotation(q); }
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 lossyScale() const;

    bool hasRect = false;
    RectData rect;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T> T* getComponent() const;
    template <class T> T* getComponentInChildren(bool includeInactive = false) const;
    template <class T> void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* getComponentInParent() const;
    template <class T> T* addComponent();
    Component* getComponent(const TypeDesc& t) const;

    // Engine bookkeeping.
    uint32_t sceneHandle = 0;  // 0: survives scene loads
    bool templateRoot = false;
    bool destroyQueued = false;
    uint64_t collectPass = 0;  // the activation pass that last took it
    std::vector<std::unique_ptr<Component>>& mutableComponents() { return components_; }
    std::vector<GameObject*>& mutableChildren() { return children_; }
    void setParentRaw(GameObject* p);
    void setActiveRaw(bool a);
    // Called on any change to an object's own flag, parent or template mark: the kept answers of
    // activeInHierarchy are all stale then.
    static void hierarchyChanged();

private:
    bool active_ = true;
    GameObject* parent_ = nullptr;
    // activeInHierarchy walks to the root; it is asked several times a frame for every ticking
    // component, so the answer is kept until the next change anywhere in the hierarchy.
    mutable uint64_t activeRevision_ = 0;
    mutable bool activeKept_ = false;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---- the scene graph's operations (implemented by the engine) ------------------------------------
// A new active object in the active scene (or under parent).
GameObject* createObject(std::string name, GameObject* parent = nullptr);
// A new detached template root: inactive, never ticked, only copied.
GameObject* createTemplate(std::string name);
// Copies a tree; references inside it are remapped to the copy. The copy is active if the original's own flag is.
GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
// Deferred to the end of the frame.
void destroy(GameObject* g);
void destroy(Component* c);
void dontDestroyOnLoad(GameObject* g);
// First object active in the hierarchy with the tag, in hierarchy order.
GameObject* findWithTag(std::string_view tag);
void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out);
// First component of the type on an active object (or any object when includeInactive), hierarchy order.
Component* findObjectOfType(const TypeDesc& t, bool includeInactive = false);
template <class T>
T* findObjectOfType(bool includeInactive = false) { return static_cast<T*>(findObjectOfType(T::staticType(), includeInactive)); }

// ---- templates ---------------------------------------------------------------------------------------
template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (c->type().isA(&T::staticType()) && !c->engineState().destroyed) return static_cast<T*>(c.get());
    return nullptr;
}
template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy() && !isTemplate()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (GameObject* ch : children_) {
        if (!includeInactive && !ch->activeSelf()) continue;
        if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}
template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeSelf()) return;
    for (auto& c : components_)
        if (c->type().isA(&T::staticType()) && !c->engineState().destroyed) out.push_back(static_cast<T*>(c.get()));
    for (GameObject* ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
}
template <class T>
T* GameObject::getComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent())
        if (T* t = g->getComponent<T>()) return t;
    return nullptr;
}
template <class T>
T* GameObject::addComponent() {
    return static_cast<T*>(addComponentTo(*this, std::make_unique<T>()));
}

}  // namespace dl
