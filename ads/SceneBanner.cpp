#include "ads/SceneBanner.h"

#include "ads/AdsManager.h"
#include "ads/BannerManager.h"

void SceneBanner::start() {
    if (AdsManager* ads = AdsManager::Instance.get())
        if (BannerManager* banners = ads->bannerManager.get()) banners->UseLocation(isGamePlay);
}

DL_DESCRIBE(SceneBanner, dl::Component) { d.field("isGamePlay", &SceneBanner::isGamePlay); }
