// The grants of the two rewarded-ad buttons: exactly the keys and texts they name change.
#include <map>

#include "RaceFixture.h"

using racetest::textOf;

namespace {

// Every stored value, as text, to compare before and after a grant.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> out;
    auto& s = dl::Prefs::store();
    for (const std::string& k : s.keys()) {
        // Each value goes through the getter for its stored type, so an int becomes plain decimal
        // text such as "200", the form the expected maps below are written in.
        switch (s.typeOf(k)) {
            case dl::PreferenceStore::Type::Int: out[k] = std::to_string(s.getInt(k)); break;
            // to_string keeps six decimals, so a float that moves by less than that compares as
            // unchanged.
            case dl::PreferenceStore::Type::Float: out[k] = std::to_string(s.getFloat(k)); break;
            default: out[k] = s.getString(k); break;
        }
    }
    return out;
}

// Two passes: the first takes keys of b that are new or hold another text, with b's value; the
// second marks keys that b has lost. With coin at "100" in a and "200" in b the result is {coin:
// "200"}; equal maps give an empty one.
std::map<std::string, std::string> changed(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
    std::map<std::string, std::string> out;
    // The count comes first because at() throws on a key that a lacks.
    for (auto& [k, v] : b)
        if (!a.count(k) || a.at(k) != v) out[k] = v;
    for (auto& [k, v] : a)
        if (!b.count(k)) out[k] = "<deleted>";
    return out;
}

TEST(RaceRewardsTest, SkippingUnlocksLikeACompletionExceptInTheArena) {
    struct Case {
        // Levels count from 0 here but from 1 in the event names: level 6 is reported as
        // levelno_7.
        int mode, level, highest;
        std::map<std::string, std::string> keys;
        // Null means that the skip must record no event.
        const char* event;
    } cases[] = {
        {4, 0, 0, {{"HighChallengeLevelSelected", "1"}}, "skip_challenge_levelno_1"},
        {4, 6, 6, {}, "skip_challenge_levelno_7"},  // the last level stays the highest
        {1, 0, 1, {}, "skip_race_levelno_1"},       // an older level unlocks nothing
        {2, 0, 0, {{"HighStuntLevelSelected", "1"}}, "skip_stunt_levelno_1"},
        {3, 0, 0, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
        racetest::Game g;
        g.choose(c.mode, c.level);
        // The three keys start equal, so an unlock written under another mode's key shows up as an
        // unexpected change.
        for (const char* k : {"HighSelected", "HighStuntLevelSelected", "HighChallengeLevelSelected"}) dl::Prefs::setInt(k, c.highest);
        ASSERT_TRUE(g.load());
        g.frames(1);
        GameManager& gm = g.gm();
        EXPECT_FALSE(gm.SkipLevelNextBtn->gameObject().activeSelf());
        EXPECT_TRUE(gm.WatchAdSkipLevelBtn->interactable);
        // Without the ads coordinator the button does nothing at all.
        auto before = snapshot();
        gm.WatchADToSkipLevel();
        EXPECT_TRUE(gm.WatchAdSkipLevelBtn->interactable);
        // Counted after the ad button's call, so the check below measures SkipLevel alone.
        size_t events = g.events().size();
        gm.SkipLevel();
        // The first snapshot predates both calls, so a key written by either one would appear
        // here.
        EXPECT_EQ(changed(before, snapshot()), c.keys);
        EXPECT_TRUE(gm.SkipLevelNextBtn->gameObject().activeSelf());
        EXPECT_FALSE(gm.WatchAdSkipLevelBtn->interactable);
        auto after = g.events();
        // Fatal on a mismatch, so back() is not reached on an empty list.
        ASSERT_EQ(after.size(), events + (c.event ? 1 : 0));
        if (c.event) {
            EXPECT_EQ(after.back(), c.event);
        }
    }
}

TEST(RaceRewardsTest, DoublingAStuntRewardAddsItOnceMoreAndShowsTwice) {
    racetest::Game g;
    g.choose(2, 0);
    ASSERT_TRUE(g.load());
    g.seconds(2.5);
    GameManager& gm = g.gm();
    gm.ContinueBtn();
    g.enter(g.player(), "Finish");
    g.seconds(7.5);
    ASSERT_TRUE(gm.CompletePanel->activeSelf());
    // The balance before doubling is 100, so the 200 expected below is that sum added once more.
    ASSERT_EQ(dl::Prefs::getInt("coin"), 100);
    EXPECT_TRUE(gm.TwoXRewardBtn->interactable);
    auto before = snapshot();
    gm.DoubleRewardedGranted();
    EXPECT_EQ(changed(before, snapshot()), (std::map<std::string, std::string>{{"coin", "200"}}));
    EXPECT_EQ(textOf(gm.m_OffroadCoinsReward), "200");
    EXPECT_FALSE(gm.TwoXRewardBtn->interactable);
}

TEST(RaceRewardsTest, DoublingARaceRewardRewritesOnlyThePlayersRow) {
    racetest::Game g;
    g.choose(1, 0);
    ASSERT_TRUE(g.load());
    g.seconds(4);
    // The rival crosses first, which puts the player in the second row, with 80 against the
    // winner's 100.
    g.enter(g.rider(0), "Finish");
    g.enter(g.player(), "Finish");
    g.seconds(8.5);
    GameManager& gm = g.gm();
    ASSERT_TRUE(gm.CompletePanel->activeSelf());
    ASSERT_EQ(textOf(gm.ai_Score[1]), "80");
    auto before = snapshot();
    gm.DoubleRewardedGranted();
    // coin goes from 80 to 160 and is the sole key to change, so CoinsCollected must still read
    // 80.
    EXPECT_EQ(changed(before, snapshot()), (std::map<std::string, std::string>{{"coin", "160"}}));
    EXPECT_EQ(textOf(gm.ai_Score[0]), "100");
    EXPECT_EQ(textOf(gm.ai_Score[1]), "160");
    EXPECT_EQ(dl::Prefs::getInt("CoinsCollected"), 80);
}

}  // namespace
