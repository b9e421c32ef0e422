// The arena's ghost over the real race scene: a best run keeps its line and a slower one does not,
// the next run shows it where the line says with its time and the gaps, a damaged file or the
// setting off shows none, and a run beside the ghost ends exactly as the same run without it.
#include <cmath>
#include <cstring>
#include <fstream>

#include "RaceFixture.h"
#include "content/AutoplayBot.h"
#include "game/ArenaGhost.h"
#include "core/PrefKeys.h"
#include "game/CalculateBestTime.h"
#include "game/CheckpointSingle.h"
#include "game/GhostTrack.h"
#include "game/RaceHud.h"
#include "game/ReplayRecorder.h"
#include "game/TrackCheckpoints.h"
#include "platform/BikeKit.h"
#include "platform/Rendering.h"
#include "platform/UI.h"

namespace {

namespace fs = std::filesystem;
using dl::ghost::Track;

// Two seconds of riding: 10 along x and 2 up while turning 90 degrees, then 10 along z on the new
// heading. It carries this build's version, because `decode` refuses any other.
Track sampleTrack() {
    Track t;
    t.version = DL_VERSION;
    t.ground = 1;
    t.level = 2;
    t.time = 2.0f;
    t.splits = {0.5f, 1.25f};
    t.samples = {{0, {0, 0, 0}, dl::Quat::identity()},
                 {1, {10, 2, 0}, dl::Quat::euler(0, 90, 0)},
                 {2, {10, 2, 10}, dl::Quat::euler(0, 90, 0)}};
    return t;
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> bytesOf(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GhostTrackTest, FollowsItsSamplesAndHoldsAtTheEnds) {
    Track t = sampleTrack();
    struct Case { float t; dl::Vec3 pos; float yaw; };
    // Between samples the pose is interpolated: at 0.5 s it is halfway to (10, 2, 0) with a yaw of
    // 45. Times before the first sample or after the last hold that sample, as -1 and 9 show.
    for (const Case& c : {Case{-1, {0, 0, 0}, 0}, Case{0.5f, {5, 1, 0}, 45}, Case{1.5f, {10, 2, 5}, 90}, Case{9, {10, 2, 10}, 90}}) {
        dl::ghost::Sample s = dl::ghost::poseAt(t, c.t);
        EXPECT_NEAR(s.position.x, c.pos.x, 1e-5f) << c.t;
        EXPECT_NEAR(s.position.y, c.pos.y, 1e-5f) << c.t;
        EXPECT_NEAR(s.position.z, c.pos.z, 1e-5f) << c.t;
        dl::Vec3 fwd = s.rotation * dl::Vec3::forward();
        // Takes the yaw from the direction the rotated forward vector points in, so the check
        // doesn't depend on how a rotation is split into Euler angles.
        EXPECT_NEAR(std::atan2(fwd.x, fwd.z) * dl::kRad2Deg, c.yaw, 0.01f) << c.t;
    }
}

TEST(GhostTrackTest, ReadsBackWhatItWroteAndRefusesAnythingElseWithOneLine) {
    Track t = sampleTrack();
    std::vector<uint8_t> good = dl::ghost::encode(t);
    Track back;
    std::string error;
    ASSERT_TRUE(dl::ghost::decode(good.data(), good.size(), back, error)) << error;
    EXPECT_EQ(dl::ghost::encode(back), good);

    // Every truncation of a whole ghost is refused.
    for (size_t n = 0; n < good.size(); ++n) {
        error.clear();
        EXPECT_FALSE(dl::ghost::decode(good.data(), n, back, error)) << n;
        EXPECT_FALSE(error.empty()) << n;
    }
    Track other = t;
    other.version = "0.0.1";
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    std::vector<uint8_t> format = good;
    format[4] = 9;
    std::vector<uint8_t> noise(good.size());
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 151u + 7u);
    Track backwards = t;
    std::swap(backwards.samples[0], backwards.samples[2]);
    // Lines no run leaves (found by fuzzing): the arena would draw the ghost nowhere, or at a
    // rotation of nothing that turns into numbers that are not numbers.
    auto with = [&](auto change) {
        Track bad = t;
        change(bad);
        return dl::ghost::encode(bad);
    };
    struct Case { const char* what; std::vector<uint8_t> bytes; std::string line; };
    for (const Case& c : {Case{"another version", dl::ghost::encode(other), "ghost recorded by Dustline 0.0.1, this is Dustline " DL_VERSION},
                          Case{"a flipped byte", flipped, "damaged ghost: the checksum does not match"},
                          Case{"another format", format, "ghost format 9 is not one this game reads (it reads format 1)"},
                          Case{"random bytes", noise, "not a Dustline ghost (bad header)"},
                          Case{"samples out of order", dl::ghost::encode(backwards), "damaged ghost: its contents do not read as a run"},
                          Case{"a position that is not a number", with([](Track& b) { b.samples[1].position.y = NAN; }), "damaged ghost: its contents do not read as a run"},
                          Case{"a position past any ground", with([](Track& b) { b.samples[2].position.x = 3e38f; }), "damaged ghost: its contents do not read as a run"},
                          Case{"a rotation of nothing", with([](Track& b) { b.samples[0].rotation = {0, 0, 0, 0}; }), "damaged ghost: its contents do not read as a run"},
                          Case{"a rotation that is not one", with([](Track& b) { b.samples[0].rotation = {0, 0, 0, 1.004f}; }), "damaged ghost: its contents do not read as a run"},
                          Case{"a split that is not a number", with([](Track& b) { b.splits.push_back(NAN); }), "damaged ghost: its contents do not read as a run"}}) {
        error.clear();
        EXPECT_FALSE(dl::ghost::decode(c.bytes.data(), c.bytes.size(), back, error)) << c.what;
        EXPECT_EQ(error, c.line) << c.what;
    }
}

// An arena run ridden by hand: the bike carried along a straight line frame by frame, through the
// first `gates` checkpoints at the frames given, to the finish after `frames` frames.
struct HandRun {
    int frames;
    // Ascending, with at least four frames between entries, because `ride` moves its counter on by
    // three at a gate.
    std::vector<int> gateAt;
};

class ArenaGhostTest : public ::testing::Test {
protected:
    // Declared before the game, so it is created first and destroyed last: the folder outlives the
    // game that writes into it.
    dl::test::TempDir replays{"dl-ghosts"};
    racetest::Game g;
    ReplayRecorder* recorder = nullptr;

    void SetUp() override { recorder = ReplayRecorder::install(replays.path()); }

    fs::path ghostFile(const char* name = "green.ghost") { return replays.path() / "ghosts" / name; }
    // Searched for on each call, so after `loadArena` it gives the ghost of the newly loaded
    // scene. A reference taken before a load must be fetched again.
    ArenaGhost& ghost() {
        auto* a = dl::findObjectOfType<ArenaGhost>(true);
        EXPECT_NE(a, nullptr);
        return *a;
    }
    RaceHud& hud() { return *dl::findObjectOfType<RaceHud>(true); }
    CalculateBestTime& clock() { return *g.gm().m_bestTime; }

    // Loads the arena on the given ground and leaves it with the clock running. The clock counts
    // as started only once the task panel's button has been pressed, hence the wait and the click.
    // ASSERT macros return from the function they stand in, so this helper and `ride` must return
    // void.
    void loadArena(int ground = 0) {
        g.choose(3, 0);
        dl::Prefs::setInt("Arena", ground);
        ASSERT_TRUE(g.load());
        g.seconds(2.2);
        dl::GameObject* b = g.gm().m_TaskPanel->findChild("ContinueButton");
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->getComponent<dl::Button>()->click());
        g.frames(1);
        ASSERT_TRUE(clock().isTiming);
    }

    // Returns after the finish; `each` runs after every frame of the ride.
    void ride(const HandRun& run, const std::function<void(int)>& each = {}) {
        auto* course = dl::findObjectOfType<TrackCheckpoints>();
        ASSERT_NE(course, nullptr);
        dl::GameObject* bike = g.player();
        dl::Vec3 from = bike->position();
        size_t gate = 0;
        for (int f = 0; f < run.frames; ++f) {
            if (gate < run.gateAt.size() && f == run.gateAt[gate]) {
                g.enter(bike, course->checkpointSingleList[gate]->gameObject().getComponent<dl::Collider>());
                g.leave(bike);
                ++gate;
                f += 3;
            }
            bike->setPosition(from + dl::Vec3{0, 0, 0.2f * static_cast<float>(f % 100)});
            g.frames(1);
            if (each) each(f);
        }
        g.passCheckpoints();
        g.enter(bike, "Finish");
        ASSERT_FALSE(clock().isTiming) << "the finish stops the clock";
    }
};

TEST_F(ArenaGhostTest, ABestRunKeepsItsGhostAndASlowerOneLeavesIt) {
    loadArena();
    EXPECT_FALSE(ghost().ghostLoaded) << "no ghost before the first best";
    ride({150, {30, 90}});
    float best = dl::Prefs::getFloat("GreenBestTime", 0);
    ASSERT_LT(best, 4.0f);
    ASSERT_TRUE(fs::exists(ghostFile()));
    EXPECT_FALSE(fs::exists(ghostFile("snow.ghost")));
    EXPECT_FALSE(fs::exists(fs::path(ghostFile()) += ".part"));
    Track t;
    std::string error;
    ASSERT_TRUE(dl::ghost::readFile(ghostFile(), t, error)) << error;
    EXPECT_EQ(std::memcmp(&t.time, &best, sizeof best), 0) << "the ghost's time is the stored best, to the bit";
    EXPECT_EQ(t.ground, 0);
    EXPECT_EQ(t.level, 0);
    EXPECT_EQ(t.splits.size(), 8u) << "a time at each of the course's checkpoints";
    // About 30 poses a second, ending where the run ended.
    EXPECT_NEAR(static_cast<float>(t.samples.size()), best * 30, 4);
    EXPECT_FLOAT_EQ(t.samples.back().t, best);
    std::vector<uint8_t> kept = bytesOf(ghostFile());

    // The next run races it: shown where the line says, its time beside the clock, the gaps.
    loadArena();
    ArenaGhost& a = ghost();
    ASSERT_TRUE(a.ghostLoaded);
    EXPECT_EQ(a.ghostTime, best);
    dl::GameObject* model = a.rider.get();
    ASSERT_NE(model, nullptr);
    int checked = 0;
    std::vector<std::string> gaps;
    ride({260, {60, 150}}, [&](int f) {
        float runTime = static_cast<float>(dl::Time::time()) - clock().startTime;
        if (runTime <= t.samples.back().t) {
            ASSERT_TRUE(model->activeSelf()) << f;
            dl::Vec3 want = dl::ghost::poseAt(t, runTime).position, got = model->position();
            EXPECT_NEAR(dl::distance(want, got), 0, 1e-4f) << f;
            ++checked;
        }
        if (hud().ghostGap->activeInHierarchy() && (gaps.empty() || gaps.back() != hud().ghostGapText->text))
            gaps.push_back(hud().ghostGapText->text);
        if (f == 10) {
            EXPECT_TRUE(hud().ghost->activeInHierarchy());
            EXPECT_EQ(racetest::textOf(hud().ghostTimeText), "Ghost: " + prefs::formatF2(best) + "s");
        }
    });
    EXPECT_GT(checked, 60);
    // Both gates later than the ghost's: two red gaps, and the second one larger.
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0][0], '+');
    EXPECT_EQ(gaps[1][0], '+');
    EXPECT_GT(std::stof(gaps[1]), std::stof(gaps[0]));
    EXPECT_EQ(hud().ghostGapText->color, hud().gapBehindColor);
    EXPECT_FALSE(model->activeSelf()) << "gone when the run ends";

    EXPECT_EQ(dl::Prefs::getFloat("GreenBestTime", 0), best);
    EXPECT_EQ(a.ghostsSaved, 0);
    EXPECT_EQ(bytesOf(ghostFile()), kept) << "a slower run leaves the ghost as it was";
}

TEST_F(ArenaGhostTest, GapsReadAsSignedHundredths) {
    struct Case { float s; const char* text; };
    // The sign follows the rounded value, so -0.004 reads "+0.00" and not "-0.00". Minutes are not
    // split off: -61.5 stays "-61.50".
    for (const Case& c : {Case{-1.244f, "-1.24"}, Case{0.8f, "+0.80"}, Case{12.345f, "+12.35"}, Case{-0.004f, "+0.00"}, Case{-61.5f, "-61.50"}})
        EXPECT_EQ(ArenaGhost::formatGap(c.s), c.text) << c.s;
}

TEST_F(ArenaGhostTest, ADamagedFileAnotherLevelsOrTheSettingOffShowsNoGhost) {
    loadArena();
    // A real first run stores a best time and a matching ghost, so each case below spoils just one
    // thing.
    ride({100, {20}});
    Track good;
    std::string error;
    ASSERT_TRUE(dl::ghost::readFile(ghostFile(), good, error)) << error;
    std::vector<uint8_t> bytes = bytesOf(ghostFile());

    struct Case {
        const char* what;
        // Runs before the scene is loaded, since the ghost file is read for the run that follows.
        std::function<void()> arrange;
        std::string line;  // the one log line, or none
    };
    auto write = [&](std::vector<uint8_t> b) {
        // The stream is a temporary, closed at the end of the statement, so the bytes are on disk
        // before the next load. Truncating matters because the cut version is shorter than the
        // file it replaces.
        std::ofstream(ghostFile(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    };
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2));
    Track otherLevel = good;
    otherLevel.level = 1;
    Track stale = good;
    // One second off the stored best. It is encoded afresh, so its checksum is right and only the
    // comparison with the best time can reject it.
    stale.time = good.time + 1;
    // The order matters. The last case restores the good bytes, so the setting alone hides the
    // ghost, and the setting stays off until it is turned on again after the loop; placed earlier,
    // it would silence the cases after it.
    for (const Case& c : {
             Case{"damaged", [&] { write(cut); }, "Ghost " + ghostFile().string() + " ignored: truncated ghost: " + std::to_string(cut.size()) + " of " + std::to_string(bytes.size()) + " bytes"},
             Case{"another level's", [&] { write(dl::ghost::encode(otherLevel)); }, ""},
             Case{"not the stored best", [&] { write(dl::ghost::encode(stale)); }, "Ghost " + ghostFile().string() + " ignored: its time is not the ground's best time"},
             Case{"setting off", [&] { write(bytes); dl::Prefs::setInt("Ghost", 0); }, ""},
         }) {
        c.arrange();
        // Entries from this index on belong to this case; those of earlier loads are left out.
        uint64_t from = g.engine().log().size();
        loadArena();
        g.seconds(1);
        EXPECT_FALSE(ghost().ghostLoaded) << c.what;
        EXPECT_FALSE(ghost().rider->activeSelf()) << c.what;
        EXPECT_FALSE(hud().ghost->activeInHierarchy()) << c.what;
        int lines = 0;
        bool found = false;
        dl::Log::Entry e;
        // `rfind` with position 0 tests for a prefix. Every line starting with "Ghost " is
        // counted, and `found` stays true once one of them equals the expected text.
        for (uint64_t i = from; i < g.engine().log().size(); ++i)
            if (g.engine().log().get(i, e) && e.text.rfind("Ghost ", 0) == 0) ++lines, found |= e.text == c.line;
        EXPECT_EQ(lines, c.line.empty() ? 0 : 1) << c.what;
        if (!c.line.empty()) {
            EXPECT_TRUE(found) << c.what << ": " << c.line;
        }
    }
    // And back on: the same file races again.
    dl::Prefs::setInt("Ghost", 1);
    loadArena();
    EXPECT_TRUE(ghost().ghostLoaded);
}

// What a run leaves behind, to the bit: the clock, the stored values, the bike's pose and speed.
struct Ending {
    std::vector<uint8_t> bits;
    bool ghostSeen = false;
    // Raw bytes are stricter than comparing floats: even 0 and -0 would differ.
    void add(const void* p, size_t n) { bits.insert(bits.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n); }
};

// Rides the arena twice in one game: the first run stores a best time and its ghost, the second
// can race it. Removing the file between the runs is the only thing `keepGhost` changes, so any
// difference in the endings comes from the ghost.
Ending botRuns(bool keepGhost) {
    dl::test::TempDir replays{"dl-ghosts"};
    racetest::Game g;
    ReplayRecorder::install(replays.path());
    AutoplayBot::install();
    Ending out;
    for (int run = 0; run < 2; ++run) {
        if (run == 1 && !keepGhost) std::filesystem::remove(replays.path() / "ghosts" / "desert.ghost");
        g.choose(3, 0);
        dl::Prefs::setInt("Arena", 2);
        EXPECT_TRUE(g.load());
        GameManager& gm = g.gm();
        auto* a = dl::findObjectOfType<ArenaGhost>(true);
        int frames = 0;
        // 150 × 60 = 9000 frames at most, so a bot that never finishes fails the check below
        // instead of looping forever.
        for (; frames < 150 * 60 && !gm.CompletePanel->activeInHierarchy(); ++frames) {
            g.frames(1);
            out.ghostSeen |= a->rider->activeSelf();
        }
        EXPECT_TRUE(gm.CompletePanel->activeInHierarchy()) << "run " << run;
        CalculateBestTime& c = *gm.m_bestTime;
        // The number of frames to the finish is part of the ending, so a run that finishes one
        // frame later already differs.
        out.add(&frames, sizeof frames);
        out.add(&c.startTime, sizeof c.startTime);
        out.add(&c.bestTime, sizeof c.bestTime);
        dl::GameObject* bike = gm.m_selectedPlayer.get();
        dl::Vec3 p = bike->position();
        dl::Quat q = bike->rotation();
        out.add(&p, sizeof p);
        out.add(&q, sizeof q);
        auto* rb = bike->getComponent<dl::Rigidbody>();
        out.add(&rb->velocity, sizeof rb->velocity);
        float ride = dl::findObjectOfType<RaceHud>(true)->rideTime;
        out.add(&ride, sizeof ride);
        if (dl::Text* shown = gm.m_CurrentTimeTextDisplay.get()) out.add(shown->text.data(), shown->text.size());
        auto& s = dl::Prefs::store();
        for (const std::string& k : s.keys()) {
            // Each key is written as int, float and string, so a value counts whichever type it
            // was stored as, and a key present in only one ending shows up too.
            std::string v = k + "=" + std::to_string(s.getInt(k)) + "/" + std::to_string(s.getFloat(k)) + "/" + s.getString(k) + ";";
            out.add(v.data(), v.size());
        }
    }
    return out;
}

TEST(ArenaGhostBotTest, ARunBesideTheGhostEndsExactlyAsWithoutIt) {
    Ending with = botRuns(true);
    Ending without = botRuns(false);
    // Without this check the endings could match merely because no ghost was ever shown.
    EXPECT_TRUE(with.ghostSeen) << "the second run raced the first one's ghost";
    EXPECT_FALSE(without.ghostSeen);
    EXPECT_EQ(with.bits, without.bits);
}

}  // namespace
