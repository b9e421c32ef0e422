// The local app services: the start-up check and remote configuration. The values come from the
// bundled documents (one file per value in assets/remote/, named after the value), from an
// http(s):// address serving a JSON object of values, or from documents a script or test hands
// over. A successful start-up also hands push messaging a fresh registration token.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/AppServices.h"
#include "services/SdkWorker.h"
#include "services/ServiceSettings.h"

namespace dl {

class CurlHttp;
class LocalMessaging;

class LocalAppServices : public app::AppServices, public app::RemoteConfigService, public std::enable_shared_from_this<LocalAppServices> {
public:
    LocalAppServices(std::shared_ptr<ServiceSettings> settings, std::filesystem::path bundledDir);
    ~LocalAppServices() override;

    void checkAndFixDependencies(std::function<void(const app::TaskResult<app::DependencyStatus>&)> continuation) override;
    void fetchAsync(double maxCacheAgeSeconds, std::function<void(const app::TaskResult<bool>&)> continuation) override;
    app::ConfigInfo info() const override { return info_; }
    void activateAsync(std::function<void(const app::TaskResult<bool>&)> continuation) override;
    app::ConfigValue getValue(const std::string& key) const override;

    // Where registration tokens go; optional.
    void setMessaging(std::shared_ptr<LocalMessaging> m) { messaging_ = std::move(m); }

    // Reads a JSON object whose members are the values (texts; an object member is taken as its
    // JSON text). False with the reason for anything else.
    static bool parseValues(const std::string& json, std::map<std::string, std::string>& out, std::string& error);
    // The bundled documents: every *.json file of the folder, by file name without extension.
    static bool readBundled(const std::filesystem::path& dir, std::map<std::string, std::string>& out, std::string& error);

private:
    using Values = std::map<std::string, std::string>;
    void fetched(bool ok, Values values, const std::string& error, const std::function<void(const app::TaskResult<bool>&)>& continuation);

    std::shared_ptr<ServiceSettings> settings_;
    std::filesystem::path bundledDir_;
    std::shared_ptr<LocalMessaging> messaging_;
    std::unique_ptr<CurlHttp> http_;  // only for an http(s) source
    bool tokenSent_ = false;

    // Main thread only.
    app::ConfigInfo info_;
    Values fetched_, active_;
    bool hasFetched_ = false;
    double fetchedAt_ = 0;

    SdkWorker worker_;
};

}  // namespace dl
