// Analytics and push messaging of the app services.
#pragma once
#include <cstdint>
#include <string>

#include "platform/Event.h"

namespace dl {

class AnalyticsService {
public:
    virtual ~AnalyticsService() = default;
    virtual void logEvent(const std::string& name) = 0;
    // The value is a whole number, so a fractional figure has to be scaled or rounded before the
    // call.
    virtual void logEvent(const std::string& name, const std::string& parameter, int64_t value) = 0;
    virtual void setCollectionEnabled(bool on) = 0;
};

struct PushMessage {
    std::string from;
    std::string body;
};

class MessagingService {
public:
    virtual ~MessagingService() = default;
    // Both strings come by reference, so a listener that needs the token after it returns must
    // keep its own copy.
    Event<const std::string& /*sender*/, const std::string& /*token*/> tokenReceived;
    Event<const std::string& /*sender*/, const PushMessage&> messageReceived;
};

}  // namespace dl
