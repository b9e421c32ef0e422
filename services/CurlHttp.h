// Web GET requests with libcurl, each on a thread of its own; the result is posted to the
// main-thread queue when it arrives, so no frame ever waits for the network. Only http:// and
// https:// are followed. Requests still running when the client goes are aborted.
#pragma once
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Http.h"

namespace dl {

class CurlHttp : public HttpService {
public:
    CurlHttp();
    ~CurlHttp() override;
    std::shared_ptr<WebRequest> get(const std::string& url) override;
    // The same, with a main-thread callback once the request has completed.
    std::shared_ptr<WebRequest> get(const std::string& url, std::function<void(const WebRequest&)> done);

    // Transport limits, so a dead peer cannot hold a request for ever: seconds to connect, and for
    // the whole request. Read when a request starts.
    double connectTimeoutSeconds = 10;
    double timeoutSeconds = 30;
    size_t maxBodyBytes = 4 << 20;
    // Requests whose answer has not yet been handed to the main thread.
    size_t inFlight() const;

private:
    struct Job {
        std::thread thread;
        std::atomic<bool> finished{false};
    };
    void reapFinished();
    std::atomic<bool> stopping_{false};
    mutable std::mutex m_;
    std::list<Job> jobs_;
};

}  // namespace dl
