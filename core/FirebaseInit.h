// Every analytics event of the game passes through FirebaseLogEvent, which drops events until the
// app services have been declared ready.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Component.h"

class FirebaseInit : public dl::Component {
    DL_COMPONENT(FirebaseInit)
public:
    static bool isFirebaseReady;
    void SetIsFirebaseReady(bool val);
    static void FirebaseLogEvent(const std::string& s, const char* parameterName = nullptr,
                                 std::optional<int64_t> parameterValue = std::nullopt);
    // The scene-bindable form: an event name alone.
    static void LogEvent(std::string s) { FirebaseLogEvent(s); }
};

// Subscribes to push messaging and only writes what arrives to the debug log.
class FirebaseCloudMessaging : public dl::Component {
    DL_COMPONENT(FirebaseCloudMessaging)
public:
    void start() override;
    void OnTokenReceived(const std::string& sender, const std::string& token);
    void OnMessageReceived(const std::string& sender, const std::string& messageFrom);
};

// A log sink that discards what it is given.
struct Logger {
    static void Log(const std::string&) {}
};
