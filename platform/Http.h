// Web requests and the connectivity probe. A request is an asynchronous operation a routine can
// wait for; its result arrives on the main thread, and no frame ever waits for the network.
#pragma once
#include <memory>
#include <string>

#include "platform/Routine.h"

namespace dl {

class WebRequest : public AsyncOperation {
public:
    std::string url;
    bool success = false;  // a 2xx answer arrived
    long status = 0;       // the HTTP status, 0 when no answer arrived
    std::string body;
    std::string error;     // why it did not succeed
};

class HttpService {
public:
    virtual ~HttpService() = default;
    virtual std::shared_ptr<WebRequest> get(const std::string& url) = 0;
    // The always-reachable address the connectivity watch asks.
    std::string probeUrl;
    // False for players without a connection: the connectivity watch does not run.
    bool connectivityWatch = true;
};

namespace Http {
// Through the provided HttpService; without one the request fails at once.
std::shared_ptr<WebRequest> get(const std::string& url);
HttpService* service();
}  // namespace Http

}  // namespace dl
