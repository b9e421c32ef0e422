// The app services SDK as the game sees it: the start-up dependency check and remote
// configuration (fetch, last fetch information, activation, reading a value as text). Analytics
// and push messaging are in Analytics.h. Every continuation is delivered on the main thread.
//
// Also the JSON document reader the remote documents need: it fills a described record from a
// JSON object by exact key name, so game code never sees a JSON library.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Reflect.h"

namespace dl::app {

enum class DependencyStatus {
    Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailablePermission,
    UnavailableUpdating, UnavailableUpdaterequired, UnavailableOther
};
DL_ENUM(DependencyStatus, Available, UnavailableDisabled, UnavailableInvalid, UnavailableMissing, UnavailablePermission,
        UnavailableUpdating, UnavailableUpdaterequired, UnavailableOther)

// How an asynchronous call ended. A faulted task has completed too and carries the error text.
template <class T>
struct TaskResult {
    bool isCompleted = true;
    bool isFaulted = false;
    std::string error;
    T result{};
};

class AppServices {
public:
    virtual ~AppServices() = default;
    // Completes with a status, or faults with an error; the continuation runs on the main thread.
    virtual void checkAndFixDependencies(std::function<void(const TaskResult<DependencyStatus>&)> continuation) = 0;
};

enum class LastFetchStatus { Success = 0, Failure = 1, Pending = 2 };
DL_ENUM(LastFetchStatus, Success, Failure, Pending)

struct ConfigInfo {
    LastFetchStatus lastFetchStatus = LastFetchStatus::Pending;
    std::string fetchTime;  // UTC calendar time of the last successful fetch, empty before one
};

struct ConfigValue {
    bool present = false;
    std::string stringValue;
};

class RemoteConfigService {
public:
    virtual ~RemoteConfigService() = default;
    // Values cached for less than maxCacheAgeSeconds are reused; 0 always asks the source.
    virtual void fetchAsync(double maxCacheAgeSeconds, std::function<void(const TaskResult<bool>&)> continuation) = 0;
    virtual ConfigInfo info() const = 0;
    // Makes the fetched values the ones getValue reads; the result tells whether anything changed.
    virtual void activateAsync(std::function<void(const TaskResult<bool>&)> continuation) = 0;
    virtual ConfigValue getValue(const std::string& key) const = 0;
};

// ---- documents ------------------------------------------------------------------------------------
enum class DocumentStatus { Read, NotJson, NotObject };

// Reads a JSON object into the record `into`: keys matched exactly, unknown keys ignored, absent keys
// and keys whose value has the wrong type leave the field as it was (each wrong type is added to
// `problems`). Anything other than an object changes nothing.
DocumentStatus readDocument(std::string_view json, ValueRef into, std::vector<std::string>* problems);

template <class R>
DocumentStatus readDocument(std::string_view json, R& into, std::vector<std::string>* problems) {
    return readDocument(json, ValueRef{&R::staticType(), &into}, problems);
}

}  // namespace dl::app
