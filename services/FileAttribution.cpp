/*
 * Records ad revenue and named events as JSON lines and in memory, taking one lock around both so
 * their order agrees; without an open file only the memory copy is kept.
 */
#include "services/FileAttribution.h"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace dl {

std::string AdRevenueRecord::text() const {
    char amount[32];
    std::snprintf(amount, sizeof amount, "%.17g", revenue);
    // The shortest form that reads back as the same double.
    for (int p = 1; p <= 17; ++p) {
        // Tries rising precision: 1.25 gives "1", then "1.2", then "1.25", which reads back equal
        // and ends the loop. Seventeen digits suffice for any finite double.
        std::snprintf(amount, sizeof amount, "%.*g", p, revenue);
        if (std::strtod(amount, nullptr) == revenue) break;
    }
    return "{source: " + source + ", currency: " + currency + ", revenue: " + amount + "}";
}

FileAttribution::FileAttribution(const std::filesystem::path& dataDir) {
    if (!dataDir.empty()) file_ = std::fopen((dataDir / "attribution.jsonl").c_str(), "a");
}

FileAttribution::~FileAttribution() {
    if (file_) std::fclose(file_);
}

// Called with m_ held, which keeps lines from different threads whole.
void FileAttribution::write(const std::string& line) {
    if (!file_) return;
    std::fprintf(file_, "%s\n", line.c_str());
    std::fflush(file_);
}

void FileAttribution::trackAdRevenue(const AdRevenueRecord& record) {
    nlohmann::json j;
    j["type"] = "ad_revenue";
    j["source"] = record.source;
    j["currency"] = record.currency;
    j["revenue"] = record.revenue;
    std::lock_guard lock(m_);
    write(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    entries_.push_back({{}, record});
}

void FileAttribution::trackEvent(const std::string& name) {
    nlohmann::json j;
    j["type"] = "event";
    j["name"] = name;
    std::lock_guard lock(m_);
    write(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // The empty revenue record marks this entry as a named event.
    entries_.push_back({name, {}});
}

std::vector<FileAttribution::Entry> FileAttribution::entries() const {
    std::lock_guard lock(m_);
    return entries_;
}

}  // namespace dl
