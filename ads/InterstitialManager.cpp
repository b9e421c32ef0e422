#include "ads/InterstitialManager.h"

#include "ads/AdsManager.h"
#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/Prefs.h"
#include "platform/Services.h"
#include "platform/Time.h"
#include "platform/Tween.h"
#include "platform/UI.h"

namespace {
AdsManager* coordinator() { return AdsManager::Instance.get(); }
std::string name(InterstitialPlacements p) { return placementName(p); }
bool showable(const std::shared_ptr<dl::ads::InterstitialAd>& ad) { return ad && ad->canShowAd(); }
}  // namespace

void InterstitialManager::InitializeInterstitials() {
    AdsManager* ads = coordinator();
    if (!ads || !ads->configDataFetched) {
        dl::Debug::warning("Remote config data not fetched yet.");
        return;
    }
    interstitialAdsConfig = ads->configData.monetization.admob.ads.Interstitial_Ads;
    hasInterstitialAdsConfig = true;
    // Appends: a second call adds a second set that lookups never reach.
    for (int i = 0; i < kInterstitialPlacementCount; ++i) {
        auto p = static_cast<InterstitialPlacements>(i);
        const InterstitialConfig* c = interstitialAdsConfig.Interstitial_Ads_Multiple_Id.find(p);
        if (!c) {
            // A placement with no record or a disabled one gets no entry, so a later request for
            // it stops at the missing configuration instead of loading.
            dl::Debug::error("Config is null for placement: " + name(p));
        } else if (c->enabled) {
            InterstitialBase entry;
            entry.config = *c;
            entry.myPlacement = p;
            myInterstitials.push_back(std::move(entry));
        } else {
            dl::Debug::warning("Interstitial ad config not enabled or found for placement: " + name(p));
        }
    }
}

// The pointer leads into myInterstitials and is good only until the vector grows, so callers look
// the entry up again instead of keeping it across a wait or a load.
InterstitialBase* InterstitialManager::entryFor(InterstitialPlacements p) {
    for (auto& e : myInterstitials)
        if (e.myPlacement == p) return &e;
    return nullptr;
}

void InterstitialManager::RequestInterstitialAd(InterstitialPlacements placement, bool showAtLoad) {
    if (!hasInterstitialAdsConfig) return;
    AdsManager* ads = coordinator();
    const int from = interstitialAdsConfig.show_ads_from_level;
    if (from > 0 && ads && dl::Prefs::getInt(ads->PlayerPref_Level_Complete, 0) < from) {
        dl::Debug::log("Complete Level " + std::to_string(from) + " to see Ads ");
        return;
    }
    currentInterstitialPlacement = placement;
    if (!ads || !ads->configDataFetched) return;

    InterstitialBase* entry = entryFor(currentInterstitialPlacement);
    if (!entry) {
        dl::Debug::error("Placement configuration not found.");
        return;
    }
    std::string id;
    if (entry->config.enabled) {
        dl::Debug::log("Returning interstitial ad unit ID: " + entry->config.ad_unit_id);
        id = entry->config.ad_unit_id;
    } else {
        dl::Debug::warning("No valid ad unit ID found.");
    }
    if (id.empty()) {
        dl::Debug::error("Ad ID is empty. Cannot request ad.");
        return;
    }
    if (showable(entry->interstitialAd)) {
        // Behind the cover or under a playing ad (a panel that shows and then loads on opening),
        // the show ignores this second offer.
        dl::Debug::log("Ads_Logs " + name(placement) + " Already Loaded, Showing Ad");
        ShowInterstitialAd(placement);
        return;
    }
    dl::Debug::log("Ads_Logs " + name(placement) + " Requested");
    entry->interstitialAd.reset();
    auto* sdk = dl::service<dl::ads::AdsService>();
    if (!sdk) {
        dl::Debug::error("Ads_Logs " + name(placement) + " Load Error: the ads SDK is not available");
        return;
    }
    dl::Ref<InterstitialManager> self(this);
    sdk->loadInterstitial(id, dl::ads::AdRequest{},
                          [self, placement, showAtLoad](std::shared_ptr<dl::ads::InterstitialAd> ad, const dl::ads::AdError* error) {
                              if (!self) return;
                              if (error || !ad) {
                                  dl::Debug::error("Ads_Logs " + name(placement) + " Load Error: " + (error ? error->text() : "no ad"));
                                  return;
                              }
                              if (InterstitialBase* e = self->entryFor(placement)) e->interstitialAd = ad;
                              dl::Debug::log("Ads_Logs " + name(placement) + " Loaded");
                              if (showAtLoad && !self->isPlayingInterstitial) self->ShowInterstitialAd(placement);
                          });
}

void InterstitialManager::ShowInterstitialAd(InterstitialPlacements placement) {
    // Both flags are needed: coverUp_ spans the wait before the ad, and isPlayingInterstitial
    // spans the time from the ad's show until afterClosed.
    if (isPlayingInterstitial || coverUp_) return;
    InterstitialBase* entry = entryFor(placement);
    if (!entry) return;
    if (entry->config.enabled && showable(entry->interstitialAd)) {
        dl::Debug::log("Ads_Logs " + name(placement) + " Showing");
        AdsManager* ads = coordinator();
        if (ads && ads->interstitialScreen) {
            ads->interstitialScreen->setActive(true);
            // The last hideScreen faded the group to 0, so without this the reactivated cover
            // would be invisible.
            if (auto* group = ads->interstitialScreen->getComponent<dl::AlphaGroup>()) group->alpha = 1;
        }
        // The routine receives its own shared pointer, which keeps the ad alive through the wait
        // even if the entry is reset or replaced.
        startRoutine(delayedShow(entry->interstitialAd));
    } else {
        dl::Debug::warning("Ads_Logs " + name(placement) + " Not Loaded");
    }
}

dl::Routine InterstitialManager::delayedShow(std::shared_ptr<dl::ads::InterstitialAd> ad) {
    AdsManager* ads = coordinator();
    dl::GameObject* screen = ads && ads->interstitialScreen ? ads->interstitialScreen.get() : nullptr;
    // The notice is simply the screen's first child, so reordering the screen's children changes
    // which object is switched on and off here.
    dl::Ref<dl::GameObject> notice = screen ? screen->child(0) : nullptr;
    if (notice) notice->setActive(true);
    coverUp_ = true;
    holdPending_ = true;  // lateUpdate sets the time scale to 0
    // The wait counts real time because lateUpdate has set the time scale to 0 by then; a wait in
    // game time would not end.
    co_await dl::waitRealSeconds(2);
    coverUp_ = false;

    // The coordinator is looked up again, since it may have gone or changed during the wait.
    ads = coordinator();
    // RewardedManager raises stopInter when it shows its own ad, so a rewarded ad that starts
    // during these two seconds keeps the interstitial from opening over it.
    if ((ads && ads->stopInter) || isPlayingInterstitial) {
        // Held back: the ad stays loaded for a later show.
        isPlayingInterstitial = false;
        if (notice) notice->setActive(false);
        hideScreen();
    } else {
        isPlayingInterstitial = true;
        if (notice) notice->setActive(false);
        dl::Ref<InterstitialManager> self(this);
        // The handler is stored on the ad itself, so a shared pointer captured in it would keep
        // the ad alive through its own subscription.
        std::weak_ptr<dl::ads::InterstitialAd> weak = ad;
        // May arrive on another thread: only the ad is touched there, the rest is queued.
        ad->onAdFullScreenContentClosed.subscribe([self, weak] {
            if (auto a = weak.lock()) a->destroy();
            dl::MainThread::post([self] {
                if (self) self->startRoutine(self->afterClosed());
            });
        });
        // The cover stays active under the ad and is hidden only by afterClosed, while the time
        // scale is given back just below, as soon as show returns.
        ad->show();
        if (ads) ads->appShowingAd = true;
    }
    restoreTimeScale();
}

void InterstitialManager::lateUpdate() {
    if (!holdPending_) return;
    holdPending_ = false;
    // The old scale has to be read before the 0 is written. A running game saves 1 and gets 1
    // back; a game paused in the same frame saves 0 and stays at 0 after the cover.
    timeScaleUnderCover_ = dl::Time::timeScale();
    dl::Time::setTimeScale(0);
}

void InterstitialManager::restoreTimeScale() {
    // A cover that ends within the frame it came up in never held the game.
    if (holdPending_) {
        holdPending_ = false;
        return;
    }
    dl::Time::setTimeScale(timeScaleUnderCover_);
}

// Runs on the main thread after the ad closes. It applies the saved time scale once more, which
// delayedShow already did after the show, and lets later shows through by clearing
// isPlayingInterstitial.
dl::Routine InterstitialManager::afterClosed() {
    restoreTimeScale();
    hideScreen();
    isPlayingInterstitial = false;
    co_await dl::nextFrame();
}

void InterstitialManager::hideScreen() {
    AdsManager* ads = coordinator();
    if (!ads || !ads->interstitialScreen) return;
    // The fade outlives this call, so its completion handler keeps a reference it can test in case
    // the screen is destroyed within the half second.
    dl::Ref<dl::GameObject> screen = ads->interstitialScreen;
    auto* group = screen->getComponent<dl::AlphaGroup>();
    if (!group) {
        screen->setActive(false);
        return;
    }
    // Unscaled: the cover must clear even if something holds the game still meanwhile.
    dl::Tweens::fade(*group, 0, 0.5f).setUnscaled().setTarget(screen.get()).onComplete([screen] {
        if (screen) screen->setActive(false);
    });
}

void InterstitialManager::RequestSplash() {
    AdsManager* ads = coordinator();
    // The splash can be asked for once: splashRequested is not reset here. A call made before the
    // document has arrived does not use up that one chance.
    if (!ads || !ads->configDataFetched || splashRequested) return;
    if (splashAd) splashAd->setActive(true);
    splashRequested = true;
}

DL_DESCRIBE_RECORD(InterstitialBase) {
    d.field("myPlacement", &InterstitialBase::myPlacement).field("config", &InterstitialBase::config);
}

DL_DESCRIBE(InterstitialManager, dl::Component) {
    using I = InterstitialManager;
    d.field("splashAd", &I::splashAd)
        .field("splashRequested", &I::splashRequested)
        .field("myInterstitials", &I::myInterstitials)
        .field("isPlayingInterstitial", &I::isPlayingInterstitial)
        .field("currentInterstitialPlacement", &I::currentInterstitialPlacement)
        .field("interstitialAdsConfig", &I::interstitialAdsConfig)
        .op("InitializeInterstitials", &I::InitializeInterstitials)
        .op("RequestInterstitialAd", &I::RequestInterstitialAd)
        .op("ShowInterstitialAd", &I::ShowInterstitialAd)
        .op("RequestSplash", &I::RequestSplash);
}
