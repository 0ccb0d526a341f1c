/*
 * Turns a session and its metrics into the finished strings and flags that a history row, the
 * summary above the list, and the deletion dialogs show. For a row, the metrics and the resolved
 * calculation version go into a SessionBreakdown, whose scored and accounted durations decide
 * whether a score appears and whether it is marked as low coverage. The summary works from
 * combined metrics instead and fills in a pending value that can also be shown by itself. Both
 * hide the score below HistoryListModel::scoredMinimum. Nothing is cached here, so the caller
 * calls again when a session, the calendar or the locale changes.
 */
#include "app/review/HistoryTexts.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/format/DateStyle.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/review/HistoryListModel.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

// Computes the metrics from the session's activity on each call; a caller that already holds them
// should use the other overload, which skips that work.
HistoryRowValues HistoryRowValues::make(
    const StudySession& session, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    return make(session, ReceiptMetrics::forSession(session), calendar, locale);
}

HistoryRowValues HistoryRowValues::make(const StudySession& session, const ReceiptMetrics& metrics,
    const AnalyticsCalendar& calendar, const QLocale& locale)
{
    HistoryRowValues v;
    v.title = session.subject().isEmpty() ? QStringLiteral("Untitled session") : session.subject();
    v.goalLine = session.goal().isEmpty() ? QStringLiteral("No study goal") : session.goal();
    const StudySessionStatus status = session.status();
    v.isInterrupted = status == StudySessionStatus::interrupted;
    v.isActive = ::isActive(status);
    // Paused and interrupted keep the warning tone that badgeTone starts with, so just the running
    // case sets one. A completed session leaves badgeTitle empty and shows no badge.
    switch (status) {
    case StudySessionStatus::running:
        v.badgeTitle = QStringLiteral("Recording");
        v.badgeTone = BadgeTone::success;
        break;
    case StudySessionStatus::paused:
        v.badgeTitle = QStringLiteral("Paused");
        break;
    case StudySessionStatus::interrupted:
        v.badgeTitle = QStringLiteral("Interrupted");
        break;
    case StudySessionStatus::completed:
        break;
    }
    // An empty version means the stored one cannot be resolved; it sets the method note here and
    // the last part of the accessibility label below.
    const auto version = TrackingCalculationVersion::resolve(session.calculationVersionStorage());
    v.showsMethodNote = !version.has_value();

    const SessionBreakdown breakdown(metrics, version);
    const double scored = breakdown.scoredDuration();
    const double base = breakdown.accountedDuration();
    // With too little scored time shownScore stays empty, even if the breakdown has a score, and
    // the row then shows a dash.
    if (scored >= HistoryListModel::scoredMinimum)
        v.shownScore = breakdown.focusScore();
    // The share of the accounted time that was scored: 1140 s scored of 3000 s accounted gives 38,
    // shown as "Low · 38%". A zero base skips the division and leaves 0.
    double coverage = 0.0;
    if (base > 0.0)
        coverage = std::clamp(scored / base * 100.0, 0.0, 100.0);
    // Compares the unrounded share, and exactly 50 is not low. The other conditions keep the mark
    // off a row that shows no score.
    v.lowCoverage = breakdown.focusScore().has_value() && scored >= HistoryListModel::scoredMinimum
        && base > 0.0 && coverage < 50.0;
    v.scoreText = VTFormat::percentText(v.shownScore);
    if (v.lowCoverage) {
        v.lowCoverageText = QStringLiteral("Low \u00B7 ")
            + QString::number(static_cast<qint64>(rounding::halfAwayFromZero(coverage))) + QLatin1Char('%');
    }
    v.scoreTooltip = breakdown.scoreCoverageExplanation();
    v.durationText = VTFormat::compactDuration(session.timerDuration());
    v.startText = historyText::startText(session.startDate(), calendar, locale);

    // Subject and goal are the user's own text and are isolated before being joined with the other
    // parts; the fixed placeholders go in as they are.
    QStringList parts {session.subject().isEmpty() ? v.title : text::isolated(v.title),
        session.goal().isEmpty() ? v.goalLine : text::isolated(v.goalLine), v.durationText, v.startText};
    if (v.shownScore) {
        parts << QString::number(static_cast<qint64>(rounding::halfAwayFromZero(*v.shownScore)))
                + QStringLiteral(" percent focus");
        if (v.lowCoverage)
            parts << v.scoreTooltip;
    }
    parts << (version ? QStringLiteral("Calculation v") + QString::number(version->rawValue())
                      : QStringLiteral("Calculation method unavailable"));
    if (v.badgeTitle)
        parts << *v.badgeTitle;
    v.accessibilityLabel = parts.join(QStringLiteral(", "));
    return v;
}

// The label and the count need no metrics, so they are final here; the ellipses stand for the two
// figures still to come.
HistorySummaryValues HistorySummaryValues::pending(std::size_t sessionCount, bool hasActiveFilters)
{
    HistorySummaryValues v;
    v.studyTimeLabel
        = hasActiveFilters ? QStringLiteral("Matching study time") : QStringLiteral("Study time");
    v.studyTimeText = QStringLiteral("\u2026");
    v.sessionCountText = QString::number(static_cast<qulonglong>(sessionCount));
    v.scoreText = QStringLiteral("\u2026");
    return v;
}

HistorySummaryValues HistorySummaryValues::make(
    const ReceiptMetrics& combined, std::size_t sessionCount, bool hasActiveFilters)
{
    // Starting from pending() keeps the label and count the same in both states; both ellipses are
    // replaced below.
    HistorySummaryValues v = pending(sessionCount, hasActiveFilters);
    // Passive study counts as study time but not towards the scored time below: 1200 s focused and
    // 600 s passive give 1800 s of study and, without distraction, 1200 s scored.
    v.studyTimeText = VTFormat::minutesDuration(combined.focusedDuration + combined.passiveStudyDuration);
    const double scored = combined.focusedDuration + combined.distractedDuration;
    std::optional<double> shown;
    if (scored >= HistoryListModel::scoredMinimum)
        shown = combined.focusScore;
    v.scoreText = VTFormat::percentText(shown);
    const VTFormat::ScoreCoverage coverage = VTFormat::scoreCoverageOfMetrics(combined);
    v.scoreIsSecondary = coverage.isLow;
    v.scoreHelp = VTFormat::scoreCoverageExplanation(coverage);
    v.scoreContext = VTFormat::lowCoverageSummary(coverage);
    return v;
}

namespace historyText {

QString startText(Date start, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    // The day is taken in the calendar's zone, as is the time below, so the two agree around
    // midnight. A start with no valid day gives a dash.
    const QDate day = calendar.localDate(start);
    if (!day.isValid())
        return QStringLiteral("\u2014");
    return dateStyle::abbreviatedDate(day, locale) + QStringLiteral(" at ")
        + timeStyle::shortTime(start, locale, calendar.timeZone());
}

QString singleDeleteMessage(
    const StudySession* session, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    // A null session is accepted and gives the general sentence without any details.
    if (!session)
        return QStringLiteral("The session and its activity segments will be removed.");
    const QString goal
        = session->goal().isEmpty() ? QStringLiteral("No goal") : text::isolated(session->goal());
    return text::isolated(session->subject()) + QLatin1Char('\n') + goal + QLatin1Char('\n')
        + dateStyle::longDate(calendar.localDate(session->startDate()), locale) + QStringLiteral(" \u00B7 ")
        + VTFormat::compactDuration(session->timerDuration()) + QLatin1Char('\n')
        + QStringLiteral("The recorded activity segments will also be deleted.");
}

QString bulkDeleteAction(qsizetype count)
{
    // Only a count of exactly 1 takes the singular; 0 would read "Delete 0 Sessions".
    return count == 1 ? QStringLiteral("Delete 1 Session")
                      : QStringLiteral("Delete ") + QString::number(count) + QStringLiteral(" Sessions");
}

QString bulkDeleteMessage(qsizetype count, const QString& dateRange)
{
    const QString sessions = text::counted(count, u"session", u"sessions");
    return QStringLiteral("This removes ") + sessions + QStringLiteral(" from ") + dateRange
        + QStringLiteral(", including all recorded activity segments. Reusable classifications remain.");
}

QString selectionCount(qsizetype count)
{
    return QString::number(count) + QStringLiteral(" selected");
}

} // namespace historyText
