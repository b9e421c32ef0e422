/*
 * Copies figures from a JSON document into a component's described fields, matching the class name
 * first and then each field name. The document is read at the first apply and kept in one static
 * record, which later calls share. Pointing to another file empties that record, so the next apply
 * reads again, while components already filled keep their values.
 */
#include "engine/kinds/RidingTuning.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/storage/AssetsDir.h"
#include "platform/Component.h"
#include "platform/Debug.h"

namespace dl {

namespace {

struct Loaded {
    std::filesystem::path file;
    bool read = false;
    nlohmann::json doc = nlohmann::json::object();
};

Loaded& loaded() {
    static Loaded l;
    return l;
}

const nlohmann::json& document() {
    Loaded& l = loaded();
    if (l.read) return l.doc;
    // Set before the file is opened, so a missing or malformed file is warned about once and not
    // for each component built.
    l.read = true;
    std::filesystem::path file = l.file.empty() ? assetPath("tuning/riding.json") : l.file;
    std::ifstream in(file);
    if (!in) {
        Debug::warning("Riding tuning " + file.string() + " could not be read; the built-in figures ride");
        return l.doc;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Debug::warning("Riding tuning " + file.string() + " is not a JSON object; the built-in figures ride");
        return l.doc;
    }
    l.doc = std::move(j);
    return l.doc;
}

// Writes through the field's address only after the JSON type is checked; on false the field is
// untouched.
bool set(const FieldDesc& f, void* owner, const nlohmann::json& v) {
    const TypeDesc* t = f.type();
    void* p = f.addr(owner);
    switch (t->kind) {
        case Kind::Float:
            // Whole numbers pass too, so 5 and 5.5 both suit a float field.
            if (!v.is_number()) return false;
            *static_cast<float*>(p) = v.get<float>();
            return true;
        case Kind::Int:
            // Stricter than the float case: 5.0 is a floating value in JSON and is refused.
            if (!v.is_number_integer()) return false;
            *static_cast<int32_t*>(p) = v.get<int32_t>();
            return true;
        case Kind::Bool:
            if (!v.is_boolean()) return false;
            *static_cast<bool*>(p) = v.get<bool>();
            return true;
        case Kind::Vec3:
            if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) return false;
            *static_cast<Vec3*>(p) = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
            return true;
        // Fields of other kinds cannot be tuned from the file; the caller logs them.
        default: return false;
    }
}

}  // namespace

void RidingTuning::apply(Component& c, const TypeDesc& type) {
    const nlohmann::json& doc = document();
    auto it = doc.find(type.name);
    if (it == doc.end() || !it->is_object()) return;
    for (auto& [name, value] : it->items()) {
        const FieldDesc* f = type.findField(name);
        if (!f || f->isStatic) {
            Debug::warning("Riding tuning: " + type.name + " has no field " + name);
            continue;
        }
        // A refused value costs only itself: with {"power": "high", "braking": 60} power is logged
        // and braking is still set.
        if (!set(*f, static_cast<void*>(&c), value))
            Debug::warning("Riding tuning: " + type.name + "." + name + " does not take " + value.dump());
    }
}

void RidingTuning::use(const std::filesystem::path& file) {
    Loaded& l = loaded();
    l.file = file;
    l.read = false;
    l.doc = nlohmann::json::object();
}

}  // namespace dl
