// Events. SceneEvent is the kind a scene binds to controls: persistent calls ("this object,
// this component type, this operation, these arguments") resolved through the registry, plus
// listeners added by code. Event<Args...> is a plain code-only event.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Reflect.h"

namespace dl {

class GameObject;

struct PersistentCall {
    Ref<GameObject> target;
    std::string typeName;
    std::string opName;
    std::vector<Scalar> args;
};

class SceneEvent {
public:
    static const TypeDesc& staticType();
    std::vector<PersistentCall> calls;

    using Listener = std::function<void()>;
    int addListener(Listener l);
    void removeListener(int id);
    void removeAllListeners() { listeners_.clear(); }
    // Persistent calls first, in order, then code listeners in the order they were added.
    void invoke() const;

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int nextId_ = 1;
};

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    int subscribe(Handler h) { handlers_.emplace_back(next_, std::move(h)); return next_++; }
    void unsubscribe(int id) {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it)
            if (it->first == id) { handlers_.erase(it); return; }
    }
    void raise(Args... a) const {
        auto copy = handlers_;  // handlers may unsubscribe while running
        for (auto& h : copy) h.second(a...);
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

// Calls a described operation of the first component of that type on the object.
bool callOperation(GameObject& target, const std::string& typeName, const std::string& opName, const std::vector<Scalar>& args);

}  // namespace dl
