#pragma once

#include <QString>
#include <cstdint>

// The minimum-data rule a fact passed, with the counts it needed and had.
struct InsightMinimumDataRule
{
    QString explanation;
    std::int64_t requiredSampleSize = 0;
    std::int64_t actualSampleSize = 0;
    std::int64_t requiredActiveDays = 0;
    std::int64_t actualActiveDays = 0;

    friend bool operator==(const InsightMinimumDataRule&, const InsightMinimumDataRule&) = default;
};
