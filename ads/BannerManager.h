// The banner service of the ads coordinator: up to eight banner views (adaptive, normal and
// collapsible for the menu and the race, plus two React banners at their own position). A banner
// shows itself once it has loaded; at most one non-React and one React banner are visible.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Ads.h"
#include "platform/Component.h"

struct BannerConfig;

class BannerManager : public dl::Component {
    DL_COMPONENT(BannerManager)
public:
    enum class BannerType { Adaptive = 0, Normal = 1, Collapsible = 2, React = 3 };
    friend const ::dl::TypeDesc* dlEnumType(BannerType*) {
        static const ::dl::TypeDesc* t = [] {
            using enum BannerType;
            return ::dl::makeEnumType<BannerType>("BannerType", "Adaptive, Normal, Collapsible, React",
                                                  {Adaptive, Normal, Collapsible, React});
        }();
        return t;
    }

    std::string BannerAdIDHome, BannerAdIDGamePlay;
    std::string SmartBannerAdIDHome, SmartBannerAdIDGamePlay;
    std::string CollapsibleBannerAdIDHome, CollapsibleBannerAdIDGamePlay;
    std::string ReactBannerAdIDHome, ReactBannerAdIDGamePlay;
    dl::ads::AdPosition BannerAdPosition = dl::ads::AdPosition::Bottom;
    dl::ads::AdPosition ReactBannerAdPosition = dl::ads::AdPosition::TopLeft;
    dl::ads::AdSize adaptiveSize;

    std::shared_ptr<dl::ads::BannerView> bannerViewHome, bannerViewGameplay;
    std::shared_ptr<dl::ads::BannerView> smartBannerViewHome, smartBannerViewGameplay;
    std::shared_ptr<dl::ads::BannerView> collapsibleBannerViewHome, collapsibleBannerViewGameplay;
    std::shared_ptr<dl::ads::BannerView> reactBannerViewHome, reactBannerViewGameplay;

    bool isBannerVisible = false;
    bool isReactBannerVisible = false;
    bool isBannerLoaded = false;
    bool isGamePlay = false;

    void RequestBannerAd();
    void RequestReactBannerAd();
    void ShowBannerAd();
    // The scene's location (SceneBanner): its own banner shows, the other location's goes.
    void UseLocation(bool gamePlay);
    void HideBannerAd();
    void ShowReactBannerAd();
    void HideReactBannerAd();

    // The views that exist and carry this label (for tools that act on views by kind).
    std::vector<dl::ads::BannerView*> viewsOfType(BannerType t) const;

    void awake() override;

private:
    void createView(std::shared_ptr<dl::ads::BannerView>& view, const std::string& id, dl::ads::AdSize size,
                    dl::ads::AdPosition position, BannerType type, const dl::ads::AdRequest& request);
    void onLoaded(BannerType t);
    void singleShow(const std::shared_ptr<dl::ads::BannerView>& view, BannerType t);
    void onPaid(const dl::ads::AdValue& value);
};
