// The ghost of the arena's best run. While an arena run is timed it notes the bike's pose a few
// dozen times a second and the time at each checkpoint; when the run sets the ground's best time
// (as the clock stores it) that line is kept in `replays/ghosts/<ground>.ghost`. The next run on
// the same level and ground plays it back as a see-through rider and bike, and the HUD shows its
// time and the gap at each checkpoint.
//
// It only reads the race and moves its own model, which has no collider, no body and no trigger,
// so the clocks, the best times and the ride are exactly what they are without it.
#pragma once
#include <cstdint>
#include <filesystem>

#include "game/GhostTrack.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Math.h"

class CalculateBestTime;
class TrackCheckpoints;

class ArenaGhost : public dl::Component {
    DL_COMPONENT(ArenaGhost)
public:
    // Scene data: the ghost's model (inactive; renderers only), its colour and see-through alpha,
    // how often the line is sampled, and how long a checkpoint's gap stays up.
    dl::Ref<dl::GameObject> rider;
    dl::Color tint{0.45f, 0.85f, 1.5f, 0.45f};
    float sampleRate = 30;
    float gapShown = 3;

    // Read by the HUD, tests and scripts.
    bool ghostLoaded = false;       // a ghost of this level and ground races this run
    float ghostTime = dl::kFloatMax;  // its run's time
    int32_t samplesRecorded = 0;    // of the run under way
    int32_t checkpointsTimed = 0;   // of the run under way
    float gap = 0;                  // at the last checkpoint: this run's time there minus the ghost's
    float gapTimeLeft = 0;          // seconds the gap is still shown
    int32_t ghostsSaved = 0;

    // Where the ghosts are kept: "ghosts" in the replays folder; empty when rides are not kept.
    static std::filesystem::path folder();
    // The "Ghost" setting: shown unless it is off.
    static bool showSetting();
    // "-1.24" ahead, "+0.80" behind.
    static std::string formatGap(float seconds);

    const dl::ghost::Track& ghost() const { return ghost_; }
    const dl::ghost::Track& recording() const { return run_; }

    void start() override;
    void lateUpdate() override;

private:
    void load();
    void beginRun();
    void sample(float t);
    void endRun();
    void place(float t);
    void onCheckpoint();
    float runTime() const;

    dl::Ref<CalculateBestTime> clock_;
    dl::Ref<dl::GameObject> bike_;
    int32_t ground_ = -1, level_ = 0;
    bool arena_ = false, running_ = false;
    float runStart_ = 0, nextSample_ = 0, bestBefore_ = dl::kFloatMax;
    dl::ghost::Track ghost_, run_;
};
