/*
 * Passes a panel's enable, disable, show and load calls on to the ads coordinator, and does
 * nothing while AdsManager::Instance is unset, so a panel can sit in a scene that has no ads
 * object.
 */
#include "ads/AdHandler.h"

#include "ads/AdsManager.h"
#include "ads/InterstitialManager.h"

void AdHandler::onEnable() {
    if (AdsManager::Instance) enableEvent.invoke();
}

void AdHandler::onDisable() {
    if (AdsManager::Instance) disableEvent.invoke();
}

void AdHandler::ShowInter() {
    auto* ads = AdsManager::Instance.get();
    // The coordinator can exist with no interstitial service assigned, so both links are tested.
    if (!ads || !ads->interstitialManager) return;
    ads->interstitialManager->ShowInterstitialAd(interstitialPlacement);
}

void AdHandler::LoadInter() {
    auto* ads = AdsManager::Instance.get();
    if (!ads || !ads->interstitialManager) return;
    ads->interstitialManager->RequestInterstitialAd(interstitialPlacement, false);
}

DL_DESCRIBE(AdHandler, dl::Component) {
    d.field("interstitialPlacement", &AdHandler::interstitialPlacement)
        .field("enableEvent", &AdHandler::enableEvent)
        .field("disableEvent", &AdHandler::disableEvent)
        .op("ShowInter", &AdHandler::ShowInter)
        .op("LoadInter", &AdHandler::LoadInter);
}
