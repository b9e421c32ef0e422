// The menu's rewards in the real menu scene: a daily claim with its credit, tally and result panel,
// the doubling, free coins, and the result panel's countdown.
#include "services/DailyRewardCalendar.h"

#include <limits>

#include "menu/CountdownPanel.h"
#include "menu/IntegrationDailyRewards.h"
#include "menu/MenuFixture.h"
#include "platform/Prefs.h"
#include "platform/Time.h"

namespace menutest {
namespace {

using dl::Prefs::getInt;

// Pins the reward calendar to one fixed morning, so whether a day's prize can be claimed never
// depends on the machine's date. The clock is static, shared by the whole process, so the
// constructor and destructor must stay a pair.
class RewardsTest : public MenuTest {
protected:
    RewardsTest() {
        // Set in the constructor, so it is in place before a test body opens the menu and the
        // calendar first asks for the time.
        dl::DailyRewardCalendar::setClock([] { return dl::DailyRewardCalendar::parseRoundTrip("2026-12-23T09:00:00.0000000+00:00").value(); });
    }
    // Without this reset the fixed date would carry over into later tests in the same process.
    ~RewardsTest() override { dl::DailyRewardCalendar::setClock(nullptr); }

    // Call before using calendar or countdown. A failed ASSERT here returns from this helper only,
    // so the test body would go on with those pointers still null.
    void openRewards() {
        openMenu();
        ASSERT_TRUE(press("MenuCanvas/Menu_Panel/DailyReward"));
        calendar = component<dl::DailyRewardCalendar>();
        countdown = ui()->DisplayRewardPanel.get();
        ASSERT_NE(countdown, nullptr);
    }
    // Found by path even while the panel is inactive, which the first test relies on when it
    // checks that the panel starts hidden.
    dl::GameObject* result() { return find("MenuCanvas/RewardResult"); }

    dl::DailyRewardCalendar* calendar = nullptr;
    CountdownPanel* countdown = nullptr;
};

TEST_F(RewardsTest, AClaimPaysTalliesAndShowsThePrizeOnTheResultPanel) {
    dl::Prefs::setInt("coin", 5);
    openRewards();
    const dl::DailyPrize first = calendar->prize(1);
    ASSERT_EQ(first.amount, 100);
    EXPECT_FALSE(result()->activeSelf());
    ASSERT_TRUE(press("MenuCanvas/Reward_Canvas/Claim"));
    // The prize is added to the balance, 5 + 100 = 105, while the tally starts from an unset key
    // and so equals the prize.
    EXPECT_EQ(getInt("coin"), 105);
    EXPECT_EQ(getInt("MY_REWARD_KEY"), 100);
    EXPECT_EQ(getInt("current_reward"), 100);
    EXPECT_TRUE(result()->activeSelf());
    EXPECT_EQ(get<dl::Text>("MenuCanvas/RewardResult/Text")->text, "100 " + first.unit + "!");
    EXPECT_EQ(get<dl::Image>("MenuCanvas/RewardResult/Picture")->sprite, first.picture);
    EXPECT_TRUE(logged(first.unit));
    EXPECT_TRUE(logged("100"));
    // The claim writes the store at once, but the coin text catches up on the next frame.
    frames(1);
    EXPECT_EQ(get<dl::Text>("MenuCanvas/Menu_Panel/CoinDisplay/Coins")->text, "105");
    EXPECT_FALSE(get<dl::Button>("MenuCanvas/Reward_Canvas/Claim")->interactable) << "one claim a day";
    EXPECT_FALSE(press("MenuCanvas/Reward_Canvas/Claim"));
}

TEST_F(RewardsTest, DoublingPaysTheLastPrizeAgainAndClosesTheResultPanelForGood) {
    openRewards();
    calendar->claimPrize();
    ASSERT_TRUE(result()->activeSelf());
    ui()->DoubleRewardedGranted();
    // The claim paid 100 and the doubling pays the same 100 again.
    EXPECT_EQ(getInt("coin"), 200);
    EXPECT_FALSE(result()->activeSelf());
    EXPECT_FALSE(countdown->enabled());
    // Earned after the panel has gone, and a second time: each pays once more.
    ui()->DoubleReward();
    EXPECT_EQ(getInt("coin"), 300);
    // The remembered prize is not itself doubled, so repeated grants add 100 each time instead of
    // growing.
    EXPECT_EQ(getInt("current_reward"), 100);
    // Shown again, the panel counts no more: its countdown component stays off.
    result()->setActive(true);
    // One second longer than the full countdown, so a panel still counting would have closed by
    // now.
    seconds(31);
    EXPECT_TRUE(result()->activeSelf());
}

TEST_F(RewardsTest, TheResultPanelCountsThirtySecondsOfGameTimeThenCloses) {
    openRewards();
    calendar->claimPrize();
    auto* text = get<dl::Text>("MenuCanvas/RewardResult/Countdown");
    EXPECT_EQ(text->text, "30");
    seconds(10);
    EXPECT_EQ(text->text, "20");
    dl::Time::setTimeScale(0);  // as while a rewarded ad loads
    seconds(20);
    EXPECT_EQ(text->text, "20");
    dl::Time::setTimeScale(1);
    // Game time so far is 10 seconds, since the held 20 do not count. This makes 29.9, just short
    // of closing, and the next 0.2 crosses 30.
    seconds(19.9);
    EXPECT_TRUE(result()->activeSelf());
    seconds(0.2);
    EXPECT_FALSE(result()->activeSelf());
    // The last frame may step past zero, so the value is not compared for equality.
    EXPECT_LE(countdown->currentTime, 0);
}

TEST_F(RewardsTest, APrizeOfNothingShowsItsUnitAloneAndPaysNothing) {
    openRewards();
    calendar->prizes[0] = {0, "Better luck tomorrow", "menu/prize_chest.png"};
    dl::Prefs::setInt("coin", 40);
    calendar->claimPrize();
    EXPECT_EQ(get<dl::Text>("MenuCanvas/RewardResult/Text")->text, "Better luck tomorrow!");
    EXPECT_EQ(getInt("coin"), 40);
    // The default of -1 tells a stored zero from a key that was never written.
    EXPECT_EQ(getInt("current_reward", -1), 0);
}

TEST_F(RewardsTest, TheTallyStopsAtTheEndsOfItsRangeInsteadOfWrapping) {
    openRewards();
    struct Case {
        int32_t tally, amount, expected;
    };
    const int32_t top = std::numeric_limits<int32_t>::max(), bottom = std::numeric_limits<int32_t>::min();
    // The first three sums would leave the 32-bit range by 50, 1 and 50 and must stop at its end.
    // The last lands exactly on the maximum, so it shows that the limit itself can be reached.
    const Case cases[] = {{top - 50, 100, top}, {top, 1, top}, {bottom + 50, -100, bottom}, {top - 100, 100, top}};
    for (const Case& c : cases) {
        dl::Prefs::setInt("MY_REWARD_KEY", c.tally);
        calendar->prizes[0].amount = c.amount;
        // Calling the claim handler directly goes round the calendar's one claim a day, so every
        // case can run in the same scene.
        component<IntegrationDailyRewards>()->OnClaimPrizeDailyRewards(1);
        EXPECT_EQ(getInt("MY_REWARD_KEY"), c.expected) << c.tally << " + " << c.amount;
    }
}

TEST_F(MenuTest, FreeCoinsPayTwoHundredFiftyEachAndAdsWithoutACoordinatorDoNothing) {
    openMenu();
    ui()->CoinsGranted();
    ui()->CoinsGranted();
    EXPECT_EQ(getInt("coin"), 500);
    // The menu scene alone has no ads coordinator: asking for an ad pays nothing.
    ui()->WatchAdToWinCoins();
    ui()->WatchAdToDoubleReward();
    // Leaves time for a late payout to show itself before the balance is checked again.
    seconds(2);
    EXPECT_EQ(getInt("coin"), 500);
    restart();
    EXPECT_EQ(getInt("coin"), 500) << "the grant flushes the store";
}

}  // namespace
}  // namespace menutest
