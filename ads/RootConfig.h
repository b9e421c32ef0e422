// The ads document ("Ads_Handler"), one record per JSON object. Field names are the document's keys,
// spelled exactly; nothing is set by the constructors beyond zero values, so an absent key reads as
// false, 0 or empty and an absent object as a record of such values.
#pragma once
#include <cstdint>
#include <string>

#include "ads/AdPlacements.h"
#include "platform/Reflect.h"

struct BannerConfig {
    DL_RECORD(BannerConfig)
    std::string ad_unit_id;
    bool Banner_Normal_Enabled = false;
    bool Banner_Adaptive_Enabled = false;
    bool Banner_Collapsible_Enabled = false;
    bool Banner_Medium_Rectangle_Enabled = false;
};

struct BannerReactConfig {
    DL_RECORD(BannerReactConfig)
    std::string ad_unit_id;
    bool Banner_React_Enabled = false;
};

struct BannerAdsConfig {
    DL_RECORD(BannerAdsConfig)
    bool enabled = false;
    BannerConfig Home;
    BannerConfig GamePlay;
    BannerReactConfig Banner_React;
};

struct InterstitialConfig {
    DL_RECORD(InterstitialConfig)
    std::string ad_unit_id;
    bool enabled = false;
};

struct InterstitialTimeBasedConfig : InterstitialConfig {
    DL_RECORD(InterstitialTimeBasedConfig)
    int32_t next_ad_request_seconds = 0;
    int32_t next_ad_impression_seconds = 0;
};

struct InterstitialAdsMultipleIdConfig {
    DL_RECORD(InterstitialAdsMultipleIdConfig)
    InterstitialConfig Interstitial_Splash;
    InterstitialConfig Interstitial_Main_Menu;
    InterstitialConfig Interstitial_Play;
    InterstitialConfig Interstitial_Garage;
    InterstitialConfig Interstitial_Modes;
    InterstitialConfig Interstitial_Levels;
    InterstitialConfig Interstitial_Exit_Game;
    InterstitialConfig Interstitial_Pause;
    InterstitialConfig Interstitial_Complete;
    InterstitialConfig Interstitial_Fail;
    InterstitialConfig Interstitial_Arena;
    InterstitialTimeBasedConfig Interstitial_Free_Mode_Time_Base;
    // The record keyed by the placement's name; nullptr for a placement the document has no key for.
    const InterstitialConfig* find(InterstitialPlacements p) const;
};

struct InterstitialAdsConfig {
    DL_RECORD(InterstitialAdsConfig)
    int32_t show_ads_from_level = 0;
    bool enabled = false;
    InterstitialAdsMultipleIdConfig Interstitial_Ads_Multiple_Id;
};

struct RewardedAdConfig {
    DL_RECORD(RewardedAdConfig)
    std::string R_ad_unit_id;
    bool rewarded_normal_enabled = false;
    std::string RI_ad_unit_id;
    bool rewarded_interstitial_enabled = false;
};

struct RewardedAdsConfig {
    DL_RECORD(RewardedAdsConfig)
    bool enabled = false;
    RewardedAdConfig Rewarded_Daily_Reward_Double;
    RewardedAdConfig Rewarded_Free_Money_Garage;
    RewardedAdConfig Rewarded_Skip_Level;
    RewardedAdConfig Rewarded_Complete_Reward;
    const RewardedAdConfig* find(RewardedPlacements p) const;
};

struct AdsCategories {
    DL_RECORD(AdsCategories)
    BannerAdsConfig Banner_Ads;
    InterstitialAdsConfig Interstitial_Ads;
    RewardedAdsConfig Rewarded_Ads;
};

struct AdMobConfig {
    DL_RECORD(AdMobConfig)
    bool enabled = false;
    bool mediation_enabled = false;
    AdsCategories ads;
};

struct MonetizationConfig {
    DL_RECORD(MonetizationConfig)
    std::string splash_loading_timer;
    AdMobConfig admob;
};

struct RootConfig {
    DL_RECORD(RootConfig)
    MonetizationConfig monetization;
};
