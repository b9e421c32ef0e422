// The SQLite preference store, the data directory and the instance lock: typed values and defaults,
// durability across a normal close and a SIGKILL after save(), broken store files moved aside with
// their bytes kept, and a second instance refused while the first holds the lock.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/DataDir.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/SqlitePreferenceStore.h"

namespace fs = std::filesystem;
using dl::PreferenceStore;
using dl::SqlitePreferenceStore;

namespace {

// Checks the preference store against real files: a typical test writes through one store,
// destroys it and opens another on the same temporary directory to see what reached the disk.
// Helpers damage or read the raw files, find the copies moved aside and search the engine's log,
// where the store's messages land. Forked children supply what one process can't show, a sudden
// kill and a rival for the instance lock. The same directory serves the tests of the data folder's
// creation and permissions.
std::string readFile(const fs::path& p) {
    // A file that can't be opened reads as an empty string, with no error of its own; binary mode
    // keeps the bytes as they are.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& p, const std::string& bytes) {
    // Truncating matters when a store is replaced by a shorter piece of itself: without it the old
    // tail would remain and the file would not be cut at all. The stream closes on return, so the
    // bytes are in the file before a store opens it.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string randomBytes(size_t n, unsigned seed) {
    // The standard fixes this generator's output for a given seed, so a failing run can be
    // repeated with the same garbage.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// Comparing bits tells apart what == calls equal: -0.0f is 0x80000000 and 0.0f is 0, yet -0.0f ==
// 0.0f.
uint32_t bitsOf(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// What a forked child reported: its exit status and the text it wrote to the pipe.
struct ChildResult {
    // The raw status from waitpid, to be read with WIFEXITED and its kin. It stays -1 when no pipe
    // could be made, which doesn't count as a normal exit.
    int status = -1;
    std::string text;
};

// Runs `body` in a child process; its return text comes back through a pipe and it exits 0.
ChildResult runInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string text = body();
        [[maybe_unused]] ssize_t n = write(fds[1], text.data(), text.size());
        close(fds[1]);
        _exit(0);  // no gtest teardown, no destructors of the parent's objects
    }
    // The parent's copy of the write end has to go before the read loop: while it is open, read
    // would wait for more instead of returning 0 once the child is done.
    close(fds[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.text.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    // Reaped after the pipe is drained. The other way round, a child with more text than the pipe
    // holds would block in write while the parent waited for it to exit.
    waitpid(pid, &r.status, 0);
    return r;
}

// Gives a test its own directory and an engine whose log the store reports to. Stores are locals
// of the test bodies, so they are closed before TearDown drops the engine and deletes the folder
// under them.
class PreferenceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "dustline-prefs-XXXXXX").string();
        // mkdtemp creates the folder and puts its real name into `tmpl` in place of the X's, so
        // `dir` is set from the string afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
        engine = std::make_unique<dl::Engine>();
        // Many tests provoke errors on purpose; these stay off the console but can still be found
        // through logHas.
        engine->log().echoToStderr = false;
    }
    void TearDown() override {
        engine.reset();
        std::error_code ec;
        // A test may leave the folder at mode 0500, where nothing inside can be deleted. Adding
        // the owner's bits makes it 0700 again, and the error codes keep a failed clean-up from
        // throwing.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }

    std::unique_ptr<SqlitePreferenceStore> open() {
        std::string message;
        auto store = SqlitePreferenceStore::open(dir, &message);
        // A failure is recorded here with the store's message, but null still goes back to the
        // caller, which has to check it before using the store.
        EXPECT_NE(store, nullptr) << message;
        return store;
    }

    fs::path storeFile() const { return dir / SqlitePreferenceStore::fileName; }

    // The moved-aside store files (not their -wal/-shm companions).
    std::vector<fs::path> brokenFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir)) {
            std::string name = e.path().filename().string();
            // rfind from position 0 is a prefix test. With the suffixes ruled out, a moved store
            // and its moved -wal file count as one broken store, which the size checks rely on.
            if (name.rfind("prefs.sqlite.broken-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm") &&
                !name.ends_with("-journal"))
                out.push_back(e.path());
        }
        return out;
    }

    // Both texts must be in the same entry, so a path in one message can't vouch for an error in
    // another. The default empty `b` is found in any text, which leaves `a` as the whole
    // condition.
    bool logHas(const std::string& a, const std::string& b = {}) const {
        dl::Log& log = engine->log();
        for (uint64_t i = log.firstKept(); i < log.size(); ++i) {
            dl::Log::Entry e;
            if (log.get(i, e) && e.text.find(a) != std::string::npos && e.text.find(b) != std::string::npos)
                return true;
        }
        return false;
    }

    // Moves a broken store aside and checks the player's file is kept byte for byte, the log names
    // both paths, and the new store is empty and works.
    void expectMovedAside(const std::string& originalBytes, bool isFolder = false) {
        std::string message;
        auto store = SqlitePreferenceStore::open(dir, &message);
        ASSERT_NE(store, nullptr) << message;
        EXPECT_TRUE(store->keys().empty());
        // A default of 7 comes back just when no value was salvaged: the store that is cut short
        // had held 5 under this key.
        EXPECT_EQ(store->getInt("coins", 7), 7);
        EXPECT_EQ(store->getString("name"), "");

        auto broken = brokenFiles();
        ASSERT_EQ(broken.size(), 1u);
        // A folder has no bytes to compare, so `originalBytes` is not used for it; the caller
        // checks what is inside.
        if (isFolder)
            EXPECT_TRUE(fs::is_directory(broken[0]));
        else
            EXPECT_EQ(readFile(broken[0]), originalBytes);
        EXPECT_NE(message.find(storeFile().string()), std::string::npos) << message;
        EXPECT_NE(message.find(broken[0].string()), std::string::npos) << message;
        EXPECT_TRUE(logHas(storeFile().string() + " could not be read", broken[0].string()));

        // Not saved explicitly, so finding 12 after reopening shows that the fresh store commits
        // on closing as a healthy one does. The old store is released first so that the value is
        // read from disk.
        store->setInt("coins", 12);
        store.reset();
        store = open();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->getInt("coins"), 12);
        EXPECT_EQ(brokenFiles().size(), 1u);  // the fresh store is not broken
    }

    fs::path dir;
    std::unique_ptr<dl::Engine> engine;
};

}  // namespace

TEST_F(PreferenceStoreTest, TypedValuesAndDefaults) {
    auto store = open();
    ASSERT_NE(store, nullptr);
    // Before any write a key has no type, and a read without a default gives the type's zero: 0,
    // 0.0f or an empty string.
    EXPECT_FALSE(store->hasKey("coins"));
    EXPECT_EQ(store->typeOf("coins"), PreferenceStore::Type::None);
    EXPECT_EQ(store->getInt("coins"), 0);
    EXPECT_EQ(store->getInt("coins", 42), 42);
    EXPECT_EQ(store->getFloat("volume"), 0.0f);
    EXPECT_EQ(store->getFloat("volume", 0.5f), 0.5f);
    EXPECT_EQ(store->getString("name"), "");
    EXPECT_EQ(store->getString("name", "Rider"), "Rider");

    store->setInt("coins", 250);
    store->setFloat("volume", 0.75f);
    store->setString("name", "Dusty");
    EXPECT_EQ(store->getInt("coins"), 250);
    EXPECT_EQ(store->getFloat("volume"), 0.75f);
    EXPECT_EQ(store->getString("name"), "Dusty");
    EXPECT_EQ(store->typeOf("coins"), PreferenceStore::Type::Int);
    EXPECT_EQ(store->typeOf("volume"), PreferenceStore::Type::Float);
    EXPECT_EQ(store->typeOf("name"), PreferenceStore::Type::Text);
    EXPECT_TRUE(store->hasKey("coins"));

    // A read of another type than stored gives the caller's default.
    EXPECT_EQ(store->getFloat("coins", -1.0f), -1.0f);
    EXPECT_EQ(store->getString("coins", "none"), "none");
    EXPECT_EQ(store->getInt("volume", 9), 9);
    EXPECT_EQ(store->getInt("name", 3), 3);
    EXPECT_EQ(store->getFloat("name"), 0.0f);

    // Written in the order coins, volume, name but listed by name: callers get keys sorted, not in
    // order of insertion.
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"coins", "name", "volume"}));
}

TEST_F(PreferenceStoreTest, AWriteOfAnotherTypeReplacesTheType) {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("k", 5);
    store->setString("k", "five");
    EXPECT_EQ(store->typeOf("k"), PreferenceStore::Type::Text);
    // The caller's -1, not the earlier 5: a key holds one value, and the integer is gone once text
    // is written over it.
    EXPECT_EQ(store->getInt("k", -1), -1);
    EXPECT_EQ(store->getString("k"), "five");
    store->setFloat("k", 5.5f);
    EXPECT_EQ(store->typeOf("k"), PreferenceStore::Type::Float);
    EXPECT_EQ(store->getString("k", "gone"), "gone");
    store->save();
    store.reset();

    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->typeOf("k"), PreferenceStore::Type::Float);
    EXPECT_EQ(store->getFloat("k"), 5.5f);
    // Three writes of three types leave a single key, so a change of type replaces the entry
    // instead of adding one beside it.
    EXPECT_EQ(store->keys().size(), 1u);
}

TEST_F(PreferenceStoreTest, DeleteKeyAndDeleteAllLast) {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("a", 1);
    store->setFloat("b", 2);
    store->setString("c", "3");
    store->save();
    store->deleteKey("b");
    // Deleting a key that doesn't exist is allowed and changes nothing.
    store->deleteKey("never-there");
    EXPECT_FALSE(store->hasKey("b"));
    EXPECT_EQ(store->getFloat("b", 8), 8.0f);
    // The deletion came after the last save, so closing the store has to commit deletions as well
    // as values.
    store.reset();

    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"a", "c"}));
    // Goes unsaved together with the write after it. Both are committed at close in the order they
    // were made, or \"after\" would be wiped along with the old keys.
    store->deleteAll();
    EXPECT_TRUE(store->keys().empty());
    EXPECT_FALSE(store->hasKey("a"));
    store->setInt("after", 1);  // writes after deleteAll still count
    store.reset();

    store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"after"}));
}

TEST_F(PreferenceStoreTest, ReopenAfterNormalCloseFindsEverything) {
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        // The remainder picks the type: 0 is stored as the int -3000, 1 as the float 1/7, 2 as the
        // text \"xx2\". The index at the end keeps the texts distinct and non-empty.
        for (int i = 0; i < 1000; ++i) {
            std::string k = "key" + std::to_string(i);
            if (i % 3 == 0) store->setInt(k, i * 7 - 3000);
            else if (i % 3 == 1) store->setFloat(k, static_cast<float>(i) / 7.0f);
            else store->setString(k, std::string(static_cast<size_t>(i % 50), 'x') + std::to_string(i));
            // The last save is at 900, so keys 901 to 999 depend on the destructor alone.
            if (i % 100 == 0) store->save();
        }
        // The rest is not saved: the destructor commits it.
    }
    // A normal close folds the write-ahead log into the store file.
    EXPECT_FALSE(fs::exists(dir / "prefs.sqlite-wal"));

    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->keys().size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        std::string k = "key" + std::to_string(i);
        // The default of 1 can't hide a lost key, since no stored value is 1: that would need i *
        // 7 = 3001, which has no whole solution. The floats and texts likewise never equal their
        // defaults of 0 and \"\".
        if (i % 3 == 0) EXPECT_EQ(store->getInt(k, 1), i * 7 - 3000) << k;
        else if (i % 3 == 1) EXPECT_EQ(store->getFloat(k), static_cast<float>(i) / 7.0f) << k;
        else EXPECT_EQ(store->getString(k), std::string(static_cast<size_t>(i % 50), 'x') + std::to_string(i)) << k;
    }
    EXPECT_TRUE(brokenFiles().empty());
}

TEST_F(PreferenceStoreTest, Utf8TextRoundTrip) {
    // Each text strains a different step: the empty one, multi-byte characters, a quote that would
    // end an SQL literal, and a value too long for one database page. The explicit length of 10
    // keeps the part after the nul, where a plain C string would stop at 3.
    const std::string texts[] = {
        "",
        "Ünïcödé rider 🏍️💨",
        "日本語のテキスト",
        "Ελληνικά и кириллица",
        std::string("nul\0inside", 10),
        "'); DROP TABLE prefs; --",
        std::string(200000, 'z'),
    };
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        for (size_t i = 0; i < std::size(texts); ++i) store->setString("t" + std::to_string(i), texts[i]);
        store->setString("ключ 🔑", "value of a UTF-8 key");
        store->setInt("", 11);  // the empty key is a key like any other
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    for (size_t i = 0; i < std::size(texts); ++i) {
        // Reading \"\" proves nothing for the empty text, as a missing key gives the same; its
        // type shows that it was stored.
        EXPECT_EQ(store->typeOf("t" + std::to_string(i)), PreferenceStore::Type::Text);
        EXPECT_EQ(store->getString("t" + std::to_string(i)), texts[i]) << i;
    }
    EXPECT_EQ(store->getString("ключ 🔑"), "value of a UTF-8 key");
    EXPECT_EQ(store->getInt("", 0), 11);
}

TEST_F(PreferenceStoreTest, FloatsAndIntsAreExact) {
    // Extremes of range and precision: the largest values, the smallest normal and subnormal ones,
    // both infinities and negative zero. The last literal is 2^24 + 1, which a float can't hold;
    // it is already 16777216 here, and that is the value expected back.
    const float floats[] = {3.4028235e38f,
                            -3.4028235e38f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::denorm_min(),
                            0.1f,
                            1.0f / 3.0f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            16777217.0f};
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        for (size_t i = 0; i < std::size(floats); ++i) store->setFloat("f" + std::to_string(i), floats[i]);
        // SQLite turns a NaN into NULL when it is bound as a number, so this value can't take the
        // ordinary path of a float. It is tested with isnan because NaN equals nothing, itself
        // included.
        store->setFloat("nan", std::numeric_limits<float>::quiet_NaN());
        store->setInt("max", std::numeric_limits<int32_t>::max());
        store->setInt("min", std::numeric_limits<int32_t>::min());
        store->setFloat("whole", 3.0f);  // stays a float, not an int, on disk
        store->save();
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    for (size_t i = 0; i < std::size(floats); ++i)
        EXPECT_EQ(bitsOf(store->getFloat("f" + std::to_string(i))), bitsOf(floats[i])) << floats[i];
    EXPECT_TRUE(std::isnan(store->getFloat("nan")));
    EXPECT_EQ(store->getInt("max"), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(store->getInt("min"), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(store->typeOf("whole"), PreferenceStore::Type::Float);
    EXPECT_EQ(store->getFloat("whole"), 3.0f);
}

TEST_F(PreferenceStoreTest, SavedWritesSurviveSigkill) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        std::string message;
        // Opened after the fork, in the child: an SQLite connection must not be carried across
        // one. The parent opens its own store once the child is dead.
        auto store = SqlitePreferenceStore::open(dir, &message);
        // Leaving without writing the byte closes the pipe, so the parent's read returns 0 and the
        // test fails at once instead of hanging.
        if (!store) _exit(2);
        // Enough saves that SQLite checkpoints the log into the file along the way.
        for (int i = 0; i < 3000; ++i) {
            store->setInt("i" + std::to_string(i), i);
            store->save();
        }
        store->setFloat("best", 61.25f);
        store->setString("name", "Killed Rider ✝");
        // Changes to rows saved long before: a recovery that brought back an older state of the
        // file would show 5 here, or a key i6.
        store->setInt("i5", -5);
        store->deleteKey("i6");
        store->save();
        char c = 'S';
        // Sent after save() has returned, so the kill can't arrive before the writes that the test
        // expects to find.
        [[maybe_unused]] ssize_t n = write(ready[1], &c, 1);
        // Keep writing (unsaved) until the parent kills us mid-way.
        for (int i = 0;; ++i) store->setInt("unsaved" + std::to_string(i % 5000), i);
    }
    // With this end closed the child holds the last writer, and its death would end the read
    // below.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child failed before saving";
    close(ready[0]);
    kill(pid, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone, and its file locks with it, before the store is opened
    // again.
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(brokenFiles().empty());
    EXPECT_EQ(store->getFloat("best"), 61.25f);
    EXPECT_EQ(store->getString("name"), "Killed Rider ✝");
    EXPECT_EQ(store->getInt("i5"), -5);
    EXPECT_FALSE(store->hasKey("i6"));
    int missing = 0;
    // A missing key reads as -1, which is no valid i. The unsaved keys are left out of the check,
    // as they may or may not have reached the file. Counting gives one failure instead of up to
    // 3000.
    for (int i = 0; i < 3000; ++i)
        if (i != 5 && i != 6 && store->getInt("i" + std::to_string(i), -1) != i) ++missing;
    EXPECT_EQ(missing, 0);
}

TEST_F(PreferenceStoreTest, GarbageFileIsMovedAsideAndKept) {
    std::string garbage = randomBytes(8192, 1234);
    writeFile(storeFile(), garbage);
    // A log file as broken as the store: it has to move too, or it would lie beside the fresh
    // store under the name SQLite looks for.
    std::string wal = randomBytes(3000, 99);
    writeFile(dir / "prefs.sqlite-wal", wal);
    expectMovedAside(garbage);
    // The companion moved with it, under SQLite's naming for the moved file.
    fs::path movedWal = brokenFiles()[0].string() + "-wal";
    ASSERT_TRUE(fs::exists(movedWal));
    EXPECT_EQ(readFile(movedWal), wal);
}

TEST_F(PreferenceStoreTest, TruncatedStoreIsMovedAsideAndKept) {
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < 2000; ++i) store->setString("k" + std::to_string(i), std::string(100, 'v'));
    }
    // Read after the store has closed, when the write-ahead log has been folded in and this one
    // file holds all the data.
    std::string bytes = readFile(storeFile());
    ASSERT_GT(bytes.size(), 40000u);
    // Database pages are a power of two of at least 512 bytes, so half the file plus 123 bytes
    // ends inside a page. The header and first pages survive, which means that a look at the start
    // of the file would not reveal the damage.
    std::string truncated = bytes.substr(0, bytes.size() / 2 + 123);
    writeFile(storeFile(), truncated);
    expectMovedAside(truncated);
}

TEST_F(PreferenceStoreTest, StoreCutInsideItsFirstPageIsMovedAside) {
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        store->setInt("coins", 5);
    }
    // SQLite's file header is 100 bytes long. With 60 left the file still begins with the right
    // signature but its header is incomplete.
    std::string cut = readFile(storeFile()).substr(0, 60);
    writeFile(storeFile(), cut);
    expectMovedAside(cut);
}

TEST_F(PreferenceStoreTest, FolderInPlaceOfTheStoreIsMovedAside) {
    fs::create_directory(storeFile());
    writeFile(storeFile() / "inside.txt", "kept");
    expectMovedAside({}, true);
    EXPECT_EQ(readFile(brokenFiles()[0] / "inside.txt"), "kept");
}

TEST_F(PreferenceStoreTest, PrefsTableOfAnotherShapeIsMovedAside) {
    // A sound SQLite file whose table lacks the expected columns: being a valid database isn't
    // enough to be accepted as a store.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE prefs(name TEXT); INSERT INTO prefs VALUES('x');", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Closed before the bytes are read, so that they are the file's final content and no other
    // connection is using it when the store opens.
    sqlite3_close(db);
    std::string bytes = readFile(storeFile());
    expectMovedAside(bytes);
}

TEST_F(PreferenceStoreTest, UnreadableFileIsMovedAside) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads any file";
    writeFile(storeFile(), "secret");
    // Without permission to read it the file can't be judged, but renaming needs rights on the
    // folder, not on the file, so it can still be moved aside.
    ASSERT_EQ(chmod(storeFile().c_str(), 0), 0);
    std::string message;
    auto store = SqlitePreferenceStore::open(dir, &message);
    ASSERT_NE(store, nullptr) << message;
    auto broken = brokenFiles();
    ASSERT_EQ(broken.size(), 1u);
    EXPECT_TRUE(logHas(storeFile().string(), broken[0].string()));
    // The test itself needs read permission to compare the content.
    chmod(broken[0].c_str(), 0600);
    EXPECT_EQ(readFile(broken[0]), "secret");
}

TEST_F(PreferenceStoreTest, ReadOnlyDataDirIsRefusedWithAMessage) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        store->setInt("coins", 9);
    }
    std::string bytes = readFile(storeFile());
    // Mode 0500 lets files be listed and read but not created, renamed or removed, so a fresh
    // store can't be put in place of the old one.
    ASSERT_EQ(chmod(dir.c_str(), 0500), 0);

    std::string message;
    EXPECT_FALSE(dl::prepareDataDir(dir, &message));
    EXPECT_NE(message.find("Cannot write to the data directory " + dir.string()), std::string::npos) << message;

    // Emptied so that the checks below can't pass on the text left by prepareDataDir.
    message.clear();
    EXPECT_EQ(SqlitePreferenceStore::open(dir, &message), nullptr);
    EXPECT_NE(message.find(dir.string()), std::string::npos) << message;
    EXPECT_NE(message.find("Cannot"), std::string::npos) << message;
    // A refusal must leave things as they were: no copy moved aside, and the store's bytes
    // unchanged.
    EXPECT_TRUE(brokenFiles().empty());
    EXPECT_EQ(readFile(storeFile()), bytes);
}

TEST_F(PreferenceStoreTest, ReadOnlyStoreFileIsRefusedNotMoved) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only files";
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        store->setInt("coins", 9);
    }
    // The folder stays writable, so moving the file would be possible. It is healthy, though, and
    // setting it aside would take the player's values away; hence a refusal with a message.
    ASSERT_EQ(chmod(storeFile().c_str(), 0400), 0);
    std::string message;
    EXPECT_EQ(SqlitePreferenceStore::open(dir, &message), nullptr);
    EXPECT_NE(message.find("read-only"), std::string::npos) << message;
    EXPECT_TRUE(brokenFiles().empty());
}

TEST_F(PreferenceStoreTest, StoreLockedByAnotherProgramIsNotMovedAside) {
    // A store in rollback-journal mode with a writer holding its exclusive lock: reads are refused
    // with "busy", which must not count as a broken file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &db), SQLITE_OK);
    // The table has the shape the store accepts, and type 1 with value 3 reads back as an int at
    // the end, so the lock is the one reason for the refusal.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) "
                           "WITHOUT ROWID; INSERT INTO prefs VALUES('coins', 1, 3);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    std::string bytes = readFile(storeFile());
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 4;", nullptr, nullptr, nullptr), SQLITE_OK);

    std::string message;
    EXPECT_EQ(SqlitePreferenceStore::open(dir, &message), nullptr);
    EXPECT_NE(message.find("another program is using it"), std::string::npos) << message;
    EXPECT_TRUE(brokenFiles().empty());
    EXPECT_EQ(readFile(storeFile()), bytes);

    // Undoes the change to 4. Reading 3 afterwards shows that the refusal lasted as long as the
    // lock and that the waiting store came through it intact.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("coins"), 3);
}

TEST_F(PreferenceStoreTest, WritesRefusedByTheFileAreWrittenAtTheNextSave) {
    auto store = open();
    ASSERT_NE(store, nullptr);
    store->setInt("a", 1);
    store->save();

    // Another program takes the write lock: our writes fail, stay readable, and are logged once.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile().c_str(), &other), SQLITE_OK);
    // Takes the write lock at once, without waiting for a first change.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Two kinds of write and a deletion are refused, since the next save has to carry over
    // removals as well as values.
    store->setInt("b", 2);
    store->setString("c", "three");
    store->deleteKey("a");
    EXPECT_EQ(store->getInt("b"), 2);
    EXPECT_EQ(store->getString("c"), "three");
    EXPECT_TRUE(logHas("failed (database is locked)", "written at the next save"));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The lock is released first, so this save can write what was held back; the log then tells
    // that the file works again.
    store->save();
    EXPECT_TRUE(logHas(storeFile().string() + " is written again"));
    store.reset();

    store = open();
    ASSERT_NE(store, nullptr);
    // \"a\" had been saved before the lock, so its absence shows that the refused deletion was
    // made good too.
    EXPECT_EQ(store->keys(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(store->getInt("b"), 2);
    EXPECT_EQ(store->getString("c"), "three");
}

TEST_F(PreferenceStoreTest, ManySavesInARowStayConsistent) {
    // The game may save after every change; 5000 write-and-save rounds must all land.
    {
        auto store = open();
        ASSERT_NE(store, nullptr);
        for (int i = 0; i < 5000; ++i) {
            store->setInt("counter", i);
            store->setFloat("f" + std::to_string(i % 10), static_cast<float>(i));
            store->save();
        }
    }
    auto store = open();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("counter"), 4999);
    // f9 is written when i ends in 9, the last time at 4999. With f0 to f9 and the counter there
    // are 11 keys, however many rounds ran.
    EXPECT_EQ(store->getFloat("f9"), 4999.0f);
    EXPECT_EQ(store->keys().size(), 11u);
}

TEST_F(PreferenceStoreTest, SecondInstanceIsRefusedWhileTheLockIsHeld) {
    std::string message;
    auto lock = dl::InstanceLock::acquire(dir, &message);
    ASSERT_NE(lock, nullptr) << message;
    EXPECT_EQ(lock->file(), dir / "dustline.lock");

    // The rival runs in a separate process, as a second game would. Its refusal message comes back
    // through the pipe as the child's text.
    auto tryInChild = [&] {
        return runInChild([&] {
            std::string m;
            auto other = dl::InstanceLock::acquire(dir, &m);
            return other ? std::string("acquired") : m;
        });
    };
    ChildResult r = tryInChild();
    // A child that crashed would also send no proper text, so its normal exit is checked before
    // the message.
    ASSERT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
    EXPECT_EQ(r.text, "Another Dustline is running with the data directory " + dir.string() + "; close it first.");

    lock.reset();
    // The child's lock ends with `other`, before the child exits, which leaves it free for this
    // process to take again.
    r = tryInChild();
    EXPECT_EQ(r.text, "acquired");
    // Taken again after release, in this process.
    EXPECT_NE(dl::InstanceLock::acquire(dir, &message), nullptr) << message;
}

TEST_F(PreferenceStoreTest, PrepareDataDirCreatesAPrivateFolder) {
    // Three levels that don't exist yet, so the parents have to be created as well.
    fs::path data = dir / "share" / "deeper" / "dustline";
    std::string message;
    ASSERT_TRUE(dl::prepareDataDir(data, &message)) << message;
    struct stat st {};
    ASSERT_EQ(stat(data.c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: full access for the owner,
    // none for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Already there: fine, and nothing of the probe is left behind.
    ASSERT_TRUE(dl::prepareDataDir(data, &message)) << message;
    EXPECT_TRUE(fs::is_empty(data));

    // A plain file where the folder should be is refused with a message, not replaced.
    writeFile(dir / "afile", "x");
    EXPECT_FALSE(dl::prepareDataDir(dir / "afile", &message));
    EXPECT_NE(message.find("not a folder"), std::string::npos) << message;
}

TEST_F(PreferenceStoreTest, DefaultDataDirFollowsXdg) {
    // Copied into strings because setenv may invalidate the pointers that getenv returned. The
    // flags keep a variable that was unset apart from one that was empty.
    std::string oldXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
    std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    bool hadHome = std::getenv("HOME") != nullptr;

    setenv("XDG_DATA_HOME", "/xdg/data", 1);
    EXPECT_EQ(dl::defaultDataDir(), fs::path("/xdg/data/dustline"));
    setenv("HOME", "/home/rider", 1);
    // The XDG rules accept absolute paths alone, so a relative one counts as unset and the folder
    // under HOME is used.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(dl::defaultDataDir(), fs::path("/home/rider/.local/share/dustline"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dl::defaultDataDir(), fs::path("/home/rider/.local/share/dustline"));

    // The environment belongs to the whole process, so later tests would see these values. The
    // checks above are EXPECTs, which don't return early, so a failure still reaches this point.
    if (hadHome) setenv("HOME", oldHome.c_str(), 1);
    else unsetenv("HOME");
    // No else is needed: the variable was unset above and stays so if it was at the start.
    if (hadXdg) setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
}
