#include "ads/AdsManager.h"

#include "ads/BannerManager.h"
#include "ads/ConsentController.h"
#include "ads/FirebaseInitialize.h"
#include "ads/InterstitialManager.h"
#include "ads/RewardedManager.h"
#include "core/PrefKeys.h"
#include "platform/Ads.h"
#include "platform/Debug.h"
#include "platform/Http.h"
#include "platform/Prefs.h"
#include "platform/Services.h"
#include "platform/Time.h"

dl::Ref<AdsManager> AdsManager::Instance;

namespace {
// Panels may be left unassigned; a missing one is skipped.
void setActive(const dl::Ref<dl::GameObject>& g, bool on) {
    if (g) g->setActive(on);
}
}  // namespace

void AdsManager::awake() {
    // The first one awake wins; a later copy leaves Instance alone.
    if (!Instance) Instance = this;
    // Survives every load, also when it did not become the coordinator.
    dl::dontDestroyOnLoad(&gameObject());
}

void AdsManager::start() {
    dl::HttpService* http = dl::Http::service();
    if (!http || !http->connectivityWatch) {
        dl::Debug::log("Connectivity watch off");
        return;
    }
    // Only a stored 1 counts as on; with no saved value the watch runs.
    offlinePlay = dl::Prefs::getInt(Keys::OfflinePlay, 0) == 1;
    if (offlinePlay) {
        dl::Debug::log("Connectivity watch off: offline play is on in the settings");
        return;
    }
    startWatch();
}

void AdsManager::startWatch() {
    // The loop in connectivityWatch has no exit of its own, so this flag is what keeps a second
    // call from running two probes side by side.
    if (watching_) return;
    watch_ = startRoutine(connectivityWatch());
    watching_ = true;
}

void AdsManager::SetOfflinePlay(bool on) {
    if (on == offlinePlay) return;
    offlinePlay = on;
    dl::HttpService* http = dl::Http::service();
    // The new setting is kept in offlinePlay even when the game has no watch to stop or start.
    if (!http || !http->connectivityWatch) return;
    if (on && watching_) {
        stopRoutine(watch_);
        watching_ = false;
        dl::Debug::log("Connectivity watch off: offline play is on in the settings");
    } else if (!on) {
        dl::Debug::log("Connectivity watch on: offline play is off in the settings");
        startWatch();
    }
}

// ---- delivery and SDK start ------------------------------------------------------------------------

void AdsManager::UpdateRemote(RootConfig config, RootReview review) {
    // Stored and flagged before the SDK is looked up, so code that waits for configDataFetched can
    // read the documents even when no ads SDK exists.
    configData = std::move(config);
    reviewData = std::move(review);
    configDataFetched = true;

    auto* sdk = dl::service<dl::ads::AdsService>();
    if (!sdk) {
        dl::Debug::error("Ads SDK is not available; ads stay idle.");
        return;
    }
    dl::Ref<AdsManager> self(this);
    // The completion may come on the SDK's thread: it only hands the real work to the next update.
    auto plain = [self, sdk](const dl::ads::InitializationStatus&) {
        sdk->runOnNextUpdate([self] {
            if (self) self->onAdsStarted();
        });
    };
    if (configData.monetization.admob.mediation_enabled) {
        sdk->initialize([self, plain](const dl::ads::InitializationStatus& status) {
            plain(status);
            for (const auto& [name, adapter] : status.getAdapterStatusMap()) {
                if (adapter.initializationState == dl::ads::AdapterState::NotReady)
                    dl::Debug::log("Adapter: " + name + " not ready.");
                else
                    dl::Debug::log("Adapter: " + name + " is initialized.");
            }
        });
    } else {
        sdk->initialize(plain);
    }
    sdk->setRaiseAdEventsOnMainThread(true);
}

// Both ad services are prepared before consent is asked for, so they do not wait for an answer.
void AdsManager::onAdsStarted() {
    auto* sdk = dl::service<dl::ads::AdsService>();
    // Granted before the consent step, whatever the player later answers.
    if (configData.monetization.admob.mediation_enabled && sdk) sdk->setMediationConsent(true, "1.0.0");
    if (interstitialManager) interstitialManager->InitializeInterstitials();
    if (rewardedManager) rewardedManager->InitializeRewarded();
    if (_consentController) {
        dl::Ref<AdsManager> self(this);
        _consentController->GatherConsent([self](std::optional<std::string> error) {
            if (error || !self) return;
            dl::Debug::log("Consent updated.");
            auto* ads = dl::service<dl::ads::AdsService>();
            // GatherConsent also completes without error when consent is not required, so the
            // status is read again and the flag is set for Obtained alone.
            if (ads && ads->consentInformation().consentStatus() == dl::ads::ConsentStatus::Obtained) self->consent = true;
        });
    }
    setActive(welcomeBackAd, true);
}

// ---- connectivity ----------------------------------------------------------------------------------

namespace {
std::string probeAddress() {
    dl::HttpService* http = dl::Http::service();
    return http ? http->probeUrl : std::string{};
}
}  // namespace

dl::Routine AdsManager::connectivityWatch() {
    for (;;) {
        // Real time, because a wait on game time could not end once the scale is 0.
        co_await dl::waitRealSeconds(5);
        auto request = dl::Http::get(probeAddress());
        co_await dl::waitFor(request);
        if (!request->success) {
            // Only the first failure of an outage may save the time scale. Say the game ran at 1:
            // the first failure saves 1 and sets 0; without this test the next failure would save
            // that 0 and a retry would restore a frozen game. A later good probe does not clear
            // noInternet; retryConnection does.
            if (!noInternet) {
                noInternet = true;
                setActive(RetryPanel, true);
                currentTimescale = dl::Time::timeScale();
                dl::Time::setTimeScale(0);
            }
            dl::Debug::log("Brellin Network not working");
        }
    }
}

void AdsManager::CheckInternetAgain() { retry_ = startRoutine(retryConnection()); }

void AdsManager::PlayOffline() {
    dl::Prefs::setInt(Keys::OfflinePlay, 1);
    dl::Prefs::save();
    SetOfflinePlay(true);
    // A retry still waiting on its probe must not bring the panel back.
    if (retry_) stopRoutine(retry_);
    retry_ = 0;
    setActive(RetryPanel, false);
    setActive(ResoponseWaitPopUp, false);
    if (noInternet) {
        dl::Time::setTimeScale(currentTimescale);
        noInternet = false;
    }
    dl::Debug::log("Playing offline: offline play is on in the settings");
}

// Shows the waiting panel for at least two real seconds, then probes once. Success lifts the
// freeze; failure brings the retry panel back and leaves the time scale as it was.
dl::Routine AdsManager::retryConnection() {
    setActive(RetryPanel, false);
    setActive(ResoponseWaitPopUp, true);
    co_await dl::waitRealSeconds(2);
    auto request = dl::Http::get(probeAddress());
    co_await dl::waitFor(request);
    if (request->success) {
        dl::Debug::log("Network working");
        setActive(RetryPanel, false);
        setActive(ResoponseWaitPopUp, false);
        // Relies on the watch having saved a scale first: currentTimescale starts at 0, so this is
        // for use after an outage.
        dl::Time::setTimeScale(currentTimescale);
        noInternet = false;
    } else {
        setActive(ResoponseWaitPopUp, false);
        setActive(RetryPanel, true);
        dl::Debug::log("Network not working");
    }
}

// ---- leaving and returning ---------------------------------------------------------------------------

void AdsManager::onApplicationPause(bool paused) {
    if (paused) {
        // A full-screen ad taking the screen is not the player leaving.
        if (!appShowingAd) setActive(welcomePanel, true);
        // One ad excuses one pause: the flag has to be set again before the next full-screen ad.
        appShowingAd = false;
    } else {
        startRoutine(holdInterstitialsAfterReturn());
    }
}

dl::Routine AdsManager::holdInterstitialsAfterReturn() {
    stopInter = true;
    co_await dl::waitSeconds(1);
    stopInter = false;
}

void AdsManager::WelcomeBack() {
    stopInter = false;
    setActive(welcomePanel, false);
    // Switched off here and on again half a second later by welcomeBackAgain, so its enable step
    // runs afresh.
    setActive(welcomeBackAd, false);
    startRoutine(welcomeBackAgain());
}

dl::Routine AdsManager::welcomeBackAgain() {
    co_await dl::waitSeconds(0.5);
    setActive(welcomeBackAd, true);
}

DL_DESCRIBE(AdsManager, dl::Component) {
    d.field("firebaseInitialize", &AdsManager::firebaseInitialize)
        .field("_consentController", &AdsManager::_consentController)
        .field("configData", &AdsManager::configData)
        .field("reviewData", &AdsManager::reviewData)
        .field("PlayerPref_Level_Complete", &AdsManager::PlayerPref_Level_Complete)
        .field("appShowingAd", &AdsManager::appShowingAd)
        .field("consent", &AdsManager::consent)
        .field("stopInter", &AdsManager::stopInter)
        .field("noInternet", &AdsManager::noInternet)
        .field("currentTimescale", &AdsManager::currentTimescale)
        .field("rewardedRequestPanel", &AdsManager::rewardedRequestPanel)
        .field("rewardedRequestTimeoutPanel", &AdsManager::rewardedRequestTimeoutPanel)
        .field("interstitialScreen", &AdsManager::interstitialScreen)
        .field("welcomePanel", &AdsManager::welcomePanel)
        .field("welcomeBackAd", &AdsManager::welcomeBackAd)
        .field("configDataFetched", &AdsManager::configDataFetched)
        .field("bannerManager", &AdsManager::bannerManager)
        .field("interstitialManager", &AdsManager::interstitialManager)
        .field("rewardedManager", &AdsManager::rewardedManager)
        .staticField("Instance", &AdsManager::Instance)
        .field("ResoponseWaitPopUp", &AdsManager::ResoponseWaitPopUp)
        .field("RetryPanel", &AdsManager::RetryPanel)
        .op("WelcomeBack", &AdsManager::WelcomeBack)
        .field("offlinePlay", &AdsManager::offlinePlay)
        .op("CheckInternetAgain", &AdsManager::CheckInternetAgain)
        .op("SetOfflinePlay", &AdsManager::SetOfflinePlay)
        .op("PlayOffline", &AdsManager::PlayOffline);
}
