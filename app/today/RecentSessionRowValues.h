#pragma once

#include "app/preferences/StudyCalendar.h"
#include "app/session/SessionBreakdown.h"

#include <QLocale>
#include <QString>
#include <optional>

class StudySession;

// What one row of the Today screen's recent sessions shows, from the
// session's breakdown built afresh. Main thread: reads the record.
struct RecentSessionRowValues
{
    QString title;
    // The start as an abbreviated date with the short time, then " · " and
    // the goal when there is one.
    QString detail;
    QString startText;
    double rowTotal = 0.0;
    std::optional<double> shownScore;
    bool lowCoverage = false;
    qint64 coveragePercent = 0;
    bool isInterrupted = false;
    QString totalText;
    // The score or "—".
    QString scoreText;
    // "Low · 40%" when coverage is low.
    std::optional<QString> lowCoverageText;
    QString tooltip;
    QString accessibilityLabel;

    static RecentSessionRowValues make(
        const StudySession& session, const StudyCalendar& calendar, const QLocale& locale = QLocale());
    // The same from a breakdown, for the rules alone.
    static RecentSessionRowValues make(const QString& subject, const QString& goal, const QString& startText,
        bool isInterrupted, const SessionBreakdown& breakdown);
};
