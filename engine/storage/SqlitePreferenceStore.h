// The preference store on SQLite: DIR/prefs.sqlite, one row (key, type, value) per key.
// Reads come from an in-memory map, so a write is visible at once; every write also goes into an
// open SQLite transaction, which save() commits. A store file that cannot be read is moved aside
// (kept for the player) and the game starts with empty preferences. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace dl {

class SqlitePreferenceStore : public PreferenceStore {
public:
    static constexpr const char* fileName = "prefs.sqlite";

    // Opens DIR/prefs.sqlite, creating it when missing. A file that is not a readable store (garbage,
    // truncated, a folder, unreadable) is renamed to prefs.sqlite.broken-<UTC time> with its -wal and
    // -shm files, a debug log line names both paths, the same text goes into `message`, and the
    // store starts empty. Returns null with the reason in `message` when the store cannot be written
    // (folder or file read-only, in use by another program, disk full): the caller stops, rather than
    // play on and lose the player's progress. Take the InstanceLock before calling this.
    static std::unique_ptr<SqlitePreferenceStore> open(const std::filesystem::path& dir, std::string* message);

    // Commits what is not saved yet.
    ~SqlitePreferenceStore() override;
    SqlitePreferenceStore(const SqlitePreferenceStore&) = delete;
    SqlitePreferenceStore& operator=(const SqlitePreferenceStore&) = delete;

    int32_t getInt(std::string_view key, int32_t def = 0) const override;
    float getFloat(std::string_view key, float def = 0) const override;
    std::string getString(std::string_view key, std::string_view def = {}) const override;
    void setInt(std::string_view key, int32_t v) override;
    void setFloat(std::string_view key, float v) override;
    void setString(std::string_view key, std::string_view v) override;
    bool hasKey(std::string_view key) const override;
    Type typeOf(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override;
    // Commits the open transaction: from then on the writes survive the process being killed.
    void save() override;
    // In key order.
    std::vector<std::string> keys() const override;

    const std::filesystem::path& file() const { return file_; }

private:
    using Value = std::variant<int32_t, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    SqlitePreferenceStore(sqlite3* db, std::filesystem::path file, Values values);
    bool prepareStatements();
    void set(std::string_view key, Value v);
    bool writeRow(std::string_view key, const Value& v);
    bool ensureTransaction();
    bool run(sqlite3_stmt* s);
    bool rewriteAll();
    void fail(const char* what);

    sqlite3* db_;
    std::filesystem::path file_;
    Values values_;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    sqlite3_stmt* rollback_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* delete_ = nullptr;
    sqlite3_stmt* deleteAll_ = nullptr;
    // After a failed write the file no longer matches memory: the next save rewrites every row.
    bool resync_ = false;
    // Logged once when writing starts failing and once when it works again, not on every write.
    bool failing_ = false;
};

}  // namespace dl
