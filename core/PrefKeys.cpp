#include "core/PrefKeys.h"

#include <cstdio>
#include <limits>

#include "platform/Math.h"

namespace prefs {

namespace {

constexpr KeyInfo kKeys[] = {
    {Keys::GameMode, Type::Int, 0},
    {Keys::CurrentLvlIndex, Type::Int, 0},
    {Keys::CurrentStuntLvlIndex, Type::Int, 0},
    {Keys::CurrentArenaLvlIndex, Type::Int, 0},
    {Keys::CurrentChallengeLvlIndex, Type::Int, 0},
    {Keys::HighSelected, Type::Int, 0},
    {Keys::HighStuntLevelSelected, Type::Int, 0},
    {Keys::HighChallengeLevelSelected, Type::Int, 0},
    {Keys::Selected, Type::Int, 0},
    {"bike", Type::Int, 0, true},
    {Keys::Coin, Type::Int, 0},
    {Keys::CoinsCollected, Type::Int, 0},
    {Keys::Arena, Type::Int, 0},
    {Keys::GreenBestTime, Type::Float, dl::kFloatMax},
    {Keys::SnowBestTime, Type::Float, dl::kFloatMax},
    {Keys::DesertBestTime, Type::Float, dl::kFloatMax},
    {Keys::PlayerName, Type::Text, 0},
    {Keys::FirstTime, Type::Int, 0},
    {Keys::MusicVolume, Type::Float, 0},
    {Keys::ButtonSoundVolume, Type::Float, 0},
    {Keys::MusicMuted, Type::Int, 0},
    {Keys::ButtonSoundMuted, Type::Int, 0},
    {Keys::Fullscreen, Type::Int, 0},
    {Keys::Resolution, Type::Text, 0},  // "WIDTHxHEIGHT"; absent: the window's own size
    {Keys::VSync, Type::Int, 1},
    {Keys::GraphicsQuality, Type::Int, 2},  // 0 low, 1 medium, 2 high
    {Keys::Gamepad, Type::Int, 1},
    {Keys::SteeringSensitivity, Type::Float, 1},  // 0.5 to 2
    {Keys::OfflinePlay, Type::Int, 0},
    {Keys::Ghost, Type::Int, 1},
    // Key names; absent: the action's default key.
    {Keys::KeyBindings[0][0], Type::Text, 0},
    {Keys::KeyBindings[0][1], Type::Text, 0},
    {Keys::KeyBindings[1][0], Type::Text, 0},
    {Keys::KeyBindings[1][1], Type::Text, 0},
    {Keys::KeyBindings[2][0], Type::Text, 0},
    {Keys::KeyBindings[2][1], Type::Text, 0},
    {Keys::KeyBindings[3][0], Type::Text, 0},
    {Keys::KeyBindings[3][1], Type::Text, 0},
    {Keys::KeyBindings[4][0], Type::Text, 0},
    {Keys::KeyBindings[4][1], Type::Text, 0},
    {Keys::KeyBindings[5][0], Type::Text, 0},
    {Keys::KeyBindings[5][1], Type::Text, 0},
    {Keys::KeyBindings[6][0], Type::Text, 0},
    {Keys::KeyBindings[6][1], Type::Text, 0},
    {Keys::KeyBindings[7][0], Type::Text, 0},
    {Keys::KeyBindings[7][1], Type::Text, 0},
    {Keys::KeyBindings[8][0], Type::Text, 0},
    {Keys::KeyBindings[8][1], Type::Text, 0},
    {Keys::CurrentReward, Type::Int, 0},
    {Keys::MyRewardKey, Type::Int, 0},
    {Keys::LastReward, Type::Int, 0},
    {Keys::LastRewardTime, Type::Text, 0},
    {Keys::DebugTime, Type::Int, 0},
    {Keys::Level, Type::Int, 0},
    {Keys::ClassicValue, Type::Int, 0},
    {Keys::ClassicMode, Type::Int, 0},
    {Keys::GameModeIndex, Type::Int, 0},
};

// The rows must stay in the order of the GameModes values, because modeOf uses the value as an
// index: ArenaMode is 2 and picks the third row, whose stored mode number is 3.
constexpr ModeInfo kModes[] = {
    {1, RaceMode, "race", Keys::CurrentLvlIndex, Keys::HighSelected, 13},
    {2, StuntMode, "stunt", Keys::CurrentStuntLvlIndex, Keys::HighStuntLevelSelected, 10},
    {3, ArenaMode, "arena", Keys::CurrentArenaLvlIndex, nullptr, 0},
    {4, ChallengeMode, "challenge", Keys::CurrentChallengeLvlIndex, Keys::HighChallengeLevelSelected, 7},
};

// A key that is not in the table reads as 0 when absent.
float absentOf(const char* key) {
    const KeyInfo* k = findKey(key);
    return k ? k->absentValue : 0.0f;
}

}  // namespace

const KeyInfo* findKey(std::string_view name) {
    for (const KeyInfo& k : kKeys) {
        // A prefix row needs at least one more character after the prefix: "bike0" matches, "bike"
        // alone does not.
        if (k.isPrefix ? name.rfind(k.name, 0) == 0 && name.size() > std::string_view(k.name).size() : name == k.name) return &k;
    }
    return nullptr;
}

const KeyInfo* allKeys(size_t& count) {
    count = std::size(kKeys);
    return kKeys;
}

// Meant for the Int rows: their absent values are small enough to pass through a float exactly,
// while the kFloatMax of a best-time row would not fit the cast.
int32_t getInt(const char* key) { return dl::Prefs::getInt(key, static_cast<int32_t>(absentOf(key))); }
float getFloat(const char* key) { return dl::Prefs::getFloat(key, absentOf(key)); }
std::string getString(const char* key) { return dl::Prefs::getString(key); }

const ModeInfo* modeByNumber(int n) {
    for (const ModeInfo& m : kModes)
        if (m.modeNumber == n) return &m;
    return nullptr;
}

// Not range-checked, so the argument must be one of the four declared modes; modeByNumber is the
// lookup that tolerates other numbers.
const ModeInfo& modeOf(GameModes g) { return kModes[static_cast<int>(g)]; }

std::string bikeKey(int index) { return "bike" + std::to_string(index); }

const char* bestTimeKey(int arena) {
    switch (arena) {
        case 0: return Keys::GreenBestTime;
        case 1: return Keys::SnowBestTime;
        case 2: return Keys::DesertBestTime;
        default: return nullptr;
    }
}

std::string formatF2(float v) {
    // Large enough for any finite float: the longest has a sign, 39 digits, the point and two
    // decimals, 43 characters in all.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

std::string formatBestTime(float seconds) {
    // Exact comparison is right here, since the absent value is handed back as it stands and not
    // computed.
    if (seconds == dl::kFloatMax) return "N/A";
    return formatF2(seconds) + "s";
}

std::string twoDigits(int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

Unlock unlockNext(const ModeInfo& m, int catalogueLength) {
    // Must come before the reads: arena has no such key, and the key lookup cannot take a null
    // pointer.
    if (!m.highestUnlockedKey) return Unlock::NotHighest;
    int h = getInt(m.highestUnlockedKey);
    int c = getInt(m.currentLevelKey);
    if (c != h) return Unlock::NotHighest;
    // With a catalogue of 10, finishing level 4 while 4 is the highest stores 5; at level 9 the
    // test 9 < 9 fails and nothing more is unlocked.
    if (h < catalogueLength - 1) {
        dl::Prefs::setInt(m.highestUnlockedKey, h + 1);
        return Unlock::Raised;
    }
    // The number does not change, but the key is now stored even if it was absent and only read as
    // 0.
    dl::Prefs::setInt(m.highestUnlockedKey, h);
    return Unlock::AtLastLevel;
}

int32_t credit(const char* key, int64_t amount) {
    // Summed in 64 bits so that the limits can be tested before narrowing: 2147483600 plus 100
    // gives 2147483700, which is stored as 2147483647.
    int64_t v = static_cast<int64_t>(getInt(key)) + amount;
    if (v > std::numeric_limits<int32_t>::max()) v = std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) v = std::numeric_limits<int32_t>::min();
    dl::Prefs::setInt(key, static_cast<int32_t>(v));
    return static_cast<int32_t>(v);
}

int32_t creditCoins(int64_t amount) { return credit(Keys::Coin, amount); }

}  // namespace prefs
