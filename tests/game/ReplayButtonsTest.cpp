// The result panels' replay buttons over the real race scene: "Save replay" keeps the ride just
// ended in kept/ once and says so, "Watch replay" hands the app that ride; an arena run that sets
// the ground's best is kept without a click, a slower one is not.
#include "RaceFixture.h"
#include "engine/core/Engine.h"
#include "engine/devices/InputState.h"
#include "game/ReplayFile.h"
#include "game/ReplayRecorder.h"
#include "platform/UI.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> keptFiles(const fs::path& replays) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(replays / "kept", ec)) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class ReplayButtonsTest : public ::testing::Test {
protected:
    dl::test::TempDir replays{"dl-replay-buttons"};
    racetest::Game g;
    ReplayRecorder* recorder = nullptr;

    // Recorded as the game records: each frame's step and held keys at the frame's start.
    void SetUp() override {
        recorder = ReplayRecorder::install(replays.path());
        g.engine().input().setFrameHook(
            [](void*, dl::InputState& in) {
                if (ReplayRecorder* r = ReplayRecorder::active()) r->frameStarted(dl::Engine::current().time().unscaledDeltaTime, in.heldMask());
            },
            nullptr);
    }

    // The panel up after the player crossed the line `after` seconds into the level.
    void finish(double after) {
        g.seconds(after);
        if (g.gm().gameMode == 3) g.passCheckpoints();
        g.enter(g.player(), "Finish");
        g.seconds(9);
        ASSERT_TRUE(g.gm().CompletePanel->activeSelf());
    }
    dl::GameObject* button(const char* name) { return g.gm().CompletePanel->findChild(name); }
};

TEST_F(ReplayButtonsTest, SaveKeepsTheRideOnceAndWatchHandsItOver) {
    g.choose(1, 0);
    ASSERT_TRUE(g.load());
    finish(6);
    ASSERT_FALSE(recorder->lastFile().empty());
    EXPECT_TRUE(keptFiles(replays.path()).empty()) << "a race keeps no best of its own";

    dl::GameObject* save = button("SaveReplayButton");
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(save->getComponent<dl::Button>()->click());
    std::vector<fs::path> kept = keptFiles(replays.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].filename().string().find("race-level-1-"), std::string::npos) << kept[0];
    EXPECT_NE(kept[0].filename().string().find("-saved.dlr"), std::string::npos) << kept[0];
    dl::replay::Ride fromKept, fromLast;
    std::string error;
    ASSERT_TRUE(dl::replay::readFile(kept[0], fromKept, error)) << error;
    ASSERT_TRUE(dl::replay::readFile(recorder->lastFile(), fromLast, error)) << error;
    EXPECT_EQ(dl::replay::encode(fromKept), dl::replay::encode(fromLast));
    EXPECT_FALSE(save->getComponent<dl::Button>()->interactable);
    EXPECT_EQ(save->getComponentInChildren<dl::Text>()->text, "Replay saved");
    // Asked again (the button is grey, but a script or a key may still call it): no second copy.
    g.gm().OnClickSaveReplay();
    EXPECT_EQ(keptFiles(replays.path()).size(), 1u);

    dl::GameObject* watch = button("WatchReplayButton");
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->getComponent<dl::Button>()->click());
    EXPECT_EQ(recorder->takeWatchRequest(), recorder->lastFile());
    EXPECT_TRUE(recorder->takeWatchRequest().empty()) << "one click, one viewer";
}

TEST_F(ReplayButtonsTest, AnArenaBestIsKeptByItselfAndASlowerRunIsNot) {
    g.choose(3, 0);
    dl::Prefs::setInt("Arena", 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    g.gm().ContinueBtn();
    finish(4);
    std::vector<fs::path> kept = keptFiles(replays.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(kept[0].filename().string().find("arena-level-1-green-"), std::string::npos) << kept[0];
    EXPECT_NE(kept[0].filename().string().find("-best.dlr"), std::string::npos) << kept[0];

    g.gm().OnClickRetry();
    g.frames(1);
    g.seconds(2.5);
    g.gm().ContinueBtn();
    finish(6);
    EXPECT_EQ(keptFiles(replays.path()).size(), 1u) << "a slower run is only among the newest";
}

}  // namespace
