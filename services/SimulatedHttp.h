// Web requests of headless runs: nothing touches a real network. Every request answers from the
// `networkUp` setting on the next frame: 200 with an empty body, or no answer at all.
#pragma once
#include <memory>

#include "platform/Http.h"
#include "services/ServiceSettings.h"

namespace dl {

class SimulatedHttp : public HttpService {
public:
    explicit SimulatedHttp(std::shared_ptr<ServiceSettings> settings) : settings_(std::move(settings)) {}
    std::shared_ptr<WebRequest> get(const std::string& url) override;
    int requests() const { return requests_; }

private:
    std::shared_ptr<ServiceSettings> settings_;
    int requests_ = 0;
};

}  // namespace dl
