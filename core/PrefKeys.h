// Every value the game keeps between runs: one declared table of keys with their types and
// absent values, the per-mode rows, and the two shared rules that change progress and coins.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/GameModes.h"
#include "platform/Prefs.h"

namespace Keys {
// Progress, coins and bikes.
inline constexpr const char* GameMode = "GameMode";
inline constexpr const char* CurrentLvlIndex = "CurrentLvlIndex";
inline constexpr const char* CurrentStuntLvlIndex = "CurrentStuntLvlIndex";
inline constexpr const char* CurrentArenaLvlIndex = "CurrentArenaLvlIndex";
inline constexpr const char* CurrentChallengeLvlIndex = "CurrentChallengeLvlIndex";
inline constexpr const char* HighSelected = "HighSelected";
inline constexpr const char* HighStuntLevelSelected = "HighStuntLevelSelected";
inline constexpr const char* HighChallengeLevelSelected = "HighChallengeLevelSelected";
inline constexpr const char* Selected = "Selected";
inline constexpr const char* Coin = "coin";
inline constexpr const char* CoinsCollected = "CoinsCollected";
inline constexpr const char* Arena = "Arena";
inline constexpr const char* GreenBestTime = "GreenBestTime";
inline constexpr const char* SnowBestTime = "SnowBestTime";
inline constexpr const char* DesertBestTime = "DesertBestTime";
// Profile and settings.
inline constexpr const char* PlayerName = "PlayerName";
inline constexpr const char* FirstTime = "FirstTime";
inline constexpr const char* MusicVolume = "MusicVolume";
inline constexpr const char* ButtonSoundVolume = "ButtonSoundVolume";
inline constexpr const char* MusicMuted = "MusicMuted";
inline constexpr const char* ButtonSoundMuted = "ButtonSoundMuted";
// Display, graphics, controls and connection settings (the settings panel).
inline constexpr const char* Fullscreen = "Fullscreen";
inline constexpr const char* Resolution = "Resolution";
inline constexpr const char* VSync = "VSync";
inline constexpr const char* GraphicsQuality = "GraphicsQuality";
inline constexpr const char* Gamepad = "Gamepad";
inline constexpr const char* SteeringSensitivity = "SteeringSensitivity";
inline constexpr const char* OfflinePlay = "OfflinePlay";
inline constexpr const char* Ghost = "Ghost";  // the arena's ghost of the best run shown
// The two keys of each riding action, in the order of dl::RideAction, by key name ("W", "Up").
inline constexpr const char* KeyBindings[9][2] = {
    {"KeyThrottle", "KeyThrottle2"}, {"KeyBrake", "KeyBrake2"},   {"KeyLeft", "KeyLeft2"},   {"KeyRight", "KeyRight2"},
    {"KeyHandbrake", "KeyHandbrake2"}, {"KeyNitro", "KeyNitro2"}, {"KeyReset", "KeyReset2"}, {"KeyPause", "KeyPause2"},
    {"KeyBackToTrack", "KeyBackToTrack2"},
};
// Daily reward.
inline constexpr const char* CurrentReward = "current_reward";
inline constexpr const char* MyRewardKey = "MY_REWARD_KEY";
inline constexpr const char* LastReward = "LastReward";
inline constexpr const char* LastRewardTime = "LastRewardTime";
inline constexpr const char* DebugTime = "DebugTime";
// Ads, and the fixed level and mode pickers.
inline constexpr const char* Level = "Level";
inline constexpr const char* ClassicValue = "ClassicValue";
inline constexpr const char* ClassicMode = "ClassicMode";
inline constexpr const char* GameModeIndex = "GameModeIndex";
}  // namespace Keys

namespace prefs {

using Type = dl::PreferenceStore::Type;

// One row of the key table. Keys made of a prefix and a number ("bike0") are listed by prefix.
struct KeyInfo {
    const char* name;
    Type type;
    float absentValue;  // for integers and floats; texts read as empty
    bool isPrefix = false;
};

// The whole table, in one place; every reader takes its absent value from here.
const KeyInfo* findKey(std::string_view name);
const KeyInfo* allKeys(size_t& count);

int32_t getInt(const char* key);
float getFloat(const char* key);
std::string getString(const char* key);

// The mode rows.
struct ModeInfo {
    int modeNumber;             // the stored "GameMode": 1 race, 2 stunt, 3 arena, 4 challenge
    GameModes mode;
    const char* word;           // in analytics event names
    const char* currentLevelKey;
    const char* highestUnlockedKey;  // nullptr for arena: its levels are not unlocked one by one
    int levelsOffered;          // by the menu's level list; 0 for arena (its own panel lists them)
};
// nullptr for a mode number outside 1 to 4.
const ModeInfo* modeByNumber(int modeNumber);
const ModeInfo& modeOf(GameModes m);

// "bike" followed by the bike index: 1 when owned.
std::string bikeKey(int index);

// The best-time key of an arena environment (0 Green, 1 Snow, 2 Desert); nullptr otherwise.
const char* bestTimeKey(int arena);
// "N/A" for the no-best-time value, else the seconds with two decimals and "s".
std::string formatBestTime(float seconds);
// Two decimals, as the time displays write them.
std::string formatF2(float v);
// At least two digits: "01", "12", "130".
std::string twoDigits(int v);

// The unlocking rule shared by completion and skip. With h the highest unlocked level and c the
// current one, only when c equals h: below the catalogue's last index h + 1 is written.
enum class Unlock { NotHighest, Raised, AtLastLevel };
Unlock unlockNext(const ModeInfo& m, int catalogueLength);

// Adds to the integer under `key` (a negative amount takes away). A total that would pass the
// 32-bit range stops at its largest (or smallest) value instead of wrapping.
int32_t credit(const char* key, int64_t amount);
// credit() of "coin", the balance.
int32_t creditCoins(int64_t amount);

}  // namespace prefs
