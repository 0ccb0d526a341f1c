#pragma once

#include "app/insights/AnalyticsModels.h"
#include "app/insights/facts/LocalInsightFact.h"

#include <QLocale>
#include <QPointF>
#include <QString>
#include <vector>

class AnalyticsCalendar;

// The sentences and figures of the Insights page's sections, worked out from
// the week's analytics alone so that the page only lays them out. Pure.
namespace InsightsPageText {

// Uncovered time above this many seconds is worth a warning; the same slack
// that analytics eligibility allows.
inline constexpr double uncoveredTolerance = 1.25;

// Focused plus passive-study seconds: what counts as study.
double studyTime(const ReceiptMetrics& metrics);
// Whether the week's focus score rests on at least a minute and exists.
bool showsFocusScore(const ReceiptMetrics& metrics);
// "of study across 4 sessions on 3 days · 82% focus." and its short and long
// forms (no score; low coverage with the scored minutes and the coverage).
QString weekSummaryText(const WeeklyAnalytics& analytics);
// Whether part of the week's session time has no recorded activity. The
// sentence reports uncovered time, so only uncovered time raises it (overrun
// alone would read "0s of session time has no recorded activity").
bool showsUncoveredWarning(const ReceiptMetrics& metrics);
QString uncoveredWarningText(const ReceiptMetrics& metrics);
// Recorded over timer time as a whole percentage, or "—" without timer time.
QString activityCoverageText(const ReceiptMetrics& metrics);

// The study chart shows from two study days and a minute of study on.
bool showsStudyChart(const WeeklyAnalytics& analytics);
// "Monday, focused 1h 5m, studying away from computer 0s", joined by ". " for the week.
QString studyChartAccessibilityValue(
    const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale);
// "12% of session duration across 2 sessions."
QString unclassifiedReviewText(const WeeklyAnalytics& analytics);

// The indexes (into `days`) of the days with a focus score on at least a minute.
std::vector<int> trendPointIndexes(const WeeklyAnalytics& analytics);
// "Monday, 82%. Wednesday, 64%"
QString trendAccessibilityValue(
    const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale);
// The narrow weekday names of the week's days, each made distinct (a repeated
// letter gets invisible zero-width spaces) because the chart's category axis
// refuses repeated names.
QStringList narrowWeekdayCategories(
    const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale);

// "3 sessions · 82% focus"
QString subjectDetailText(const SubjectAnalytics& subject);
// "Biology, 4h 10m, 3h focused, 1 session", the subject isolated.
QString subjectAccessibilityLabel(const SubjectAnalytics& subject);

// "Stronger evidence · 9 samples · <period> · Calculation v3 · Calculated locally"
QString insightSummaryLine(
    const LocalInsightFact& fact, const AnalyticsCalendar& calendar, const QLocale& locale);
QString evidenceQualityLabel(InsightEvidenceQuality quality);
QString privacyLabel(InsightPrivacyClassification privacy);
// "Evidence revision 0123456789…"
QString evidenceRevisionLine(const LocalInsightFact& fact);

// A centripetal Catmull-Rom curve (alpha 0.5) through `points`, sampled
// `samplesPerSegment` times between each pair; the ends are extended by
// mirroring so the curve starts and ends at the first and last points.
// Fewer than three points give the points themselves.
std::vector<QPointF> catmullRom(const std::vector<QPointF>& points, int samplesPerSegment = 16);

} // namespace InsightsPageText
