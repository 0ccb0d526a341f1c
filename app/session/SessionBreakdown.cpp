/*
 * Copies the durations of either source record into a fixed list of rows, then derives sums, the
 * score formula and coverage notes from those rows. Both public constructors delegate to the
 * private one, which cleans each duration and pairs it with its kind by position. The focus score
 * is taken over as given and isn't recomputed from the rows.
 */
#include "app/session/SessionBreakdown.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionAccounting.h"
#include "app/format/VTFormat.h"

#include <cmath>

namespace {

// Negative and not-a-number become 0; larger values are kept as they are
// (the sources are already capped).
double safe(double seconds)
{
    // A comparison with not-a-number is false, so the one test catches that case along with the
    // negatives.
    return seconds >= 0.0 ? seconds : 0.0;
}

} // namespace

// The order in the braces must follow Kind, since the private constructor uses the enum value as
// the index. The inactive time, for instance, stands seventh and becomes the unconfirmedNoInput
// row at index 6. Swapping two entries would still compile and mislabel the time.
SessionBreakdown::SessionBreakdown(
    const ReceiptMetrics& metrics, std::optional<TrackingCalculationVersion> calculationVersion)
    : SessionBreakdown(
        {metrics.focusedDuration, metrics.distractedDuration, metrics.neutralDuration,
            metrics.unclassifiedDuration, metrics.passiveStudyDuration, metrics.confirmedBreakDuration,
            metrics.inactiveDuration, metrics.systemExcludedDuration, metrics.ignoredDuration},
        metrics.timerDuration, metrics.uncoveredDuration, metrics.focusScore, calculationVersion)
{ }

SessionBreakdown::SessionBreakdown(const SessionAccounting& accounting)
    : SessionBreakdown({accounting.focusedDuration, accounting.distractedDuration, accounting.neutralDuration,
                           accounting.unclassifiedDuration, accounting.passiveStudyDuration,
                           accounting.confirmedBreakDuration, accounting.inactiveDuration,
                           accounting.systemExcludedDuration, accounting.ignoredDuration},
        accounting.timerDuration, accounting.uncoveredDuration, accounting.focusScore,
        accounting.calculationVersion)
{ }

SessionBreakdown::SessionBreakdown(const std::array<double, kindCount>& durations, double sessionDuration,
    double uncoveredDuration, std::optional<double> focusScore,
    std::optional<TrackingCalculationVersion> calculationVersion)
    : m_sessionDuration(safe(sessionDuration))
    , m_uncoveredDuration(safe(uncoveredDuration))
    , m_focusScore(focusScore)
    , m_calculationVersion(calculationVersion)
{
    m_allRows.reserve(kindCount);
    // A new kind needs a matching entry in both public constructors, in kindCount and in the
    // RawValueTraits lists; otherwise this index and the rows no longer agree.
    for (const Kind kind : allCases<Kind>())
        m_allRows.append(Row {kind, safe(durations[static_cast<std::size_t>(kind)])});
}

SessionBreakdown::ColorRole SessionBreakdown::color(Kind kind)
{
    switch (kind) {
    case Kind::focused:
        return ColorRole::green;
    case Kind::distracted:
        return ColorRole::red;
    case Kind::neutral:
    case Kind::confirmedBreak:
        return ColorRole::blue;
    case Kind::unclassified:
        return ColorRole::purple;
    case Kind::passiveStudy:
        return ColorRole::accent;
    case Kind::unconfirmedNoInput:
        return ColorRole::gold;
    case Kind::systemExcluded:
    case Kind::ignored:
        break;
    }
    return ColorRole::grey;
}

double SessionBreakdown::duration(Kind kind) const
{
    for (const Row& row : m_allRows) {
        if (row.kind == kind)
            return row.duration;
    }
    return 0.0;
}

double SessionBreakdown::focusedStudyDuration() const
{
    return duration(Kind::focused) + duration(Kind::passiveStudy);
}

double SessionBreakdown::trackedDuration() const
{
    // Floating-point sums depend on grouping, so regrouping these terms could change the last
    // digits of the result.
    return ((duration(Kind::focused) + duration(Kind::distracted)) + duration(Kind::neutral))
        + duration(Kind::unclassified);
}

double SessionBreakdown::accountedDuration() const
{
    // Confirmed breaks, time without input, and excluded or ignored time stay out of this sum.
    return trackedDuration() + duration(Kind::passiveStudy);
}

double SessionBreakdown::scoredDuration() const
{
    return duration(Kind::focused) + duration(Kind::distracted);
}

QList<SessionBreakdown::Row> SessionBreakdown::rowsWithTime() const
{
    QList<Row> rows;
    for (const Row& row : m_allRows) {
        if (row.duration > 0.0)
            rows.append(row);
    }
    return rows;
}

std::optional<QString> SessionBreakdown::focusScoreFormula() const
{
    const double scored = scoredDuration();
    // With 40 seconds focused and 15 distracted, 55 seconds are scored and there is no formula; at
    // exactly 60 there is one.
    if (!m_focusScore || !(scored >= 60.0))
        return std::nullopt;
    // std::round takes halves away from zero.
    const double rounded = std::round(*m_focusScore);
    // Must come before the cast below, because converting an infinite or not-a-number value to an
    // integer is undefined.
    if (!std::isfinite(rounded))
        return std::nullopt;
    // The score is printed without scaling, so it has to be a percentage already: 74.5 rounds to
    // 75 and shows as "75%". The two durations come from the rows, 600 and 800 seconds for the
    // header's example.
    return QString::number(static_cast<qlonglong>(rounded)) + QStringLiteral("% = ")
        + VTFormat::compactDuration(duration(Kind::focused)) + QStringLiteral(" Focused \u00F7 ")
        + VTFormat::compactDuration(scored) + QStringLiteral(" Focused + Distracted time");
}

QString SessionBreakdown::scoreCoverageExplanation() const
{
    // Scored time is part of accounted time, so the first argument doesn't exceed the second.
    // lowCoverageSummary passes the same three values, which keeps the two texts in agreement.
    return VTFormat::scoreCoverageExplanation(
        VTFormat::scoreCoverage(scoredDuration(), accountedDuration(), m_focusScore.has_value()));
}

std::optional<QString> SessionBreakdown::lowCoverageSummary() const
{
    return VTFormat::lowCoverageSummary(
        VTFormat::scoreCoverage(scoredDuration(), accountedDuration(), m_focusScore.has_value()));
}
