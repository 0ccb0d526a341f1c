#pragma once

#include <cstdint>
#include <optional>

struct WeeklyAnalytics;

// The selected week against the week before it. Every field is the selected
// week's figure minus the previous week's, so positive means "more than last
// week".
struct WeeklyComparison
{
    double studyTime = 0.0; // focused plus passive-study seconds
    double focusedTime = 0.0;
    std::optional<double> focusScorePoints; // absent unless both weeks have a score on at least 60 s
    std::int64_t interruptions = 0; // meaningful interruptions
    std::int64_t sessionsCompleted = 0;

    static WeeklyComparison between(const WeeklyAnalytics& current, const WeeklyAnalytics& previous);

    friend bool operator==(const WeeklyComparison&, const WeeklyComparison&) = default;
};
