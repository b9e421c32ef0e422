// The rewarded-ad service of the ads coordinator. A request loads the placement's ad behind a
// request panel with the game frozen, shows it once loaded, and runs the caller's grant action on
// the main thread when the reward is earned. A failed load turns the panel into a retry panel.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "ads/AdPlacements.h"
#include "ads/RootConfig.h"
#include "platform/Ads.h"
#include "platform/Component.h"

struct RewardedBase {
    DL_RECORD(RewardedBase)
    std::shared_ptr<dl::ads::RewardedAd> rewardedAd;
    std::shared_ptr<dl::ads::RewardedInterstitialAd> rewardedInterstitialAd;
    RewardedPlacements myPlacement = RewardedPlacements::Rewarded_Daily_Reward_Double;
    RewardedAdConfig config;
};

class RewardedManager : public dl::Component {
    DL_COMPONENT(RewardedManager)
public:
    std::vector<RewardedBase> myRewardeds;
    std::function<void()> RewardCollectedFunction;
    RewardedPlacements currentRewardedPlacement = RewardedPlacements::Rewarded_Daily_Reward_Double;
    RewardedAdsConfig rewardedInterstitialAdsConfig;

    void InitializeRewarded();
    void RequestRewarded(std::function<void()> function, RewardedPlacements placement);
    void OnRetryButtonClicked();
    void OnCancelButtonClicked();


private:
    RewardedBase* currentEntry();
    void onRewardedInterstitialLoaded(std::shared_ptr<dl::ads::RewardedInterstitialAd> ad, const dl::ads::AdError* error);
    void onRewardedLoaded(std::shared_ptr<dl::ads::RewardedAd> ad, const dl::ads::AdError* error);
    void onLoadFailed(const std::string& errorText);
    void onShowFailed(const std::shared_ptr<dl::ads::FullScreenAd>& ad, const std::string& errorText);
    void showRetryPanel();
    void forget(const std::shared_ptr<dl::ads::FullScreenAd>& ad);
    void showStep();
    void onEarned(bool interstitialFormat);
    dl::Routine collectReward();
    // Our rewarded ad on screen now, from its show until it closes.
    std::weak_ptr<dl::ads::FullScreenAd> onScreen_;
};
