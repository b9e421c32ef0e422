// The key table, the unlocking rule and the coin credit.
#include <gtest/gtest.h>

#include <limits>

#include "core/PrefKeys.h"
#include "support/EngineFixture.h"

namespace {

// Pins down the stored keys and the rules built on them: defaults, key types, the row of each
// mode, level unlocking, coin credit and the texts made from values. The tests write raw values
// through dl::Prefs and read them through the prefs functions, so both sides must agree on key and
// type. Values stay in the store between steps of a test, so each unlocking case sets both of its
// keys before it calls unlockNext.
class PrefKeysTest : public dl::test::EngineTest {};

TEST_F(PrefKeysTest, ANewPlayerReadsTheTableDefaults) {
    EXPECT_EQ(prefs::getInt(Keys::Coin), 0);
    EXPECT_EQ(prefs::getInt(Keys::Selected), 0);
    EXPECT_EQ(prefs::getString(Keys::PlayerName), "");
    EXPECT_FALSE(dl::Prefs::hasKey(Keys::FirstTime));
    for (int arena = 0; arena < 3; ++arena) {
        float best = prefs::getFloat(prefs::bestTimeKey(arena));
        // An arena without a time reads as the largest float, so a real time is always lower, and
        // the formatter shows it as N/A instead of seconds.
        EXPECT_EQ(best, dl::kFloatMax);
        EXPECT_EQ(prefs::formatBestTime(best), "N/A");
    }
    // Arenas count from 0 to 2; an index on either side gives a null key rather than a
    // neighbour's.
    EXPECT_EQ(prefs::bestTimeKey(3), nullptr);
    EXPECT_EQ(prefs::bestTimeKey(-1), nullptr);
}

TEST_F(PrefKeysTest, EveryKeyHasOneTypeAndPrefixedKeysAreFound) {
    ASSERT_NE(prefs::findKey("bike0"), nullptr);
    EXPECT_EQ(prefs::findKey("bike12")->type, prefs::Type::Int);
    // The prefix alone is no key: a bike number has to follow it.
    EXPECT_EQ(prefs::findKey("bike"), nullptr);
    EXPECT_EQ(prefs::findKey("GreenBestTime")->type, prefs::Type::Float);
    EXPECT_EQ(prefs::findKey("PlayerName")->type, prefs::Type::Text);
    EXPECT_EQ(prefs::findKey("nonsense"), nullptr);
    EXPECT_EQ(prefs::bikeKey(3), "bike3");
}

TEST_F(PrefKeysTest, ModeRowsMatchTheStoredModeNumbers) {
    struct Row { int number; GameModes mode; const char* current; const char* high; int levels; };
    const Row rows[] = {
        {1, RaceMode, "CurrentLvlIndex", "HighSelected", 13},
        {2, StuntMode, "CurrentStuntLvlIndex", "HighStuntLevelSelected", 10},
        {3, ArenaMode, "CurrentArenaLvlIndex", nullptr, 0},
        {4, ChallengeMode, "CurrentChallengeLvlIndex", "HighChallengeLevelSelected", 7},
    };
    for (const Row& r : rows) {
        const prefs::ModeInfo* m = prefs::modeByNumber(r.number);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mode, r.mode);
        // Compares addresses: both lookups must lead to the same row, not to equal copies.
        EXPECT_EQ(&prefs::modeOf(r.mode), m);
        EXPECT_STREQ(m->currentLevelKey, r.current);
        if (r.high) EXPECT_STREQ(m->highestUnlockedKey, r.high);
        else EXPECT_EQ(m->highestUnlockedKey, nullptr);
        // For the arena the table offers 0 levels, in line with its null key for the highest
        // unlocked level.
        EXPECT_EQ(m->levelsOffered, r.levels);
    }
    EXPECT_EQ(prefs::modeByNumber(0), nullptr);
    EXPECT_EQ(prefs::modeByNumber(5), nullptr);
}

TEST_F(PrefKeysTest, UnlockRaisesOnlyFromTheHighestLevelAndNeverPastTheLast) {
    const prefs::ModeInfo& race = prefs::modeOf(RaceMode);
    // Levels count from 0 here, so with a length of 13 the last is 12. Finishing 5 with 5 as the
    // highest raises it to 6; finishing 12 leaves it at 12, since 13 would lie past the end.
    struct Case { int high, current, length; prefs::Unlock result; int highAfter; };
    const Case cases[] = {
        {0, 0, 13, prefs::Unlock::Raised, 1},
        {5, 5, 13, prefs::Unlock::Raised, 6},
        {12, 12, 13, prefs::Unlock::AtLastLevel, 12},
        {6, 2, 13, prefs::Unlock::NotHighest, 6},  // replaying an older level
    };
    for (const Case& c : cases) {
        dl::Prefs::setInt(Keys::HighSelected, c.high);
        dl::Prefs::setInt(Keys::CurrentLvlIndex, c.current);
        EXPECT_EQ(prefs::unlockNext(race, c.length), c.result);
        EXPECT_EQ(prefs::getInt(Keys::HighSelected), c.highAfter);
    }
    // Completing the same level again after the raise changes nothing.
    dl::Prefs::setInt(Keys::HighSelected, 3);
    dl::Prefs::setInt(Keys::CurrentLvlIndex, 3);
    // This call raises the highest level from 3 to 4 while the current one is still 3, so the next
    // call finds 3 below 4.
    prefs::unlockNext(race, 13);
    EXPECT_EQ(prefs::unlockNext(race, 13), prefs::Unlock::NotHighest);
    EXPECT_EQ(prefs::getInt(Keys::HighSelected), 4);
    // Arena levels are not unlocked one by one.
    EXPECT_EQ(prefs::unlockNext(prefs::modeOf(ArenaMode), 5), prefs::Unlock::NotHighest);
}

TEST_F(PrefKeysTest, CoinCreditStopsAtTheEndsOfTheRange) {
    EXPECT_EQ(prefs::creditCoins(100), 100);
    EXPECT_EQ(prefs::creditCoins(-40), 60);
    // Ten below the largest int32, a credit of 250 would overflow; the balance stops at the
    // maximum, and that is both returned and stored.
    dl::Prefs::setInt(Keys::Coin, std::numeric_limits<int32_t>::max() - 10);
    EXPECT_EQ(prefs::creditCoins(250), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(prefs::getInt(Keys::Coin), std::numeric_limits<int32_t>::max());
}

TEST_F(PrefKeysTest, TextsOfTimesAndLevelNumbers) {
    EXPECT_EQ(prefs::formatBestTime(75.5f), "75.50s");
    // Zero is formatted as a time like others; only the default for no time gives N/A.
    EXPECT_EQ(prefs::formatBestTime(0), "0.00s");
    EXPECT_EQ(prefs::twoDigits(1), "01");
    EXPECT_EQ(prefs::twoDigits(12), "12");
    // Two digits are a minimum width, so longer numbers are not cut.
    EXPECT_EQ(prefs::twoDigits(130), "130");
}

}  // namespace
