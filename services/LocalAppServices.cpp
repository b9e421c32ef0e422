/*
 * Fetched values pass through two maps: a fetch fills fetched_, activation copies that to active_,
 * and lookups read active_ alone, so new values stay invisible until they are activated. A fetch
 * picks one source from the settings, and every path that really fetches ends in fetched(), which
 * records the outcome and calls the continuation. Worker jobs do the file reading and parsing and
 * hand back a closure that touches the object's state. Those closures hold a weak pointer, so an
 * answer that arrives after the object is gone changes nothing.
 */
#include "services/LocalAppServices.h"

#include <ctime>
#include <fstream>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/Debug.h"
#include "platform/MainThread.h"
#include "platform/Time.h"
#include "services/CurlHttp.h"
#include "services/EventLogAnalytics.h"
#include "services/JsonNesting.h"

namespace dl {

namespace {
double now() { return Time::unscaledTime(); }

std::string utcNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &tm);
    return buf;
}

bool isWebSource(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

// An empty file is a success with empty text; false means only that the file could not be opened.
bool readFile(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// A token a push service would hand this install; only its arrival is ever logged.
std::string freshToken() {
    std::random_device rd;
    static const char* hex = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 64; ++i) t += hex[rd() % 16];
    return t;
}
}  // namespace

LocalAppServices::LocalAppServices(std::shared_ptr<ServiceSettings> settings, std::filesystem::path bundledDir)
    : settings_(std::move(settings)), bundledDir_(std::move(bundledDir)) {}

// Defined here because the header only forward-declares CurlHttp, and destroying its unique_ptr
// needs the complete type.
LocalAppServices::~LocalAppServices() = default;

bool LocalAppServices::parseValues(const std::string& json, std::map<std::string, std::string>& out, std::string& error) {
    // An object member is written back out as text, a recursive walk: refused before it can run out of stack.
    if (jsonNestingDepth(json) > kMaxJsonDepth) {
        error = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }
    // With exceptions turned off, bad input comes back as a discarded value instead of a throw.
    auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded()) {
        error = "not valid JSON";
        return false;
    }
    if (!j.is_object()) {
        error = "not a JSON object of values";
        return false;
    }
    // Cleared only after every check has passed, so a refused text leaves the caller's map as it
    // was.
    out.clear();
    // Strings are stored without quotes and anything else as compact JSON:
    // {"a":"x","b":3,"c":{"d":1}} gives a = x, b = 3 and c = {"d":1}.
    for (auto it = j.begin(); it != j.end(); ++it)
        out[it.key()] = it->is_string() ? it->get<std::string>() : it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return true;
}

// The documents are stored as raw text, not checked as JSON here. A failure part-way leaves the
// files read so far in out, so use it only when the result is true.
bool LocalAppServices::readBundled(const std::filesystem::path& dir, std::map<std::string, std::string>& out, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        error = "no documents folder at " + dir.string();
        return false;
    }
    out.clear();
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file() || e.path().extension() != ".json") continue;
        std::string text;
        if (!readFile(e.path(), text)) {
            error = "cannot read " + e.path().string();
            return false;
        }
        out[e.path().stem().string()] = std::move(text);
    }
    if (ec) {
        error = "cannot list " + dir.string();
        return false;
    }
    return true;
}

void LocalAppServices::checkAndFixDependencies(std::function<void(const app::TaskResult<app::DependencyStatus>&)> continuation) {
    // Read now, at the call, so the job does not touch the settings from the worker.
    const bool ok = settings_->initOk;
    auto w = weak_from_this();
    worker_.deliverAt(now(), [w, ok, continuation]() -> std::function<void()> {
        app::TaskResult<app::DependencyStatus> r;
        if (ok) {
            r.result = app::DependencyStatus::Available;
        } else {
            r.isFaulted = true;
            r.error = "The app services could not be started.";
            r.result = app::DependencyStatus::UnavailableOther;
        }
        std::string token = ok ? freshToken() : std::string{};
        return [w, r, continuation, token] {
            // The caller hears the result before any token is delivered, and hears it even if this
            // object is gone. The token goes out at most once; without messaging it is dropped and
            // tokenSent_ stays false, so a later check can still deliver one.
            if (continuation) continuation(r);
            auto self = w.lock();
            if (!self || token.empty() || self->tokenSent_ || !self->messaging_) return;
            self->tokenSent_ = true;
            self->messaging_->deliverToken(token);
        };
    });
}

void LocalAppServices::fetchAsync(double maxCacheAgeSeconds, std::function<void(const app::TaskResult<bool>&)> continuation) {
    auto w = weak_from_this();
    // With a maximum age of 60, a success 20 seconds ago answers at once and leaves info_ alone.
    // An age of 0 always fetches, and a failure never counts as cached because hasFetched_ is set
    // only on success.
    if (maxCacheAgeSeconds > 0 && hasFetched_ && now() - fetchedAt_ < maxCacheAgeSeconds) {
        MainThread::post([continuation] {
            if (continuation) continuation(app::TaskResult<bool>{true, false, {}, true});
        });
        return;
    }
    info_.lastFetchStatus = app::LastFetchStatus::Pending;
    // Shared by all the sources below. If the object has gone, the continuation is dropped too.
    auto finish = [w, continuation](bool ok, Values values, std::string error) {
        if (auto self = w.lock()) self->fetched(ok, std::move(values), error, continuation);
    };
    if (!settings_->fetchOk) {
        worker_.deliverAt(now(), [finish]() -> std::function<void()> {
            return [finish] { finish(false, {}, "the configuration server did not answer"); };
        });
        return;
    }
    // Documents handed over win over any remoteSource, even an empty set of them.
    if (settings_->documentsGiven) {
        Values given = settings_->documents;
        worker_.deliverAt(now(), [finish, given]() -> std::function<void()> {
            return [finish, given] { finish(true, given, {}); };
        });
        return;
    }
    const std::string source = settings_->remoteSource;
    if (isWebSource(source)) {
        // An answer from a real server arrives when it arrives; no frame waits for it.
        if (!http_) http_ = std::make_unique<CurlHttp>();
        http_->connectTimeoutSeconds = settings_->fetchConnectTimeout;
        http_->timeoutSeconds = settings_->fetchTimeout;
        http_->get(source, [finish](const WebRequest& r) {
            Values values;
            // Starts as the request's own error; parseValues replaces it when the body is refused.
            std::string error = r.error;
            bool ok = r.success && parseValues(r.body, values, error);
            if (!ok && error.empty()) error = "no answer";
            finish(ok, std::move(values), ok ? std::string{} : r.url + ": " + error);
        });
        return;
    }
    // The source may be one JSON file holding all the values or a folder with one file per value;
    // an empty source means the bundled folder.
    const std::filesystem::path dir = source.empty() ? bundledDir_ : std::filesystem::path(source);
    worker_.deliverAt(now(), [finish, dir]() -> std::function<void()> {
        Values values;
        std::string error;
        std::error_code ec;
        bool ok = false;
        if (std::filesystem::is_regular_file(dir, ec)) {
            std::string text;
            ok = readFile(dir, text) && parseValues(text, values, error);
            // parseValues gives a reason whenever it refuses, so an empty error here means the
            // file could not be read.
            if (!ok && error.empty()) error = "cannot read " + dir.string();
        } else {
            ok = readBundled(dir, values, error);
        }
        return [finish, ok, values, error] { finish(ok, values, error); };
    });
}

// A failure leaves fetched_, fetchedAt_ and fetchTime as the last success set them, so activating
// afterwards still uses those values.
void LocalAppServices::fetched(bool ok, Values values, const std::string& error,
                               const std::function<void(const app::TaskResult<bool>&)>& continuation) {
    app::TaskResult<bool> r;
    if (ok) {
        fetched_ = std::move(values);
        hasFetched_ = true;
        fetchedAt_ = now();
        info_.lastFetchStatus = app::LastFetchStatus::Success;
        info_.fetchTime = utcNow();
        r.result = true;
    } else {
        info_.lastFetchStatus = app::LastFetchStatus::Failure;
        r.isFaulted = true;
        r.error = error;
        Debug::warning("Remote configuration fetch failed: " + error);
    }
    if (continuation) continuation(r);
}

void LocalAppServices::activateAsync(std::function<void(const app::TaskResult<bool>&)> continuation) {
    // Compared before the copy, which would make the maps equal. A second activation with no new
    // fetch between therefore reports false. The values are live when this call returns, although
    // the continuation is only posted.
    const bool changed = active_ != fetched_;
    active_ = fetched_;
    MainThread::post([continuation, changed] {
        if (continuation) continuation(app::TaskResult<bool>{true, false, {}, changed});
    });
}

// A missing key gives a default ConfigValue; a key whose value is empty text still counts as
// found.
app::ConfigValue LocalAppServices::getValue(const std::string& key) const {
    auto it = active_.find(key);
    if (it == active_.end()) return {};
    return {true, it->second};
}

}  // namespace dl
