#include "core/FirebaseInit.h"

#include "platform/Analytics.h"
#include "platform/Debug.h"
#include "platform/Services.h"

bool FirebaseInit::isFirebaseReady = false;

void FirebaseInit::SetIsFirebaseReady(bool val) { isFirebaseReady = val; }

void FirebaseInit::FirebaseLogEvent(const std::string& s, const char* parameterName, std::optional<int64_t> parameterValue) {
    // Events before readiness are lost on purpose: neither queued nor retried.
    if (!isFirebaseReady) return;
    auto* analytics = dl::service<dl::AnalyticsService>();
    if (!analytics) return;
    if (parameterName && parameterValue) analytics->logEvent(s, parameterName, *parameterValue);
    else analytics->logEvent(s);
}

DL_DESCRIBE(FirebaseInit, dl::Component) {
    d.staticField("isFirebaseReady", &FirebaseInit::isFirebaseReady);
    d.op("SetIsFirebaseReady", &FirebaseInit::SetIsFirebaseReady);
    d.staticOp("FirebaseLogEvent", &FirebaseInit::LogEvent);
}

void FirebaseCloudMessaging::start() {
    auto* m = dl::service<dl::MessagingService>();
    if (!m) return;
    dl::Ref<FirebaseCloudMessaging> self(this);
    // Never unsubscribed: the handlers check that the component still exists.
    m->tokenReceived.subscribe([self](const std::string& sender, const std::string& token) {
        if (self) self->OnTokenReceived(sender, token);
    });
    m->messageReceived.subscribe([self](const std::string& sender, const dl::PushMessage& msg) {
        if (self) self->OnMessageReceived(sender, msg.from);
    });
}

void FirebaseCloudMessaging::OnTokenReceived(const std::string&, const std::string&) {
    // The token itself is a secret of the device: it is never written anywhere.
    dl::Debug::log("Received Registration Token");
}

void FirebaseCloudMessaging::OnMessageReceived(const std::string&, const std::string& messageFrom) {
    dl::Debug::log("Received a new message from: " + messageFrom);
}

DL_DESCRIBE(FirebaseCloudMessaging, dl::Component) {}
