// The SQLite preference store. Opening validates the whole file before anything is written to it, so
// that a broken store can be moved aside byte for byte; after that every write is one bound
// INSERT OR REPLACE / DELETE inside an open transaction, and save() commits it.
#include "engine/storage/SqlitePreferenceStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include "engine/storage/DataDir.h"
#include "platform/Debug.h"

namespace fs = std::filesystem;

namespace dl {

namespace {

// The type column's values, written to disk: fixed here, not taken from the enum's order.
constexpr int kInt = 1, kFloat = 2, kText = 3;

// The value column has no declared type, so SQLite keeps each value exactly as bound (no affinity
// turns the text "12" into a number). WITHOUT ROWID: the key is the only lookup there is.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
    " WITHOUT ROWID";

// The same type as SqlitePreferenceStore::Values, which is private.
using ValueMap = std::map<std::string, std::variant<int32_t, float, std::string>, std::less<>>;

enum class OpenStatus { Ok, Broken, Fatal };

struct OpenResult {
    OpenStatus status = OpenStatus::Fatal;
    sqlite3* db = nullptr;
    std::string reason;
};

void setMessage(std::string* message, const std::string& text) {
    if (message) *message = text;
}

// A file SQLite cannot read as a store is broken and goes aside; anything else (busy, read-only,
// disk full, an I/O error) may pass or needs the player, so the file is left alone.
bool isBrokenFile(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_ERROR:  // a prefs table of another shape
        case SQLITE_FORMAT:
        case SQLITE_MISMATCH:
        case SQLITE_PERM:
            return true;
        default:
            return false;
    }
}

OpenResult sqliteFailure(sqlite3* db, int rc, const std::string& what) {
    OpenResult r;
    r.status = isBrokenFile(rc) ? OpenStatus::Broken : OpenStatus::Fatal;
    r.reason = what + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) r.reason += " (another program is using it)";
    if (db) sqlite3_close_v2(db);
    return r;
}

// Runs a statement without parameters to the end; returns the first column of the first row.
int execAll(sqlite3* db, const char* sql, std::string* firstValue = nullptr) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    bool first = true;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        if (first && firstValue) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            *firstValue = t ? reinterpret_cast<const char*>(t) : "";
        }
        first = false;
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

std::string columnText(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_blob(s, col);  // raw bytes, no conversion
    int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// Reads every row into `out`. Rows this version does not understand (a type it does not know, an
// integer out of range) are skipped with a warning and left in the file.
int loadRows(sqlite3* db, const fs::path& file, ValueMap& out) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &s, nullptr);
    if (rc != SQLITE_OK) return rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::string key = columnText(s, 0);
        int type = sqlite3_column_int(s, 1);
        int vt = sqlite3_column_type(s, 2);
        bool ok = false;
        if (type == kInt && vt == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(s, 2);
            if (v >= INT32_MIN && v <= INT32_MAX) {
                out[key] = static_cast<int32_t>(v);
                ok = true;
            }
        } else if (type == kFloat && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
            out[key] = static_cast<float>(sqlite3_column_double(s, 2));
            ok = true;
        } else if (type == kFloat && vt == SQLITE_NULL) {
            // SQLite stores a bound NaN as NULL.
            out[key] = std::numeric_limits<float>::quiet_NaN();
            ok = true;
        } else if (type == kText && (vt == SQLITE_TEXT || vt == SQLITE_BLOB)) {
            out[key] = columnText(s, 2);
            ok = true;
        }
        if (!ok)
            Debug::warning("Preferences: skipped the key \"" + key + "\" in " + file.string() +
                           ": its stored type " + std::to_string(type) + " is not one this version reads");
    }
    sqlite3_finalize(s);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Opens `file` and reads it whole. Nothing is written to the file until every check has passed, so a
// broken file can be moved aside unchanged.
OpenResult tryOpen(const fs::path& file, ValueMap& values) {
    OpenResult r;
    std::error_code ec;
    fs::file_status st = fs::status(file, ec);
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st)) {
            r.status = OpenStatus::Broken;
            r.reason = "it is not a regular file";
            return r;
        }
        if (::access(file.c_str(), R_OK) != 0) {
            r.status = OpenStatus::Broken;
            r.reason = std::string("it cannot be read: ") + std::strerror(errno);
            return r;
        }
        if (::access(file.c_str(), W_OK) != 0) {
            // Readable but read-only: SQLite would open it read-only and every write would be lost.
            r.status = OpenStatus::Fatal;
            r.reason = "the file is read-only; make it writable";
            return r;
        }
    }

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "cannot open it");
    sqlite3_extended_result_codes(db, 1);
    // Closing a connection to a WAL store checkpoints into the main file; a broken one must stay as
    // it was, so that is off until the file has passed.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Only a stray sqlite3 shell could hold it (other Dustlines are kept out by the InstanceLock).
    sqlite3_busy_timeout(db, 1000);
    if (sqlite3_db_readonly(db, "main") == 1) {
        sqlite3_close_v2(db);
        r.status = OpenStatus::Fatal;
        r.reason = "SQLite opened it read-only; make it writable";
        return r;
    }

    std::string check;
    rc = execAll(db, "PRAGMA quick_check", &check);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "it is not a readable store");
    if (check != "ok") {
        sqlite3_close_v2(db);
        r.status = OpenStatus::Broken;
        r.reason = "the integrity check failed: " + check;
        return r;
    }
    std::string hasTable;
    rc = execAll(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &hasTable);
    if (rc != SQLITE_OK) return sqliteFailure(db, rc, "it is not a readable store");
    if (hasTable != "0") {
        rc = loadRows(db, file, values);
        if (rc != SQLITE_OK) {
            values.clear();
            return sqliteFailure(db, rc, "its preferences cannot be read");
        }
    }

    // The file is good: from here on it is ours to write.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Durability: in WAL mode a commit is appended to prefs.sqlite-wal by write(); once that returns the
    // data is in the kernel and survives the process being killed. synchronous=NORMAL leaves out the
    // fsync on each commit (SQLite syncs at checkpoints), so a power cut or OS crash may lose the last
    // commits but never corrupts the file, and a commit costs microseconds, not a disk flush.
    std::string mode;
    rc = execAll(db, "PRAGMA journal_mode = WAL", &mode);
    if (rc != SQLITE_OK) {
        values.clear();
        return sqliteFailure(db, rc, "cannot switch it to write-ahead logging");
    }
    if (mode != "wal")
        Debug::warning("Preferences: " + file.string() + " stays in journal mode " + mode +
                       " (write-ahead logging unavailable here); saves will be slower");
    rc = execAll(db, "PRAGMA synchronous = NORMAL");
    if (rc == SQLITE_OK) rc = execAll(db, kCreateTable);
    if (rc != SQLITE_OK) {
        values.clear();
        return sqliteFailure(db, rc, "cannot prepare it for writing");
    }
    r.status = OpenStatus::Ok;
    r.db = db;
    return r;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
    return buf;
}

// The companions SQLite keeps beside a store; they belong to the broken file, and a stale -wal left
// beside a new store would be replayed into it.
constexpr const char* kSiblings[] = {"-wal", "-shm", "-journal"};

// Renames `file` and its companions to FILE.broken-<UTC time>[-N][-wal|-shm|-journal]. The companions
// keep SQLite's naming, so the moved store still opens with its write-ahead log.
bool moveAside(const fs::path& file, fs::path* moved, std::string* error) {
    std::string base = file.string() + ".broken-" + utcStamp();
    std::error_code ec;
    fs::path target = base;
    auto taken = [&](const fs::path& p) {
        return fs::exists(fs::symlink_status(p, ec)) || fs::exists(fs::symlink_status(p.string() + "-wal", ec));
    };
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    if (::rename(file.c_str(), target.c_str()) != 0) {
        *error = "cannot move " + file.string() + " to " + target.string() + ": " + std::strerror(errno);
        return false;
    }
    for (const char* suffix : kSiblings) {
        fs::path from = file.string() + suffix;
        if (!fs::exists(fs::symlink_status(from, ec))) continue;
        fs::path to = target.string() + suffix;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            *error = "cannot move " + from.string() + " to " + to.string() + ": " + std::strerror(errno);
            return false;
        }
    }
    *moved = target;
    return true;
}

}  // namespace

std::unique_ptr<SqlitePreferenceStore> SqlitePreferenceStore::open(const fs::path& dir, std::string* message) {
    if (message) message->clear();
    fs::path file = dir / fileName;
    std::string error;
    if (!isWritableDir(dir, &error)) {
        setMessage(message, "Cannot keep the preferences in " + file.string() + ": " + error);
        return nullptr;
    }

    Values values;
    OpenResult r = tryOpen(file, values);
    if (r.status == OpenStatus::Broken) {
        fs::path moved;
        if (!moveAside(file, &moved, &error)) {
            setMessage(message, "The preferences " + file.string() + " cannot be read (" + r.reason +
                                    ") and " + error);
            return nullptr;
        }
        std::string notice = "Preferences: " + file.string() + " could not be read (" + r.reason +
                             "); moved it to " + moved.string() + " and started with empty preferences";
        Debug::warning(notice);
        setMessage(message, notice);
        values.clear();
        r = tryOpen(file, values);
    }
    if (r.status != OpenStatus::Ok) {
        setMessage(message, "Cannot open the preferences " + file.string() + ": " + r.reason);
        return nullptr;
    }
    // A frame must not stall long on a lock some stray program holds; a refused write is logged and
    // retried at the next save.
    sqlite3_busy_timeout(r.db, 100);
    std::unique_ptr<SqlitePreferenceStore> store(new SqlitePreferenceStore(r.db, file, std::move(values)));
    if (!store->prepareStatements()) {
        setMessage(message, "Cannot open the preferences " + file.string() + ": " + sqlite3_errmsg(r.db));
        return nullptr;
    }
    return store;
}

SqlitePreferenceStore::SqlitePreferenceStore(sqlite3* db, fs::path file, Values values)
    : db_(db), file_(std::move(file)), values_(std::move(values)) {}

bool SqlitePreferenceStore::prepareStatements() {
    auto prep = [&](const char* sql, sqlite3_stmt** s) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, s, nullptr) == SQLITE_OK;
    };
    // IMMEDIATE takes the write lock at once, so a commit can never fail for a lock it upgrades late.
    return prep("BEGIN IMMEDIATE", &begin_) && prep("COMMIT", &commit_) && prep("ROLLBACK", &rollback_) &&
           prep("INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", &upsert_) &&
           prep("DELETE FROM prefs WHERE key = ?1", &delete_) && prep("DELETE FROM prefs", &deleteAll_);
}

SqlitePreferenceStore::~SqlitePreferenceStore() {
    if (upsert_) save();
    for (sqlite3_stmt* s : {begin_, commit_, rollback_, upsert_, delete_, deleteAll_}) sqlite3_finalize(s);
    if (!sqlite3_get_autocommit(db_)) execAll(db_, "ROLLBACK");  // only after a failed save; logged there
    // The last close checkpoints the log into prefs.sqlite and removes the -wal file.
    if (sqlite3_close_v2(db_) != SQLITE_OK)
        Debug::error("Preferences: closing " + file_.string() + " failed: " + sqlite3_errmsg(db_));
}

int32_t SqlitePreferenceStore::getInt(std::string_view key, int32_t def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const int32_t* v = std::get_if<int32_t>(&it->second);
    return v ? *v : def;
}

float SqlitePreferenceStore::getFloat(std::string_view key, float def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : def;
}

std::string SqlitePreferenceStore::getString(std::string_view key, std::string_view def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(def);
}

void SqlitePreferenceStore::setInt(std::string_view key, int32_t v) { set(key, v); }
void SqlitePreferenceStore::setFloat(std::string_view key, float v) { set(key, v); }
void SqlitePreferenceStore::setString(std::string_view key, std::string_view v) { set(key, std::string(v)); }

bool SqlitePreferenceStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

PreferenceStore::Type SqlitePreferenceStore::typeOf(std::string_view key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return Type::None;
    switch (it->second.index()) {
        case 0: return Type::Int;
        case 1: return Type::Float;
        default: return Type::Text;
    }
}

void SqlitePreferenceStore::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Games write the same value every frame; an unchanged value costs no SQL. Floats compare by
        // bits, so 0 and -0 (and NaNs) are told apart.
        bool same = it->second.index() == v.index();
        if (same) {
            if (const float* a = std::get_if<float>(&it->second))
                same = std::memcmp(a, &std::get<float>(v), sizeof(float)) == 0;
            else
                same = it->second == v;
        }
        if (same) return;
        it->second = std::move(v);
    } else {
        it = values_.emplace(std::string(key), std::move(v)).first;
    }
    if (!resync_) writeRow(key, it->second);
}

void SqlitePreferenceStore::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    if (resync_ || !ensureTransaction()) return;
    sqlite3_bind_text64(delete_, 1, key.data() ? key.data() : "", key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (!run(delete_)) fail("deleting a key");
}

void SqlitePreferenceStore::deleteAll() {
    values_.clear();
    if (resync_ || !ensureTransaction()) return;
    if (!run(deleteAll_)) fail("deleting every key");
}

std::vector<std::string> SqlitePreferenceStore::keys() const {
    std::vector<std::string> out;
    out.reserve(values_.size());
    for (const auto& [k, v] : values_) out.push_back(k);
    return out;
}

void SqlitePreferenceStore::save() {
    if (resync_ && !rewriteAll()) return;
    if (!sqlite3_get_autocommit(db_) && !run(commit_)) {
        fail("committing");
        return;
    }
    if (failing_) {
        failing_ = false;
        Debug::log("Preferences: " + file_.string() + " is written again");
    }
}

bool SqlitePreferenceStore::ensureTransaction() {
    if (!sqlite3_get_autocommit(db_)) return true;
    if (run(begin_)) return true;
    fail("starting a transaction");
    return false;
}

// Steps a statement that returns no rows, then makes it ready for the next use. The bindings are
// cleared too, since they point into the caller's strings (SQLITE_STATIC avoids a copy per write).
bool SqlitePreferenceStore::run(sqlite3_stmt* s) {
    int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rc == SQLITE_DONE;
}

bool SqlitePreferenceStore::writeRow(std::string_view key, const Value& v) {
    if (!ensureTransaction()) return false;
    sqlite3_bind_text64(upsert_, 1, key.data() ? key.data() : "", key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (const int32_t* i = std::get_if<int32_t>(&v)) {
        sqlite3_bind_int(upsert_, 2, kInt);
        sqlite3_bind_int(upsert_, 3, *i);
    } else if (const float* f = std::get_if<float>(&v)) {
        // float → double is exact, and SQLite keeps the 8-byte double as given (NaN becomes NULL).
        sqlite3_bind_int(upsert_, 2, kFloat);
        sqlite3_bind_double(upsert_, 3, static_cast<double>(*f));
    } else {
        const std::string& t = std::get<std::string>(v);
        sqlite3_bind_int(upsert_, 2, kText);
        sqlite3_bind_text64(upsert_, 3, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    if (run(upsert_)) return true;
    fail("writing a key");
    return false;
}

// Replaces every row with the map, in the open transaction that save() then commits.
bool SqlitePreferenceStore::rewriteAll() {
    resync_ = false;
    if (!ensureTransaction()) {
        resync_ = true;
        return false;
    }
    if (!run(deleteAll_)) {
        fail("rewriting the store");
        return false;
    }
    for (const auto& [k, v] : values_)
        if (!writeRow(k, v)) return false;  // fail() set resync_ again
    return true;
}

// A failed write leaves the file behind memory: roll back to the last commit and rewrite everything at
// the next save. The values stay readable in memory all along.
void SqlitePreferenceStore::fail(const char* what) {
    std::string reason = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) run(rollback_);
    resync_ = true;
    if (!failing_) {
        failing_ = true;
        Debug::error("Preferences: " + std::string(what) + " in " + file_.string() + " failed (" + reason +
                     "); the values are kept in memory and written at the next save");
    }
}

}  // namespace dl
