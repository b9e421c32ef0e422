// A ride in which the rider went back to the track twice, recorded as the game records it: the
// trips are in the recording, `--headless --replay` rides it again to the last bit, the script
// written from it holds them and passes, and the same recording without them diverges.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "apps/dustline/LevelStart.h"
#include "apps/dustline/Options.h"
#include "apps/dustline/ReplayMode.h"
#include "game/BikeRecovery.h"
#include "game/RaceFixture.h"
#include "game/ReplayFile.h"
#include "game/ReplayRecorder.h"
#include "platform/BikeKit.h"
#include "support/RunGame.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using dl::test::runGame;

TEST(ReplayBackToTrackTest, ARideThatWentBackToTheTrackReplaysToTheBitAndWithoutItDiverges) {
    dl::test::TempDir dir("dl-back-to-track");
    fs::path file = dir.path() / "ride.dlr";
    {
        racetest::Game g;
        dl::installRideRecording(g.engine());
        dl::Options o;
        o.mode = 1;
        std::string why;
        ASSERT_TRUE(dl::startLevel(g.engine(), o, why)) << why;
        g.seconds(3.5);
        auto* moto = g.player()->getComponent<dl::MotorbikeController>();
        auto ride = [&](int frames, float steer) {
            for (int f = 0; f < frames; ++f) {
                moto->throttle = 1;
                moto->steer = steer;
                g.frames(1);
            }
        };
        // Off the line at full lock, back to it, once between frames as the window asks and
        // once more later.
        ride(150, 1);
        ReplayRecorder::active()->BackToTrack();
        ride(90, 0);
        ASSERT_EQ(dl::findObjectOfType<BikeRecovery>()->recoveries, 1);
        ride(120, -1);
        ReplayRecorder::active()->BackToTrack();
        ride(90, 0);
        ASSERT_EQ(dl::findObjectOfType<BikeRecovery>()->recoveries, 2);
        ReplayRecorder::active()->finishNow();
        // The game's data folder goes with it.
        ASSERT_FALSE(ReplayRecorder::active()->lastFile().empty());
        fs::copy_file(ReplayRecorder::active()->lastFile(), file);
    }
    dl::replay::Ride rec;
    std::string error;
    ASSERT_TRUE(dl::replay::readFile(file, rec, error)) << error;
    size_t trips = 0;
    for (const auto& p : rec.presses) trips += p.kind == dl::replay::PressKind::BackToTrack;
    EXPECT_EQ(trips, 2u);

    auto again = runGame("--headless --replay " + file.string());
    EXPECT_EQ(again.status, 0) << again.out << again.err;

    fs::path script = file.parent_path() / "trips.dls";
    ASSERT_EQ(runGame("--replay " + file.string() + " --to-script " + script.string()).status, 0);
    std::ifstream in(script);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nback-to-track\n"), std::string::npos) << text;
    auto scripted = runGame("--headless --script " + script.string());
    EXPECT_EQ(scripted.status, 0) << scripted.err;

    dl::replay::Ride without = rec;
    std::erase_if(without.presses, [](const auto& p) { return p.kind == dl::replay::PressKind::BackToTrack; });
    fs::path bad = file.parent_path() / "without.dlr";
    ASSERT_TRUE(dl::replay::writeFile(bad, without, error)) << error;
    EXPECT_EQ(runGame("--headless --replay " + bad.string()).status, 1);
}

}  // namespace
