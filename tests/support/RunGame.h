// Runs the built executable with a command line as a user types it, reading back what it wrote
// and how it ended. For tests of the executable as a whole (DL_BINARY_DIR names its folder).
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace dl::test {

struct GameRun {
    int status = -1;
    std::string out;  // standard output (and error, when they are read together)
    std::string err;
};

inline GameRun runGame(const std::string& args, bool errorIntoOut = false) {
    static int calls = 0;
    std::string errFile = ::testing::TempDir() + "dl-run-err-" + std::to_string(::getpid()) + "-" + std::to_string(++calls) + ".txt";
    std::string cmd = std::string(DL_BINARY_DIR) + "/dustline " + args + (errorIntoOut ? " 2>&1" : " 2>" + errFile);
    GameRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    if (FILE* f = errorIntoOut ? nullptr : std::fopen(errFile.c_str(), "r")) {
        while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) r.err.append(buf.data(), n);
        std::fclose(f);
    }
    if (!errorIntoOut) std::remove(errFile.c_str());
    return r;
}

}  // namespace dl::test
