/*
 * Obtains the player's consent and holds the game until it is settled. GatherConsent asks the SDK
 * for the current status and shows a form if one is needed; lateUpdate watches that status,
 * freezes game time while consent is required, and afterwards restarts the splash timer and
 * requests the splash ad through RestartLoad. The flag shown hands over from the first part to the
 * second, and gathered ends the second for good.
 */
#include "ads/ConsentController.h"

#include <charconv>
#include <cmath>

#include "ads/AdsManager.h"
#include "ads/InterstitialManager.h"
#include "loading/LoadingSplash.h"
#include "platform/Ads.h"
#include "platform/Debug.h"
#include "platform/Device.h"
#include "platform/Services.h"
#include "platform/Time.h"

namespace {
dl::ads::AdsService* sdk() { return dl::service<dl::ads::AdsService>(); }

// The document holds a plain decimal number of seconds as text; anything else is refused.
bool readSeconds(const std::string& text, float& out) {
    // "7.5" passes. "7.5s" and "1e3" stop before the end, "-1" is negative and an empty text has
    // no number; isfinite is needed because from_chars accepts "inf".
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, out, std::chars_format::fixed);
    return r.ec == std::errc{} && r.ptr == end && std::isfinite(out) && out >= 0;
}
}  // namespace

void ConsentController::GatherConsent(Completion onComplete) {
    if (!dl::Device::networkReachable()) {
        if (onComplete) onComplete(std::string("No internet connection."));
        return;
    }
    // A call made during a running one is dropped with a warning; its completion is not called.
    if (isInitializing) {
        dl::Debug::warning("Consent initialization is already in progress.");
        return;
    }
    auto* ads = sdk();
    if (!ads) {
        if (onComplete) onComplete(std::string("The ads SDK is not available."));
        return;
    }
    isInitializing = true;
    dl::ads::ConsentRequestParameters request;
    request.tagForUnderAgeOfConsent = false;
    request.consentDebugSettings.debugGeography = dl::ads::DebugGeography::EEA;
    // Lets the callbacks below call onComplete without testing it.
    if (!onComplete) onComplete = [](std::optional<std::string>) {};

    dl::Ref<ConsentController> self(this);
    ads->consentInformation().update(request, [self, ads, onComplete](const dl::ads::FormError* error) {
        if (!self) return;
        if (error) {
            self->isInitializing = false;
            onComplete(error->message);
            return;
        }
        // Means the status is known, not that a form is up; lateUpdate waits for it.
        self->shown = true;
        auto status = ads->consentInformation().consentStatus();
        if (status == dl::ads::ConsentStatus::Obtained || status == dl::ads::ConsentStatus::NotRequired) {
            self->isInitializing = false;
            onComplete(std::nullopt);
            return;
        }
        ads->consentForm().loadAndShowConsentFormIfRequired([self, onComplete](const dl::ads::FormError* formError) {
            if (self) self->isInitializing = false;
            // A form answered without error reports nothing.
            if (formError) onComplete(formError->message);
        });
    });
}

void ConsentController::ShowPrivacyOptionsForm(Completion onComplete) {
    auto* ads = sdk();
    if (!ads) {
        if (onComplete) onComplete(std::string("The ads SDK is not available."));
        return;
    }
    // The completion hears of an error alone, and isInitializing is neither tested nor changed.
    ads->consentForm().loadAndShowConsentFormIfRequired([onComplete](const dl::ads::FormError* error) {
        if (error && onComplete) onComplete(error->message);
    });
}

void ConsentController::OnClickPrivacyOptions() {
    ShowPrivacyOptionsForm([](std::optional<std::string> error) {
        if (error) dl::Debug::error("Privacy options form: " + *error);
    });
}

void ConsentController::lateUpdate() {
    AdsManager* ads = AdsManager::Instance.get();
    if (!ads || !ads->configDataFetched || !dl::Device::networkReachable() || !shown || gathered) return;
    auto* s = sdk();
    if (s && s->consentInformation().consentStatus() == dl::ads::ConsentStatus::Required) {
        // Every frame, so the whole game, splash bar included, stands still while the form is up.
        dl::Time::setTimeScale(0);
        return;
    }
    // Makes the restart happen once. The scale is then set to 1 whether or not it had been frozen.
    gathered = true;
    RestartLoad();
    dl::Time::setTimeScale(1);
}

void ConsentController::RestartLoad() {
    AdsManager* ads = AdsManager::Instance.get();
    // Tested again because RestartLoad is also registered as an operation and can be called
    // outside lateUpdate. The splash ad is requested even if the timer cannot be restarted.
    if (splashLoader && ads && ads->configDataFetched) {
        const std::string& text = ads->configData.monetization.splash_loading_timer;
        float seconds = 0;
        if (readSeconds(text, seconds)) splashLoader->RestartLoading(seconds);
        else dl::Debug::warning("splash_loading_timer is not a number of seconds: \"" + text + "\"; the splash keeps its own timer.");
    }
    startRoutine(requestSplashLater());
}

dl::Routine ConsentController::requestSplashLater() {
    // Real time, so the wait does not depend on the time scale. The coordinator is looked up
    // afterwards, since it may have changed during the wait.
    co_await dl::waitRealSeconds(1.5);
    AdsManager* ads = AdsManager::Instance.get();
    if (ads && ads->interstitialManager) ads->interstitialManager->RequestSplash();
}

DL_DESCRIBE(ConsentController, dl::Component) {
    d.field("splashLoader", &ConsentController::splashLoader)
        .field("shown", &ConsentController::shown)
        .field("gathered", &ConsentController::gathered)
        .field("isInitializing", &ConsentController::isInitializing)
        .op("RestartLoad", &ConsentController::RestartLoad)
        .op("OnClickPrivacyOptions", &ConsentController::OnClickPrivacyOptions);
}
