// The autoplay bot: rides the player's bike along the level's racing line to the finish, in every
// mode, through the controls a player has — throttle, steering and brake on the motorbike
// controller, and the on-screen buttons (the task panel's continue, the reset) pressed as clicks.
// It lives on an object that survives scene loads, so it drives whichever race scene is loaded and
// sits idle in the menus.
#pragma once
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <vector>

#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "game/GameManager.h"

namespace dl {
class Engine;
}

class AutoplayBot : public dl::Component {
    DL_COMPONENT(AutoplayBot)
public:
    // How the bot rides; tuned for the game's bikes.
    float lookAhead = 9;         // units ahead on the line it steers for
    float reachRadius = 7;       // a line point counts as passed this close
    float steerGain = 2.2f;      // steer per radian of heading error
    float cornerSpeed = 9;       // units per second it slows to for a sharp bend
    float topSpeed = 20;         // cruising speed on the straights, units per second
    float stuckSeconds = 3;      // this long without moving: press reset
    // What it has done, for whoever watches.
    int32_t lineIndex = 0;       // next point of the line
    int32_t resets = 0;
    bool continuePressed = false;

    // The bot on its own object that survives scene loads.
    static AutoplayBot* install();
    // The headless demo: race level 1 with the bot, then the finish table on `out`. 0 when the
    // level was completed.
    static int runHeadlessDemo(dl::Engine& engine, std::ostream& out, int fps = 60);

    // The race loop the demo, the profiler and the soak share. `startRace` hands race level
    // `levelIndex` (0-based) over as the menu does and loads the race scene, with the bot
    // installed; `rideToEnd` then runs frames of 1/fps s until the complete or fail panel is up
    // or `maxSeconds` of game time have passed. `step`, when given, runs each frame in place of
    // engine.frame(dt), so a caller can time it.
    struct RaceResult {
        bool ended = false;
        bool won = false;
        int64_t frames = 0;
    };
    static bool startRace(dl::Engine& engine, int levelIndex);
    static RaceResult rideToEnd(dl::Engine& engine, int fps, double maxSeconds = 300,
                                const std::function<void(double dt)>& step = {});
    // What a player does on the result panel to ride the level again: press its retry button.
    // The reload happens at the end of the next frame. False when no panel offers a retry.
    static bool pressRetry();
    // The finish table of the race scene's ranking, as the complete panel shows it.
    static void printFinishTable(std::ostream& out, bool won);

    void update() override;

private:
    void drive(dl::GameObject& bike, const std::vector<dl::Vec3>& line);
    void pressReset();
    dl::Ref<GameManager> race_;  // the race the line was read from
    std::vector<dl::Vec3> line_;
    float stillFor_ = 0;
    float sinceReset_ = 0;
    float reverseFor_ = 0;    // backing off an obstacle
    float reverseSteer_ = 0;
    int backOffs_ = 0;
};
