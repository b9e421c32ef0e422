// The racing HUD the game draws over the race scene, beside the texts and panels of the race
// controller: the position or checkpoints count, the race time, speed, a nitro gauge, progress
// along the level with the riders on it, an arrow to the arena's next checkpoint when it is off
// screen, the player's own name tag kept small, the finishers' times, the riders still out and the
// player's row on the result panel, and why a level failed. Every widget and word is scene data;
// this only fills and places them.
#pragma once
#include <cmath>
#include <string>
#include <vector>

#include "game/PlayerLine.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

class TrackCheckpoints;
class ArenaGhost;

class RaceHud : public dl::Component {
    DL_COMPONENT(RaceHud)
public:
    // What is shown while riding; hidden at the task panel, the pause and the result panels.
    dl::Ref<dl::GameObject> root;
    // Race: "POSITION" and "3/6"; arena: "CHECKPOINTS" and "4/10".
    dl::Ref<dl::GameObject> counter;
    dl::Ref<dl::Text> counterCaption, counterValue;
    dl::Ref<dl::GameObject> raceTime;
    dl::Ref<dl::Text> raceTimeText;
    dl::Ref<dl::Text> speedText;
    dl::Ref<dl::Image> nitroFill;
    // A bar along the level; marker 0 is the player, the others the AI riders in creation order.
    dl::Ref<dl::GameObject> progress;
    std::vector<dl::Ref<dl::GameObject>> progressMarkers;
    dl::Ref<dl::GameObject> arrow;
    dl::Ref<dl::Text> arrowText;
    // The result panel: a time and a highlight for each ranking row, and the time ridden of the
    // stunt and challenge sections.
    std::vector<dl::Ref<dl::Text>> rowTimes;
    std::vector<dl::Ref<dl::Image>> rowHighlights;
    dl::Ref<dl::Text> stuntTimeText, challengeTimeText;
    // A ranking row of a rider still out when the race was decided: its time column says so.
    std::string notFinished = "not finished";
    // The fail panel's reason, by the controller's `failReason`.
    dl::Ref<dl::Text> failReasonText;
    std::string failWater, failTimeUp, failRidersHome, failCaught;
    // The riding screen's texts outside `root` (the stunt clock, the arena's times): put away
    // once a result panel is up, so they do not show through it.
    std::vector<dl::Ref<dl::GameObject>> hideOnResults;
    // The arena's ghost: its time beside the running time, and the gap to it at each checkpoint.
    dl::Ref<dl::GameObject> ghost;
    dl::Ref<dl::Text> ghostTimeText;
    dl::Ref<dl::GameObject> ghostGap;
    dl::Ref<dl::Text> ghostGapText;
    dl::Color gapAheadColor{0.35f, 0.95f, 0.4f, 1};
    dl::Color gapBehindColor{1, 0.35f, 0.3f, 1};

    // Tuning.
    float speedFactor = 3.6f;   // units per second to km/h
    int32_t playerTagSize = 18;  // font size of the player's own name tag
    float playerTagNear = 3;     // the tag is gone this close to the camera ...
    float playerTagFar = 10;     // ... and whole from here on
    float arrowInset = 0.08f;    // of the screen, kept between the arrow and the edge

    // Read by tests and scripts.
    int32_t position = 0;       // the player's place, 1 first
    int32_t riders = 0;         // riders in the race, the player included
    int32_t checkpointsPassed = 0;
    float rideTime = 0;          // seconds ridden so far (or in all, once finished)
    std::vector<float> finishTimes;  // ride time of each finisher, parallel to the finish list

    // "12.34s", "1:02.50" past a minute.
    static std::string formatTime(float seconds);

    void start() override;
    void lateUpdate() override;

private:
    void updateTiming();
    void updateCounter();
    void updateProgress();
    void updateArrow();
    void updateNameTag();
    void fillResults();
    void listNotFinished(size_t firstRow);
    void fillFailReason();
    void updateGhost();
    dl::Ref<TrackCheckpoints> course_;
    dl::Ref<ArenaGhost> ghost_;
    int shownGapAt_ = 0;  // the checkpoint whose gap the text holds
    float shownGhostTime_ = -1;  // the ghost time the text holds
    bool timing_ = false, finished_ = false, resultsFilled_ = false, failFilled_ = false, resultsHidden_ = false;
    int mode_ = 0;
    float raceClock_ = 0;
    dl::Color nitroColor_;
    PlayerLine line_;
    // Where along the line each rider was last found (0 the player, then the spawned riders), so
    // each frame searches only round there.
    static constexpr int kTrackedRiders = 8;
    int lineHints_[kTrackedRiders] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // The place counter and the progress bar ask the same rider's distance in one frame.
    struct Along {
        dl::Vec3 at{std::nanf(""), 0, 0};
        float along = 0;
    };
    Along alongs_[kTrackedRiders];
    float alongOf(size_t slot, dl::Vec3 p);
    char buf_[32] = {};
    void setText(dl::Text* t, const char* s);
};
