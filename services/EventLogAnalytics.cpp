/*
 * Writes each event as a JSON line and keeps a copy in memory under the same lock, so the file and
 * the list have the same order.
 */
#include "services/EventLogAnalytics.h"

#include <nlohmann/json.hpp>

namespace dl {

EventLogAnalytics::EventLogAnalytics(const std::filesystem::path& dataDir) {
    // Append mode keeps earlier runs. Without a directory, or if opening fails, events are kept in
    // memory only.
    if (!dataDir.empty()) file_ = std::fopen((dataDir / "events.jsonl").c_str(), "a");
}

EventLogAnalytics::~EventLogAnalytics() {
    if (file_) std::fclose(file_);
}

void EventLogAnalytics::logEvent(const std::string& name) { append({name, {}, 0}); }

void EventLogAnalytics::logEvent(const std::string& name, const std::string& parameter, int64_t value) {
    append({name, parameter, value});
}

void EventLogAnalytics::append(Record r) {
    std::lock_guard lock(m_);
    if (file_) {
        nlohmann::json j;
        j["name"] = r.name;
        if (!r.parameter.empty()) j["params"][r.parameter] = r.value;
        // Replacement of invalid UTF-8 keeps a bad name from stopping the log.
        std::string line = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        std::fprintf(file_, "%s\n", line.c_str());
        // Flushed per event, so lines already logged outlive a crash of the program.
        std::fflush(file_);
    }
    // Last, because the move empties the record.
    events_.push_back(std::move(r));
}

std::vector<EventLogAnalytics::Record> EventLogAnalytics::events() const {
    std::lock_guard lock(m_);
    return events_;
}

size_t EventLogAnalytics::count() const {
    std::lock_guard lock(m_);
    return events_.size();
}

}  // namespace dl
