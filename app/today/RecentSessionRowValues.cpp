/*
 * Turns a stored session into the finished texts and numbers of one row. The first overload reads
 * the record, formats its start and builds the breakdown; the second works on those plain values
 * alone and holds the rules for when a score is shown and when its coverage is low. Order matters
 * in the second: the usable score decides low coverage, and both decide the visible texts and the
 * spoken label.
 */
#include "app/today/RecentSessionRowValues.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/format/DateStyle.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <cmath>

namespace {

// In seconds: with 59 scored the row shows "—", with 60 it shows the score if the breakdown has
// one.
inline constexpr double minimumScoredDuration = 60.0;

// A NaN or negative duration counts as zero, since a single NaN would turn the whole row total
// into NaN.
double counted(double seconds)
{
    return std::isnan(seconds) || seconds < 0.0 ? 0.0 : seconds;
}

} // namespace

RecentSessionRowValues RecentSessionRowValues::make(
    const StudySession& session, const StudyCalendar& calendar, const QLocale& locale)
{
    // Stays empty when the calendar gives no local date for the start; the row is built all the
    // same.
    QString start;
    if (const auto day = calendar.localDate(session.startDate())) {
        start = dateStyle::abbreviatedDate(*day, locale) + QStringLiteral(" at ")
            + timeStyle::shortTime(session.startDate(), locale, calendar.timeZone());
    }
    // The breakdown follows the calculation version stored with the session, not one fixed here.
    const SessionBreakdown breakdown(ReceiptMetrics::forSession(session),
        TrackingCalculationVersion::resolve(session.calculationVersionStorage()));
    return make(session.subject(), session.goal(), start, session.status() == StudySessionStatus::interrupted,
        breakdown);
}

RecentSessionRowValues RecentSessionRowValues::make(const QString& subject, const QString& goal,
    const QString& startText, bool isInterrupted, const SessionBreakdown& breakdown)
{
    RecentSessionRowValues v;
    v.title = subject.isEmpty() ? QStringLiteral("Untitled session") : subject;
    v.startText = startText;
    v.detail = goal.isEmpty() ? startText : startText + QStringLiteral(" · ") + text::isolated(goal);
    v.isInterrupted = isInterrupted;
    // The cast needs the kinds to be numbered from 0 to kindCount - 1 without gaps.
    for (std::size_t i = 0; i < SessionBreakdown::kindCount; ++i)
        v.rowTotal += counted(breakdown.duration(static_cast<SessionBreakdown::Kind>(i)));
    const double scored = breakdown.scoredDuration();
    const double accounted = breakdown.accountedDuration();
    const auto score = breakdown.focusScore();
    const bool scoreUsable = scored >= minimumScoredDuration && score.has_value();
    if (scoreUsable)
        v.shownScore = score;
    double coverage = accounted > 0.0 ? scored / accounted * 100.0 : 0.0;
    // Low coverage qualifies a shown score, so it stays false without one. With 1200 s scored of
    // 3000 s accounted, coverage is 40 and the flag is set.
    v.lowCoverage = scoreUsable && accounted > 0.0 && (coverage < 50.0 || coverage < 0.0);
    // Written as a negation so that a NaN accounted time is caught too. A NaN must not reach the
    // integer cast below, where its result would be undefined. This runs after the low test, which
    // therefore sees the coverage as computed.
    if (!(accounted > 0.0) || coverage < 0.0 || std::isnan(coverage))
        coverage = 0.0;
    // Rounded only for display: 49.6 is shown as 50 and still counts as low, because the test
    // above used the unrounded value.
    v.coveragePercent = static_cast<qint64>(rounding::halfAwayFromZero(std::min(coverage, 100.0)));
    v.totalText = VTFormat::minutesDuration(v.rowTotal);
    v.scoreText = v.shownScore ? VTFormat::percentText(v.shownScore) : QStringLiteral("—");
    if (v.lowCoverage)
        v.lowCoverageText = QStringLiteral("Low · ") + QString::number(v.coveragePercent) + QLatin1Char('%');
    v.tooltip = breakdown.scoreCoverageExplanation();

    // The spoken label repeats the row's facts in words. Only a subject from the record is
    // isolated; the "Untitled session" placeholder is the app's own text.
    QStringList parts {subject.isEmpty() ? v.title : text::isolated(v.title), v.startText,
        VTFormat::compactDuration(v.rowTotal)};
    if (!scoreUsable) {
        parts << QStringLiteral("focus score unavailable");
    } else {
        // Reading the score is valid here because scoreUsable includes has_value().
        parts << QString::number(static_cast<qint64>(rounding::halfAwayFromZero(*score)))
                + QStringLiteral(" percent focus");
        if (v.lowCoverage)
            parts << breakdown.scoreCoverageExplanation();
    }
    if (isInterrupted)
        parts << QStringLiteral("Interrupted");
    v.accessibilityLabel = parts.join(QStringLiteral(", "));
    return v;
}
