// The menu's handling of a daily prize claim: fills and shows the calendar's result panel, credits
// the prize to "coin" and remembers it under "current_reward" for the doubling.
#pragma once
#include "platform/Component.h"

class DailyPrizeClaim : public dl::Component {
    DL_COMPONENT(DailyPrizeClaim)
public:
    void OnClaimPrize(int day);

    void onEnable() override;
    void onDisable() override;

private:
    int subscription_ = 0;
};
