/*
 * Runs the app services' dependency check at start-up and then opens the way for everything that
 * needs it: listeners are told, analytics collection is switched on and RemoteConfig starts its
 * fetch. A faulted check ends at OnInitializationFailed and fetches nothing. `initialized` is not
 * set here but by RemoteConfig, and RewardedManager reads it to decide whether to run
 * InitializeFirebase again.
 */
#include "ads/FirebaseInitialize.h"

#include "ads/RemoteConfig.h"
#include "platform/Analytics.h"
#include "platform/AppServices.h"
#include "platform/Debug.h"
#include "platform/Services.h"

void FirebaseInitialize::start() { InitializeFirebase(); }

void FirebaseInitialize::InitializeFirebase() {
    auto* app = dl::service<dl::app::AppServices>();
    if (!app) {
        dl::Debug::error("App services are not available; nothing is fetched.");
        return;
    }
    // The check answers later, when this component may be gone, so the callback tests this
    // reference before it touches a member.
    dl::Ref<FirebaseInitialize> self(this);
    app->checkAndFixDependencies([self](const dl::app::TaskResult<dl::app::DependencyStatus>& task) {
        if (!self) return;
        if (task.isFaulted) {
            self->OnInitializationFailed.raise(task.error);
            return;
        }
        // Whatever status the check reports, the services are used from here on.
        self->OnInitialized.invoke();
        if (auto* analytics = dl::service<dl::AnalyticsService>()) analytics->setCollectionEnabled(true);
        dl::Debug::log("Firebase Initialised");
        if (self->remoteConfig) self->remoteConfig->StartFetching();
    });
}

DL_DESCRIBE(FirebaseInitialize, dl::Component) {
    d.field("OnInitialized", &FirebaseInitialize::OnInitialized)
        .field("OnInitializationFailed", &FirebaseInitialize::OnInitializationFailed)
        .field("remoteConfig", &FirebaseInitialize::remoteConfig)
        .field("initialized", &FirebaseInitialize::initialized)
        .op("InitializeFirebase", &FirebaseInitialize::InitializeFirebase);
}
