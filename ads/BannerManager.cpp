#include "ads/BannerManager.h"

#include <cstdio>
#include <cstdlib>

#include "ads/AdsManager.h"
#include "platform/Attribution.h"
#include "platform/Debug.h"
#include "platform/Services.h"

namespace {
using BannerType = BannerManager::BannerType;

const char* typeName(BannerType t) {
    const char* n = dl::typeOf<BannerType>()->enumName(static_cast<int>(t));
    return n ? n : "";
}

AdsManager* coordinator() { return AdsManager::Instance.get(); }
bool documentsArrived() { return coordinator() && coordinator()->configDataFetched; }
// Dereferences the coordinator untested, so call it after documentsArrived has returned true.
const BannerAdsConfig& bannerConfig() { return coordinator()->configData.monetization.admob.ads.Banner_Ads; }
}  // namespace

void BannerManager::awake() {
    // Measured ahead of the requests, which hand this size to createView for the adaptive views.
    if (auto* sdk = dl::service<dl::ads::AdsService>())
        adaptiveSize = sdk->currentOrientationAnchoredAdaptiveBannerAdSizeWithWidth(sdk->fullWidth());
}

void BannerManager::RequestBannerAd() {
    // Does nothing once a banner has loaded. Before that a repeated call fills just the slots that
    // are still empty, because each branch below tests its own view.
    if (!documentsArrived() || isBannerLoaded) return;
    const BannerAdsConfig& c = bannerConfig();
    // The three kinds of one screen share that screen's single unit id.
    BannerAdIDHome = SmartBannerAdIDHome = CollapsibleBannerAdIDHome = c.Home.ad_unit_id;
    BannerAdIDGamePlay = SmartBannerAdIDGamePlay = CollapsibleBannerAdIDGamePlay = c.GamePlay.ad_unit_id;
    ReactBannerAdIDHome = ReactBannerAdIDGamePlay = c.Banner_React.ad_unit_id;

    dl::ads::AdRequest request;
    // Menu and race views are created together whatever isGamePlay says, so a later switch needs
    // no new request.
    const auto standard = dl::ads::AdSize::banner();
    if (!bannerViewHome && c.Home.Banner_Adaptive_Enabled)
        createView(bannerViewHome, BannerAdIDHome, adaptiveSize, BannerAdPosition, BannerType::Adaptive, request);
    if (!bannerViewGameplay && c.GamePlay.Banner_Adaptive_Enabled)
        createView(bannerViewGameplay, BannerAdIDGamePlay, adaptiveSize, BannerAdPosition, BannerType::Adaptive, request);
    if (!smartBannerViewHome && c.Home.Banner_Normal_Enabled)
        createView(smartBannerViewHome, SmartBannerAdIDHome, standard, BannerAdPosition, BannerType::Normal, request);
    if (!smartBannerViewGameplay && c.GamePlay.Banner_Normal_Enabled)
        createView(smartBannerViewGameplay, SmartBannerAdIDGamePlay, standard, BannerAdPosition, BannerType::Normal, request);
    if (!collapsibleBannerViewHome && c.Home.Banner_Collapsible_Enabled)
        createView(collapsibleBannerViewHome, CollapsibleBannerAdIDHome, standard, BannerAdPosition, BannerType::Collapsible, request);
    if (!collapsibleBannerViewGameplay && c.GamePlay.Banner_Collapsible_Enabled)
        createView(collapsibleBannerViewGameplay, CollapsibleBannerAdIDGamePlay, standard, BannerAdPosition, BannerType::Collapsible,
                   request);
}

void BannerManager::RequestReactBannerAd() {
    // isBannerLoaded is not tested here, so the React views can still be requested after another
    // banner has loaded.
    if (!documentsArrived()) return;
    const BannerReactConfig& c = bannerConfig().Banner_React;
    ReactBannerAdIDHome = ReactBannerAdIDGamePlay = c.ad_unit_id;
    dl::ads::AdRequest request;
    if (!reactBannerViewHome && c.Banner_React_Enabled)
        createView(reactBannerViewHome, ReactBannerAdIDHome, dl::ads::AdSize::banner(), ReactBannerAdPosition, BannerType::React, request);
    if (!reactBannerViewGameplay && c.Banner_React_Enabled)
        createView(reactBannerViewGameplay, ReactBannerAdIDGamePlay, dl::ads::AdSize::banner(), ReactBannerAdPosition, BannerType::React,
                   request);
}

// Fills the caller's slot through the reference. If the SDK is missing or returns no view, the
// slot stays empty and a later request can try again.
void BannerManager::createView(std::shared_ptr<dl::ads::BannerView>& view, const std::string& id, dl::ads::AdSize size,
                               dl::ads::AdPosition position, BannerType type, const dl::ads::AdRequest& request) {
    auto* sdk = dl::service<dl::ads::AdsService>();
    if (!sdk) {
        dl::Debug::error("Ads SDK is not available; no banner view created.");
        return;
    }
    view = sdk->createBannerView(id, size, position);
    if (!view) return;
    // The handlers capture their own copy of the name, so those that just log need nothing from
    // this component; the ones that call back into it test self first.
    const std::string name = typeName(type);
    dl::Ref<BannerManager> self(this);
    view->onBannerAdLoaded.subscribe([self, type, name](const dl::ads::ResponseInfo* info) {
        dl::Debug::log("Banner view of type " + name + " loaded an ad with response: " + (info ? info->text() : std::string{}));
        if (self) self->onLoaded(type);
    });
    view->onBannerAdLoadFailed.subscribe([name](const dl::ads::AdError& e) {
        dl::Debug::error("Banner view of type " + name + " failed to load an ad with error: " + e.text());
    });
    view->onAdImpressionRecorded.subscribe([name] {
        dl::Debug::log("Banner view of type " + name + " recorded an impression.");
        if (auto* attribution = dl::service<dl::AttributionService>()) attribution->trackEvent("Banner_Impression_Recorded");
    });
    view->onAdClicked.subscribe([name] { dl::Debug::log("Banner view of type " + name + " was clicked."); });
    view->onAdFullScreenContentOpened.subscribe([name] { dl::Debug::log("Banner view of type " + name + " full screen content opened."); });
    view->onAdFullScreenContentClosed.subscribe([name] { dl::Debug::log("Banner view of type " + name + " full screen content closed."); });
    view->onAdPaid.subscribe([self](const dl::ads::AdValue& value) {
        if (self) self->onPaid(value);
    });
    // Last, so that every handler is in place before the load can report anything.
    view->loadAd(request);
}

void BannerManager::onLoaded(BannerType t) {
    isBannerLoaded = true;
    dl::Debug::log(std::string("Banner Ad Loaded: ") + typeName(t));
    // ShowBannerAd starts by hiding everything, so a repeated Normal load is ignored while a
    // banner is up. The loaded type is not passed on: a Normal view that loads first can bring up
    // the adaptive one, which ShowBannerAd prefers.
    if (t == BannerType::React && !isReactBannerVisible) ShowReactBannerAd();
    else if (!isBannerVisible) ShowBannerAd();
}

void BannerManager::ShowBannerAd() {
    // Clears isBannerVisible, without which singleShow would refuse the new view; it also removes
    // the other screen's banner after isGamePlay changes.
    HideBannerAd();
    if (!documentsArrived()) return;
    const BannerConfig& c = isGamePlay ? bannerConfig().GamePlay : bannerConfig().Home;
    auto& adaptive = isGamePlay ? bannerViewGameplay : bannerViewHome;
    auto& normal = isGamePlay ? smartBannerViewGameplay : smartBannerViewHome;
    auto& collapsible = isGamePlay ? collapsibleBannerViewGameplay : collapsibleBannerViewHome;
    // Only the first view offered is shown, loaded or not.
    if (adaptive && c.Banner_Adaptive_Enabled) singleShow(adaptive, BannerType::Adaptive);
    // These tests are not an else chain; the flag in singleShow makes them act as one. With
    // adaptive and normal both enabled, the first call sets isBannerVisible and the second then
    // falls through without showing.
    if (normal && c.Banner_Normal_Enabled) singleShow(normal, BannerType::Normal);
    if (collapsible && c.Banner_Collapsible_Enabled) singleShow(collapsible, BannerType::Collapsible);
}

void BannerManager::UseLocation(bool gamePlay) {
    if (gamePlay == isGamePlay) return;
    isGamePlay = gamePlay;
    // Before the first request nothing exists to show or hide; the loaded handling shows this
    // location's banner when it comes.
    if (isBannerLoaded) ShowBannerAd();
}

void BannerManager::ShowReactBannerAd() {
    // Runs before the checks, so a call made while React banners are disabled still takes down one
    // that is up.
    HideReactBannerAd();
    if (!documentsArrived() || !bannerConfig().Banner_React.Banner_React_Enabled) return;
    if (!isBannerLoaded) return;
    // The Home view wins whatever isGamePlay says.
    if (reactBannerViewHome) singleShow(reactBannerViewHome, BannerType::React);
    else if (reactBannerViewGameplay) singleShow(reactBannerViewGameplay, BannerType::React);
}

void BannerManager::singleShow(const std::shared_ptr<dl::ads::BannerView>& view, BannerType t) {
    // React and non-React views have separate flags, so one of each can be up together, while a
    // second view of the same group is refused until a hide call resets its flag.
    if (t != BannerType::React && !isBannerVisible) {
        isBannerVisible = true;
        view->show();
        dl::Debug::log(std::string("Showing Banner Ad: ") + typeName(t));
    } else if (t == BannerType::React && !isReactBannerVisible) {
        isReactBannerVisible = true;
        view->show();
        dl::Debug::log(std::string("Showing React Banner Ad: ") + typeName(t));
    }
}

void BannerManager::HideBannerAd() {
    // All six, not just the current screen's: isGamePlay may have changed since the banner was
    // shown.
    for (auto* v : {&bannerViewHome, &bannerViewGameplay, &smartBannerViewHome, &smartBannerViewGameplay, &collapsibleBannerViewHome,
                    &collapsibleBannerViewGameplay})
        if (*v) (*v)->hide();
    isBannerVisible = false;
    dl::Debug::log("Hiding all non-React banners");
}

void BannerManager::HideReactBannerAd() {
    if (reactBannerViewHome) reactBannerViewHome->hide();
    if (reactBannerViewGameplay) reactBannerViewGameplay->hide();
    isReactBannerVisible = false;
    dl::Debug::log("Hiding React banners");
}

namespace {
// Shortest text that reads back as the same float, as the revenue is printed.
std::string floatText(float v) {
    char buf[32];
    // Tries one significant digit, then more. For 0.25, one digit gives 0.2, which reads back
    // differently, and two give 0.25, which matches. Nine digits are enough for any finite float,
    // so no fallback is needed.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}
}  // namespace

void BannerManager::onPaid(const dl::ads::AdValue& value) {
    dl::Debug::log("inthis2");
    // Single precision throughout, as the amount is reported.
    const float revenue = static_cast<float>(value.valueMicros) / 1000000.0f;
    // valueMicros counts millionths: 2500 becomes 0.0025. A zero or negative amount, or one
    // without a currency, is logged and not reported.
    if (revenue > 0 && !value.currencyCode.empty()) {
        dl::AdRevenueRecord record{"Admob", value.currencyCode, static_cast<double>(revenue)};
        if (auto* attribution = dl::service<dl::AttributionService>()) attribution->trackAdRevenue(record);
        dl::Debug::log("Ad Revenue reported to Tallyrin: " + record.text());
    } else {
        dl::Debug::error("Invalid ad revenue data: revenue = " + floatText(revenue) + ", currency = " + value.currencyCode);
    }
}

// Returns up to two views, menu first, leaving out empty slots. The pointers are borrowed: the
// shared pointers in this class own the views, so do not delete them or keep them past the slots.
std::vector<dl::ads::BannerView*> BannerManager::viewsOfType(BannerType t) const {
    std::vector<const std::shared_ptr<dl::ads::BannerView>*> candidates;
    switch (t) {
        case BannerType::Adaptive: candidates = {&bannerViewHome, &bannerViewGameplay}; break;
        case BannerType::Normal: candidates = {&smartBannerViewHome, &smartBannerViewGameplay}; break;
        case BannerType::Collapsible: candidates = {&collapsibleBannerViewHome, &collapsibleBannerViewGameplay}; break;
        case BannerType::React: candidates = {&reactBannerViewHome, &reactBannerViewGameplay}; break;
    }
    std::vector<dl::ads::BannerView*> out;
    for (auto* c : candidates)
        if (*c) out.push_back(c->get());
    return out;
}

DL_DESCRIBE(BannerManager, dl::Component) {
    using B = BannerManager;
    // adaptiveSize and the views are not registered; they are made at run time.
    d.field("BannerAdIDHome", &B::BannerAdIDHome)
        .field("BannerAdIDGamePlay", &B::BannerAdIDGamePlay)
        .field("SmartBannerAdIDHome", &B::SmartBannerAdIDHome)
        .field("SmartBannerAdIDGamePlay", &B::SmartBannerAdIDGamePlay)
        .field("CollapsibleBannerAdIDHome", &B::CollapsibleBannerAdIDHome)
        .field("CollapsibleBannerAdIDGamePlay", &B::CollapsibleBannerAdIDGamePlay)
        .field("ReactBannerAdIDHome", &B::ReactBannerAdIDHome)
        .field("ReactBannerAdIDGamePlay", &B::ReactBannerAdIDGamePlay)
        .field("BannerAdPosition", &B::BannerAdPosition)
        .field("ReactBannerAdPosition", &B::ReactBannerAdPosition)
        .field("isBannerVisible", &B::isBannerVisible)
        .field("isReactBannerVisible", &B::isReactBannerVisible)
        .field("isBannerLoaded", &B::isBannerLoaded)
        .field("isGamePlay", &B::isGamePlay)
        .op("RequestBannerAd", &B::RequestBannerAd)
        .op("RequestReactBannerAd", &B::RequestReactBannerAd)
        .op("ShowBannerAd", &B::ShowBannerAd)
        .op("HideBannerAd", &B::HideBannerAd)
        .op("ShowReactBannerAd", &B::ShowReactBannerAd)
        .op("HideReactBannerAd", &B::HideReactBannerAd);
}
