/*
 * Binds the ads records to their JSON keys and looks up the record of a single placement. Each
 * describe block pairs a key string with a pointer to the member that holds its value. The records
 * nest: the root holds the monetization record, that one holds the AdMob record, and its ads
 * record holds the banner, interstitial and rewarded groups. The two find functions search inside
 * one group and return a pointer into it, not a copy, so the pointer is good only while that group
 * exists.
 */
#include "ads/RootConfig.h"

// The Home and GamePlay banners both use this record, so a key added here applies to both. The
// four flags are independent values: nothing here makes one exclude another.
DL_DESCRIBE_RECORD(BannerConfig) {
    d.field("ad_unit_id", &BannerConfig::ad_unit_id)
        .field("Banner_Normal_Enabled", &BannerConfig::Banner_Normal_Enabled)
        .field("Banner_Adaptive_Enabled", &BannerConfig::Banner_Adaptive_Enabled)
        .field("Banner_Collapsible_Enabled", &BannerConfig::Banner_Collapsible_Enabled)
        .field("Banner_Medium_Rectangle_Enabled", &BannerConfig::Banner_Medium_Rectangle_Enabled);
}

DL_DESCRIBE_RECORD(BannerReactConfig) {
    d.field("ad_unit_id", &BannerReactConfig::ad_unit_id).field("Banner_React_Enabled", &BannerReactConfig::Banner_React_Enabled);
}

DL_DESCRIBE_RECORD(BannerAdsConfig) {
    d.field("enabled", &BannerAdsConfig::enabled)
        .field("Home", &BannerAdsConfig::Home)
        .field("GamePlay", &BannerAdsConfig::GamePlay)
        .field("Banner_React", &BannerAdsConfig::Banner_React);
}

DL_DESCRIBE_RECORD(InterstitialConfig) {
    d.field("ad_unit_id", &InterstitialConfig::ad_unit_id).field("enabled", &InterstitialConfig::enabled);
}

// The casts are needed because the two members are declared in the base: even &T::enabled would
// have the type bool InterstitialConfig::*. Casting names T as the class, so the chain describes
// one record type throughout.
DL_DESCRIBE_RECORD(InterstitialTimeBasedConfig) {
    using T = InterstitialTimeBasedConfig;
    // The inherited keys first, as the document lists them.
    d.field("ad_unit_id", static_cast<std::string T::*>(&InterstitialConfig::ad_unit_id))
        .field("enabled", static_cast<bool T::*>(&InterstitialConfig::enabled))
        .field("next_ad_request_seconds", &T::next_ad_request_seconds)
        .field("next_ad_impression_seconds", &T::next_ad_impression_seconds);
}

// Eleven placements use the plain record and the last uses the time-based one. A new placement
// needs a member, a key here and a case in find; one without the case would be read but never
// found.
DL_DESCRIBE_RECORD(InterstitialAdsMultipleIdConfig) {
    using T = InterstitialAdsMultipleIdConfig;
    d.field("Interstitial_Splash", &T::Interstitial_Splash)
        .field("Interstitial_Main_Menu", &T::Interstitial_Main_Menu)
        .field("Interstitial_Play", &T::Interstitial_Play)
        .field("Interstitial_Garage", &T::Interstitial_Garage)
        .field("Interstitial_Modes", &T::Interstitial_Modes)
        .field("Interstitial_Levels", &T::Interstitial_Levels)
        .field("Interstitial_Exit_Game", &T::Interstitial_Exit_Game)
        .field("Interstitial_Pause", &T::Interstitial_Pause)
        .field("Interstitial_Complete", &T::Interstitial_Complete)
        .field("Interstitial_Fail", &T::Interstitial_Fail)
        .field("Interstitial_Arena", &T::Interstitial_Arena)
        .field("Interstitial_Free_Mode_Time_Base", &T::Interstitial_Free_Mode_Time_Base);
}

// Selects the member by the enum value alone. The enabled flags are not consulted, so a non-null
// result does not mean the placement is switched on.
const InterstitialConfig* InterstitialAdsMultipleIdConfig::find(InterstitialPlacements p) const {
    switch (p) {
        case InterstitialPlacements::Interstitial_Splash: return &Interstitial_Splash;
        case InterstitialPlacements::Interstitial_Main_Menu: return &Interstitial_Main_Menu;
        case InterstitialPlacements::Interstitial_Play: return &Interstitial_Play;
        case InterstitialPlacements::Interstitial_Modes: return &Interstitial_Modes;
        case InterstitialPlacements::Interstitial_Levels: return &Interstitial_Levels;
        case InterstitialPlacements::Interstitial_Garage: return &Interstitial_Garage;
        case InterstitialPlacements::Interstitial_Exit_Game: return &Interstitial_Exit_Game;
        case InterstitialPlacements::Interstitial_Pause: return &Interstitial_Pause;
        case InterstitialPlacements::Interstitial_Fail: return &Interstitial_Fail;
        case InterstitialPlacements::Interstitial_Complete: return &Interstitial_Complete;
        // The time-based record is returned as its base, so the caller sees the unit id and the
        // flag; the two intervals have to be read from the member itself.
        case InterstitialPlacements::Interstitial_Free_Mode_Time_Base: return &Interstitial_Free_Mode_Time_Base;
        case InterstitialPlacements::Interstitial_Arena: return &Interstitial_Arena;
    }
    // Reached for a value that matches no case. As there is no default label, a compiler that
    // warns about unhandled enumerators can point out a placement missing above.
    return nullptr;
}

DL_DESCRIBE_RECORD(InterstitialAdsConfig) {
    d.field("show_ads_from_level", &InterstitialAdsConfig::show_ads_from_level)
        .field("enabled", &InterstitialAdsConfig::enabled)
        .field("Interstitial_Ads_Multiple_Id", &InterstitialAdsConfig::Interstitial_Ads_Multiple_Id);
}

// Holds two ad units side by side, each id with its own flag, so either can be on without the
// other.
DL_DESCRIBE_RECORD(RewardedAdConfig) {
    d.field("R_ad_unit_id", &RewardedAdConfig::R_ad_unit_id)
        .field("rewarded_normal_enabled", &RewardedAdConfig::rewarded_normal_enabled)
        .field("RI_ad_unit_id", &RewardedAdConfig::RI_ad_unit_id)
        .field("rewarded_interstitial_enabled", &RewardedAdConfig::rewarded_interstitial_enabled);
}

DL_DESCRIBE_RECORD(RewardedAdsConfig) {
    using T = RewardedAdsConfig;
    d.field("enabled", &T::enabled)
        .field("Rewarded_Daily_Reward_Double", &T::Rewarded_Daily_Reward_Double)
        .field("Rewarded_Free_Money_Garage", &T::Rewarded_Free_Money_Garage)
        .field("Rewarded_Skip_Level", &T::Rewarded_Skip_Level)
        .field("Rewarded_Complete_Reward", &T::Rewarded_Complete_Reward);
}

// Works like the interstitial lookup: the pointer leads into this group, and neither the group's
// flag nor the record's two flags are checked.
const RewardedAdConfig* RewardedAdsConfig::find(RewardedPlacements p) const {
    switch (p) {
        case RewardedPlacements::Rewarded_Daily_Reward_Double: return &Rewarded_Daily_Reward_Double;
        case RewardedPlacements::Rewarded_Free_Money_Garage: return &Rewarded_Free_Money_Garage;
        case RewardedPlacements::Rewarded_Skip_Level: return &Rewarded_Skip_Level;
        case RewardedPlacements::Rewarded_Complete_Reward: return &Rewarded_Complete_Reward;
    }
    return nullptr;
}

DL_DESCRIBE_RECORD(AdsCategories) {
    d.field("Banner_Ads", &AdsCategories::Banner_Ads)
        .field("Interstitial_Ads", &AdsCategories::Interstitial_Ads)
        .field("Rewarded_Ads", &AdsCategories::Rewarded_Ads);
}

// This flag is one of several levels. For an interstitial there are three: this one, the group's
// and the placement's own. They are stored separately and not combined here.
DL_DESCRIBE_RECORD(AdMobConfig) {
    d.field("enabled", &AdMobConfig::enabled).field("mediation_enabled", &AdMobConfig::mediation_enabled).field("ads", &AdMobConfig::ads);
}

DL_DESCRIBE_RECORD(MonetizationConfig) {
    d.field("splash_loading_timer", &MonetizationConfig::splash_loading_timer).field("admob", &MonetizationConfig::admob);
}

DL_DESCRIBE_RECORD(RootConfig) { d.field("monetization", &RootConfig::monetization); }
