/*
 * Passes the configured privacyUrl to the device for opening when the ReadMore operation is
 * called.
 */
#include "loading/SplashManager.h"

#include "platform/Device.h"

DL_DESCRIBE(SplashManager, dl::Component) {
    d.field("loadingPanel", &SplashManager::loadingPanel).field("privacyUrl", &SplashManager::privacyUrl).op("ReadMore", &SplashManager::ReadMore);
}

void SplashManager::ReadMore() { dl::Device::openUrl(privacyUrl); }
