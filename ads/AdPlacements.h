// The placements game and menu code name when they ask for an ad. Each value's name is also the
// key of that placement's object in the ads document and is how log lines print it.
#pragma once
#include "platform/Reflect.h"

enum class InterstitialPlacements {
    Interstitial_Splash = 0,
    Interstitial_Main_Menu = 1,
    Interstitial_Play = 2,
    Interstitial_Modes = 3,
    Interstitial_Levels = 4,
    Interstitial_Garage = 5,
    Interstitial_Exit_Game = 6,
    Interstitial_Pause = 7,
    Interstitial_Fail = 8,
    Interstitial_Complete = 9,
    Interstitial_Free_Mode_Time_Base = 10,
    Interstitial_Arena = 11,
};
DL_ENUM(InterstitialPlacements, Interstitial_Splash, Interstitial_Main_Menu, Interstitial_Play, Interstitial_Modes,
        Interstitial_Levels, Interstitial_Garage, Interstitial_Exit_Game, Interstitial_Pause, Interstitial_Fail,
        Interstitial_Complete, Interstitial_Free_Mode_Time_Base, Interstitial_Arena)
inline constexpr int kInterstitialPlacementCount = 12;

enum class RewardedPlacements {
    Rewarded_Daily_Reward_Double = 0,
    Rewarded_Free_Money_Garage = 1,
    Rewarded_Skip_Level = 2,
    Rewarded_Complete_Reward = 3,
};
DL_ENUM(RewardedPlacements, Rewarded_Daily_Reward_Double, Rewarded_Free_Money_Garage, Rewarded_Skip_Level,
        Rewarded_Complete_Reward)
inline constexpr int kRewardedPlacementCount = 4;

// The enumeration name of a placement, as log lines and the ads document write it.
inline const char* placementName(InterstitialPlacements p) {
    const char* n = dl::typeOf<InterstitialPlacements>()->enumName(static_cast<int>(p));
    return n ? n : "";
}
inline const char* placementName(RewardedPlacements p) {
    const char* n = dl::typeOf<RewardedPlacements>()->enumName(static_cast<int>(p));
    return n ? n : "";
}
