// Records every ride: from the frame a race scene's GameManager appears to its result panel (or
// to the scene's end), the controls the player's bike was given at the start of each frame, the
// buttons pressed, and how it ended. A finished ride goes to a file of the recorder's folder; a
// recorder without a folder keeps it in memory (a replay's re-ride, compared with the recording).
// Every source of controls (the window, the bot, a replay) has set the bike's controls by the start
// of a frame, which is where the fixed steps read them, so that is where they are read here.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>

#include "game/GameManager.h"
#include "game/ReplayFile.h"
#include "platform/Component.h"
#include "platform/UI.h"

class ReplayRecorder : public dl::Component {
    DL_COMPONENT(ReplayRecorder)
public:
    // Rides kept in the folder, newest first; older ones are removed.
    static constexpr size_t kKept = 20;

    std::filesystem::path folder;  // empty: nothing written
    int32_t ridesRecorded = 0;

    // On its own object that survives scene loads; it observes every button press.
    static ReplayRecorder* install(const std::filesystem::path& folder);
    static ReplayRecorder* active() { return active_; }

    // What the AI riders' speeds were varied by, for the next ride (the profiling runs).
    void setSeed(std::optional<uint32_t> seed) { seed_ = seed; }
    // The start of a frame, the frame's controls set: `dt` its time step, `keys` the keys held.
    void frameStarted(float dt, uint64_t keys);
    // The window's reset key: recorded, then the race's own reset.
    void ResetVehicle();
    // The window's back-to-the-track control: recorded, then the recovery's.
    void BackToTrack();
    // Ends the ride under way now, as unfinished when no result came (the end of a replay).
    void finishNow();

    bool riding() const { return riding_; }
    // The ride under way, or the last one finished.
    const dl::replay::Ride& ride() const { return ride_; }
    // The last finished ride's file; empty when it was not written.
    const std::filesystem::path& lastFile() const { return lastFile_; }

    // The last finished ride kept for good in the folder's kept/ (the pruning never reaches it);
    // a ride already kept is not copied twice. The kept file, or empty with `error`. A ride that
    // set a best time is kept by itself when it ends.
    std::filesystem::path keepLast(dl::replay::KeptBy why, std::string& error);
    const std::filesystem::path& lastKept() const { return lastKept_; }
    // The result panel's "Watch replay": the app (which owns the window) takes the request.
    void requestWatch();
    std::filesystem::path takeWatchRequest();

    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;
    ~ReplayRecorder() override;

    static std::string describeResult(const GameManager& gm, dl::replay::Outcome outcome);

private:
    void forget();
    void recordControl(dl::replay::PressKind kind);
    static void observePress(dl::Button& b);
    void begin(GameManager& gm);
    void finish(dl::replay::Outcome outcome, const std::string& result);
    void checkRace();
    static inline ReplayRecorder* active_ = nullptr;
    dl::Ref<GameManager> race_;
    dl::replay::Ride ride_;
    std::optional<uint32_t> seed_;
    std::filesystem::path lastFile_, lastKept_, watch_;
    bool riding_ = false;
    bool inFrame_ = false;
    float pose_[7] = {};
};

// Plays a recorded ride back: the bike's controls and keys at the start of each frame, the presses
// at the point of the frame they came in. Installed before the level loads, so its update runs
// where the bot's ran.
class ReplayPlayer : public dl::Component {
    DL_COMPONENT(ReplayPlayer)
public:
    // Finds a button by its object path (the app, which sees the scene's roots, supplies it).
    using ButtonFinder = dl::Button* (*)(const std::string& path);

    static ReplayPlayer* install(const dl::replay::Ride& ride, ButtonFinder finder);
    static ReplayPlayer* active() { return active_; }

    const dl::replay::Ride& ride() const { return ride_; }
    size_t framesPlayed() const { return next_; }
    // Back to the first frame, for the ride to be ridden again from the level's start.
    void rewind() { next_ = nextPress_ = 0; }
    bool done() const { return next_ >= ride_.frames.size(); }
    float nextDt() const { return done() ? 0.0f : ride_.frames[next_].dt; }
    // The presses that came between the last frame and the next one.
    void pressBeforeFrame();
    // The start of a frame: the recorded controls on the bike; the keys to hold.
    uint64_t frameStarted();

    void update() override;
    void onDestroy() override;
    ~ReplayPlayer() override;

private:
    void press(const dl::replay::Press& p);
    static inline ReplayPlayer* active_ = nullptr;
    dl::replay::Ride ride_;
    ButtonFinder finder_ = nullptr;
    size_t next_ = 0;
    size_t nextPress_ = 0;
};
