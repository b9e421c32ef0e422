#include "apps/dustline/LevelStart.h"

#include <ostream>

#include "content/AutoplayBot.h"
#include "core/PrefKeys.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/scene/Scenes.h"
#include "game/GameManager.h"
#include "menu/UI_Manager.h"
#include "platform/Prefs.h"
#include "platform/Time.h"

namespace dl {

namespace {

const char* const kGroundNames[] = {"Green", "Snow", "Desert"};

const LevelInfo& catalogueOf(const GameManager& gm, int mode) {
    switch (mode) {
        case 2: return gm.StuntModeLevelData;
        case 3: return gm.ArenaModeLevelData;
        case 4: return gm.ChallengeModeLevelData;
        default: return gm.levelData;
    }
}

std::string capitalised(const char* word) {
    std::string s = word;
    if (!s.empty()) s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}

// The arena's ground is the menu's choice: it sets the ground texture of the material the race
// scene's arena shares, and the ground's best-time key. The menu makes it, as the player would; a
// first start keeps its name panel for the player's first real visit.
void chooseGround(Engine& engine, int ground) {
    const bool firstStart = !Prefs::hasKey(Keys::FirstTime);
    const int32_t firstTime = prefs::getInt(Keys::FirstTime);
    if (engine.scenes().loadNow("MainMenu"))
        if (auto* ui = findObjectOfType<UI_Manager>(true)) ui->ArenaMode(ground);
    if (firstStart) Prefs::store().deleteKey(Keys::FirstTime);
    else Prefs::setInt(Keys::FirstTime, firstTime);
}

}  // namespace

bool startLevel(Engine& engine, const Options& o, std::string& message) {
    const int mode = o.mode == 0 ? 1 : o.mode;
    const prefs::ModeInfo* info = prefs::modeByNumber(mode);
    if (!info) {
        message = "there is no mode " + std::to_string(mode);
        return false;
    }
    // The menu's hand-over: the mode number, that mode's current level and the arena ground, whose
    // own course is the arena level unless --level named one.
    int level = o.level;
    int ground = o.ground >= 0 ? o.ground : prefs::getInt(Keys::Arena);
    if (ground < 0 || ground > 2) ground = 0;
    if (mode == 3 && o.levelFromGround) level = ground + 1;
    Prefs::setInt(Keys::GameMode, mode);
    Prefs::setInt(info->currentLevelKey, level - 1);
    bool echo = engine.log().echoToStderr;
    engine.log().echoToStderr = false;
    if (mode == 3) chooseGround(engine, ground);
    // A first start that never met the menu's name panel rides under a stand-in name; the menu still
    // asks for the real one on its first visit.
    if (Prefs::getString(Keys::PlayerName).empty()) Prefs::setString(Keys::PlayerName, "You");

    bool loaded = engine.scenes().loadNow("GamePlayOffRoad");
    engine.log().echoToStderr = echo;
    GameManager* gm = GameManager::Instance.get();
    if (loaded && gm && gm->m_selectedPlayer && gm->gameMode == mode && gm->Current_Level == level - 1) return true;
    size_t levels = gm ? catalogueOf(*gm, mode).levelObject.size() : 0;
    message = std::string("there is no ") + info->word + " level " + std::to_string(level) + " (the game has " +
              std::to_string(levels) + ")";
    return false;
}

int runAutoplayLevel(Engine& engine, const Options& o, std::ostream& out, std::ostream& err) {
    const int mode = o.mode == 0 ? 1 : o.mode;
    std::string message;
    if (!findObjectOfType<AutoplayBot>()) AutoplayBot::install();
    if (!startLevel(engine, o, message)) {
        err << "dustline: " << message << "\n";
        return 2;
    }
    const char* bestKey = mode == 3 ? prefs::bestTimeKey(prefs::getInt(Keys::Arena)) : nullptr;
    const int32_t coinsBefore = prefs::getInt(Keys::Coin);
    const float bestBefore = bestKey ? Prefs::getFloat(bestKey, kFloatMax) : kFloatMax;

    // The ride is timed on the game's clock from the task panel's continue to the finish line,
    // the span the arena's own clock measures.
    double startedAt = -1, finishedAt = -1;
    auto step = [&](double dt) {
        engine.frame(dt);
        GameManager* gm = GameManager::Instance.get();
        auto* bot = findObjectOfType<AutoplayBot>();
        if (!gm) return;
        if (startedAt < 0 && bot && bot->continuePressed) startedAt = Time::time();
        if (startedAt >= 0 && finishedAt < 0 && gm->Bike_Controlls && !gm->Bike_Controlls->activeInHierarchy())
            finishedAt = Time::time();
    };
    AutoplayBot::RaceResult r = AutoplayBot::rideToEnd(engine, o.fps, 300, step);
    GameManager* gm = GameManager::Instance.get();
    if (!gm || !r.ended) {
        out << "the " << modeWord(mode) << " level did not end\n";
        return 1;
    }
    if (mode == 1) {
        out << "Race level " << o.level << "\n";
        AutoplayBot::printFinishTable(out, r.won);
        return r.won ? 0 : 1;
    }
    out << capitalised(modeWord(mode)) << " level " << gm->Current_Level + 1;
    if (mode == 3) {
        int ground = prefs::getInt(Keys::Arena);
        out << " (" << kGroundNames[ground >= 0 && ground < 3 ? ground : 0] << ")";
    }
    out << (r.won ? " complete" : " lost") << "\n";
    if (startedAt >= 0 && finishedAt >= startedAt)
        out << "Time       " << prefs::formatF2(static_cast<float>(finishedAt - startedAt)) << "s\n";
    if (mode == 2 && gm->CountDown && gm->TimeGiven) {
        const auto& given = gm->TimeGiven->floatDataList;
        size_t i = static_cast<size_t>(o.level - 1);
        if (i < given.size())
            out << "Time left  " << prefs::formatF2(gm->CountDown->timeRemaining) << "s of " << prefs::formatF2(given[i]) << "s\n";
    }
    if (bestKey) {
        float best = Prefs::getFloat(bestKey, kFloatMax);
        out << "Best       " << prefs::formatBestTime(best) << (best < bestBefore ? ", a new best" : "") << "\n";
    }
    if (r.won) out << "Coins      +" << prefs::getInt(Keys::Coin) - coinsBefore << "\n";
    return r.won ? 0 : 1;
}

}  // namespace dl
