// The attribution SDK: ad-revenue records and named events.
#pragma once
#include <string>

namespace dl {

struct AdRevenueRecord {
    std::string source;    // the ad platform's name
    std::string currency;  // ISO code
    double revenue = 0;
    std::string text() const;
};

class AttributionService {
public:
    virtual ~AttributionService() = default;
    virtual void trackAdRevenue(const AdRevenueRecord& record) = 0;
    virtual void trackEvent(const std::string& name) = 0;
};

}  // namespace dl
