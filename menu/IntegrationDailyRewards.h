// Keeps the running total of claimed daily prizes under "MY_REWARD_KEY".
#pragma once
#include "platform/Component.h"

class IntegrationDailyRewards : public dl::Component {
    DL_COMPONENT(IntegrationDailyRewards)
public:
    void OnClaimPrizeDailyRewards(int day);

    void onEnable() override;
    void onDisable() override;

private:
    int subscription_ = 0;
};
