#include "ads/RewardedManager.h"

#include "ads/AdsManager.h"
#include "ads/FirebaseInitialize.h"
#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/Services.h"
#include "platform/Time.h"

namespace {
AdsManager* coordinator() { return AdsManager::Instance.get(); }
std::string name(RewardedPlacements p) { return placementName(p); }
// Panels may be left unset in the scene, so a missing one is skipped.
void setActive(const dl::Ref<dl::GameObject>& g, bool on) {
    if (g) g->setActive(on);
}
void showRequestPanel() {
    // The timeout panel goes off as the request panel comes on, so a retry does not leave both on
    // screen.
    if (AdsManager* ads = coordinator()) {
        setActive(ads->rewardedRequestTimeoutPanel, false);
        setActive(ads->rewardedRequestPanel, true);
    }
}
}  // namespace

void RewardedManager::InitializeRewarded() {
    AdsManager* ads = coordinator();
    // Without the fetched document, the list is built from whatever records the component already
    // holds.
    if (ads && ads->configDataFetched) rewardedInterstitialAdsConfig = ads->configData.monetization.admob.ads.Rewarded_Ads;
    // Every placement with a record is listed, whatever its flags; a second call appends a second set.
    for (int i = 0; i < kRewardedPlacementCount; ++i) {
        auto p = static_cast<RewardedPlacements>(i);
        const RewardedAdConfig* c = rewardedInterstitialAdsConfig.find(p);
        if (!c) {
            dl::Debug::error("Ads_logs Config is null for placement: " + name(p));
            dl::Debug::warning("Ads_logs Config not found for placement: " + name(p));
            continue;
        }
        RewardedBase entry;
        entry.config = *c;
        entry.myPlacement = p;
        myRewardeds.push_back(std::move(entry));
    }
}

RewardedBase* RewardedManager::currentEntry() {
    // Searches by the shared current placement, so the result can change with each new request.
    // The pointer leads into myRewardeds and must not be kept while that list may grow.
    for (auto& e : myRewardeds)
        if (e.myPlacement == currentRewardedPlacement) return &e;
    return nullptr;
}

void RewardedManager::RequestRewarded(std::function<void()> function, RewardedPlacements placement) {
    // Only the latest request's grant action can ever run.
    RewardCollectedFunction = std::move(function);
    currentRewardedPlacement = placement;
    AdsManager* ads = coordinator();
    if (!ads) return;
    // Every check from here to the ID test returns before the time scale and the panels are
    // touched, so a request that cannot start leaves the game running.
    if (!ads->configDataFetched) {
        // The player has to ask again once the documents are in.
        if (ads->firebaseInitialize && !ads->firebaseInitialize->initialized) ads->firebaseInitialize->InitializeFirebase();
        return;
    }
    RewardedBase* entry = currentEntry();
    if (!entry) {
        dl::Debug::error("Ads_logs Placement configuration not found.");
        return;
    }
    const RewardedAdConfig& c = entry->config;
    std::string id;
    // The rewarded interstitial flag comes first. With both flags true its ID is used, and if that
    // ID is empty the request ends below without trying the normal rewarded one.
    if (c.rewarded_interstitial_enabled) {
        dl::Debug::log("Ads_logs Returning interstitial ad unit ID: " + c.RI_ad_unit_id);
        id = c.RI_ad_unit_id;
    } else if (c.rewarded_normal_enabled) {
        dl::Debug::log("Ads_logs Returning rewarded ad unit ID: " + c.R_ad_unit_id);
        id = c.R_ad_unit_id;
    } else {
        dl::Debug::error("Ads_logs Ad unit ID is not configured.");
    }
    if (id.empty()) {
        dl::Debug::error("Ads_logs Ad ID is empty. Cannot request ad.");
        return;
    }
    dl::Debug::log("Ads_logs Requesting rewarded ad for placement: " + name(placement));
    // From here the game is frozen, so each way on has to release it or show the retry panel: the
    // load callbacks and the cancel button set the scale to 1, a failure leaves it at 0.
    dl::Time::setTimeScale(0);
    showRequestPanel();

    auto* sdk = dl::service<dl::ads::AdsService>();
    dl::Ref<RewardedManager> self(this);
    if (c.rewarded_interstitial_enabled) {
        if (!(entry->rewardedInterstitialAd && entry->rewardedInterstitialAd->canShowAd())) {
            dl::Debug::log("Ads_logs Loading Rewarded Interstitial Ad with ID: " + id);
            // The request panel is already up, so a missing SDK is treated as a failed load and
            // the player still gets the retry choice.
            if (!sdk) return onLoadFailed("the ads SDK is not available");
            sdk->loadRewardedInterstitial(id, dl::ads::AdRequest{},
                                          [self](std::shared_ptr<dl::ads::RewardedInterstitialAd> ad, const dl::ads::AdError* e) {
                                              if (self) self->onRewardedInterstitialLoaded(std::move(ad), e);
                                          });
            return;
        }
    } else if (c.rewarded_normal_enabled) {
        // A held ad that can no longer be shown counts as none; the new one replaces it in the
        // entry once loaded.
        if (!(entry->rewardedAd && entry->rewardedAd->canShowAd())) {
            dl::Debug::log("Ads_logs Loading Rewarded Ad with ID: " + id);
            if (!sdk) return onLoadFailed("the ads SDK is not available");
            sdk->loadRewarded(id, dl::ads::AdRequest{}, [self](std::shared_ptr<dl::ads::RewardedAd> ad, const dl::ads::AdError* e) {
                if (self) self->onRewardedLoaded(std::move(ad), e);
            });
            return;
        }
    }
    // Already holding a showable ad: straight to the show, and out from behind the request panel as
    // a load would bring the game, so nothing is left frozen under it once the ad has gone.
    dl::Time::setTimeScale(1);
    if (ads) setActive(ads->rewardedRequestPanel, false);
    showStep();
}

void RewardedManager::onLoadFailed(const std::string& errorText) {
    dl::Debug::error("Ads_logs " + name(currentRewardedPlacement) + " Ad failed to load with error: " + errorText);
    showRetryPanel();
    dl::Debug::log("Ads_logs Showing retry panel due to ad load failure.");
}

void RewardedManager::showRetryPanel() {
    // Serves failed loads and failed shows alike. After a failed load the scale is still 0, but
    // before a show it was already set to 1, so the freeze below has to be applied again.
    if (AdsManager* ads = coordinator()) {
        setActive(ads->rewardedRequestTimeoutPanel, true);
        setActive(ads->rewardedRequestPanel, false);
    }
    // The game stays frozen until the player retries or cancels.
    dl::Time::setTimeScale(0);
}

void RewardedManager::onShowFailed(const std::shared_ptr<dl::ads::FullScreenAd>& ad, const std::string& errorText) {
    dl::Debug::error("Ads_logs " + name(currentRewardedPlacement) + " Ad failed to show with error: " + errorText);
    // It never reached the screen: no closed notification will come to clear it, so it goes now and
    // a retry loads a fresh one.
    if (onScreen_.lock() == ad) onScreen_.reset();
    forget(ad);
    if (ad) ad->destroy();
    if (AdsManager* ads = coordinator()) {
        ads->appShowingAd = false;
        ads->stopInter = false;
    }
    showRetryPanel();
    dl::Debug::log("Ads_logs Showing retry panel due to ad show failure.");
}

void RewardedManager::forget(const std::shared_ptr<dl::ads::FullScreenAd>& ad) {
    if (!ad) return;
    // Only the entry that still holds this very ad: a later request may have stored a newer one.
    for (auto& e : myRewardeds) {
        // Ads are compared by address, through the base type both formats share, so one function
        // serves either slot.
        if (e.rewardedInterstitialAd && e.rewardedInterstitialAd.get() == ad.get()) e.rewardedInterstitialAd.reset();
        if (e.rewardedAd && e.rewardedAd.get() == ad.get()) e.rewardedAd.reset();
    }
}

void RewardedManager::onRewardedInterstitialLoaded(std::shared_ptr<dl::ads::RewardedInterstitialAd> ad, const dl::ads::AdError* error) {
    // A null ad without an error is also a failure, so the text is read from the error only when
    // there is one.
    if (error || !ad) return onLoadFailed(error ? error->text() : "no ad");
    // The scale becomes a fixed 1, not the value it had before the request.
    dl::Time::setTimeScale(1);
    // Stored under the placement of the latest request, which may not be the one that asked.
    if (RewardedBase* e = currentEntry()) e->rewardedInterstitialAd = ad;
    const std::string n = name(currentRewardedPlacement);
    dl::Debug::log("Ads_logs " + n + " Rewarded Interstitial Ad loaded successfully.");
    dl::Debug::log("Ads_logs " + n + " Rewarded Requested: ");
    if (AdsManager* ads = coordinator()) setActive(ads->rewardedRequestPanel, false);
    showStep();
}

void RewardedManager::onRewardedLoaded(std::shared_ptr<dl::ads::RewardedAd> ad, const dl::ads::AdError* error) {
    if (error || !ad) return onLoadFailed(error ? error->text() : "no ad");
    dl::Time::setTimeScale(1);
    // Fills the other slot of the entry than the rewarded interstitial path does. If that slot
    // still holds an ad, showStep picks that one over this.
    if (RewardedBase* e = currentEntry()) e->rewardedAd = ad;
    const std::string n = name(currentRewardedPlacement);
    dl::Debug::log("Ads_logs " + n + " Rewarded Ad loaded successfully.");
    dl::Debug::log("Ads_logs " + n + " Rewarded Requested: ");
    if (AdsManager* ads = coordinator()) setActive(ads->rewardedRequestPanel, false);
    showStep();
}

void RewardedManager::showStep() {
    RewardedBase* entry = currentEntry();
    const std::string n = name(currentRewardedPlacement);
    if (!entry || (!entry->rewardedInterstitialAd && !entry->rewardedAd)) {
        dl::Debug::error("Ads_logs " + n + " No ad available to show.");
        return;
    }
    // A held rewarded interstitial wins whatever the flags say.
    const bool interstitialFormat = entry->rewardedInterstitialAd != nullptr;
    std::shared_ptr<dl::ads::FullScreenAd> held = interstitialFormat ? std::shared_ptr<dl::ads::FullScreenAd>(entry->rewardedInterstitialAd)
                                                                     : std::shared_ptr<dl::ads::FullScreenAd>(entry->rewardedAd);
    // A second load that arrives while our own rewarded ad plays failed nothing: its ad stays in
    // the entry for the next request, and the game runs on as the load left it.
    if (auto up = onScreen_.lock(); up && up != held) {
        dl::Debug::log("Ads_logs " + n + " Rewarded ad already on screen; the loaded ad waits for the next request.");
        return;
    }
    dl::Debug::log("Ads_logs " + n + (interstitialFormat ? " Showing Rewarded Interstitial Ad." : " Showing Rewarded Ad."));
    if (AdsManager* ads = coordinator()) {
        ads->appShowingAd = true;
        ads->stopInter = true;
    }
    dl::Ref<RewardedManager> self(this);
    auto* sdk = dl::service<dl::ads::AdsService>();
    dl::ads::FullScreenAd& ad = *held;
    std::weak_ptr<dl::ads::FullScreenAd> weak = held;
    ad.onAdFullScreenContentClosed.subscribe([self, weak, sdk, interstitialFormat] {
        if (!self) return;
        if (self->onScreen_.lock() == weak.lock()) self->onScreen_.reset();
        dl::Debug::log("Ads_logs " + name(self->currentRewardedPlacement) +
                       (interstitialFormat ? " Rewarded Interstitial Ad closed." : " Rewarded Ad closed."));
        // The time scale and the flags are left as they are.
        auto cleanUp = [self, weak] {
            auto a = weak.lock();
            if (a) a->destroy();
            if (self) self->forget(a);
        };
        if (sdk) sdk->runOnNextUpdate(cleanUp);
        else cleanUp();
    });
    // Refused by the SDK (another full-screen ad is on screen): the request ends at the retry panel.
    ad.onAdFullScreenContentFailed.subscribe([self, weak](const dl::ads::AdError& e) {
        if (self) self->onShowFailed(weak.lock(), e.text());
    });
    dl::Debug::log("Ads_logs " + n + (interstitialFormat ? " Displaying Rewarded Interstitial Ad." : " Displaying Rewarded Ad."));
    // Runs on the SDK's thread: it only logs and hands the grant to the main thread.
    auto earned = [self, n, interstitialFormat](const dl::ads::Reward&) {
        dl::Debug::log("Ads_logs " + n +
                       (interstitialFormat ? " Rewarded Interstitial Ad completed successfully." : " Rewarded Ad completed successfully."));
        dl::MainThread::post([self] {
            if (self) self->startRoutine(self->collectReward());
        });
    };
    onScreen_ = held;
    if (interstitialFormat) entry->rewardedInterstitialAd->show(earned);
    else entry->rewardedAd->show(earned);
}

dl::Routine RewardedManager::collectReward() {
    // The grant runs one frame after the main thread picks it up. The flags are lowered after it,
    // so interstitials stay held back while the action runs, and they are lowered even when no
    // action is stored.
    co_await dl::nextFrame();
    // The grant action stays stored after it has run.
    if (RewardCollectedFunction) RewardCollectedFunction();
    if (AdsManager* ads = coordinator()) {
        ads->appShowingAd = false;
        ads->stopInter = false;
    }
}

void RewardedManager::OnRetryButtonClicked() {
    dl::Debug::log("Ads_logs Retry button clicked. Requesting rewarded ad again.");
    showRequestPanel();
    // The action is passed by value, so RequestRewarded works on a copy and can safely move it
    // back into the member it came from.
    RequestRewarded(RewardCollectedFunction, currentRewardedPlacement);
}

// Ends the freeze that the retry panel left. The stored action and placement are kept, and no
// panel is switched here.
void RewardedManager::OnCancelButtonClicked() { dl::Time::setTimeScale(1); }

// Only the placement and its configuration are described; the two ad slots are filled at run time
// by the load callbacks.
DL_DESCRIBE_RECORD(RewardedBase) { d.field("myPlacement", &RewardedBase::myPlacement).field("config", &RewardedBase::config); }

DL_DESCRIBE(RewardedManager, dl::Component) {
    using R = RewardedManager;
    d.field("myRewardeds", &R::myRewardeds)
        .field("currentRewardedPlacement", &R::currentRewardedPlacement)
        .field("rewardedInterstitialAdsConfig", &R::rewardedInterstitialAdsConfig)
        .op("InitializeRewarded", &R::InitializeRewarded)
        .op("OnRetryButtonClicked", &R::OnRetryButtonClicked)
        .op("OnCancelButtonClicked", &R::OnCancelButtonClicked);
}
