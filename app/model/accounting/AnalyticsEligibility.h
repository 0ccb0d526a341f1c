#pragma once

#include "app/model/StudyRecordEnums.h"
#include "app/model/values/Date.h"

#include <QString>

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

bool isIncludedInAnalytics(const SessionSnapshot& session, Date now);

// Main thread: reads the stored record and its children.
bool isIncludedInAnalytics(const StudySession& session, Date now);

} // namespace analytics
