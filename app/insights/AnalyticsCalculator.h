#pragma once

#include "app/accounting/AnalyticsSessionInput.h"
#include "app/accounting/ReceiptActivitySample.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/WeeklyHighlight.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

class AnalyticsCalendar;

// The weekly analytics: pure functions over session snapshots. They read no
// store and no clock (the current date is an argument), keep no state and
// give the same result for the same inputs. All time accounting is the
// tracking calculation's; this decides which sessions count for a week and
// how the results are grouped, ordered and labelled.
namespace AnalyticsCalculator {

// A session that counts for the week, with its metrics.
struct IncludedSession
{
    const AnalyticsSessionInput* session = nullptr; // borrowed from the caller's list
    ReceiptMetrics metrics;
    // The samples the metrics came from, kept for the week's distractions.
    std::vector<ReceiptActivitySample> samples;
};

// Subjects of sessions without one, and the longest subject key in characters.
inline const QString defaultSubject = QStringLiteral("Study Session");
inline constexpr qsizetype subjectKeyLength = 180;
// A score needs this much focused plus distracting time behind it.
inline constexpr double minimumScoredDuration = 60.0;
// At most this many highlights are shown.
inline constexpr std::size_t maximumHighlights = 3;

// The analytics of `week` from the snapshots (any order; those that do not
// start in the week are skipped), counted in `calendar` at `now`.
WeeklyAnalytics weeklyAnalytics(const AnalyticsWeek& week, std::span<const AnalyticsSessionInput> sessions,
    const AnalyticsCalendar& calendar, Date now);

// The session with its metrics when it counts for the week at `now`.
std::optional<IncludedSession> includedSession(
    const AnalyticsSessionInput& session, const AnalyticsWeek& week, Date now);

// A snapshot's metrics: the tracking calculation under its version (v1 when
// it has none); without confirmed labels, its stored passive-study and break
// totals are taken out of the inactive time.
ReceiptMetrics sessionMetrics(const AnalyticsSessionInput& session);

// One sample per activity, in the snapshot's order, with a stable identifier
// made of what was used, its start and end, and its class.
std::vector<ReceiptActivitySample> activitySamples(const AnalyticsSessionInput& session);
QString stableIdentifier(const AnalyticsActivityInput& activity);

// Day `offset` (0 ... 6) of the week, from the counted sessions.
DailyAnalytics dailyAnalytics(int offset, const AnalyticsCalendar& calendar, const AnalyticsWeek& week,
    std::span<const IncludedSession> included);

// The distracting activities of the counted sessions (given in start order).
std::vector<DistractionAnalytics> distractionBuckets(std::span<const AnalyticsSessionInput* const> sessions);

struct DistractionKey
{
    QString key;
    QString displayName;
};
DistractionKey distractionKey(const AnalyticsActivityInput& activity);

// A session's subject as the week groups it.
QString subjectKey(const QString& subject);

// At most three facts about the week, in display order.
std::vector<WeeklyHighlight> highlights(const WeeklyAnalytics& analytics);

} // namespace AnalyticsCalculator
