// The house-ad network: the local ads SDK. It serves the game's own promotions (other modes, bikes,
// the daily prize) from assets/ads/house_ads.json as banners, interstitials, rewarded and rewarded
// interstitial ads, and answers consent requests. Loads complete on the SDK's worker thread after the
// configured latency; fill, latency, consent status and the viewer come from ServiceSettings.
//
// A full-screen ad taking the screen raises the app's leave notification on the next frame (as a
// phone does, after the show call has returned) and its closing the return, through appFocusHook.
// What is on screen is kept in screen() for the renderer to draw.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "services/SdkWorker.h"
#include "services/ServiceSettings.h"

namespace dl {

class HouseBannerView;

// One promotion of the catalogue.
struct HouseCreative {
    std::string id;
    std::string title;
    std::string text;
    // The picture drawn under the title and text: the catalogue's "image", a path relative to the
    // catalogue's folder, resolved to a full path; empty when there is none or the file is missing.
    std::string image;
};

class HouseAdNetwork : public ads::AdsService,
                       public ads::ConsentInformation,
                       public ads::ConsentForm,
                       public std::enable_shared_from_this<HouseAdNetwork> {
public:
    static constexpr const char* kAdapterName = "HouseAds";

    HouseAdNetwork(std::shared_ptr<ServiceSettings> settings, std::filesystem::path catalogFile);
    ~HouseAdNetwork() override;

    // ---- AdsService
    void initialize(std::function<void(const ads::InitializationStatus&)> done) override;
    void setRaiseAdEventsOnMainThread(bool on) override { raiseOnMain_ = on; }
    bool raiseAdEventsOnMainThread() const override { return raiseOnMain_; }
    void runOnNextUpdate(std::function<void()> action) override;
    ads::AdSize currentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(int width) override;
    int fullWidth() override;
    std::shared_ptr<ads::BannerView> createBannerView(const std::string& adUnitId, ads::AdSize size, ads::AdPosition position) override;
    void loadInterstitial(const std::string& adUnitId, const ads::AdRequest& request, ads::LoadCallback<ads::InterstitialAd> done) override;
    void loadRewarded(const std::string& adUnitId, const ads::AdRequest& request, ads::LoadCallback<ads::RewardedAd> done) override;
    void loadRewardedInterstitial(const std::string& adUnitId, const ads::AdRequest& request,
                                  ads::LoadCallback<ads::RewardedInterstitialAd> done) override;
    ads::ConsentInformation& consentInformation() override { return *this; }
    ads::ConsentForm& consentForm() override { return *this; }
    void setMediationConsent(bool granted, const std::string& consentMessageVersion) override;

    // ---- ConsentInformation
    void update(const ads::ConsentRequestParameters& request, ads::ConsentCallback done) override;
    ads::ConsentStatus consentStatus() const override;
    bool canRequestAds() const override;
    void reset() override { consentUpdated_ = false; }

    // ---- ConsentForm
    void loadAndShowConsentFormIfRequired(ads::ConsentCallback done) override;
    void showPrivacyOptionsForm(ads::ConsentCallback done) override;

    // ---- wiring, tools and the renderer's view
    std::function<void(bool leaving)> appFocusHook;

    enum class Format { Interstitial, Rewarded, RewardedInterstitial };
    struct BannerOnScreen {
        std::string adUnitId;
        ads::AdSize size;
        ads::AdPosition position;
        HouseCreative creative;
    };
    struct FullScreenOnScreen {
        Format format;
        std::string adUnitId;
        HouseCreative creative;
        double secondsLeft = 0;  // of the countdown
        bool rewardEarned = false;
        bool closable = false;
    };
    struct Screen {
        std::vector<BannerOnScreen> banners;
        std::optional<FullScreenOnScreen> fullScreen;
        bool consentFormUp = false;
    };
    Screen screen() const;

    // The player's controls in the window.
    void closeFullScreen();
    void answerConsentForm();
    void clickBanner(ads::BannerView& view);
    // A paid notification from a loaded banner view, as the network reports revenue.
    void raisePaid(ads::BannerView& view, int64_t valueMicros, const std::string& currencyCode);
    // The consent setting changed (a script answering the form).
    void consentSettingChanged();

    bool mediationConsentGranted() const { return mediationConsent_; }
    const std::string& mediationConsentVersion() const { return mediationConsentVersion_; }
    int initializeCalls() const { return initializeCalls_; }
    // Full-screen ads put on screen since the network was made, of every format.
    int fullScreensShown() const { return fullScreensShown_; }
    const ServiceSettings& settings() const { return *settings_; }

    // ---- used by the ad objects
    void loadBanner(const std::shared_ptr<HouseBannerView>& view);
    void bannerShown(const std::shared_ptr<HouseBannerView>& view);
    bool present(const std::shared_ptr<ads::FullScreenAd>& ad, Format format, const HouseCreative& creative,
                 std::function<void(const ads::Reward&)> earned);
    // An ad event: on the main thread when the option is set, otherwise on the SDK's thread.
    void raise(const std::function<void()>& event);
    // An ad event caused by a main-thread call, raised at the next frame.
    void raiseSoon(std::function<void()> event);

private:
    struct Pick {
        bool filled = false;
        ads::AdError error;
        HouseCreative creative;
        ads::ResponseInfo info;
    };
    // Worker side: decides a load from the settings captured at the request.
    Pick pick(bool banner, bool fill, const std::string& adUnitId);
    bool loadCatalogue(std::string& error);
    template <class A, class Impl>
    void loadFullScreen(const std::string& adUnitId, ads::LoadCallback<A> done, Format format);
    void finishFullScreen();

    std::shared_ptr<ServiceSettings> settings_;
    std::filesystem::path catalogFile_;
    bool raiseOnMain_ = false;
    bool mediationConsent_ = false;
    std::string mediationConsentVersion_;
    int initializeCalls_ = 0;
    int fullScreensShown_ = 0;
    bool consentUpdated_ = false;
    bool consentFormUp_ = false;
    ads::ConsentCallback pendingForm_;

    // Worker only.
    bool catalogueRead_ = false;
    std::string catalogueError_;
    std::vector<std::string> catalogueWarnings_;  // logged on the main thread at start-up
    std::vector<HouseCreative> banners_, fullScreens_;
    uint64_t served_ = 0;

    // Main thread only.
    std::vector<std::weak_ptr<HouseBannerView>> views_;
    struct Showing {
        // Held until it is closed, as an SDK holds a shown ad, whatever the game does with its own
        // reference meanwhile: every shown ad raises its closed notification.
        std::shared_ptr<ads::FullScreenAd> ad;
        Format format;
        std::string adUnitId;
        HouseCreative creative;
        double started = 0, duration = 0;
        bool taken = false;  // the leave notification has gone out
        bool rewardEarned = false;
        std::function<void(const ads::Reward&)> earned;
        uint64_t endTicket = 0;
    };
    std::optional<Showing> showing_;

    // Declared last: stopped first, while everything its jobs touch still exists.
    SdkWorker worker_;
};

}  // namespace dl
