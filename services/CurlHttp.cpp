/*
 * Runs each request as a blocking curl transfer on its own thread, while the caller gets the
 * WebRequest back at once, still incomplete. The worker posts the answer to the main thread, which
 * fills in the request, completes it and then calls `done`. m_ guards the job list; finished
 * threads are joined by the next get or by the destructor, which first sets stopping_ to abort
 * running transfers.
 */
#include "services/CurlHttp.h"

#include <mutex>

#include <curl/curl.h>

#include "platform/MainThread.h"

namespace dl {

namespace {
struct Transfer {
    std::string body;
    size_t limit = 0;
    bool tooLarge = false;
    const std::atomic<bool>* stopping = nullptr;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Tested before appending, so the body never exceeds the limit: with a limit of 10 and 8 bytes
    // held, a chunk of 4 is refused.
    if (t->body.size() + n > t->limit) {
        t->tooLarge = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

// A nonzero return aborts. curl calls this even while no data arrives, so shutdown need not wait
// for the timeout.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
}

struct Outcome {
    bool success = false;
    long status = 0;
    std::string body, error;
};

long millis(double seconds) { return seconds > 0 ? static_cast<long>(seconds * 1000 + 0.5) : 1; }

Outcome perform(const std::string& url, double connectTimeout, double timeout, size_t limit, const std::atomic<bool>& stopping) {
    static std::once_flag init;
    // Several workers may get here at once, and the global set-up must be complete before the
    // first handle is made.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Outcome o;
    CURL* c = curl_easy_init();
    if (!c) {
        o.error = "cannot start a transfer";
        return o;
    }
    Transfer t;
    t.limit = limit;
    t.stopping = &stopping;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for timeouts, which is unsuitable with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Never 0, which would mean no limit at all.
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, millis(connectTimeout));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, millis(timeout));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    // Without this curl would not call onProgress at all.
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_USERAGENT, "dustline/" DL_VERSION);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &o.status);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) {
        // Our own refusal is tested first, since curl would report it only as a write error.
        o.error = t.tooLarge ? "the answer is too large" : (errbuf[0] ? errbuf : curl_easy_strerror(rc));
        return o;
    }
    // An HTTP error such as 404 keeps its body and status, although success is false.
    o.body = std::move(t.body);
    o.success = o.status >= 200 && o.status < 300;
    if (!o.success) o.error = "HTTP " + std::to_string(o.status);
    return o;
}
}  // namespace

CurlHttp::CurlHttp() = default;

// Joining under m_ cannot deadlock, because the workers do not take it.
CurlHttp::~CurlHttp() {
    stopping_ = true;
    std::lock_guard lock(m_);
    for (auto& j : jobs_)
        if (j.thread.joinable()) j.thread.join();
}

// The caller must hold m_. The join is short, as `finished` is the worker's last step.
void CurlHttp::reapFinished() {
    for (auto it = jobs_.begin(); it != jobs_.end();) {
        if (it->finished) {
            it->thread.join();
            it = jobs_.erase(it);
        } else {
            ++it;
        }
    }
}

// A job stops counting once its answer is posted, which may be before `done` has run.
size_t CurlHttp::inFlight() const {
    std::lock_guard lock(m_);
    size_t n = 0;
    for (const auto& j : jobs_) n += !j.finished;
    return n;
}

std::shared_ptr<WebRequest> CurlHttp::get(const std::string& url) { return get(url, nullptr); }

std::shared_ptr<WebRequest> CurlHttp::get(const std::string& url, std::function<void(const WebRequest&)> done) {
    auto request = std::make_shared<WebRequest>();
    request->url = url;
    std::lock_guard lock(m_);
    reapFinished();
    // The worker keeps a reference to this element, so jobs_ must not move its elements when
    // others are added or erased.
    Job& job = jobs_.emplace_back();
    // The limits are copied here, so later changes affect only later requests.
    job.thread = std::thread([this, &job, request, url, done = std::move(done), ct = connectTimeoutSeconds, to = timeoutSeconds,
                              limit = maxBodyBytes] {
        Outcome o = perform(url, ct, to, limit, stopping_);
        // Aborted because the client is going: nobody is left to hear the answer.
        if (!stopping_) {
            MainThread::post([request, o = std::move(o), done] {
                request->success = o.success;
                request->status = o.status;
                request->body = o.body;
                request->error = o.error;
                request->complete();
                if (done) done(*request);
            });
        }
        job.finished = true;
    });
    return request;
}

}  // namespace dl
