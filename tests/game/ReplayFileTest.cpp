// The replay file: a ride read back exactly as written, and anything else refused with one line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include "game/ReplayFile.h"
#include "support/TempDir.h"

namespace {

using namespace dl::replay;

// Builds the ride the tests start from. It is small, but its prefs, frames, presses and ending all
// hold something, so a field lost on the way through encode and decode has a value to be missed. A
// new Ride is returned on each call, so a test can change its copy, for example the version or the
// frames, without touching another test.
Ride smallRide() {
    Ride r;
    r.version = DL_VERSION;
    r.mode = 3;
    r.level = 2;
    r.ground = 1;
    r.bike = "Bike_2";
    r.hasSeed = true;
    r.seed = 77;
    // The number after the key goes with the slot that holds the value: 1 with the integer 250, 2
    // with the float 12.5, 3 with the text "Ana". The unused slots stay zero or empty.
    r.prefs = {{"coin", 1, 250, 0, ""}, {"PlayerName", 3, 0, 0, "Ana"}, {"Best", 2, 0, 12.5f, ""}};
    // Neighbouring frames repeat some values and change others: the steering of -0.25 and the key
    // bit 1 << 3 hold over the second and third frame while the throttle turns from 1 to -1. Both
    // a held and a changed control are therefore read back.
    r.frames = {{1.0f / 60, 1, 0, false, false, 0}, {1.0f / 60, 1, -0.25f, false, true, 1u << 3},
                {0.02f, -1, -0.25f, true, false, 1u << 3}, {0.02f, -1, 0.5f, true, false, 0}};
    r.presses = {{1, Phase::InFrame, PressKind::Button, "Canvas/Task/ContinueButton"}, {3, Phase::BeforeFrame, PressKind::Reset, ""}};
    r.ending.outcome = Outcome::Complete;
    r.ending.result = "arena level 3 complete\n";
    float pose[7] = {1.5f, -0.0f, 3e-7f, 0, 0.7071068f, 0, 0.7071068f};
    // The pose is copied as bytes because the test compares it as bytes. Its -0.0 equals 0 under
    // ==, so an ordinary comparison would not notice a lost sign.
    std::memcpy(r.ending.pose, pose, sizeof pose);
    return r;
}

TEST(ReplayFileTest, ARideReadsBackBitForBit) {
    Ride in = smallRide();
    std::vector<uint8_t> bytes = encode(in);
    Ride out;
    std::string error;
    // Fatal on failure, since the checks below index into the decoded lists.
    ASSERT_TRUE(decode(bytes.data(), bytes.size(), out, error)) << error;
    EXPECT_EQ(out.mode, 3);
    EXPECT_EQ(out.level, 2);
    EXPECT_EQ(out.ground, 1);
    EXPECT_EQ(out.bike, "Bike_2");
    EXPECT_TRUE(out.hasSeed);
    EXPECT_EQ(out.seed, 77u);
    ASSERT_EQ(out.prefs.size(), 3u);
    EXPECT_EQ(out.prefs[1].s, "Ana");
    EXPECT_EQ(out.prefs[2].f, 12.5f);
    ASSERT_EQ(out.frames.size(), in.frames.size());
    for (size_t i = 0; i < in.frames.size(); ++i) {
        SCOPED_TRACE(i);
        const FrameControls &a = in.frames[i], &b = out.frames[i];
        // 1/60 has no exact binary form, so a time step that went through rounding on its way
        // could differ in its last bits. Comparing the four bytes catches that with no tolerance.
        EXPECT_EQ(std::memcmp(&a.dt, &b.dt, 4), 0);
        EXPECT_EQ(a.throttle, b.throttle);
        EXPECT_EQ(a.steer, b.steer);
        EXPECT_EQ(a.brake, b.brake);
        EXPECT_EQ(a.nitro, b.nitro);
        EXPECT_EQ(a.keys, b.keys);
    }
    ASSERT_EQ(out.presses.size(), 2u);
    EXPECT_EQ(out.presses[0].path, "Canvas/Task/ContinueButton");
    EXPECT_EQ(out.presses[1].kind, PressKind::Reset);
    EXPECT_EQ(out.presses[1].phase, Phase::BeforeFrame);
    EXPECT_EQ(out.ending.result, in.ending.result);
    EXPECT_EQ(std::memcmp(out.ending.pose, in.ending.pose, sizeof in.ending.pose), 0);  // -0 and tiny values too
}

TEST(ReplayFileTest, AMinuteOfChangingControlsIsSmall) {
    Ride r = smallRide();
    r.frames.clear();
    // 3600 steps of 1/60 s make the minute. Throttle and steering differ from one frame to the
    // next throughout, and the periods 7, 11, 5 and 3 share no factor, so the combination repeats
    // only after 1155 frames. Long runs of equal frames cannot make the file small here.
    for (int i = 0; i < 3600; ++i) r.frames.push_back({1.0f / 60, (i % 7) / 7.0f, (i % 11) / 11.0f - 0.5f, i % 5 == 0, i % 3 == 0, 0});
    // The limit of 102400 bytes leaves about 28 bytes a frame, with the prefs, presses and ending
    // included.
    EXPECT_LE(encode(r).size(), 100u * 1024);
}

// Turns a decode into one string to compare: the error line, or "accepted" if the bytes were read.
// The decoded ride is dropped, as the callers look only at the refusal.
std::string refusal(std::vector<uint8_t> bytes) {
    Ride out;
    std::string error;
    if (decode(bytes.data(), bytes.size(), out, error)) return "accepted";
    return error;
}

TEST(ReplayFileTest, EveryTruncationIsRefused) {
    std::vector<uint8_t> whole = encode(smallRide());
    // n stops one short of the full size, because the whole file is valid and would be accepted.
    for (size_t n = 0; n < whole.size(); ++n) {
        std::string e = refusal(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(n)));
        SCOPED_TRACE(n);
        EXPECT_NE(e, "accepted");
        EXPECT_EQ(e.find('\n'), std::string::npos);
        // An empty file may be refused in other words; from the first byte on, the line has to say
        // that the file is truncated.
        if (n >= 1) EXPECT_NE(e.find("truncated"), std::string::npos) << e;
    }
}

TEST(ReplayFileTest, ForeignAndDamagedFilesAreRefusedWithTheirLine) {
    std::vector<uint8_t> good = encode(smallRide());
    Ride other = smallRide();
    other.version = "0.0.1";
    std::vector<uint8_t> format = good;
    format[4] = 9;
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x10;
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    std::mt19937 rng(5);
    std::vector<uint8_t> random(2000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> randomAfterMagic = random;
    std::memcpy(randomAfterMagic.data(), good.data(), 10);  // a right header over noise
    // Whole files, checksum and all, holding what no ride gives the bike (found by fuzzing):
    // written as a script, a pose or a time step that is not a number broke its lines.
    auto with = [](auto change) {
        Ride r = smallRide();
        change(r);
        return encode(r);
    };
    Ride multiline = smallRide();
    multiline.version = "0.0.1\nload MainMenu";
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"another game version", encode(other), "recorded by Dustline 0.0.1, this is Dustline " DL_VERSION},
        {"another format", format, "replay format 9 is not one this game reads"},
        {"a flipped bit", flipped, "checksum does not match"},
        {"a byte too many", longer, "its header says"},
        {"random bytes", random, "not a Dustline replay (bad header)"},
        {"noise under a header", randomAfterMagic, "damaged replay"},
        {"a time step that is not a number", with([](Ride& r) { r.frames[1].dt = NAN; }), "damaged replay"},
        {"a frame of no time", with([](Ride& r) { r.frames[2].dt = 0; }), "damaged replay"},
        {"a throttle past full", with([](Ride& r) { r.frames[0].throttle = 1.5f; }), "damaged replay"},
        {"steering that is not a number", with([](Ride& r) { r.frames[3].steer = NAN; }), "damaged replay"},
        {"a key the game has not", with([](Ride& r) { r.frames[1].keys = uint64_t{1} << 63; }), "damaged replay"},
        {"a final pose off the world", with([](Ride& r) { r.ending.pose[1] = INFINITY; }), "damaged replay"},
        {"a level below the first", with([](Ride& r) { r.level = -1; }), "damaged replay"},
        {"a level no mode has", with([](Ride& r) { r.level = 2147483647; }), "damaged replay"},
        {"a version of two lines", encode(multiline), "recorded by Dustline 0.0.1?load MainMenu, this is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string e = refusal(c.bytes);
        EXPECT_NE(e.find(c.says), std::string::npos) << e;
    }
}

TEST(ReplayFileTest, TheFolderKeepsTheNewestRides) {
    dl::test::TempDir dir("dl-replays");
    std::string error;
    for (int i = 0; i < 25; ++i) {
        char name[32];
        // Two digits keep the order of the names equal to the order of writing: 09 sorts before
        // 10, where an unpadded 9 would sort after it.
        std::snprintf(name, sizeof name, "ride-2026-%02d.dlr", i);
        ASSERT_TRUE(writeFile(dir.path() / name, smallRide(), error)) << error;
    }
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before the pruning runs.
    std::ofstream(dir.path() / "notes.txt") << "kept";
    keepNewest(dir.path(), 20);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    // A directory iterator gives its entries in no set order, so they are sorted before the first
    // ones are looked at.
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 21u);  // no ".part" left behind, other files untouched
    EXPECT_EQ(left.front(), "notes.txt");
    // Of rides 00 to 24 the newest 20 stay, so 00 to 04 are gone and 05 is the oldest left.
    EXPECT_EQ(left[1], "ride-2026-05.dlr");
    Ride back;
    EXPECT_TRUE(readFile(dir.path() / "ride-2026-24.dlr", back, error)) << error;
}

// Rides kept for good sit in kept/ beside the newest few, where the pruning never reaches them,
// under names that say what they are; keeping never overwrites and leaves no half file.
TEST(ReplayFileTest, KeptRidesOutliveThePruning) {
    dl::test::TempDir dir("dl-replays-kept");
    std::string error;
    Ride ride = smallRide();
    const std::filesystem::path kept = dir.path() / "kept";
    const std::time_t when = 1767225600;  // a fixed moment, named in local time below
    std::filesystem::path first;
    for (int i = 0; i < 25; ++i) {
        // Each ride is named one second after the last, so ride 0 is the oldest and among the five
        // that the pruning removes. That is why its copy is the one kept.
        std::filesystem::path f = newRideFile(dir.path(), when + i, 1);
        ASSERT_TRUE(writeFile(f, ride, error)) << error;
        if (i == 0) {
            first = keepCopy(f, kept, keptName(ride, when, KeptBy::Best), error);
            ASSERT_FALSE(first.empty()) << error;
        }
    }
    keepNewest(dir.path(), 20);
    size_t rides = 0;
    // The iterator does not go down into kept/, and that folder's own name has no extension, so
    // only the rides beside it count.
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) rides += e.path().extension() == ".dlr";
    EXPECT_EQ(rides, 20u);
    Ride back;
    EXPECT_TRUE(readFile(first, back, error)) << error;  // its ride pruned, the kept copy whole

    // The same name again: a second file beside it, not over it.
    std::filesystem::path again = keepCopy(first, kept, first.filename().string(), error);
    ASSERT_FALSE(again.empty()) << error;
    EXPECT_NE(again, first);
    // The second file's name still begins with the whole first stem, so what tells them apart
    // comes after it.
    EXPECT_EQ(again.filename().string().substr(0, first.stem().string().size()), first.stem().string());
    size_t inKept = 0;
    for (const auto& e : std::filesystem::directory_iterator(kept)) {
        ++inKept;
        EXPECT_EQ(e.path().extension(), ".dlr");
    }
    EXPECT_EQ(inKept, 2u);

    // Two rides numbered alike in the same second (two games at once) get two files, in order.
    std::filesystem::path a = newRideFile(dir.path(), when + 100, 1);
    // The file has to exist before the name is asked for again: the two calls have the same
    // arguments, and only the file on disk can make their answers differ.
    ASSERT_TRUE(writeFile(a, ride, error)) << error;
    std::filesystem::path b = newRideFile(dir.path(), when + 100, 1);
    EXPECT_NE(a, b);
    EXPECT_LT(a.filename(), b.filename());
}

TEST(ReplayFileTest, AKeptRideIsNamedByModeLevelDateAndWhy) {
    std::tm tm{};
    // tm_mon counts from 0, so 2 is March, and tm_year counts from 1900. With tm_isdst at -1,
    // mktime works out daylight saving itself, which keeps the hour at 16 in whatever zone the
    // test runs.
    tm.tm_year = 2026 - 1900, tm.tm_mon = 2, tm.tm_mday = 14, tm.tm_hour = 16, tm.tm_min = 5, tm.tm_sec = 9, tm.tm_isdst = -1;
    const std::time_t when = std::mktime(&tm);
    struct Case {
        int mode, level, ground;
        KeptBy why;
        const char* name;
    } cases[] = {
        {1, 0, 0, KeptBy::Player, "race-level-1-2026-03-14-16-05-09-saved.dlr"},
        {2, 9, 2, KeptBy::Player, "stunt-level-10-2026-03-14-16-05-09-saved.dlr"},
        {3, 0, 1, KeptBy::Best, "arena-level-1-snow-2026-03-14-16-05-09-best.dlr"},
        {4, 2, 0, KeptBy::Best, "challenge-level-3-2026-03-14-16-05-09-best.dlr"},
    };
    // Levels are stored from 0 and named from 1, so level 9 becomes "level-10". Ground 1 adds
    // "snow" to the arena name, while ground 2 on the stunt ride adds nothing.
    for (const Case& c : cases) {
        Ride r = smallRide();
        r.mode = c.mode, r.level = c.level, r.ground = c.ground;
        EXPECT_EQ(keptName(r, when, c.why), c.name);
    }
}

}  // namespace
