// The game's door to web requests: whichever HttpService the app provided.
#include "platform/Http.h"
#include "platform/Services.h"

namespace dl::Http {

HttpService* service() { return dl::service<HttpService>(); }

std::shared_ptr<WebRequest> get(const std::string& url) {
    if (HttpService* s = service()) return s->get(url);
    auto failed = std::make_shared<WebRequest>();
    failed->url = url;
    failed->error = "no web requests in this build";
    failed->complete();
    return failed;
}

}  // namespace dl::Http
