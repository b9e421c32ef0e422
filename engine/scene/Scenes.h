// Scenes by name and build order. A load replaces every object except those that survive loads;
// it happens at the end of the frame, or at once for scripts and tests (loadNow).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/SceneManager.h"

namespace dl {

class Engine;

class Scenes {
public:
    explicit Scenes(Engine& e) : engine_(e) {}
    using Builder = std::function<void()>;
    // Build order is the order of registration.
    void add(const std::string& name, Builder b);
    bool has(const std::string& name) const;
    int indexOf(const std::string& name) const;
    const std::string& nameOf(int buildIndex) const;
    int count() const { return static_cast<int>(scenes_.size()); }

    void requestLoad(const std::string& name);
    std::shared_ptr<SceneLoadOperation> requestLoadAsync(const std::string& name);
    // Replaces the scene now; background loads started by the leaving scene are dropped.
    bool loadNow(const std::string& name);
    // End of frame: a pending load, or a background load whose activation is allowed.
    void endOfFrame();

    const std::string& activeName() const { return active_; }
    int activeIndex() const { return indexOf(active_); }

private:
    struct Entry {
        std::string name;
        Builder build;
    };
    struct Pending {
        std::string name;
        std::shared_ptr<SceneLoadOperation> op;
    };
    Engine& engine_;
    std::vector<Entry> scenes_;
    std::string active_;
    std::string requested_;
    std::vector<Pending> async_;
    uint32_t nextHandle_ = 1;
};

}  // namespace dl
