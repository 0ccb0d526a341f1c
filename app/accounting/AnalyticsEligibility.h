#pragma once

#include "app/model/StudyRecordEnums.h"
#include "common/values/Date.h"

#include <QString>
#include <optional>

class StudySession;
struct SessionSnapshot;

// Whether a session counts for analytics, the Insights gate, daily study
// time, personal bests and celebration: a completed, well-formed, real study
// session. Every screen uses this one rule.
namespace analytics {

// Sessions may start at most this far after "now" (clock drift between devices).
inline constexpr double futureStartAllowance = 300.0;
// Uncovered and overrun time allowed, each.
inline constexpr double timingTolerance = 1.25;

// Open-ended, or a timer session with a finite planned duration above 0.
bool hasValidTimingConfiguration(SessionTimingMode timingMode, double plannedDuration);

// The subject of a setup-test session ("vantorelle setup", "vantorelle setup
// ..." or anything containing "setup diagnostic", ignoring case and
// surrounding blanks).
bool isSetupTestSubject(const QString& subject);

// The fields of a session that the cheap part of the rule reads.
struct SessionRecordFacts
{
    Date startDate;
    std::optional<Date> endDate;
    StudySessionStatus status;
    SessionTimingMode timingMode;
    double plannedDuration;
    double timerDuration;
    const QString& subject;
};

// Every clause of the rule that needs no activity: start, status, timing,
// timer, end date and subject.
bool passesRecordChecks(const SessionRecordFacts& facts, Date now);

// The clauses on the session's metrics: focused plus passive-study time above
// 0, uncovered and overrun time within the tolerance.
bool passesMetricsChecks(const SessionSnapshot& session);

bool isIncludedInAnalytics(const SessionSnapshot& session, Date now);

// Main thread: reads the stored record and its children.
bool isIncludedInAnalytics(const StudySession& session, Date now);

} // namespace analytics
