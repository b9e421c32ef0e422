/*
 * Builds one set of local services around a single shared ServiceSettings object, so a later
 * change to it reaches the services that hold it. Construction only creates them; provideAll then
 * registers each by interface, with one app-services object answering both for start-up and for
 * remote configuration. The setters write the shared settings and, for network and consent, also
 * notify whoever must react.
 */
#include "services/LocalServices.h"

#include <fstream>
#include <sstream>

#include "platform/Ads.h"
#include "platform/AppServices.h"
#include "platform/Attribution.h"
#include "platform/Services.h"
#include "services/CurlHttp.h"
#include "services/EventLogAnalytics.h"
#include "services/FileAttribution.h"
#include "services/HouseAdNetwork.h"
#include "services/LocalAppServices.h"
#include "services/SimulatedHttp.h"

namespace dl {

LocalServices::LocalServices(const LocalServicesOptions& o, std::shared_ptr<LocalMessaging> messaging)
    : settings_(std::make_shared<ServiceSettings>()) {
    settings_->remoteSource = o.remoteConfig;
    settings_->viewer = o.headless ? AdViewer::Watch : AdViewer::Player;
    ads_ = std::make_shared<HouseAdNetwork>(settings_, o.assetsDir / "ads" / "house_ads.json");
    app_ = std::make_shared<LocalAppServices>(settings_, o.assetsDir / "remote");
    app_->setMessaging(std::move(messaging));
    attribution_ = std::make_shared<FileAttribution>(o.dataDir);
    // Headless runs never touch a real network unless a probe address is given.
    if (o.headless && o.probeUrl.empty()) {
        http_ = std::make_shared<SimulatedHttp>(settings_);
    } else {
        http_ = std::make_shared<CurlHttp>();
        // A run with a window and no address probes kDefaultProbeUrl; a headless run gets here
        // only with an address of its own.
        http_->probeUrl = o.probeUrl.empty() ? kDefaultProbeUrl : o.probeUrl;
    }
    http_->connectivityWatch = !o.offline;
}

LocalServices::~LocalServices() = default;

void LocalServices::provideAll() {
    provide<ads::AdsService>(ads_);
    provide<app::AppServices>(std::shared_ptr<app::AppServices>(app_));
    provide<app::RemoteConfigService>(std::shared_ptr<app::RemoteConfigService>(app_));
    provide<AttributionService>(attribution_);
    provide<HttpService>(http_);
}

void LocalServices::setNetwork(bool up) {
    // Written before the callback runs, so a callback that reads the setting sees the new state.
    settings_->networkUp = up;
    // Calling an empty std::function throws, so an unset callback is skipped.
    if (onNetworkChanged) onNetworkChanged(up);
}

void LocalServices::setConsent(ads::ConsentStatus status) {
    settings_->consent = status;
    ads_->consentSettingChanged();
}

bool LocalServices::setDocumentsFile(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // Parsing fills a local map, so an unreadable or malformed file leaves the documents served so
    // far in place.
    std::map<std::string, std::string> values;
    if (!LocalAppServices::parseValues(text.str(), values, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    settings_->documents = std::move(values);
    settings_->documentsGiven = true;
    return true;
}

}  // namespace dl
