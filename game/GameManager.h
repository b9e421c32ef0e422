// The race scene's controller: reads the chosen mode, level and bike at creation and sets the
// level up, runs the race decision, the completion sequence, the result panels and their buttons,
// the bike reset and the ad-backed rewards.
#pragma once
#include <string>
#include <vector>

#include "game/CalculateBestTime.h"
#include "game/CountdownTimer.h"
#include "game/FloatListHolder.h"
#include "game/FxPlayer.h"
#include "game/LevelInfo.h"
#include "platform/BikeKit.h"
#include "platform/GameObject.h"
#include "platform/Rendering.h"
#include "platform/Routine.h"
#include "platform/Tween.h"
#include "platform/UI.h"

class GameManager : public dl::Component {
    DL_COMPONENT(GameManager)
public:
    LevelInfo levelData;
    LevelInfo StuntModeLevelData;
    LevelInfo ArenaModeLevelData;
    LevelInfo ChallengeModeLevelData;
    int32_t Current_Level = 0;
    dl::Ref<dl::GameObject> CompletePanel, FailPanel, PausedPanel;
    std::vector<dl::Ref<dl::GameObject>> Players;
    int32_t currentBike = 0;
    dl::Ref<dl::GameObject> Bike_Controlls;
    dl::Ref<dl::GameObject> Bike_Cam;
    dl::Ref<dl::GameObject> NextBtn;
    dl::Ref<dl::GameObject> environment;
    dl::Ref<dl::GameObject> stuntTerrainEnv;
    dl::Ref<dl::GameObject> ArenaEnv;
    int32_t aiCounter = 0;
    std::vector<std::string> aiNames;
    std::vector<dl::Ref<dl::Text>> ai_Rank, ai_name, ai_Score;
    dl::Ref<dl::Text> decisionText;
    dl::Ref<dl::GameObject> textBG;
    bool aiDecision = false, playerDecision = false;
    // Set once the level is won or lost: a later finish then decides nothing, so a race that was
    // won cannot also fail, nor a failed level pay out.
    bool levelDecided = false;
    // Set by the first fail; every later one is ignored.
    bool levelFailed = false;
    // Why it failed, for the fail panel to say: "water", "time", "riders" (every rider home
    // first) or "caught"; empty when nothing said why.
    std::string failReason;
    float timer = 7;
    static dl::Ref<GameManager> Instance;
    int32_t gameMode = 0;
    dl::Ref<CountdownTimer> CountDown;
    dl::Ref<dl::GameObject> TimerDisplayObject;
    dl::Ref<dl::Text> LevelNoDisplayText;
    dl::Ref<FloatListHolder> TimeGiven;
    std::vector<dl::Ref<::FxPlayer>> FxPlayer;
    std::vector<dl::Ref<::FxPlayer>> FxPlayersChallengeMode;
    dl::Ref<dl::Text> countdownText;
    float countdownTime = 1;
    dl::Ref<dl::GameObject> m_fadeInPanel;
    dl::Ref<dl::Text> m_completeText;
    std::vector<dl::Ref<dl::GameObject>> m_finishPos;
    std::vector<dl::Ref<dl::GameObject>> m_FinishPosChallengeMode;
    dl::Ref<dl::Image> m_fadeInImage;
    dl::Ref<dl::GameObject> m_selectedPlayer;
    dl::Ref<CalculateBestTime> m_bestTime;
    dl::Ref<dl::GameObject> m_bestTimeDisplayContainer, m_currentTimeDisplayContainer;
    dl::Ref<dl::Button> SkipLevelNextBtn, WatchAdSkipLevelBtn, TwoXRewardBtn;
    dl::Ref<dl::GameObject> ArenaEndPos;
    dl::Ref<dl::GameObject> m_TaskPanel;
    dl::Ref<dl::Text> m_MissionText;
    dl::Ref<dl::Text> m_CoinsTextDisplayArena, m_BestTimeTextDisplay, m_OffroadCoinsReward, m_StuntCoinsReward;
    dl::Ref<dl::GameObject> m_StatsObjRace, m_StatsObjArena, m_StatsObjOffroad, m_StatsObjStunt;
    dl::Ref<dl::Button> m_RestartBtn;
    dl::Ref<dl::VirtualCamera> m_VirtualCam;
    dl::Ref<dl::Text> m_CurrentTimeTextDisplay;
    dl::Ref<dl::Light> m_DirectionlLightChllengeMode;
    // The AI riders of this race in creation order, so tools and scripts can name them.
    std::vector<dl::Ref<dl::GameObject>> spawnedRiders;

    // Set-up.
    void ActivateControls();
    void ShowTaskPanel();
    void ContinueBtn();
    void StartCountdownTimer();
    void AssignCameraTarget();
    void SetisKinematic(bool isKinematic);
    // Finish and AI riders.
    void StoreAIName(std::string aiName);
    void AI_Decision();
    void Player_Decision();
    void AssignAINames();
    // Outcome.
    void CompleteFunction();
    void LevelComplete();
    void LevelFailed();
    // LevelFailed with the reason the panel gives; the first fail's reason is kept.
    void FailLevel(std::string reason);
    void StartFadingIn();
    void ResetPlayerPosition();
    void SetFadeinImageOff();
    void Fading();
    void PunchText();
    void DisableFadeinCompletePanel();
    void OnClickNext();
    void OnClickRetry();
    void OnClickMainMenu();
    // The result panels' replay buttons: the ride just ended kept for good ("Replay saved"), or
    // played back in a window of its own.
    void OnClickSaveReplay();
    void OnClickWatchReplay();
    void OnClickPause();
    void OnClickResume();
    void ConfetiFx();
    // Recovery.
    void ResetVehicle();
    // Ad-backed rewards.
    void WatchADToSkipLevel();
    void WatchADToDoubleUpReward();
    void SkipLevel();
    void DoubleRewardedGranted();

    void awake() override;
    void start() override;
    void update() override;

private:
    dl::Routine StartCountdown();
    const LevelInfo* catalogue() const;
    void placePlayer(const LevelInfo& cat);
    void spawnAIRiders();
    void switchEnvironment(bool stunt, bool race);
    void showLevelNumber();
    void stopFxFrom(const std::vector<dl::Ref<::FxPlayer>>& list);
    void playFxFrom(const std::vector<dl::Ref<::FxPlayer>>& list);
    void backToMenu(const std::string& why);
    std::string levelEvent(const char* prefix) const;
    int levelNumber() const { return Current_Level + 1; }
    dl::TweenHandle fadeTween_, panelTween_, punchTween_, taskTween_;
    bool ready_ = false;  // the set-up succeeded
};
