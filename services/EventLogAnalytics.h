// The local analytics collector: each event received is appended to events.jsonl in the data
// directory and kept in memory, in order, for scripts and tests.
#pragma once
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Analytics.h"

namespace dl {

class EventLogAnalytics : public AnalyticsService {
public:
    struct Record {
        std::string name;
        std::string parameter;  // empty: none
        int64_t value = 0;
    };
    explicit EventLogAnalytics(const std::filesystem::path& dataDir);
    ~EventLogAnalytics() override;
    void logEvent(const std::string& name) override;
    void logEvent(const std::string& name, const std::string& parameter, int64_t value) override;
    void setCollectionEnabled(bool on) override { collecting_ = on; }
    bool collecting() const { return collecting_; }
    std::vector<Record> events() const;
    size_t count() const;

private:
    void append(Record r);
    mutable std::mutex m_;
    std::vector<Record> events_;
    std::FILE* file_ = nullptr;
    bool collecting_ = false;
};

// Push messages from a local source (a test, a script, a file dropped by a tool).
class LocalMessaging : public MessagingService {
public:
    void deliverToken(const std::string& token) { tokenReceived.raise("local", token); }
    void deliverMessage(const PushMessage& m) { messageReceived.raise("local", m); }
};

}  // namespace dl
