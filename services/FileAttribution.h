// The local attribution sink: ad-revenue records and named events appended, one JSON object a line,
// to attribution.jsonl in the data directory, and kept in memory for tests.
#pragma once
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Attribution.h"

namespace dl {

class FileAttribution : public AttributionService {
public:
    explicit FileAttribution(const std::filesystem::path& dataDir);
    ~FileAttribution() override;
    void trackAdRevenue(const AdRevenueRecord& record) override;
    void trackEvent(const std::string& name) override;

    struct Entry {
        std::string event;  // empty for a revenue record
        AdRevenueRecord revenue;
    };
    std::vector<Entry> entries() const;

private:
    void write(const std::string& line);
    mutable std::mutex m_;
    std::vector<Entry> entries_;
    std::FILE* file_ = nullptr;
};

}  // namespace dl
