// The daily-reward calendar behind platform/DailyRewards.h: a list of prizes read from assets/, one
// claim a day, and the panel that lists the days. The next prize is due 24 hours after the last
// claim; a day missed (48 hours or more) or the end of the calendar starts it over at day 1.
// Its state: "LastReward" (the day claimed last), "LastRewardTime" (when, in the round-trip
// date-time form 2026-12-23T03:05:27.1234567+00:00) and "DebugTime" (hours added to the clock).
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DailyRewards.h"
#include "platform/GameObject.h"
#include "platform/UI.h"

namespace dl {

class DailyRewardCalendar : public Component, public DailyRewards {
    DL_COMPONENT(DailyRewardCalendar)
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using Clock = std::function<TimePoint()>;

    // The prize list in assets/ ({"prizes": [{"amount": 100, "unit": "Coins", "picture": "..."}]});
    // empty: the prizes set in the scene.
    std::string calendarFile = "menu/calendar.json";
    std::vector<DailyPrize> prizes;

    // The result panel the menu fills on a claim.
    Ref<GameObject> panelResult;
    Ref<Image> imageResult;
    Ref<Text> textResult;

    // The calendar panel: one tile per day (its image is the card, coloured dueColor on the day
    // that can be claimed; the image of its first child with one shows the picture, or the card
    // when there is none; its first text the day, its second the amount), the claim button and a
    // status line.
    std::vector<Ref<GameObject>> dayTiles;
    Ref<Button> claimButton;
    Ref<Text> statusText;
    Color dueColor{1, 0.85f, 0.2f, 1};
    Color tileColor{1, 1, 1, 1};
    std::string readyText = "Day {0} is ready!";
    std::string waitText = "Next prize in {0}";

    // The wall clock, replaceable so tests and tools are deterministic; null restores the real one.
    static void setClock(Clock c);
    static TimePoint now();

    // The round-trip date-time form, in UTC ("+00:00"), and its reading (any zone offset or "Z").
    static std::string formatRoundTrip(TimePoint t);
    static std::optional<TimePoint> parseRoundTrip(const std::string& text);

    DailyPrize prize(int day) const override;
    int dayCount() const override { return static_cast<int>(prizes.size()); }
    int availableDay() const override;
    bool canClaim() const override;
    double secondsUntilNextClaim() const override;
    void claimPrize() override;
    GameObject* resultPanel() const override { return panelResult.get(); }
    Image* resultImage() const override { return imageResult.get(); }
    Text* resultText() const override { return textResult.get(); }

    // Redraws the tiles, the claim button and the status line.
    void refresh();
    // Reads calendarFile again (also done when the component wakes).
    bool loadCalendar();

    void awake() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    struct State {
        bool claimed = false;  // a readable last claim exists
        int lastDay = 0;
        double hoursSince = 0;
    };
    State state() const;
    TimePoint clockNow() const;

    mutable std::string reportedBadTime_;  // the unreadable "LastRewardTime" already logged
    int64_t shownSecond_ = -1;
};

}  // namespace dl
