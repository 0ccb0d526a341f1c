#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/session/SessionBreakdown.h"

#include <QLocale>
#include <QString>
#include <optional>

class StudySession;
struct ReceiptMetrics;

// What one row of the history list shows of a session, from its metrics as
// the review computes them. Main thread: reads the record.
struct HistoryRowValues
{
    enum class BadgeTone { success, warning };

    QString title; // the subject, or "Untitled session" when empty
    QString goalLine; // the goal, or "No study goal"
    bool isInterrupted = false;
    bool isActive = false;
    std::optional<QString> badgeTitle;
    BadgeTone badgeTone = BadgeTone::warning;
    // A stored version that this build cannot reinterpret.
    bool showsMethodNote = false;
    std::optional<double> shownScore;
    bool lowCoverage = false;
    QString scoreText; // the score or "—"
    std::optional<QString> lowCoverageText; // "Low · 38%"
    QString scoreTooltip;
    QString durationText;
    QString startText;
    QString accessibilityLabel;

    // With the session's metrics as given.
    static HistoryRowValues make(const StudySession& session, const ReceiptMetrics& metrics,
        const AnalyticsCalendar& calendar, const QLocale& locale);
    // With ReceiptMetrics::forSession (reads the session's activity).
    static HistoryRowValues make(
        const StudySession& session, const AnalyticsCalendar& calendar, const QLocale& locale);
};

// The figures of the summary above the list.
struct HistorySummaryValues
{
    QString studyTimeLabel; // "Study time" or "Matching study time"
    QString studyTimeText;
    QString sessionCountText;
    QString scoreText;
    bool scoreIsSecondary = false; // low coverage
    QString scoreHelp;
    std::optional<QString> scoreContext;

    static HistorySummaryValues make(
        const ReceiptMetrics& combined, std::size_t sessionCount, bool hasActiveFilters);
    // While the figures of some of the sessions are still being worked out:
    // the count, and "…" for the study time and the score.
    static HistorySummaryValues pending(std::size_t sessionCount, bool hasActiveFilters);
    friend bool operator==(const HistorySummaryValues&, const HistorySummaryValues&) = default;
};

namespace historyText {

inline const QString methodNote = QStringLiteral("Method unavailable");
inline const QString methodNoteHelp = QStringLiteral(
    "This session uses a calculation method that this version of Vantorelle cannot reinterpret.");
inline const QString singleDeleteTitle = QStringLiteral("Delete Session?");
inline const QString bulkDeleteTitle = QStringLiteral("Delete Selected Sessions?");

// "Mar 3, 2026 at 9:00 AM" in the calendar's zone.
QString startText(Date start, const AnalyticsCalendar& calendar, const QLocale& locale);
// The single-deletion message: four lines for a session, one without.
QString singleDeleteMessage(
    const StudySession* session, const AnalyticsCalendar& calendar, const QLocale& locale);
// "Delete 3 Sessions"; "Delete 1 Session" for one.
QString bulkDeleteAction(qsizetype count);
QString bulkDeleteMessage(qsizetype count, const QString& dateRange);
// "3 selected".
QString selectionCount(qsizetype count);

} // namespace historyText
