// The local SDKs of one running game, made and provided together: the house-ad network, the app
// services (start-up check and remote configuration), the attribution sink and web requests.
// Scenario scripts and tests change their behaviour here, through ServiceSettings and the setters.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "services/ServiceSettings.h"

namespace dl {

class HouseAdNetwork;
class LocalAppServices;
class FileAttribution;
class HttpService;
class LocalMessaging;

struct LocalServicesOptions {
    std::filesystem::path dataDir;    // attribution.jsonl goes here (empty: memory only)
    std::filesystem::path assetsDir;  // remote/ and ads/ are read from here
    bool headless = true;             // the viewer and the network come from settings
    std::string remoteConfig;         // empty: the bundled documents; or an http(s):// address, a folder or a file
    std::string probeUrl;             // the connectivity probe's address (headless: empty, simulated)
    bool offline = false;             // no connectivity watch
};

class LocalServices {
public:
    static constexpr const char* kDefaultProbeUrl = "https://example.com/";

    LocalServices(const LocalServicesOptions& options, std::shared_ptr<LocalMessaging> messaging);
    ~LocalServices();
    // Provides every service to the running engine.
    void provideAll();

    ServiceSettings& settings() { return *settings_; }
    HouseAdNetwork& ads() { return *ads_; }
    LocalAppServices& app() { return *app_; }
    FileAttribution& attribution() { return *attribution_; }
    HttpService& http() { return *http_; }

    // Network up or down from now on: probes and, through onNetworkChanged, device reachability.
    void setNetwork(bool up);
    std::function<void(bool up)> onNetworkChanged;
    void setConsent(ads::ConsentStatus status);
    // Serves the documents of FILE (a JSON object of values) from the next fetch on.
    bool setDocumentsFile(const std::filesystem::path& file, std::string& error);

private:
    std::shared_ptr<ServiceSettings> settings_;
    std::shared_ptr<HouseAdNetwork> ads_;
    std::shared_ptr<LocalAppServices> app_;
    std::shared_ptr<FileAttribution> attribution_;
    std::shared_ptr<HttpService> http_;
};

}  // namespace dl
