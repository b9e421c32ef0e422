// A storm of writes and flushes killed at 200 random moments: the store always opens again,
// every flushed write is there and no value is torn.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

#include "engine/storage/SqlitePreferenceStore.h"
#include "support/EngineFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 8;

std::string textFor(int round) { return "round-" + std::to_string(round) + std::string(static_cast<size_t>(round % 50), '#'); }

// The child writes every key with the round number, flushes every third round and reports the
// flushed round through the pipe; it runs until it is killed.
[[noreturn]] void storm(const fs::path& dir, int fd, int firstRound) {
    std::string msg;
    auto store = dl::SqlitePreferenceStore::open(dir, &msg);
    if (!store) _exit(3);
    for (int round = firstRound;; ++round) {
        for (int k = 0; k < kKeys; ++k) store->setInt("int" + std::to_string(k), round);
        store->setString("text", textFor(round));
        store->setFloat("float", static_cast<float>(round) + 0.25f);
        if (round % 3 == 0) {
            store->save();
            if (write(fd, &round, sizeof round) != sizeof round) _exit(4);
        }
    }
}

class PreferenceStoreCrash : public dl::test::EngineTest {};

TEST_F(PreferenceStoreCrash, KilledDuringAStormOfWritesLosesNothingFlushed) {
    fs::path dir = fs::temp_directory_path() / ("dl-crash-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 rng(20261223);
    int lastFlushed = -1;
    int nextRound = 0;
    for (int kill = 0; kill < 200; ++kill) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            storm(dir, fds[1], nextRound);
        }
        close(fds[1]);
        // Let it run a random while (some kills land before its first flush), then kill it.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;
        int flushed;
        while (read(fds[0], &flushed, sizeof flushed) == sizeof flushed) lastFlushed = flushed;
        close(fds[0]);

        std::string msg;
        auto store = dl::SqlitePreferenceStore::open(dir, &msg);
        ASSERT_TRUE(store) << msg;
        // Whatever was flushed is there; a later flush the child had no time to report may be too.
        int round = store->getInt("int0", -1);
        if (round < 0) {
            ASSERT_LT(lastFlushed, 0) << "kill " << kill;
            continue;
        }
        ASSERT_GE(round, lastFlushed) << "kill " << kill;
        for (int k = 1; k < kKeys; ++k) ASSERT_EQ(store->getInt("int" + std::to_string(k), -1), round) << "torn at kill " << kill;
        ASSERT_EQ(store->getString("text"), textFor(round)) << "kill " << kill;
        ASSERT_EQ(store->getFloat("float", -1), static_cast<float>(round) + 0.25f);
        for (auto& e : fs::directory_iterator(dir)) ASSERT_EQ(e.path().filename().string().find("broken"), std::string::npos);
        nextRound = round + 1;
    }
    EXPECT_GE(lastFlushed, 0);
    fs::remove_all(dir);
}

}  // namespace
