// Puts the player's bike back on the track when it cannot get there itself: below the ground,
// past the edge of the terrain, or upside down for a while. It goes to the last checkpoint passed
// (arena) or the nearest place on the level's line, facing along it, behind a short fade. The level,
// its clocks and the ranking carry on; the reset control stays as it is, beside this.
#pragma once
#include <string>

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
    // The black overlay of the fade (its alpha group), on the HUD.
    dl::Ref<dl::AlphaGroup> fade;

    // Read by tests and scripts: how many times the bike was put back, and why the last time.
    int32_t recoveries = 0;
    std::string lastReason;

    // Why the bike needs putting back now, or empty when it does not ("below the ground",
    // "off the terrain", "upside down" once it has lain so long enough).
    std::string check(float dt);
    // Puts the bike back at once (the fade aside).
    void Recover();

    void start() override;
    void update() override;

private:
    dl::GameObject* bike() const;
    bool watching() const;
    void showFade(float alpha);
    dl::Ref<TrackCheckpoints> course_;
    int passed_ = 0;  // correct passes of the arena course
    float upsideDown_ = 0;
    enum class Phase { Idle, Out, Hold, In } phase_ = Phase::Idle;
    float phaseTime_ = 0;
};
