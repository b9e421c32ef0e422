// Reads the values a scenario names: `Type.field` paths through the registry (lists, records,
// references, the properties of a held scene object), `pref KEY`, `timescale`, `scene`, `time` and
// `player.position|euler|velocity` and `ads.shown|onscreen` (the local ad network's full-screen ads). Type, field and property names are checked against the
// registry's descriptions, even where the value itself is absent.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "scripting/ScriptLexer.h"
#include "scripting/ScriptValue.h"
#include "platform/Reflect.h"

namespace dl {
class Component;
class Engine;
class GameObject;
}  // namespace dl

namespace dl::script {

struct Reference {
    enum class Root { Member, Pref, TimeScale, Scene, Time, Player, Ads };
    struct Step {
        bool isIndex = false;
        std::string name;
        size_t index = 0;
    };
    Root root = Root::Member;
    std::string typeName;    // Member: the class; Player, Ads: the property
    std::string key;         // Pref
    std::vector<Step> steps; // Member: the field, then what follows it
    std::string written;     // as the script wrote it, for messages
};

// Reads a reference starting at tokens[pos] (one word, or `pref KEY`); advances pos.
bool parseReference(const std::vector<Token>& tokens, size_t& pos, Reference& out, std::string& error);

// A resolved reference: the value, and the scene object or component it is, when it is one.
struct Resolved {
    Value value;
    GameObject* object = nullptr;
    Component* component = nullptr;
};

class ReferenceEvaluator {
public:
    explicit ReferenceEvaluator(Engine& engine) : engine_(engine) {}
    // False with a script error (unknown type, field, property; an index on a non-list...).
    bool resolve(const Reference& ref, Resolved& out, std::string& error) const;

    // The first live component of the class on an object active in the hierarchy, in the active
    // scene's hierarchy order and then among the objects that survive loads; with includeInactive,
    // on any object when no active one has it.
    Component* findInstance(const TypeDesc& type, bool includeInactive) const;
    // A component type of the registry by its class name, or nullptr.
    static const TypeDesc* componentType(const std::string& name);

private:
    struct Node;
    bool member(const Reference& ref, Node& node, std::string& error) const;
    bool step(Node& node, const Reference::Step& s, std::string& error) const;
    bool objectProperty(Node& node, GameObject& g, const std::string& name, std::string& error) const;
    Value valueOf(const Node& node) const;
    Engine& engine_;
};

}  // namespace dl::script
