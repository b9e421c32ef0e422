/*
 * Answers web requests from a setting by posting their completion to the main-thread queue.
 */
#include "services/SimulatedHttp.h"

#include "platform/MainThread.h"

namespace dl {

std::shared_ptr<WebRequest> SimulatedHttp::get(const std::string& url) {
    ++requests_;
    auto request = std::make_shared<WebRequest>();
    request->url = url;
    // Read at the call, so a later network change does not alter this answer.
    const bool up = settings_->networkUp;
    MainThread::post([request, up] {
        request->success = up;
        request->status = up ? 200 : 0;
        if (!up) request->error = "the network is down";
        request->complete();
    });
    return request;
}

}  // namespace dl
