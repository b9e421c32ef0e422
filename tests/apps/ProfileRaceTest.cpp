// The profiling mode of the executable: its options refused with the usual message, a race ridden
// the same way twice for the same seed, more riders than the level has, and a short soak whose
// resident memory stays put.
#include <gtest/gtest.h>

#include "support/RunGame.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Result = dl::test::GameRun;
Result run(const std::string& args) { return dl::test::runGame(args); }

// The lines of a report that do not depend on the machine's speed.
std::string withoutTimings(const std::string& report) {
    static const char* timed[] = {"Race scene load", "Wall time", "Real-time factor", "Frame time", "Heap allocations",
                                  "Peak resident"};
    std::istringstream in(report);
    std::string line, kept;
    while (std::getline(in, line)) {
        bool skip = false;
        for (const char* t : timed) skip |= line.rfind(t, 0) == 0;
        if (!skip) kept += line + "\n";
    }
    return kept;
}

// The number after `label` on its line, in megabytes ("... grew 0.4 MB").
double megabytesAfter(const std::string& text, const std::string& label) {
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atof(text.c_str() + at + label.size());
}

TEST(ProfileRaceTest, BadValuesAreRefusedWithTheUsualMessage) {
    struct Bad {
        const char* args;
        const char* says;
    };
    const Bad bad[] = {
        {"--profile-race", "option --profile-race needs a value"},
        {"--profile-race 0", "option --profile-race needs a whole number from 1 to 999, not '0'"},
        {"--profile-race one", "option --profile-race needs a whole number from 1 to 999, not 'one'"},
        {"--profile-race 1 --ai -1", "option --ai needs a whole number from 0 to 500, not '-1'"},
        {"--profile-race 1 --races 0", "option --races needs a whole number from 1 to 100000, not '0'"},
        {"--profile-race 1 --seed 1.5", "option --seed needs a whole number from 0 to 4294967295, not '1.5'"},
        {"--profile-race 1 --seed 4294967296", "option --seed needs a whole number from 0 to 4294967295"},
        {"--headless --ai 3", "--ai needs --profile-race LEVEL"},
        {"--headless --seed 3", "--seed needs --profile-race LEVEL"},
        {"--headless --races 3", "--races needs --profile-race LEVEL"},
        {"--profile-race 1 --script x.dls", "--profile-race cannot be used with --script"},
        {"--profile-race 1 --autoplay", "--profile-race cannot be used with --autoplay"},
        {"--profile-race 1 --frames 10", "--profile-race cannot be used with --frames"},
        {"--profile-race 99", "there is no race level 99 (the game has 13)"},
    };
    for (const Bad& b : bad) {
        Result r = run(b.args);
        EXPECT_EQ(r.status, 2) << b.args << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << b.args << ": " << r.err;
    }
}

TEST(ProfileRaceTest, TheSameSeedRidesTheSameRaceAgainstMoreRidersThanTheLevelHas) {
    Result first = run("--profile-race 1 --ai 8 --seed 7");
    Result second = run("--profile-race 1 --ai 8 --seed 7");
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(first.out.rfind("Profile of race level 1: 8 AI riders, 60 frames a second, seed 7\n", 0), 0u) << first.out;
    for (const char* figure : {"\nFrames ", "\nSimulated time ", "\nWall time ", "\nReal-time factor ", "\nFrame time        median ",
                               "\nHeap allocations ", "\nPeak resident "})
        EXPECT_NE(first.out.find(figure), std::string::npos) << figure << " missing from\n" << first.out;
    EXPECT_NE(first.out.find("\nRace complete\nRank  Name              Score\n01    "), std::string::npos) << first.out;
    EXPECT_EQ(withoutTimings(first.out), withoutTimings(second.out));
}

TEST(ProfileRaceTest, AShortSoakRetriesTheLevelWithoutGrowing) {
    Result r = run("--profile-race 1 --races 4");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int i = 1; i <= 4; ++i)
        EXPECT_NE(r.out.find("Race " + std::to_string(i) + ": complete, "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Races completed   4 of 4\n"), std::string::npos) << r.out;
    // A race scene that outlived its reload would add megabytes a race; a few races show it.
    // AddressSanitizer keeps freed memory in quarantine, so there the figure means nothing (its
    // leak check covers that build instead).
    double grew = megabytesAfter(r.out, "grew ");
    EXPECT_GE(grew, -50.0) << r.out;
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(grew, 6.0) << r.out;
#endif
}

}  // namespace
