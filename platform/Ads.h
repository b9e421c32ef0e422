// The ads SDK as the game sees it: start-up with mediation, banner views, full-screen ads
// (interstitial, rewarded, rewarded interstitial), consent information and form, the mediation
// adapter's consent setting, and main-thread event delivery.
//
// Threading, as a real SDK does it: loads complete on the SDK's own worker thread. With
// setRaiseAdEventsOnMainThread(true) every ad event (load completions, banner notifications,
// full-screen opened/closed, paid) is delivered on the main thread instead. The earned-reward
// callback handed to show() is never moved: it runs on the SDK's thread. runOnNextUpdate() runs
// an action on the main thread at the SDK's next update.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Reflect.h"

namespace dl::ads {

struct AdError {
    int code = 0;
    std::string message;
    std::string text() const { return "Code: " + std::to_string(code) + ", Message: " + message; }
};

struct ResponseInfo {
    std::string adapter;
    std::string responseId;
    std::string text() const { return "{ResponseId: " + responseId + ", Adapter: " + adapter + "}"; }
};

// An amount in millionths of the currency unit.
struct AdValue {
    int64_t valueMicros = 0;
    std::string currencyCode;
};

struct Reward {
    std::string type;
    double amount = 0;
};

enum class AdapterState { NotReady = 0, Ready = 1 };

struct AdapterStatus {
    AdapterState initializationState = AdapterState::NotReady;
    std::string description;
};

struct InitializationStatus {
    std::map<std::string, AdapterStatus> adapters;
    const std::map<std::string, AdapterStatus>& getAdapterStatusMap() const { return adapters; }
};

enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
DL_ENUM(AdPosition, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center)

struct AdSize {
    int width = 320;
    int height = 50;
    bool adaptive = false;
    static AdSize banner() { return {320, 50, false}; }
    bool operator==(const AdSize&) const = default;
};

struct AdRequest {
    std::map<std::string, std::string> extras;
};

// Everything that can be shown in front of the game.
class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void loadAd(const AdRequest& request) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void destroy() = 0;
    virtual const std::string& adUnitId() const = 0;
    virtual AdSize size() const = 0;
    virtual AdPosition position() const = 0;

    Event<const ResponseInfo*> onBannerAdLoaded;          // response information, if any
    Event<const AdError&> onBannerAdLoadFailed;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
    Event<> onAdFullScreenContentOpened;
    Event<> onAdFullScreenContentClosed;
    Event<const AdValue&> onAdPaid;
};

class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    // False once shown or destroyed: a full-screen ad is shown once.
    virtual bool canShowAd() const = 0;
    virtual void destroy() = 0;
    virtual const std::string& adUnitId() const = 0;

    Event<> onAdFullScreenContentOpened;
    Event<> onAdFullScreenContentClosed;
    Event<const AdError&> onAdFullScreenContentFailed;
    Event<> onAdImpressionRecorded;
    Event<> onAdClicked;
    Event<const AdValue&> onAdPaid;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void show() = 0;
};

class RewardedAd : public FullScreenAd {
public:
    // userEarnedReward runs on the SDK's thread, when the viewer has watched to the end.
    virtual void show(std::function<void(const Reward&)> userEarnedReward) = 0;
};

class RewardedInterstitialAd : public FullScreenAd {
public:
    virtual void show(std::function<void(const Reward&)> userEarnedReward) = 0;
};

// Load completions: the ad, or an error.
template <class A>
using LoadCallback = std::function<void(std::shared_ptr<A> ad, const AdError* error)>;

// ---- consent -------------------------------------------------------------------------------------
enum class ConsentStatus { Unknown = 0, NotRequired = 1, Required = 2, Obtained = 3 };
enum class DebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };

struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    ConsentDebugSettings consentDebugSettings;
};

struct FormError {
    int errorCode = 0;
    std::string message;
};

// Completions receive an error, or nothing on success.
using ConsentCallback = std::function<void(const FormError* error)>;

class ConsentInformation {
public:
    virtual ~ConsentInformation() = default;
    virtual void update(const ConsentRequestParameters& request, ConsentCallback done) = 0;
    virtual ConsentStatus consentStatus() const = 0;
    virtual bool canRequestAds() const = 0;
    virtual void reset() = 0;
};

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    virtual void loadAndShowConsentFormIfRequired(ConsentCallback done) = 0;
    virtual void showPrivacyOptionsForm(ConsentCallback done) = 0;
};

// ---- the SDK ---------------------------------------------------------------------------------------
class AdsService {
public:
    virtual ~AdsService() = default;
    virtual void initialize(std::function<void(const InitializationStatus&)> done) = 0;
    virtual void setRaiseAdEventsOnMainThread(bool on) = 0;
    virtual bool raiseAdEventsOnMainThread() const = 0;
    virtual void runOnNextUpdate(std::function<void()> action) = 0;

    // The anchored adaptive banner size for the current orientation at the given width.
    virtual AdSize currentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) = 0;
    // Full screen width in the SDK's units.
    virtual int fullWidth() = 0;
    virtual std::shared_ptr<BannerView> createBannerView(const std::string& adUnitId, AdSize size, AdPosition position) = 0;

    virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request, LoadCallback<InterstitialAd> done) = 0;
    virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request, LoadCallback<RewardedAd> done) = 0;
    virtual void loadRewardedInterstitial(const std::string& adUnitId, const AdRequest& request,
                                          LoadCallback<RewardedInterstitialAd> done) = 0;

    virtual ConsentInformation& consentInformation() = 0;
    virtual ConsentForm& consentForm() = 0;
    // The mediation network adapter's data-protection consent setting.
    virtual void setMediationConsent(bool granted, const std::string& consentMessageVersion) = 0;
};

}  // namespace dl::ads
