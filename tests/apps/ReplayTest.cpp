// Every ride is recorded; --headless --replay rides it again from its controls to the same result
// and the same final pose, tells a diverged ride from a matching one, and refuses bad files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "game/ReplayFile.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using dl::test::runGame;

fs::path onlyReplay(const fs::path& dataDir) {
    fs::path found;
    int n = 0;
    // The folder's own rides; kept/ and ghosts/ beside them hold copies for good.
    for (const auto& e : fs::directory_iterator(dataDir / "replays"))
        if (e.is_regular_file()) found = e.path(), ++n;
    EXPECT_EQ(n, 1);
    return found;
}

TEST(ReplayTest, ARecordedRideOfEachModeReplaysToItsResultAndPose) {
    for (const char* mode : {"race", "stunt", "arena"}) {
        SCOPED_TRACE(mode);
        dl::test::TempDir dir("dl-replay");
        auto ride = runGame(std::string("--headless --autoplay --mode ") + mode + " --data-dir " + dir.path().string());
        ASSERT_EQ(ride.status, 0) << ride.out << ride.err;
        fs::path file = onlyReplay(dir.path());
        dl::replay::Ride rec;
        std::string error;
        ASSERT_TRUE(dl::replay::readFile(file, rec, error)) << error;
        EXPECT_EQ(rec.ending.outcome, dl::replay::Outcome::Complete);
        EXPECT_GT(rec.frames.size(), 300u);

        auto again = runGame("--headless --replay " + file.string());
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, rec.ending.result);

        // One frame of full reverse and lock, half a second after the bot first opens the throttle
        // (before that the bike may still be held): the bike ends elsewhere.
        size_t at = 0;
        while (at < rec.frames.size() && rec.frames[at].throttle < 0.5f) ++at;
        at += 30;
        ASSERT_LT(at, rec.frames.size());
        dl::replay::Ride changed = rec;
        changed.frames[at].throttle = -1;
        changed.frames[at].steer = 1;
        fs::path bad = dir.path() / "changed.dlr";
        ASSERT_TRUE(dl::replay::writeFile(bad, changed, error)) << error;
        auto diverged = runGame("--headless --replay " + bad.string());
        EXPECT_EQ(diverged.status, 1) << diverged.out;
        EXPECT_NE(diverged.err.find("the replay diverged"), std::string::npos) << diverged.err;
    }
}

TEST(ReplayTest, ABadFileIsRefusedWithOneLineAndStatusTwo) {
    dl::test::TempDir dir("dl-replay-bad");
    struct Case {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty.dlr", "", "bad header"},
        {"text.dlr", "not a replay at all\n", "bad header"},
        {"short.dlr", std::string("DLRP\x01\x00\xff\x00\x00\x00", 10), "truncated replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path f = dir.path() / c.name;
        std::ofstream(f, std::ios::binary) << c.bytes;
        auto r = runGame("--headless --replay " + f.string());
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    auto missing = runGame("--headless --replay " + (dir.path() / "none.dlr").string());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

// Through the whole process: a recording cut short anywhere, one of another version, random bytes
// and a damaged one are each refused with one line and status 2, and print no result.
TEST(ReplayTest, ACutShortForeignOrRandomRecordingIsRefusedWithStatusTwo) {
    dl::test::TempDir dir("dl-replay-cut");
    dl::replay::Ride ride;
    ride.version = DL_VERSION;
    ride.mode = 1;
    ride.bike = "Bike_1";
    ride.prefs = {{"coin", 1, 250, 0, ""}};
    for (int i = 0; i < 120; ++i) ride.frames.push_back({1.0f / 60, 1, (i % 9) / 9.0f, false, i % 4 == 0, 0});
    ride.presses = {{3, dl::replay::Phase::InFrame, dl::replay::PressKind::Button, "Canvas/Task/ContinueButton"}};
    ride.ending.result = "race level 1 unfinished\n";
    const std::vector<uint8_t> whole = dl::replay::encode(ride);
    auto bytes = [](const std::vector<uint8_t>& v, size_t n) { return std::string(v.begin(), v.begin() + static_cast<long>(n)); };
    dl::replay::Ride other = ride;
    other.version = "0.0.1";
    std::string flipped = bytes(whole, whole.size());
    flipped[flipped.size() / 2] ^= 0x10;
    std::mt19937 rng(11);
    std::string noise(3000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    struct Case {
        std::string name, bytes;
        const char* says;
    } cases[] = {
        {"the magic alone", bytes(whole, 4), "truncated replay"},
        {"the fixed header alone", bytes(whole, 10), "truncated replay"},
        {"cut in the version", bytes(whole, 13), "truncated replay"},
        {"cut in the frames", bytes(whole, whole.size() / 2), "truncated replay"},
        {"the checksum's last byte missing", bytes(whole, whole.size() - 1), "truncated replay"},
        {"another game version", bytes(dl::replay::encode(other), dl::replay::encode(other).size()), "recorded by Dustline 0.0.1"},
        {"a flipped bit", flipped, "checksum does not match"},
        {"random bytes", noise, "bad header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path f = dir.path() / "case.dlr";
        std::ofstream(f, std::ios::binary | std::ios::trunc) << c.bytes;
        auto r = runGame("--headless --replay " + f.string());
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

}  // namespace
