/*
 * Answers typed reads from one in-memory map of variants, giving the caller's default both for a
 * missing key and for a value of another type.
 */
#include "engine/storage/MemoryPreferenceStore.h"

namespace dl {

int32_t MemoryPreferenceStore::getInt(std::string_view key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // No conversion: a key stored as the float 2.0 gives def here, not 2.
    auto* v = std::get_if<int32_t>(&it->second);
    return v ? *v : def;
}

float MemoryPreferenceStore::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string MemoryPreferenceStore::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

PreferenceStore::Type MemoryPreferenceStore::typeOf(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return Type::None;
    // Tied to the order of the variant's alternatives; reordering them would report wrong types.
    return it->second.index() == 0 ? Type::Int : it->second.index() == 1 ? Type::Float : Type::Text;
}

std::vector<std::string> MemoryPreferenceStore::keys() const {
    // Copies of the names, so the list stays valid when the store changes later.
    std::vector<std::string> k;
    for (auto& [n, v] : values_) k.push_back(n);
    return k;
}

}  // namespace dl
