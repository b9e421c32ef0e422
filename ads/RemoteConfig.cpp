/*
 * Takes the remote documents from fetch to activation to the coordinator, each step starting in
 * the callback of the one before. StartFetching begins the chain and onActivated ends it by
 * reading both values, handing them over and only then setting `fetched`. A failure on the way
 * logs its reason and leaves `fetched` false, which keeps StartFetching open for another try.
 */
#include "ads/RemoteConfig.h"

#include <vector>

#include "ads/AdsManager.h"
#include "ads/FirebaseInitialize.h"
#include "platform/AppServices.h"
#include "platform/Debug.h"
#include "platform/Services.h"

namespace {
dl::app::RemoteConfigService* service() { return dl::service<dl::app::RemoteConfigService>(); }

// Reads one remote value into its record; false (with the reason logged) when it is not a document.
template <class R>
bool readValue(dl::app::RemoteConfigService& rc, const char* key, R& into) {
    dl::app::ConfigValue v = rc.getValue(key);
    if (!v.present) {
        dl::Debug::error(std::string("Remote value ") + key + " is absent.");
        return false;
    }
    std::vector<std::string> problems;
    dl::app::DocumentStatus status = dl::app::readDocument(v.stringValue, into, &problems);
    // Problems found inside a document are only warnings, and the record is still used. What fails
    // the read is an absent value, text that is not JSON, or JSON of another shape: `[1]` parses
    // but is an array, so it is refused.
    for (const auto& p : problems) dl::Debug::warning(std::string("Remote value ") + key + ": " + p);
    if (status == dl::app::DocumentStatus::NotJson) {
        dl::Debug::error(std::string("Remote value ") + key + " is not valid JSON.");
        return false;
    }
    if (status == dl::app::DocumentStatus::NotObject) {
        dl::Debug::error(std::string("Remote value ") + key + " is not a JSON object.");
        return false;
    }
    return true;
}
}  // namespace

void RemoteConfig::StartFetching() {
    // `fetched` turns true only after the hand-over, so until then a further call starts another
    // fetch.
    if (fetched) return;
    auto* rc = service();
    if (!rc) {
        dl::Debug::error("Remote configuration is not available.");
        return;
    }
    dl::Debug::log("Fetching data...");
    dl::Ref<RemoteConfig> self(this);
    // A cache age of zero: the values always come from the source.
    rc->fetchAsync(0, [self, rc](const dl::app::TaskResult<bool>& task) {
        if (!self) return;
        if (!task.isCompleted) {
            dl::Debug::error("Retrieval hasn't finished.");
            return;
        }
        dl::app::ConfigInfo info = rc->info();
        // A completed task does not mean the fetch worked, so the service's own status is checked
        // before anything is activated.
        if (info.lastFetchStatus != dl::app::LastFetchStatus::Success) {
            const char* status = dl::typeOf<dl::app::LastFetchStatus>()->enumName(static_cast<int>(info.lastFetchStatus));
            dl::Debug::error(std::string("FetchComplete was unsuccessful\nLastFetchStatus: ") + (status ? status : ""));
            return;
        }
        rc->activateAsync([self](const dl::app::TaskResult<bool>&) {
            if (self) self->onActivated();
        });
    });
}

void RemoteConfig::onActivated() {
    auto* rc = service();
    if (!rc) return;
    dl::Debug::log("Remote data loaded and ready for use. Last fetch time " + rc->info().fetchTime + ".");
    // Both documents are read into locals first, so an unreadable ads document returns before the
    // members or the coordinator are touched.
    RootConfig config;
    RootReview review;
    // Without a readable ads document every ad operation stays idle; a later start-up may fetch again.
    if (!readValue(*rc, "Ads_Handler", config)) return;
    // The rate-us document drives nothing, so a bad one only costs its own values.
    if (!readValue(*rc, "Rate_Us_V_1", review)) review = RootReview{};
    configData = config;
    reviewData = review;

    AdsManager* ads = AdsManager::Instance.get();
    if (!ads) {
        dl::Debug::error("No ads coordinator to hand the remote documents to.");
        return;
    }
    // The coordinator gets the documents before either flag is raised, so whoever sees `fetched`
    // or `initialized` true can count on UpdateRemote having been called.
    ads->UpdateRemote(configData, reviewData);
    fetched = true;
    if (ads->firebaseInitialize) ads->firebaseInitialize->initialized = true;
}

DL_DESCRIBE(RemoteConfig, dl::Component) {
    d.field("configData", &RemoteConfig::configData)
        .field("reviewData", &RemoteConfig::reviewData)
        .field("fetched", &RemoteConfig::fetched)
        .op("StartFetching", &RemoteConfig::StartFetching);
}
