// Puts the player's bike back on the track when it cannot get there itself: below the ground,
// past the edge of the terrain, upside down for a while, or going nowhere along the level's line
// with the throttle open (wedged against a fence); and when the rider asks, with the back-to-the-
// track control. It goes to the last checkpoint passed (arena) or the nearest place on the line,
// facing along it, behind a short fade. The level, its clocks and the ranking carry on; the reset
// control, which stands the bike up where it lies, stays as it is, beside this.
#pragma once
#include <string>

#include "game/PlayerLine.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

class TrackCheckpoints;

class BikeRecovery : public dl::Component {
    DL_COMPONENT(BikeRecovery)
public:
    // Tuning (assets/tuning/recovery.json).
    float upsideDownSeconds = 3;   // how long the bike may lie upside down before it is put back
    float upsideDownUp = -0.2f;    // the bike's up axis pointing lower than this counts as upside down
    float belowGround = 1.5f;      // units under the ground that count as fallen through it
    float fadeOutSeconds = 0.25f;  // to black, then the bike is moved
    float holdSeconds = 0.15f;
    float fadeInSeconds = 0.35f;
    float lift = 0.4f;             // above the ground where it is put down
    float stuckSeconds = 5;        // throttle open this long without getting on along the line
    float stuckProgress = 1.5f;    // units along the line that count as getting on
    float stuckThrottle = 0.5f;    // the throttle open at least this far counts as held
    // The black overlay of the fade (its alpha group), on the HUD.
    dl::Ref<dl::AlphaGroup> fade;

    // Read by tests and scripts: how many times the bike was put back, and why the last time.
    int32_t recoveries = 0;
    std::string lastReason;

    // Why the bike needs putting back now, or empty when it does not ("below the ground",
    // "off the terrain", "upside down" once it has lain so long enough, "no progress" once the
    // throttle has been held long enough without getting on).
    std::string check(float dt);
    // Puts the bike back at once (the fade aside).
    void Recover();
    // The rider's back-to-the-track control: the same fade and place as a recovery, reason "back to
    // the track". Nothing while the bike is not the rider's to ride or a fade is under way.
    void BackToTrack();

    void start() override;
    void update() override;

private:
    dl::GameObject* bike() const;
    bool watching() const;
    void showFade(float alpha);
    void begin(const std::string& why);
    // How long the throttle has been held without the bike getting on along the line.
    float stuckFor(dl::GameObject& bike, float dt);
    void forgetProgress();
    dl::Ref<TrackCheckpoints> course_;
    int passed_ = 0;  // correct passes of the arena course
    float upsideDown_ = 0;
    PlayerLine line_;
    int lineHint_ = -1;
    bool hasAlong_ = false;
    float lastAlong_ = 0, gained_ = 0, stuck_ = 0;
    enum class Phase { Idle, Out, Hold, In } phase_ = Phase::Idle;
    float phaseTime_ = 0;
};
