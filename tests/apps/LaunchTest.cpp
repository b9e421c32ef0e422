// The executable's command line and start-up: options, the data directory, a store another
// instance holds, and a store file that cannot be read.
#include <gtest/gtest.h>

#include "support/RunGame.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Standard output and error together.
using Result = dl::test::GameRun;
Result run(const std::string& args) { return dl::test::runGame(args, true); }

// Clears what an earlier process with the same id may have left and returns the path without
// creating it, so a test can see the program make the directory itself.
fs::path freshDir(const char* name) {
    fs::path d = fs::temp_directory_path() / (std::string("dl-launch-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    return d;
}

TEST(Launch, HelpVersionAndBadOptions) {
    Result help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--data-dir"), std::string::npos);
    Result ver = run("--version");
    EXPECT_EQ(ver.status, 0);
    // Searching backwards from position 0 can match only there, so this asks whether the output
    // starts with the text.
    EXPECT_EQ(ver.out.rfind("dustline ", 0), 0u);
    struct Bad { const char* args; const char* says; };
    const Bad bad[] = {
        {"--bogus", "unknown option '--bogus'"},
        {"--headless --frames", "option --frames needs a value"},
        {"--headless --frames ten", "option --frames needs a whole number"},
        {"--fps 0", "option --fps needs a whole number of at least 1"},
    };
    for (const Bad& b : bad) {
        Result r = run(b.args);
        EXPECT_EQ(r.status, 2) << b.args;
        EXPECT_NE(r.out.find(b.says), std::string::npos) << r.out;
    }
}

TEST(Launch, HeadlessRunMakesAPrivateDataDirectory) {
    // Two parent levels are missing as well, so the program has to create the whole chain.
    fs::path dir = freshDir("fresh") / "nested" / "dustline";
    Result r = run("--headless --frames 30 --data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(fs::exists(dir / "prefs.sqlite"));
    EXPECT_TRUE(fs::exists(dir / "log.txt"));
    auto perms = fs::status(dir).permissions();
    // Keeps only the group and other bits: 0700 leaves none, while 0750 would leave 050 and fail.
    EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    fs::remove_all(dir.parent_path().parent_path());
}

TEST(Launch, ASecondInstanceOnTheSameDataDirectorySaysSoAndExits) {
    fs::path dir = freshDir("twice");
    std::string bin = std::string(DL_BINARY_DIR) + "/dustline";
    // Started without a shell, so `first` is the game's own process id, which both the lock file
    // comparison and the kill rely on. The huge frame count keeps it running until then.
    pid_t first = fork();
    if (first == 0) {
        execl(bin.c_str(), bin.c_str(), "--headless", "--frames", "2000000000", "--data-dir", dir.c_str(), nullptr);
        _exit(127);
    }
    // Wait until the first instance holds the lock (it writes its pid into the lock file).
    for (int i = 0; i < 200; ++i) {
        // Tried up to 200 times, 25 ms apart, about five seconds in all. Comparing the id rules
        // out a lock file that is still empty.
        std::ifstream lock(dir / "dustline.lock");
        std::string pid;
        if (lock >> pid && pid == std::to_string(first)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Result second = run("--headless --frames 1 --data-dir " + dir.string());
    // The first instance is stopped and reaped before the checks, so it no longer runs when the
    // directory is removed.
    kill(first, SIGTERM);
    waitpid(first, nullptr, 0);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find("Another Dustline is running with the data directory"), std::string::npos) << second.out;
    EXPECT_TRUE(fs::exists(dir / "prefs.sqlite"));
    // A store in use must not be taken for an unreadable one and renamed, as the garbage store in
    // the next test is.
    for (auto& e : fs::directory_iterator(dir)) EXPECT_EQ(e.path().filename().string().find("broken"), std::string::npos);
    fs::remove_all(dir);
}

TEST(Launch, AGarbageStoreIsMovedAsideAndTheGameStartsOnDefaults) {
    fs::path dir = freshDir("garbage");
    fs::create_directories(dir);
    // 3000 filler bytes and the 11 of the text make the 3011 looked for below.
    std::ofstream(dir / "prefs.sqlite", std::ios::binary) << std::string(3000, '\x5a') << "not a store";
    Result r = run("--headless --frames 5 --data-dir " + dir.string());
    EXPECT_EQ(r.status, 0) << r.out;
    int moved = 0;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("prefs.sqlite.broken-", 0) == 0) {
            ++moved;
            // The full size shows the old content was kept whole under the new name.
            EXPECT_EQ(fs::file_size(e.path()), 3011u);
        }
    EXPECT_EQ(moved, 1);
    // The player's log has to name the moved file too, not just the directory show it.
    std::ifstream log(dir / "log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("prefs.sqlite.broken-"), std::string::npos) << text;
    fs::remove_all(dir);
}

}  // namespace
