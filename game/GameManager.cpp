// GameManager: set-up at creation, the race decision, the completion sequence and result panels,
// the bike reset and the ad-backed rewards. Sections follow that order.
#include "game/GameManager.h"

#include <algorithm>

#include "ads/AdsManager.h"
#include "ads/RewardedManager.h"
#include "core/FirebaseInit.h"
#include "core/PrefKeys.h"
#include "game/RaceOverrides.h"
#include "game/ReplayRecorder.h"
#include "platform/Debug.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Prefs.h"
#include "platform/Services.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

using dl::GameObject;
using dl::Ref;

// Assigned at the top of awake, ahead of the checks, so it can also refer to a manager whose
// set-up was refused.
Ref<GameManager> GameManager::Instance;

namespace {

constexpr const char* kMainMenu = "MainMenu";

// An index out of range and an empty entry both come back as null, so callers have a single test
// to make. The index is signed because it often comes straight from preferences or Current_Level.
template <class T>
T* at(const std::vector<Ref<T>>& list, int i) {
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}

// Scene references are optional throughout this class: an empty one makes the call do nothing.
void setActive(const Ref<GameObject>& g, bool on) {
    if (g) g->setActive(on);
}

template <class C>
void setObjectActive(const Ref<C>& c, bool on) {
    if (c) c->gameObject().setActive(on);
}

dl::Button* buttonOn(const Ref<GameObject>& g) { return g ? g->getComponent<dl::Button>() : nullptr; }

// The name label of a rider: the text on child 0 of its child 1.
dl::Text* riderLabel(GameObject* rider) {
    GameObject* holder = rider ? rider->child(1) : nullptr;
    GameObject* label = holder ? holder->child(0) : nullptr;
    return label ? label->getComponent<dl::Text>() : nullptr;
}

// A fade of an object's alpha group from 0 to 1, adding the group when it has none.
dl::TweenHandle fadeIn(GameObject& g, float seconds, std::function<void()> done) {
    auto* group = g.getComponent<dl::AlphaGroup>();
    if (!group) group = g.addComponent<dl::AlphaGroup>();
    // Set back to 0 on each call, so a repeated fade starts from transparent even if the last one
    // stopped halfway.
    group->alpha = 0;
    return dl::Tweens::fade(*group, 1, seconds).onComplete(std::move(done));
}

}  // namespace

// ---- set-up ---------------------------------------------------------------------------------------

const LevelInfo* GameManager::catalogue() const {
    // Null for a number outside 1 to 4. awake and CompleteFunction dereference the result once
    // modeByNumber has accepted the mode, so a mode added there needs a case here too.
    switch (gameMode) {
        case 1: return &levelData;
        case 2: return &StuntModeLevelData;
        case 3: return &ArenaModeLevelData;
        case 4: return &ChallengeModeLevelData;
        default: return nullptr;
    }
}

std::string GameManager::levelEvent(const char* prefix) const { return prefix + std::to_string(levelNumber()); }

// Requests the menu scene and then returns to the caller. awake must therefore return itself
// straight afterwards, which leaves ready_ unset and keeps start and update idle.
void GameManager::backToMenu(const std::string& why) {
    // A scene without a bike is no use to anyone: the player goes back to choose again.
    dl::Debug::error("Race setup: " + why + ", returning to " + kMainMenu);
    dl::SceneManager::loadScene(kMainMenu);
}

// Works in two stages: mode, level and bike are read from the preferences and checked against the
// scene's lists, then one switch case builds the level. The helpers called in the second stage
// index those lists without checks of their own, so a new lookup there needs its test in the first
// stage.
void GameManager::awake() {
    Instance = this;
    gameMode = prefs::getInt(Keys::GameMode);
    const prefs::ModeInfo* mode = prefs::modeByNumber(gameMode);
    if (!mode) {
        backToMenu("GameMode " + std::to_string(gameMode) + " is not a mode");
        return;
    }
    const LevelInfo& cat = *catalogue();
    int level = prefs::getInt(mode->currentLevelKey);
    int bike = prefs::getInt(Keys::Selected);
    std::string word = mode->word;

    // Everything the set-up indexes is checked first, so a bad index changes nothing.
    auto inRange = [](int i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; };
    // Level objects and spawn poses are parallel lists under the same index. Level 4 needs at
    // least five entries in both, and a level object that is not empty.
    if (!inRange(level, cat.levelObject.size()) || !cat.levelObject[static_cast<size_t>(level)] || !cat.SpawnPointsData ||
        !inRange(level, cat.SpawnPointsData->spawnPoints.size())) {
        backToMenu("level index " + std::to_string(level) + " is not in the " + word + " catalogue");
        return;
    }
    if (!inRange(bike, Players.size()) || !Players[static_cast<size_t>(bike)]) {
        backToMenu("bike index " + std::to_string(bike) + " is not among the " + std::to_string(Players.size()) + " bikes");
        return;
    }
    if (gameMode == 1) {
        // Bikes 0 to 2 meet the dirt riders and higher indices the other set. spawnAIRiders makes
        // the same choice and must stay in step, or the sizes checked here would belong to the
        // wrong list.
        const auto& riders = bike <= 2 ? cat.DirtAIObject : cat.AIObject;
        bool ok = inRange(level, cat.AIpoint.size()) && inRange(level, cat.AIpath.size());
        if (ok) {
            // The level's start poses decide how many riders it needs, and each pose needs a rider
            // and a path at the same index. With 5 poses, 4 paths are refused while 7 riders are
            // fine. Empty entries inside the lists pass here and are dealt with when spawning.
            size_t n = cat.AIpoint[static_cast<size_t>(level)].AI_SP.size();
            ok = riders.size() >= n && cat.AIpath[static_cast<size_t>(level)].AI_Path.size() >= n;
        }
        if (!ok) {
            backToMenu("race level " + std::to_string(level) + " lacks AI start poses, paths or riders");
            return;
        }
    }
    // StartCountdownTimer later reads the allowance at this same index, so a stunt level without
    // one is turned away before anything is switched on.
    if (gameMode == 2 && (!TimeGiven || !inRange(level, TimeGiven->floatDataList.size()))) {
        backToMenu("stunt level " + std::to_string(level) + " has no time allowance");
        return;
    }

    switch (gameMode) {
        case 1:
            // A race has no time limit: the stunt clock is held and its display hidden, whatever
            // state the scene was stored in.
            if (CountDown) {
                CountDown->timerIsRunning = false;
                setActive(TimerDisplayObject, CountDown->timerIsRunning);
            }
            switchEnvironment(false, true);
            // Set before the helpers below, since placePlayer, spawnAIRiders and the effects calls
            // read Current_Level rather than the local index.
            Current_Level = level;
            levelData.levelObject[static_cast<size_t>(level)]->setActive(true);
            currentBike = bike;
            placePlayer(levelData);
            startRoutine(StartCountdown());
            spawnAIRiders();
            showLevelNumber();
            FirebaseInit::FirebaseLogEvent(levelEvent("start_race_levelno_"));
            break;
        case 2:
            switchEnvironment(true, false);
            Current_Level = level;
            StuntModeLevelData.levelObject[static_cast<size_t>(level)]->setActive(true);
            currentBike = bike;
            placePlayer(StuntModeLevelData);
            // Has to come after placePlayer: it ends by freezing the spawned bike, and with no
            // bike yet there would be nothing to hold still.
            ShowTaskPanel();
            ActivateControls();
            stopFxFrom(FxPlayer);
            showLevelNumber();
            FirebaseInit::FirebaseLogEvent(levelEvent("start_stunt_levelno_"));
            break;
        case 3:
            dl::RenderSettings::setAmbientSkyColor({0.6886792f, 0.6529459f, 0.6529459f, 1});
            // The three are switched together or not at all, so a missing reference cannot leave
            // the arena half set up.
            if (stuntTerrainEnv && environment && ArenaEnv) {
                stuntTerrainEnv->setActive(false);
                environment->setActive(false);
                ArenaEnv->setActive(true);
            }
            Current_Level = level;
            ArenaModeLevelData.levelObject[static_cast<size_t>(level)]->setActive(true);
            setObjectActive(m_bestTime, true);
            setActive(m_bestTimeDisplayContainer, true);
            setActive(m_currentTimeDisplayContainer, true);
            currentBike = bike;
            placePlayer(ArenaModeLevelData);
            ShowTaskPanel();
            ActivateControls();
            stopFxFrom(FxPlayer);
            // Arena levels show no level number.
            if (LevelNoDisplayText && LevelNoDisplayText->gameObject().parent()) LevelNoDisplayText->gameObject().parent()->setActive(false);
            FirebaseInit::FirebaseLogEvent(levelEvent("start_arena_levelno_"));
            break;
        case 4:
            setObjectActive(m_DirectionlLightChllengeMode, true);
            // Challenge levels use neither the stunt terrain nor the race environment, so both go
            // off.
            switchEnvironment(false, false);
            Current_Level = level;
            ChallengeModeLevelData.levelObject[static_cast<size_t>(level)]->setActive(true);
            stopFxFrom(FxPlayersChallengeMode);
            currentBike = bike;
            placePlayer(ChallengeModeLevelData);
            ShowTaskPanel();
            ActivateControls();
            showLevelNumber();
            FirebaseInit::FirebaseLogEvent(levelEvent("start_challenge_levelno_"));
            break;
    }
    // Placed after the switch because each case has by now filled m_selectedPlayer, the target the
    // camera is given.
    AssignCameraTarget();
    // Reached only when each check has passed and the level is built. start and update test it
    // before touching the scene.
    ready_ = true;
}

// The two flags are independent: stunt levels pass true and false, races false and true, challenge
// levels false twice.
void GameManager::switchEnvironment(bool stunt, bool race) {
    // Switched as a whole or not at all.
    if (!stuntTerrainEnv || !environment) return;
    stuntTerrainEnv->setActive(stunt);
    environment->setActive(race);
}

// Needs Current_Level and currentBike set and already range-checked, as neither lookup tests its
// index. Players holds templates; the spawned copy in m_selectedPlayer is the one that is frozen,
// moved and followed later.
void GameManager::placePlayer(const LevelInfo& cat) {
    const SpawnPoint& sp = cat.SpawnPointsData->spawnPoints[static_cast<size_t>(Current_Level)];
    m_selectedPlayer = dl::instantiate(*Players[static_cast<size_t>(currentBike)], sp.position, sp.rotation);
}

// Poses, riders and paths are matched by slot index: pose 2 gets rider 2 and path 2. awake has
// checked that riders and paths cover the poses, so only empty entries need handling here.
void GameManager::spawnAIRiders() {
    const auto& poses = levelData.AIpoint[static_cast<size_t>(Current_Level)].AI_SP;
    const auto& holders = levelData.AIpath[static_cast<size_t>(Current_Level)].AI_Path;
    const auto& riders = currentBike <= 2 ? levelData.DirtAIObject : levelData.AIObject;
    // A tool may ask for another number of riders; the extra ones repeat the level's slots.
    const RaceOverrides* over = dl::service<RaceOverrides>();
    // A negative aiRiders means no override, so the level's own pose count applies. Zero is a real
    // request and gives a race without AI riders.
    size_t count = over && over->aiRiders >= 0 ? static_cast<size_t>(over->aiRiders) : poses.size();
    // Without poses the modulo below would divide by zero, so even a requested count is dropped to
    // none.
    if (poses.empty()) count = 0;
    for (size_t k = 0; k < count; ++k) {
        size_t i = k % poses.size();
        GameObject* tpl = riders[i].get();
        GameObject* pose = poses[i].get();
        if (!tpl || !pose) {
            dl::Debug::warning("Race setup: AI slot " + std::to_string(i) + " has no rider or start pose");
            // One empty slot costs its own rider and not the whole race. With extra rows
            // requested, the same slot is skipped again in each row.
            continue;
        }
        // The integer division gives the row. With 5 poses and 12 riders, k = 7 takes slot 2 in
        // row 1 and stands one rowSpacing behind that pose, along its forward axis. Row 0 stays
        // exactly on the poses, and without an override the distance is 0.
        float back = static_cast<float>(k / poses.size()) * (over ? over->rowSpacing : 0.0f);
        GameObject* rider = dl::instantiate(*tpl, pose->position() - pose->forward() * back, pose->rotation());
        spawnedRiders.push_back(rider);
        auto* follower = rider->getComponent<dl::WaypointPathFollower>();
        GameObject* holder = holders[i].get();
        // The path lives in the scene, not in the rider template, so it is attached after
        // spawning. A rider without a follower, or a slot without a holder, still spawns but is
        // given no path here.
        if (follower && holder) follower->path = holder->getComponent<dl::WaypointPath>();
    }
}

void GameManager::showLevelNumber() {
    if (LevelNoDisplayText) LevelNoDisplayText->text = "Level: " + prefs::twoDigits(levelNumber());
}

// Covers the list from the current level's entry to its end, not just one entry: at level 3 in a
// list of 10 it reaches entries 3 to 9. A level beyond the end touches nothing. The clamp keeps a
// negative level from turning into a huge unsigned index.
void GameManager::stopFxFrom(const std::vector<Ref<::FxPlayer>>& list) {
    for (size_t i = static_cast<size_t>(std::max(Current_Level, 0)); i < list.size(); ++i)
        if (list[i]) list[i]->StopFx();
}

// Uses the same range as stopFxFrom, so the sets started at the finish are those silenced during
// set-up.
void GameManager::playFxFrom(const std::vector<Ref<::FxPlayer>>& list) {
    for (size_t i = static_cast<size_t>(std::max(Current_Level, 0)); i < list.size(); ++i)
        if (list[i]) list[i]->PlayFx();
}

// Shows 3, 2 and 1 for countdownTime seconds each, then hides the label; at 1 second a step it is
// gone after three. Only the label is driven: nothing here releases the bike or the riders. The
// waits run even when there is no label.
dl::Routine GameManager::StartCountdown() {
    setObjectActive(countdownText, true);
    for (int i = 3; i >= 1; --i) {
        if (countdownText) countdownText->text = std::to_string(i);
        co_await dl::waitSeconds(countdownTime);
    }
    if (countdownText) {
        countdownText->text.clear();
        countdownText->gameObject().setActive(false);
    }
}

void GameManager::start() {
    if (!ready_) return;  // set-up refused; the menu is on its way
    if (currentBike <= static_cast<int>(Players.size())) setActive(Bike_Cam, true);
    // Names that are to appear on the labels must have been stored by now. Later ones are shown
    // only if AssignAINames is called again.
    AssignAINames();
}

void GameManager::update() {
    if (!ready_) return;
    if (dl::Input::getKeyDown(dl::Key::C)) CompleteFunction();

    // The decision countdown of a race.
    if (prefs::getInt(Keys::GameMode) == 1 && (aiDecision || playerDecision)) {
        timer -= dl::Time::deltaTime();
        int shown = static_cast<int>(dl::roundHalfEven(timer));
        if (decisionText) decisionText->text = std::to_string(shown);
        if (shown <= 0) {
            setActive(textBG, false);
            setObjectActive(decisionText, false);
            if (aiDecision) {
                aiDecision = playerDecision = false;
                FailLevel("riders");
            } else if (playerDecision) {
                aiDecision = playerDecision = false;
                levelDecided = true;
                CompleteFunction();
            }
        }
    }
}

void GameManager::ActivateControls() {
    if (currentBike <= static_cast<int>(Players.size())) setActive(Bike_Controlls, true);
}

// Used by modes 2 to 4 before the ride. The bike stays frozen from here until ContinueBtn releases
// it, so the player can read the objective without rolling off.
void GameManager::ShowTaskPanel() {
    if (m_MissionText) {
        switch (gameMode) {
            case 2: m_MissionText->text = "your objective is to reach finish line within given time press continue to start..!!!"; break;
            case 3: m_MissionText->text = "Clear all checkpoints and reach the finish line fast! Beat your best time!"; break;
            case 4: m_MissionText->text = "Push your limits! Navigate the toughest tracks and prove you\u2019re the ultimate rider!"; break;
            default: break;
        }
    }
    if (m_TaskPanel) {
        m_TaskPanel->setActive(true);
        // Starts from nothing and, after 1.5 seconds, grows to full size with a slight overshoot.
        // An earlier tween is killed first, since two of them would fight over the same scale.
        m_TaskPanel->localScale = {0, 0, 0};
        taskTween_.kill();
        taskTween_ = dl::Tweens::scale(*m_TaskPanel, dl::Vec3::one(), 0.5f).setEase(dl::Ease::OutBack).setDelay(1.5f);
    }
    SetisKinematic(true);
}

// Releases the bike that ShowTaskPanel froze and starts the clock of the mode, if it has one: the
// best-time run in mode 3, the allowance in mode 2. Neither clock runs while the objective is
// being read.
void GameManager::ContinueBtn() {
    SetisKinematic(false);
    if (gameMode == 3) {
        if (m_bestTime) m_bestTime->StartTimer();
        setActive(m_TaskPanel, false);
    } else if (gameMode == 2) {
        StartCountdownTimer();
    }
}

void GameManager::StartCountdownTimer() {
    if (CountDown) {
        const auto* list = TimeGiven ? &TimeGiven->floatDataList : nullptr;
        if (list && Current_Level >= 0 && static_cast<size_t>(Current_Level) < list->size()) {
            // The allowance goes in before the timer is set running, so the countdown never starts
            // from the component's default of 10. Calling this again gives the full allowance
            // back.
            CountDown->timeRemaining = (*list)[static_cast<size_t>(Current_Level)];
            CountDown->timerIsRunning = true;
        } else {
            dl::Debug::warning("Race setup: no time allowance for level " + std::to_string(Current_Level));
        }
    }
    setActive(TimerDisplayObject, true);
}

// Follow and look-at both take the spawned bike, so this must run again if m_selectedPlayer is
// ever replaced.
void GameManager::AssignCameraTarget() {
    if (!m_VirtualCam) return;
    m_VirtualCam->follow = m_selectedPlayer;
    m_VirtualCam->lookAt = m_selectedPlayer;
}

void GameManager::SetisKinematic(bool isKinematic) {
    auto* rb = m_selectedPlayer ? m_selectedPlayer->getComponent<dl::Rigidbody>() : nullptr;
    if (!rb) return;
    // Cleared in both directions: a bike being held keeps no motion, and a released one starts
    // from rest instead of resuming an old speed.
    rb->velocity = {};
    rb->angularVelocity = {};
    rb->isKinematic = isKinematic;
}

// ---- finish and AI riders -----------------------------------------------------------------------

void GameManager::StoreAIName(std::string aiName) { aiNames.push_back(std::move(aiName)); }

// Each call counts one arrival. Only the call that brings the count to exactly the list's size can
// start the losing countdown, so later arrivals do not show it again. With 5 entries that is the
// fifth call; if the player's countdown is already running at that moment, it keeps the win.
void GameManager::AI_Decision() {
    ++aiCounter;
    // Counted against the race catalogue's list whatever set of riders was spawned.
    if (!playerDecision && !levelDecided && aiCounter == static_cast<int>(levelData.AIObject.size())) {
        aiDecision = true;
        setActive(textBG, true);
        setObjectActive(decisionText, true);
    }
}

// The player's finish. In a race it only starts the decision countdown, and update completes the
// level when that runs out. Modes 2 to 4 have no rivals to wait for and go straight into the fade
// sequence.
void GameManager::Player_Decision() {
    if (levelDecided) {
        setActive(Bike_Controlls, false);
        return;
    }
    // In a race whose AI countdown is already running, this test fails and the switch has no case
    // for mode 1. Only the controls are then hidden, and the countdown goes on to LevelFailed.
    if (!aiDecision && gameMode <= 1) {
        aiDecision = false;
        playerDecision = true;
        setActive(textBG, true);
        setObjectActive(decisionText, true);
    } else {
        switch (gameMode) {
            case 2:
                // Stopped before the fade, or the allowance could run out during the finish
                // sequence and fail a level already won.
                if (CountDown) CountDown->timerIsRunning = false;
                StartFadingIn();
                playFxFrom(FxPlayer);
                break;
            case 3:
                // The run ends at the finish, before the completion screen reads the best time.
                if (m_bestTime) m_bestTime->StopTimer();
                playFxFrom(FxPlayer);
                StartFadingIn();
                break;
            case 4:
                playFxFrom(FxPlayersChallengeMode);
                StartFadingIn();
                break;
            default: break;
        }
    }
    setActive(Bike_Controlls, false);
}

void GameManager::AssignAINames() {
    const auto& riders = currentBike > static_cast<int>(Players.size()) ? levelData.DirtAIObject : levelData.AIObject;
    size_t n = std::min(aiNames.size(), levelData.AIObject.size());
    for (size_t i = 0; i < n && i < riders.size(); ++i) {
        if (dl::Text* label = riderLabel(riders[i].get())) label->text = aiNames[i];
        dl::Debug::log(aiNames[i]);
    }
}

// ---- outcome ------------------------------------------------------------------------------------

void GameManager::CompleteFunction() {
    // Reached from update when a race is won and from PunchText at the end of the fade sequence.
    // Unlocking and button states are settled here at once; the panel and the coins follow a
    // second later in LevelComplete.
    const prefs::ModeInfo* mode = prefs::modeByNumber(gameMode);
    if (!mode) return;
    dl::Button* next = buttonOn(NextBtn);
    // The arena does not move on to a next level: finishing unlocks nothing and offers a restart
    // in place of the next button.
    if (gameMode == 3) {
        if (next) next->interactable = false;
        if (m_RestartBtn) {
            m_RestartBtn->gameObject().setActive(true);
            m_RestartBtn->interactable = true;
        }
    } else {
        // The level count lets unlockNext recognise the last level. Raised enables the next button
        // and AtLastLevel disables it; with a further result the button keeps the state it had.
        auto r = prefs::unlockNext(*mode, static_cast<int>(catalogue()->levelObject.size()));
        if (next && r == prefs::Unlock::Raised) next->interactable = true;
        if (next && r == prefs::Unlock::AtLastLevel) next->interactable = false;
    }
    dl::Debug::log("complete");
    // The delayed call holds a reference that it tests first, so it lapses if the manager is gone
    // when the second is up. The other callbacks in this class follow the same pattern.
    Ref<GameManager> self(this);
    invoke(1.0f, [self] {
        if (self) self->LevelComplete();
    });
    FirebaseInit::FirebaseLogEvent(std::string("complete_") + mode->word + "_levelno_" + std::to_string(levelNumber()));
}

// Fills the result panel and pays the reward. Each call credits coins again, so it belongs once at
// the end of a completion.
void GameManager::LevelComplete() {
    setActive(CompletePanel, true);
    if (gameMode == 1) {
        std::string player = prefs::getString(Keys::PlayerName);
        // Rows are filled only as far as there are names, in the order the names were stored. With
        // 4 names and 6 rows, the last two rows are hidden.
        size_t n = std::min(aiNames.size(), ai_name.size());
        for (size_t i = 0; i < ai_name.size(); ++i) {
            dl::Text* rank = at(ai_Rank, static_cast<int>(i));
            dl::Text* name = ai_name[i].get();
            dl::Text* score = at(ai_Score, static_cast<int>(i));
            if (i < n) {
                // The reward falls by 20 a place: index 0 gets 100, and index 2 gets 60 next to
                // rank 3.
                int points = 100 - 20 * static_cast<int>(i);
                if (rank) rank->text = prefs::twoDigits(static_cast<int>(i) + 1);
                if (name) name->text = aiNames[i];
                if (score) score->text = std::to_string(points);
                // The player's row is found by comparing the shown name with the stored player
                // name. Coins are paid only if that name is among the rows filled; the other rows
                // just display their points.
                if (name && name->text == player) {
                    prefs::creditCoins(points);
                    // Keeps the size of this payout, not a running total. DoubleRewardedGranted
                    // reads it back to pay the same amount again.
                    dl::Prefs::setInt(Keys::CoinsCollected, points);
                }
            } else {
                if (name) name->gameObject().setActive(false);
                if (rank) rank->gameObject().setActive(false);
                if (score) score->gameObject().setActive(false);
            }
        }
    } else if (gameMode >= 2 && gameMode <= 4) {
        setActive(m_StatsObjRace, false);
        // The widget names do not follow the mode names: mode 2 uses the Offroad section and coins
        // text, mode 4 the Stunt ones. DoubleRewardedGranted relies on the same pairing.
        Ref<GameObject> section = gameMode == 2 ? m_StatsObjOffroad : gameMode == 3 ? m_StatsObjArena : m_StatsObjStunt;
        const Ref<dl::Text>& coins = gameMode == 2 ? m_OffroadCoinsReward : gameMode == 3 ? m_CoinsTextDisplayArena : m_StuntCoinsReward;
        setActive(section, true);
        prefs::creditCoins(100);
        dl::Prefs::setInt(Keys::CoinsCollected, 100);
        if (coins) coins->text = "100";
        if (gameMode == 3 && m_BestTimeTextDisplay) {
            // The arena comes from its own preference, not from Current_Level, and without a key
            // for it the text stays as it is. Player_Decision has stopped the run well before this
            // read.
            if (const char* key = prefs::bestTimeKey(prefs::getInt(Keys::Arena)))
                m_BestTimeTextDisplay->text = prefs::formatBestTime(prefs::getFloat(key));
        }
    }
    DisableFadeinCompletePanel();
}

void GameManager::LevelFailed() {
    // A level fails once, however many ways it fails (a second water volume, water during the
    // riders' countdown, the countdown after water): the fail panel, its event and its ad once.
    if (levelFailed) return;
    // levelDecided is set along with the failure, so a bike that still crosses the line afterwards
    // starts no completion: Player_Decision then only hides the controls.
    levelFailed = levelDecided = true;
    // A failed race has nothing left to count down to.
    if (aiDecision || playerDecision) {
        aiDecision = playerDecision = false;
        setActive(textBG, false);
        setObjectActive(decisionText, false);
    }
    setActive(FailPanel, true);
    setActive(Bike_Controlls, false);
    if (gameMode == 2) {
        if (CountDown && CountDown->timerIsRunning) CountDown->timerIsRunning = false;
        FirebaseInit::FirebaseLogEvent(levelEvent("fail_stunt_levelno_"));
    } else {
        FirebaseInit::FirebaseLogEvent(levelEvent("fail_race_levelno_"));
    }
}

void GameManager::FailLevel(std::string reason) {
    if (levelFailed) return;
    failReason = std::move(reason);
    LevelFailed();
}

// First link of the finish chain: StartFadingIn, ResetPlayerPosition, SetFadeinImageOff, Fading,
// PunchText, CompleteFunction. Each step schedules the next, and a missing widget skips only its
// own animation, so the level still completes. With the widgets present, the complete text appears
// 5 seconds after the finish, or 6.5 in mode 3.
void GameManager::StartFadingIn() {
    Ref<GameManager> self(this);
    if (!m_fadeInImage) {
        ResetPlayerPosition();
        return;
    }
    m_fadeInImage->gameObject().setActive(true);
    // A fade still running is dropped, so a second finish restarts it rather than letting two
    // fades each go on to move the bike.
    fadeTween_.kill();
    fadeTween_ = fadeIn(m_fadeInImage->gameObject(), 1.5f, [self] {
        if (self) self->ResetPlayerPosition();
    });
}

// Runs when the image is fully opaque, so the jump to the finish pose is not seen. Modes 2 and 4
// pick the pose by the level index in the preferences. With no pose, the bike stays where it is
// and the chain carries on.
void GameManager::ResetPlayerPosition() {
    GameObject* pose = nullptr;
    if (gameMode == 2) pose = at(m_finishPos, prefs::getInt(Keys::CurrentStuntLvlIndex));
    else if (gameMode == 3) pose = ArenaEndPos.get();
    else if (gameMode == 4) pose = at(m_FinishPosChallengeMode, prefs::getInt(Keys::CurrentChallengeLvlIndex));
    if (pose && m_selectedPlayer) m_selectedPlayer->setPose(pose->position(), pose->rotation());
    Ref<GameManager> self(this);
    // The image stays opaque for another half second after the move. FinishCamera takes over while
    // it sees that opaque image, so cutting this wait short narrows its chance to switch unseen.
    invoke(0.5f, [self] {
        if (self) self->SetFadeinImageOff();
    });
}

void GameManager::SetFadeinImageOff() {
    if (m_fadeInImage && m_fadeInImage->gameObject().activeSelf()) m_fadeInImage->gameObject().setActive(false);
    Ref<GameManager> self(this);
    // This is how long the bike is on view at the finish before the next fade: 3 seconds in mode
    // 3, 1.5 in the others.
    invoke(gameMode == 3 ? 3.0f : 1.5f, [self] {
        if (self) self->Fading();
    });
}

void GameManager::Fading() {
    Ref<GameManager> self(this);
    if (!m_fadeInPanel) {
        PunchText();
        return;
    }
    m_fadeInPanel->setActive(true);
    panelTween_.kill();
    // The text waits for the panel to finish fading in, so it appears over a covered view.
    panelTween_ = fadeIn(*m_fadeInPanel, 1.5f, [self] {
        if (self) self->PunchText();
    });
}

void GameManager::PunchText() {
    Ref<GameManager> self(this);
    // Without the text there is no animation to wait for, and completion has to be called directly
    // or the level would never end.
    if (!m_completeText) {
        CompleteFunction();
        return;
    }
    GameObject& g = m_completeText->gameObject();
    g.setActive(true);
    punchTween_.kill();
    punchTween_ = dl::Tweens::punchScale(g, {0.5f, 0.5f, 0.5f}, 1.0f, 1, 1.0f).onComplete([self] {
        if (self) self->CompleteFunction();
    });
}

// Clears what Fading and PunchText switched on. Called at the end of LevelComplete, when the
// complete panel is already active.
void GameManager::DisableFadeinCompletePanel() {
    setActive(m_fadeInPanel, false);
    setObjectActive(m_completeText, false);
}

void GameManager::OnClickNext() {
    // OnClickPause leaves the time scale at 0, and the level about to load must not start frozen.
    // Retry and main menu reset it for the same reason.
    dl::Time::setTimeScale(1);
    if (gameMode == 3) return;
    const prefs::ModeInfo* mode = prefs::modeByNumber(gameMode);
    if (!mode || !mode->highestUnlockedKey) return;
    // At the highest unlocked level (the last of a finished mode) the same level loads again.
    if (Current_Level < prefs::getInt(mode->highestUnlockedKey)) ++Current_Level;
    // awake reads the level back from this key when the scene reloads, so it must be stored before
    // the load. With level index 3 and the highest unlocked at 5, index 4 is stored; with the
    // highest at 3, index 3 is stored again.
    dl::Prefs::setInt(mode->currentLevelKey, Current_Level);
    dl::SceneManager::loadScene(dl::SceneManager::activeSceneName());
}

// The stored level and bike are left alone, so awake rebuilds the same ride from the same
// preferences.
void GameManager::OnClickRetry() {
    dl::Time::setTimeScale(1);
    dl::SceneManager::loadScene(dl::SceneManager::activeSceneName());
    if (gameMode == 1 || gameMode == 2) FirebaseInit::FirebaseLogEvent(levelEvent("restart_race_levelno_"));
}

void GameManager::OnClickMainMenu() {
    dl::Time::setTimeScale(1);
    dl::SceneManager::loadScene(kMainMenu);
}

void GameManager::OnClickSaveReplay() {
    ReplayRecorder* rec = ReplayRecorder::active();
    // Preset for the case without a recorder, where keepLast is not called and cannot supply a
    // reason of its own. An empty result from keepLast counts as not saved.
    std::string error = "there is no recorder";
    if (!rec || rec->keepLast(dl::replay::KeptBy::Player, error).empty()) {
        dl::Debug::warning("Replay not saved: " + error);
        return;
    }
    // Both panels' buttons say so: the ride is kept once.
    for (const dl::Ref<dl::GameObject>& panel : {CompletePanel, FailPanel}) {
        // The button is found by its object name in the scene. Renaming it there leaves the replay
        // saved but the button unchanged, with no warning.
        dl::GameObject* b = panel ? panel->findChild("SaveReplayButton") : nullptr;
        if (!b) continue;
        if (auto* button = b->getComponent<dl::Button>()) button->interactable = false;
        if (auto* label = b->getComponentInChildren<dl::Text>()) label->text = "Replay saved";
    }
}

void GameManager::OnClickWatchReplay() {
    // The recorder only takes the request here; with none active, the click has no effect.
    if (ReplayRecorder* rec = ReplayRecorder::active()) rec->requestWatch();
}

// Whoever closes the pause must set the scale back to 1. Resume, next, retry and main menu each do
// so themselves.
void GameManager::OnClickPause() {
    setActive(PausedPanel, true);
    dl::Time::setTimeScale(0);
    FirebaseInit::FirebaseLogEvent("pause_btn_click");
}

void GameManager::OnClickResume() {
    dl::Time::setTimeScale(1);
    setActive(PausedPanel, false);
}

// Takes object and positions from the race catalogue whatever the mode, and does nothing when
// either is missing. Each call spawns a new copy that is not kept here, so two calls leave two in
// the scene.
void GameManager::ConfetiFx() {
    GameObject* pose = at(levelData.ConfettiPos, Current_Level);
    if (!levelData.ConfettiObject || !pose) return;
    dl::instantiate(*levelData.ConfettiObject, pose->position(), pose->rotation());
}

// ---- recovery -----------------------------------------------------------------------------------

void GameManager::ResetVehicle() {
    // Recovers the bike where it stands instead of at a spawn pose. Both velocities are cleared
    // first, or it would go on sliding or tumbling after being set upright.
    GameObject* bike = m_selectedPlayer.get();
    if (!bike) return;
    if (auto* rb = bike->getComponent<dl::Rigidbody>()) {
        rb->velocity = {};
        rb->angularVelocity = {};
    }
    // Upright on its heading, 2 units up: the bike drops back onto its wheels.
    float heading = bike->eulerAngles().y;
    bike->setPosition(bike->position() + dl::Vec3::up() * 2.0f);
    // Only the turn about the vertical axis is kept. A bike lying at pitch 20, heading 90, roll
    // 170 comes back level and still facing 90.
    bike->setRotation(dl::Quat::angleAxis(heading, dl::Vec3::up()));
}

// ---- ad-backed rewards --------------------------------------------------------------------------

void GameManager::WatchADToSkipLevel() {
    // Without an ads manager or its rewarded part the click does nothing. The level is skipped
    // only from the callback, never by the request itself.
    auto& ads = AdsManager::Instance;
    if (!ads || !ads->rewardedManager) return;
    Ref<GameManager> self(this);
    ads->rewardedManager->RequestRewarded([self] {
        if (self) self->SkipLevel();
    }, RewardedPlacements::Rewarded_Skip_Level);
}

void GameManager::WatchADToDoubleUpReward() {
    auto& ads = AdsManager::Instance;
    if (!ads || !ads->rewardedManager) return;
    Ref<GameManager> self(this);
    // The coins are paid in the callback, so asking for the ad changes no balance. CoinsCollected
    // must by then hold the payout from LevelComplete.
    ads->rewardedManager->RequestRewarded([self] {
        if (self) self->DoubleRewardedGranted();
    }, RewardedPlacements::Rewarded_Complete_Reward);
}

// Unlocks and reports but loads nothing: it shows the button that leads on and disables the ad
// button so the skip is not requested twice. Mode 3 has no unlocking, so there only the buttons
// change.
void GameManager::SkipLevel() {
    const prefs::ModeInfo* mode = prefs::modeByNumber(gameMode);
    if (mode && gameMode != 3) {
        // Skipping is completion without the ride: the same unlocking rule.
        prefs::unlockNext(*mode, static_cast<int>(catalogue()->levelObject.size()));
        FirebaseInit::FirebaseLogEvent(std::string("skip_") + mode->word + "_levelno_" + std::to_string(levelNumber()));
    }
    setObjectActive(SkipLevelNextBtn, true);
    if (WatchAdSkipLevelBtn) WatchAdSkipLevelBtn->interactable = false;
}

// Pays the last payout a second time rather than doubling the balance. After a reward of 80,
// another 80 is credited and the panel shows 160.
void GameManager::DoubleRewardedGranted() {
    // Disabled before paying, so the same result cannot be doubled again from this button.
    if (TwoXRewardBtn) TwoXRewardBtn->interactable = false;
    int32_t paid = prefs::getInt(Keys::CoinsCollected);
    prefs::creditCoins(paid);
    // Doubled in 64 bits, since twice a large 32-bit amount could overflow before it is turned
    // into text.
    std::string shown = std::to_string(2 * static_cast<int64_t>(paid));
    switch (gameMode) {
        case 1: {
            std::string player = prefs::getString(Keys::PlayerName);
            size_t n = std::min(aiNames.size(), ai_name.size());
            for (size_t i = 0; i < n; ++i) {
                dl::Text* name = ai_name[i].get();
                dl::Text* score = at(ai_Score, static_cast<int>(i));
                // Finds the player's row by the name LevelComplete wrote into it, so the result
                // panel must be filled first. Other riders' scores stay as they were.
                if (name && score && name->text == player) score->text = shown;
            }
            break;
        }
        case 2: if (m_OffroadCoinsReward) m_OffroadCoinsReward->text = shown; break;
        case 3: if (m_CoinsTextDisplayArena) m_CoinsTextDisplayArena->text = shown; break;
        case 4: if (m_StuntCoinsReward) m_StuntCoinsReward->text = shown; break;
        default: break;
    }
    // Saved straight away, so the extra coins do not depend on a later save.
    dl::Prefs::save();
}

DL_DESCRIBE(GameManager, dl::Component) {
    d.field("levelData", &GameManager::levelData)
        .field("StuntModeLevelData", &GameManager::StuntModeLevelData)
        .field("ArenaModeLevelData", &GameManager::ArenaModeLevelData)
        .field("ChallengeModeLevelData", &GameManager::ChallengeModeLevelData)
        .field("Current_Level", &GameManager::Current_Level)
        .field("CompletePanel", &GameManager::CompletePanel)
        .field("FailPanel", &GameManager::FailPanel)
        .field("PausedPanel", &GameManager::PausedPanel)
        .field("Players", &GameManager::Players)
        .field("currentBike", &GameManager::currentBike)
        .field("Bike_Controlls", &GameManager::Bike_Controlls)
        .field("Bike_Cam", &GameManager::Bike_Cam)
        .field("NextBtn", &GameManager::NextBtn)
        .field("environment", &GameManager::environment)
        .field("stuntTerrainEnv", &GameManager::stuntTerrainEnv)
        .field("ArenaEnv", &GameManager::ArenaEnv)
        .field("aiCounter", &GameManager::aiCounter)
        .field("aiNames", &GameManager::aiNames)
        .field("ai_Rank", &GameManager::ai_Rank)
        .field("ai_name", &GameManager::ai_name)
        .field("ai_Score", &GameManager::ai_Score)
        .field("decisionText", &GameManager::decisionText)
        .field("textBG", &GameManager::textBG)
        .field("aiDecision", &GameManager::aiDecision)
        .field("playerDecision", &GameManager::playerDecision)
        .field("levelDecided", &GameManager::levelDecided)
        .field("levelFailed", &GameManager::levelFailed)
        .field("failReason", &GameManager::failReason)
        .field("timer", &GameManager::timer)
        .staticField("Instance", &GameManager::Instance)
        .field("gameMode", &GameManager::gameMode)
        .field("CountDown", &GameManager::CountDown)
        .field("TimerDisplayObject", &GameManager::TimerDisplayObject)
        .field("LevelNoDisplayText", &GameManager::LevelNoDisplayText)
        .field("TimeGiven", &GameManager::TimeGiven)
        .field("FxPlayer", &GameManager::FxPlayer)
        .field("FxPlayersChallengeMode", &GameManager::FxPlayersChallengeMode)
        .field("countdownText", &GameManager::countdownText)
        .field("countdownTime", &GameManager::countdownTime)
        .field("m_fadeInPanel", &GameManager::m_fadeInPanel)
        .field("m_completeText", &GameManager::m_completeText)
        .field("m_finishPos", &GameManager::m_finishPos)
        .field("m_FinishPosChallengeMode", &GameManager::m_FinishPosChallengeMode)
        .field("m_fadeInImage", &GameManager::m_fadeInImage)
        .field("m_selectedPlayer", &GameManager::m_selectedPlayer)
        .field("m_bestTime", &GameManager::m_bestTime)
        .field("m_bestTimeDisplayContainer", &GameManager::m_bestTimeDisplayContainer)
        .field("m_currentTimeDisplayContainer", &GameManager::m_currentTimeDisplayContainer)
        .field("SkipLevelNextBtn", &GameManager::SkipLevelNextBtn)
        .field("WatchAdSkipLevelBtn", &GameManager::WatchAdSkipLevelBtn)
        .field("TwoXRewardBtn", &GameManager::TwoXRewardBtn)
        .field("ArenaEndPos", &GameManager::ArenaEndPos)
        .field("m_TaskPanel", &GameManager::m_TaskPanel)
        .field("m_MissionText", &GameManager::m_MissionText)
        .field("m_CoinsTextDisplayArena", &GameManager::m_CoinsTextDisplayArena)
        .field("m_BestTimeTextDisplay", &GameManager::m_BestTimeTextDisplay)
        .field("m_OffroadCoinsReward", &GameManager::m_OffroadCoinsReward)
        .field("m_StuntCoinsReward", &GameManager::m_StuntCoinsReward)
        .field("m_StatsObjRace", &GameManager::m_StatsObjRace)
        .field("m_StatsObjArena", &GameManager::m_StatsObjArena)
        .field("m_StatsObjOffroad", &GameManager::m_StatsObjOffroad)
        .field("m_StatsObjStunt", &GameManager::m_StatsObjStunt)
        .field("m_RestartBtn", &GameManager::m_RestartBtn)
        .field("m_VirtualCam", &GameManager::m_VirtualCam)
        .field("m_CurrentTimeTextDisplay", &GameManager::m_CurrentTimeTextDisplay)
        .field("m_DirectionlLightChllengeMode", &GameManager::m_DirectionlLightChllengeMode)
        .field("spawnedRiders", &GameManager::spawnedRiders);
    d.op("ActivateControls", &GameManager::ActivateControls)
        .op("ShowTaskPanel", &GameManager::ShowTaskPanel)
        .op("ContinueBtn", &GameManager::ContinueBtn)
        .op("StartCountdownTimer", &GameManager::StartCountdownTimer)
        .op("AssignCameraTarget", &GameManager::AssignCameraTarget)
        .op("SetisKinematic", &GameManager::SetisKinematic)
        .op("StoreAIName", &GameManager::StoreAIName)
        .op("AI_Decision", &GameManager::AI_Decision)
        .op("Player_Decision", &GameManager::Player_Decision)
        .op("AssignAINames", &GameManager::AssignAINames)
        .op("CompleteFunction", &GameManager::CompleteFunction)
        .op("LevelComplete", &GameManager::LevelComplete)
        .op("LevelFailed", &GameManager::LevelFailed)
        .op("FailLevel", &GameManager::FailLevel)
        .op("StartFadingIn", &GameManager::StartFadingIn)
        .op("ResetPlayerPosition", &GameManager::ResetPlayerPosition)
        .op("SetFadeinImageOff", &GameManager::SetFadeinImageOff)
        .op("Fading", &GameManager::Fading)
        .op("PunchText", &GameManager::PunchText)
        .op("DisableFadeinCompletePanel", &GameManager::DisableFadeinCompletePanel)
        .op("OnClickNext", &GameManager::OnClickNext)
        .op("OnClickRetry", &GameManager::OnClickRetry)
        .op("OnClickMainMenu", &GameManager::OnClickMainMenu)
        .op("OnClickSaveReplay", &GameManager::OnClickSaveReplay)
        .op("OnClickWatchReplay", &GameManager::OnClickWatchReplay)
        .op("OnClickPause", &GameManager::OnClickPause)
        .op("OnClickResume", &GameManager::OnClickResume)
        .op("ConfetiFx", &GameManager::ConfetiFx)
        .op("ResetVehicle", &GameManager::ResetVehicle)
        .op("WatchADToSkipLevel", &GameManager::WatchADToSkipLevel)
        .op("WatchADToDoubleUpReward", &GameManager::WatchADToDoubleUpReward)
        .op("SkipLevel", &GameManager::SkipLevel)
        .op("DoubleRewardedGranted", &GameManager::DoubleRewardedGranted);
}
