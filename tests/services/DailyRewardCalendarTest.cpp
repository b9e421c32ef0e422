// The daily-reward calendar on an injected clock: which day is due and when, its stored state, the
// round-trip date-time text and the prize list from assets/.
#include "services/DailyRewardCalendar.h"

#include <filesystem>
#include <fstream>
#include <stdlib.h>

#include "engine/scene/SceneFile.h"
#include "platform/Prefs.h"
#include "support/EngineFixture.h"

namespace dl {
namespace {

using Clock = DailyRewardCalendar::TimePoint;

// Tests the daily-reward calendar by moving a fake clock and checking which day it offers, what it
// stores and what it announces. The fixture installs a clock that returns `now`, subscribes a
// listener that collects claimed days, and then creates the calendar. Tests call claimPrize, move
// time with wait or the DebugTime pref, and compare `claimed`, the LastReward and LastRewardTime
// prefs and the log. The clock and the notification are reached through static functions, so the
// destructor must undo both hooks. The remaining tests cover the date-time text, the panel and the
// prize file.
class CalendarTest : public test::EngineTest {
protected:
    CalendarTest() {
        // Carries seven fraction digits and falls on no whole minute, so a stored time that was
        // rounded or cut would differ from it.
        now = *DailyRewardCalendar::parseRoundTrip("2026-12-23T03:05:27.1234567+00:00");
        DailyRewardCalendar::setClock([this] { return now; });
        claims = DailyRewards::claimNotification().subscribe([this](int day) { claimed.push_back(day); });
        calendar = createObject("calendar")->addComponent<DailyRewardCalendar>();
    }
    ~CalendarTest() override {
        DailyRewards::claimNotification().unsubscribe(claims);
        // The installed lambda captures this fixture, so it must be gone before `now` is
        // destroyed.
        DailyRewardCalendar::setClock(nullptr);
    }
    // Counts in units of 3600 seconds, so fractions work: 1.5 moves the clock by 5400 seconds. The
    // cast drops what is finer than the clock's own resolution.
    void wait(double hours) { now += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::ratio<3600>>(hours)); }

    Clock now;
    std::vector<int> claimed;
    int claims = 0;
    DailyRewardCalendar* calendar = nullptr;
};

TEST_F(CalendarTest, ThePrizeListComesFromAssetsWithAtLeastAWeekOfRealPictures) {
    ASSERT_GE(calendar->dayCount(), 7);
    EXPECT_EQ(DailyRewards::current(), calendar);
    for (int d = 1; d <= calendar->dayCount(); ++d) {
        DailyPrize p = calendar->prize(d);
        EXPECT_GT(p.amount, 0) << d;
        EXPECT_FALSE(p.unit.empty()) << d;
        EXPECT_TRUE(std::filesystem::exists(assetPath(p.picture))) << p.picture;
    }
    // Days count from 1. Day 0 and the day past the end give a prize with amount 0, so callers can
    // ask without checking the range first.
    EXPECT_EQ(calendar->prize(0).amount, 0);
    EXPECT_EQ(calendar->prize(calendar->dayCount() + 1).amount, 0);
}

TEST_F(CalendarTest, OneClaimADayAndTheNextIsDueTwentyFourHoursLater) {
    EXPECT_TRUE(calendar->canClaim());
    EXPECT_EQ(calendar->availableDay(), 1);
    calendar->claimPrize();
    EXPECT_EQ(claimed, std::vector<int>{1});
    EXPECT_EQ(Prefs::getInt("LastReward"), 1);
    EXPECT_EQ(Prefs::getString("LastRewardTime"), "2026-12-23T03:05:27.1234567+00:00");

    // A second claim at the same instant is refused: listeners hear nothing, and the log gives the
    // reason.
    calendar->claimPrize();
    EXPECT_EQ(claimed.size(), 1u);
    EXPECT_TRUE(logged("Daily rewards: no prize is due yet"));
    wait(23.5);
    EXPECT_FALSE(calendar->canClaim());
    // 24 hours less 23.5 leaves half an hour, or 1800 seconds; the tolerance allows for
    // floating-point error.
    EXPECT_NEAR(calendar->secondsUntilNextClaim(), 1800, 1e-3);
    // availableDay already names day 2 while canClaim is false: it tells which day comes next, not
    // whether it can be taken now.
    EXPECT_EQ(calendar->availableDay(), 2);
    // Brings the wait to exactly 24 hours, and the prize is due at that very moment, not just
    // after it.
    wait(0.5);
    EXPECT_TRUE(calendar->canClaim());
    calendar->claimPrize();
    EXPECT_EQ(claimed, (std::vector<int>{1, 2}));
}

TEST_F(CalendarTest, AMissedDayOrTheEndOfTheCalendarStartsItOver) {
    calendar->claimPrize();
    wait(24);
    calendar->claimPrize();
    // Day 3 was due after 24 hours and lapses at 48, so exactly 48 hours already counts as missed
    // and the series returns to day 1.
    wait(48);  // a whole day without a claim
    EXPECT_EQ(calendar->availableDay(), 1);
    calendar->claimPrize();
    for (int d = 2; d <= calendar->dayCount(); ++d) {
        // 30 hours lies between the 24 that make a prize due and the 48 that lose it, so the
        // series goes on. Each wait is measured from the last claim, not from the start of a
        // calendar day.
        wait(30);
        calendar->claimPrize();
    }
    // 25 hours is within the allowed time, so the return to day 1 comes from having claimed the
    // last day and not from a missed one.
    wait(25);
    EXPECT_EQ(calendar->availableDay(), 1);
    calendar->claimPrize();
    // With a calendar of seven days the whole list is 1, 2, then 1 to 7, then 1 again.
    std::vector<int> want{1, 2, 1};
    for (int d = 2; d <= calendar->dayCount(); ++d) want.push_back(d);
    want.push_back(1);
    EXPECT_EQ(claimed, want);
}

TEST_F(CalendarTest, DebugTimeMovesTheClockByWholeHours) {
    calendar->claimPrize();
    // Shifts the calendar's idea of now by a day while the injected clock stands still. The claim
    // below stores the shifted time, December 24 instead of 23.
    Prefs::setInt("DebugTime", 24);
    EXPECT_TRUE(calendar->canClaim());
    EXPECT_EQ(calendar->availableDay(), 2);
    calendar->claimPrize();
    EXPECT_EQ(Prefs::getString("LastRewardTime"), "2026-12-24T03:05:27.1234567+00:00");
}

TEST_F(CalendarTest, AnUnreadableOrFutureLastClaimCountsAsNoClaimYet) {
    for (const char* bad : {"yesterday", "2026-13-01T00:00:00.0000000+00:00", ""}) {
        Prefs::setString("LastRewardTime", bad);
        // A stored day 3 would make day 4 the next one if it counted. Day 1 shows that LastReward
        // is ignored when its time cannot be read.
        Prefs::setInt("LastReward", 3);
        EXPECT_TRUE(calendar->canClaim()) << bad;
        EXPECT_EQ(calendar->availableDay(), 1) << bad;
        EXPECT_TRUE(logged(std::string("Daily rewards: LastRewardTime '") + bad + "' is not a date-time; counting it as no claim yet"));
    }
    // Well formed but later than the test clock, so it cannot be a claim already made and the
    // calendar starts from day 1.
    Prefs::setString("LastRewardTime", "2030-01-01T00:00:00.0000000+00:00");
    EXPECT_TRUE(calendar->canClaim());
    EXPECT_EQ(calendar->availableDay(), 1);
}

TEST_F(CalendarTest, TheRoundTripTextReadsBackAndRefusesWhatIsNotOne) {
    // The samples include a leap day in a year divisible by 400 and a fraction of one
    // ten-millionth of a second, which is lost if the clock type is coarser than that.
    for (const char* text : {"2026-12-23T03:05:27.1234567+00:00", "2000-02-29T23:59:59.0000001+00:00", "1999-01-01T00:00:00.0000000+00:00"}) {
        auto t = DailyRewardCalendar::parseRoundTrip(text);
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(DailyRewardCalendar::formatRoundTrip(*t), text);
    }
    // Other zones and fewer digits read as the same instant.
    EXPECT_EQ(DailyRewardCalendar::parseRoundTrip("2026-12-23T05:05:27.1234567+02:00"), DailyRewardCalendar::parseRoundTrip("2026-12-23T03:05:27.1234567Z"));
    // Fraction digits count from the left: .5 is half a second, not five of the smallest units.
    EXPECT_EQ(DailyRewardCalendar::parseRoundTrip("2026-12-23T03:05:27.5+00:00"), DailyRewardCalendar::parseRoundTrip("2026-12-23T03:05:27.5000000+00:00"));
    // In order: no zone, eight fraction digits, February 30, hour 24, a trailing space, a space in
    // place of the T, a point without digits, and a zone without its colon. The trailing space
    // shows that the whole text has to match.
    for (const char* bad : {"2026-12-23T03:05:27.1234567", "2026-12-23T03:05:27.12345678+00:00", "2026-02-30T00:00:00+00:00",
                            "2026-12-23T24:00:00+00:00", "2026-12-23T03:05:27.1234567+00:00 ", "2026-12-23 03:05:27+00:00",
                            "2026-12-23T03:05:27.+00:00", "2026-12-23T03:05:27+0000"})
        EXPECT_FALSE(DailyRewardCalendar::parseRoundTrip(bad)) << bad;
}

TEST_F(CalendarTest, TheCalendarPanelShowsTheDaysAndTheWaitForTheNext) {
    World::BuildScope scope(engine.world());
    // Day 1's card holds the picture in an image of its own; day 2's card shows it itself.
    GameObject* tile = createObject("day1");
    tile->addComponent<Image>();
    // Creation order matters: the day label becomes child 0, the picture child 1 and the amount
    // child 2, and the checks below use those indexes.
    createObject("day", tile)->addComponent<Text>();
    Image* picture = createObject("picture", tile)->addComponent<Image>();
    createObject("amount", tile)->addComponent<Text>();
    GameObject* plain = createObject("day2");
    plain->addComponent<Image>();
    // Tile 0 is day 1. The panel works with two tiles although the calendar has at least seven
    // days.
    calendar->dayTiles = {tile, plain};
    calendar->claimButton = createObject("claim")->addComponent<Button>();
    calendar->statusText = createObject("status")->addComponent<Text>();
    calendar->refresh();
    EXPECT_EQ(tile->child(0)->getComponent<Text>()->text, "Day 1");
    EXPECT_EQ(tile->child(2)->getComponent<Text>()->text, std::to_string(calendar->prize(1).amount));
    EXPECT_EQ(picture->sprite, calendar->prize(1).picture);
    EXPECT_EQ(tile->getComponent<Image>()->sprite, "") << "the card stays a card";
    EXPECT_EQ(tile->getComponent<Image>()->color, calendar->dueColor);
    EXPECT_EQ(plain->getComponent<Image>()->sprite, calendar->prize(2).picture);
    EXPECT_EQ(plain->getComponent<Image>()->color, calendar->tileColor);
    EXPECT_TRUE(calendar->claimButton->interactable);
    EXPECT_EQ(calendar->statusText->text, "Day 1 is ready!");
    calendar->claimPrize();
    // 24 hours less 1.5 leaves 22.5, shown as 22:30:00. With nothing due, day 1's card also goes
    // back to the plain tile colour.
    wait(1.5);
    calendar->refresh();
    EXPECT_FALSE(calendar->claimButton->interactable);
    EXPECT_EQ(calendar->statusText->text, "Next prize in 22:30:00");
    EXPECT_EQ(tile->getComponent<Image>()->color, calendar->tileColor);
}

TEST_F(CalendarTest, ABadPrizeFileKeepsThePrizesItHadAndSaysWhy) {
    std::string pattern = (std::filesystem::temp_directory_path() / "dl-calendar-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs the string's own writable
    // buffer.
    std::filesystem::path dir = mkdtemp(pattern.data());
    struct Case {
        const char* json;
        const char* complaint;
    };
    // The first two cases have no usable list; the third has an amount with a fraction, and the
    // fourth lacks its unit.
    const Case cases[] = {{"{\"prizes\": 3}", "holds no \"prizes\" list"},
                          {"not json", "holds no \"prizes\" list"},
                          {"{\"prizes\": [{\"amount\": 1.5, \"unit\": \"Coins\", \"picture\": \"p.png\"}]}", "each prize needs"},
                          {"{\"prizes\": [{\"amount\": 10, \"picture\": \"p.png\"}]}", "each prize needs"}};
    int n = 0;
    for (const Case& c : cases) {
        auto file = dir / ("bad" + std::to_string(n++) + ".json");
        { std::ofstream(file) << c.json; }
        calendar->calendarFile = file.string();  // an absolute path reaches outside assets/
        // Taken again for each file, so a failed load that dropped or added prizes is caught in
        // the case that caused it.
        int before = calendar->dayCount();
        EXPECT_FALSE(calendar->loadCalendar()) << c.json;
        EXPECT_EQ(calendar->dayCount(), before);
        bool said = false;
        for (auto& t : logTexts()) said |= t.find(c.complaint) != std::string::npos;
        EXPECT_TRUE(said) << c.json;
    }
    std::filesystem::remove_all(dir);
    // With no prizes left there is no day to hand out, so the claim must end in a log line and
    // leave listeners alone.
    calendar->prizes.clear();
    calendar->claimPrize();
    EXPECT_TRUE(claimed.empty());
    EXPECT_TRUE(logged("Daily rewards: the calendar has no prizes"));
}

}  // namespace
}  // namespace dl
