// A preference store that keeps values in memory only: the default until the app opens the real
// store, and a quick stand-in for engine tests.
#pragma once
#include <map>
#include <variant>

#include "platform/Prefs.h"

namespace dl {

class MemoryPreferenceStore : public PreferenceStore {
public:
    int32_t getInt(std::string_view key, int32_t def) const override;
    float getFloat(std::string_view key, float def) const override;
    std::string getString(std::string_view key, std::string_view def) const override;
    void setInt(std::string_view key, int32_t v) override { values_[std::string(key)] = v; }
    void setFloat(std::string_view key, float v) override { values_[std::string(key)] = v; }
    void setString(std::string_view key, std::string_view v) override { values_[std::string(key)] = std::string(v); }
    bool hasKey(std::string_view key) const override { return values_.count(std::string(key)) > 0; }
    Type typeOf(std::string_view key) const override;
    void deleteKey(std::string_view key) override { values_.erase(std::string(key)); }
    void deleteAll() override { values_.clear(); }
    void save() override { ++saves; }
    void autoSave() override {}  // nothing to make durable; keeps `saves` counting the game's flushes
    std::vector<std::string> keys() const override;
    int saves = 0;

private:
    std::map<std::string, std::variant<int32_t, float, std::string>, std::less<>> values_;
};

}  // namespace dl
