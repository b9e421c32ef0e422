// The preference store: integer, float and text values by key, one type per key. An absent key reads
// as the caller's default (the empty text for texts). Writes are visible at once; a flush makes them
// durable.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dl {

class PreferenceStore {
public:
    enum class Type { None, Int, Float, Text };
    virtual ~PreferenceStore() = default;
    virtual int32_t getInt(std::string_view key, int32_t def = 0) const = 0;
    virtual float getFloat(std::string_view key, float def = 0) const = 0;
    virtual std::string getString(std::string_view key, std::string_view def = {}) const = 0;
    virtual void setInt(std::string_view key, int32_t v) = 0;
    virtual void setFloat(std::string_view key, float v) = 0;
    virtual void setString(std::string_view key, std::string_view v) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual Type typeOf(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
    virtual void save() = 0;
    // The engine's periodic flush of writes the game left unflushed.
    virtual void autoSave() { save(); }
    virtual std::vector<std::string> keys() const = 0;
};

}  // namespace dl

// The store of the running game.
namespace dl::Prefs {
PreferenceStore& store();
inline int32_t getInt(std::string_view k, int32_t def = 0) { return store().getInt(k, def); }
inline float getFloat(std::string_view k, float def = 0) { return store().getFloat(k, def); }
inline std::string getString(std::string_view k) { return store().getString(k); }
inline void setInt(std::string_view k, int32_t v) { store().setInt(k, v); }
inline void setFloat(std::string_view k, float v) { store().setFloat(k, v); }
inline void setString(std::string_view k, std::string_view v) { store().setString(k, v); }
inline bool hasKey(std::string_view k) { return store().hasKey(k); }
inline void save() { store().save(); }
}  // namespace dl::Prefs
