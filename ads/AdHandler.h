// Gives a panel its interstitial: the events run when the panel's object is enabled or disabled
// (usually LoadInter on enable), each only while the ads coordinator exists.
#pragma once
#include "ads/AdPlacements.h"
#include "platform/Component.h"
#include "platform/Event.h"

class AdHandler : public dl::Component {
    DL_COMPONENT(AdHandler)
public:
    InterstitialPlacements interstitialPlacement = InterstitialPlacements::Interstitial_Splash;
    dl::SceneEvent enableEvent;
    dl::SceneEvent disableEvent;

    void ShowInter();
    void LoadInter();

    void onEnable() override;
    void onDisable() override;
};
