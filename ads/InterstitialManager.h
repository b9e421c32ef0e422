// The interstitial service of the ads coordinator. Panels ask for interstitials through an AdHandler;
// only placements enabled in the ads document exist. A show is announced by a full-screen cover
// that holds the game still for 2 seconds of real time; once the cover is down the game gets back
// the time scale it had when the cover came up, so a paused game stays paused.
#pragma once
#include <memory>
#include <vector>

#include "ads/AdPlacements.h"
#include "ads/RootConfig.h"
#include "platform/Ads.h"
#include "platform/Component.h"
#include "platform/GameObject.h"

struct InterstitialBase {
    DL_RECORD(InterstitialBase)
    std::shared_ptr<dl::ads::InterstitialAd> interstitialAd;
    InterstitialPlacements myPlacement = InterstitialPlacements::Interstitial_Splash;
    InterstitialConfig config;
};

class InterstitialManager : public dl::Component {
    DL_COMPONENT(InterstitialManager)
public:
    dl::Ref<dl::GameObject> splashAd;
    bool splashRequested = false;
    std::vector<InterstitialBase> myInterstitials;
    bool isPlayingInterstitial = false;
    InterstitialPlacements currentInterstitialPlacement = InterstitialPlacements::Interstitial_Splash;
    InterstitialAdsConfig interstitialAdsConfig;
    // The list has been built and interstitialAdsConfig taken from the document.
    bool hasInterstitialAdsConfig = false;

    void InitializeInterstitials();
    void RequestInterstitialAd(InterstitialPlacements placement, bool showAtLoad);
    void ShowInterstitialAd(InterstitialPlacements placement);
    void RequestSplash();

    void lateUpdate() override;

private:
    InterstitialBase* entryFor(InterstitialPlacements p);
    dl::Routine delayedShow(std::shared_ptr<dl::ads::InterstitialAd> ad);
    dl::Routine afterClosed();
    void hideScreen();
    void restoreTimeScale();

    // A cover is up and its delayed show has not ended: a second show would offer the same ad twice.
    bool coverUp_ = false;
    // The cover's time scale is taken at the end of the frame it came up in, after the action that
    // raised it (the pause button activates its panel, then pauses).
    bool holdPending_ = false;
    float timeScaleUnderCover_ = 1;
};
