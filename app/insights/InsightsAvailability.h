#pragma once

#include "common/values/Date.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

class AnalyticsCalendar;
class StudySession;

// How far the user is toward insights: they open once sessions that count
// for analytics started on at least three distinct local days. Also words
// the locked page's title and message.
struct InsightsAvailability
{
    std::int64_t activeStudyDays = 0; // distinct local days on which a counted session started
    std::int64_t completedSessions = 0; // sessions that count for analytics

    static constexpr std::int64_t requiredStudyDays = 3;

    // Counts the given stored sessions (all of them, for the gate) with the
    // analytics rule at `now`. Main thread: reads the records and their children.
    static InsightsAvailability count(
        std::span<const std::shared_ptr<StudySession>> sessions, Date now, const AnalyticsCalendar& calendar);

    // The same readiness, title and message as count() at a fraction of the
    // reading: it stops as soon as three study days are found, so that a long
    // history does not load every session's segments. Once ready, both counts
    // are lower bounds (nothing that is shown depends on them then); below
    // three days every session has been looked at and they are exact.
    static InsightsAvailability countUntilReady(
        std::span<const std::shared_ptr<StudySession>> sessions, Date now, const AnalyticsCalendar& calendar);

    // Whether one stored session counts (the analytics rule at `now`).
    static bool countsSession(const StudySession& session, Date now);
    // The start of the local day on which a session started.
    static std::optional<Date> studyDay(const StudySession& session, const AnalyticsCalendar& calendar);

    bool isReady() const { return activeStudyDays >= requiredStudyDays; }

    // "Insights are ready", "2 more study days to go", "Not enough study days yet".
    QString title() const;
    QString message() const;

    friend bool operator==(const InsightsAvailability&, const InsightsAvailability&) = default;
};
