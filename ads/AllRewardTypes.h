// Marks a scene object with the rewarded placement it stands for; nothing reads it at run time.
#pragma once
#include "ads/AdPlacements.h"
#include "platform/Component.h"

class AllRewardTypes : public dl::Component {
    DL_COMPONENT(AllRewardTypes)
public:
    RewardedPlacements myPlacement = RewardedPlacements::Rewarded_Daily_Reward_Double;
};
