/*
 * Lets an event run two kinds of handler: calls stored as type, operation and argument data, which
 * callOperation resolves through the Registry, and then listeners added from code, which are
 * removed by id.
 */
#include "platform/Event.h"

#include "platform/Debug.h"
#include "platform/GameObject.h"

namespace dl {

const TypeDesc& SceneEvent::staticType() {
    // Built on first use and never freed, so the reference holds to the end of the program.
    static const TypeDesc* t = [] {
        auto* d = new TypeDesc;
        d->name = "SceneEvent";
        d->kind = Kind::Event;
        return d;
    }();
    return *t;
}

int SceneEvent::addListener(Listener l) {
    listeners_.emplace_back(nextId_, std::move(l));
    return nextId_++;
}

void SceneEvent::removeListener(int id) {
    std::erase_if(listeners_, [id](auto& p) { return p.first == id; });
}

void SceneEvent::invoke() const {
    // Copies: a handler may change the event (or destroy its owner) while it runs.
    auto calls = this->calls;
    auto listeners = listeners_;
    for (auto& c : calls) {
        GameObject* g = c.target.get();
        if (!g) continue;
        callOperation(*g, c.typeName, c.opName, c.args);
    }
    // This walks the copy: a listener removed by an earlier handler still runs this time, and one
    // added waits for the next invoke.
    for (auto& [id, l] : listeners) l();
}

bool callOperation(GameObject& target, const std::string& typeName, const std::string& opName, const std::vector<Scalar>& args) {
    const TypeDesc* t = Registry::get().find(typeName);
    if (!t) {
        Debug::error("No component type " + typeName);
        return false;
    }
    if (typeName == "GameObject" && opName == "SetActive") {
        // A missing or non-bool argument counts as false and deactivates the object.
        bool on = !args.empty() && std::holds_alternative<bool>(args[0]) && std::get<bool>(args[0]);
        target.setActive(on);
        return true;
    }
    const OpDesc* op = t->findOp(opName);
    if (!op) {
        Debug::error("No operation " + typeName + "." + opName);
        return false;
    }
    if (op->isStatic) {
        // A static operation needs no component, so it runs before the target is searched for one.
        op->call(nullptr, args);
        return true;
    }
    Component* c = target.getComponent(*t);
    if (!c) {
        Debug::error("No " + typeName + " on " + target.name + " for " + opName);
        return false;
    }
    op->call(static_cast<void*>(c), args);
    return true;
}

}  // namespace dl
