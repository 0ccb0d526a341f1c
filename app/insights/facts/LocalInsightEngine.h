#pragma once

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/facts/InsightDismissalKey.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <QLocale>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class AnalyticsCalendar;

// Turns the analytics of the selected week (and of the week before) into the
// week's local insight facts. Each builder checks its minimum-data rule and
// returns one fact or nothing: nothing is guessed from sparse data. Every
// fact carries an evidence revision, a SHA-256 over its evidence, so that a
// dismissal stops applying as soon as the evidence changes.
//
// Pure functions over value snapshots: no state, no clock, no I/O. The
// calendar and locale name the strongest day's weekday.
namespace LocalInsightEngine {

// A label is cut to this many user-perceived characters.
inline constexpr qsizetype maximumLabelLength = 120;
// Focused plus Distracted time, a focus block or a distraction below a
// minute is too little to say anything about.
inline constexpr double minimumMeasuredDuration = 60.0;
// A focus score change of at most this many points either way is "similar".
inline constexpr double similarFocusScoreBand = 1.0;

// The facts of the selected week in builder order (focus trend, average
// session length, strongest study day, longest focus block, top subject,
// common distraction), at most one per kind. Empty when the selected week
// has no completed session. `isDismissed` marks the facts whose key
// (identifier, revision) is in `dismissedKeys`; they stay in the list.
std::vector<LocalInsightFact> weeklyInsights(const WeeklyAnalytics& current,
    const std::optional<WeeklyAnalytics>& previous, const InsightDismissalKeySet& dismissedKeys,
    const AnalyticsCalendar& calendar, const QLocale& locale);

// The six builders.
std::optional<LocalInsightFact> focusTrendInsight(const WeeklyAnalytics& current,
    const std::optional<WeeklyAnalytics>& previous, const InsightDismissalKeySet& dismissedKeys);
std::optional<LocalInsightFact> averageSessionLengthInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys);
std::optional<LocalInsightFact> strongestStudyDayInsight(const WeeklyAnalytics& current,
    const InsightDismissalKeySet& dismissedKeys, const AnalyticsCalendar& calendar, const QLocale& locale);
std::optional<LocalInsightFact> longestFocusBlockInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys);
std::optional<LocalInsightFact> topSubjectInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys);
std::optional<LocalInsightFact> commonDistractionInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys);

// The label filter for weekday, subject and activity names: the trimmed text
// cut to maximumLabelLength, or nothing for an empty text and for anything
// that looks like a URL, a path or a host with a path, query or fragment.
std::optional<QString> safeLocalLabel(const QString& text);

// Strong from 8 samples on 4 days, moderate from 4 samples on 2 days, else limited.
InsightEvidenceQuality evidenceQuality(std::int64_t sampleSize, std::int64_t activeDays);

// The fact's evidence revision: 64 lower-case hexadecimal digits of the
// SHA-256 of evidenceRevisionText's UTF-8 bytes.
QString evidenceRevision(LocalInsightKind kind, const LocalInsightPeriod& period, std::int64_t sampleSize,
    std::span<const InsightEvidenceValue> evidence, TrackingCalculationVersionSet versions);

// The text that is hashed, parts joined by "|": the kind; the period's start
// and end as the bit patterns of their reference-date seconds (lower-case
// hexadecimal without leading zeros); the sample size; for each evidence
// value in code-point order of its key: key, number bits or "-", text or
// "-", unit, privacy (never the caption); the calculation versions, lowest
// first. Captions stay out so that rewording one keeps dismissals.
QString evidenceRevisionText(LocalInsightKind kind, const LocalInsightPeriod& period, std::int64_t sampleSize,
    std::span<const InsightEvidenceValue> evidence, TrackingCalculationVersionSet versions);

} // namespace LocalInsightEngine
