/*
 * Builds ReceiptContent values from fixed numbers, so that they are the same on each run.
 * session() is the base that the other session cases change, while daily() and weekly() fill in
 * their own content and take their rows from subjects(). metrics() works out the score and the
 * total from the durations it is given, and catalogue() pairs the cases with names.
 */
#pragma once

#include "app/receipts/ReceiptContent.h"

#include <QString>
#include <utility>
#include <vector>

// Receipts for the drawing tests, the golden images, the screenshot program
// and the benchmark: each kind and the cases that change the layout.
namespace receiptfixtures {

// 12 March 2025, 09:00 UTC.
inline constexpr double march12Morning = 763462800.0;

// Durations are in seconds. The total covers just these four, so passive, break, inactive or
// system time set on the result afterwards is not in it.
inline ReceiptMetrics metrics(
    double focused, double distracted, double neutral = 0.0, double unclassified = 0.0)
{
    ReceiptMetrics m;
    m.focusedDuration = focused;
    m.distractedDuration = distracted;
    m.neutralDuration = neutral;
    m.unclassifiedDuration = unclassified;
    m.focusScore = ReceiptMetrics::focusScoreFor(focused, distracted);
    m.timerDuration = focused + distracted + neutral + unclassified;
    return m;
}

// The durations add up to 2400 + 300 + 180 + 60 = 2940 seconds, so this session runs 49 minutes,
// from 09:00 to 09:49 UTC.
inline ReceiptContent session(const QString& title = QStringLiteral("Biology"))
{
    ReceiptContent c;
    c.kind = ReceiptKind::session;
    c.title = title;
    c.goal = QStringLiteral("Finish chapter 3 and the exercises");
    c.date = Date(march12Morning);
    c.startTime = c.date;
    c.metrics = metrics(2400, 300, 180, 60);
    c.endTime = c.date.addingSeconds(c.metrics.timerDuration);
    c.status = QStringLiteral("Completed");
    c.sessionCount = 1;
    return c;
}

// Every row a session receipt can show: exact times, all four activity lines
// and all four off-computer lines.
inline ReceiptContent fullSession()
{
    ReceiptContent c = session(QStringLiteral("Organic chemistry: reaction mechanisms"));
    c.options.includeExactTimes = true;
    c.metrics.passiveStudyDuration = 900;
    c.metrics.confirmedBreakDuration = 300;
    c.metrics.inactiveDuration = 120;
    c.metrics.systemExcludedDuration = 45;
    // The 2940 seconds from session() plus the four off-computer times: 2940 + 900 + 300 + 120 +
    // 45 = 4305. It has to be kept in step by hand when one of them changes.
    c.metrics.timerDuration = 4305;
    return c;
}

// Focused and distracted time together come to 59 seconds, one short of a minute, beside 600
// neutral ones.
inline ReceiptContent notScored()
{
    ReceiptContent c = session(QStringLiteral("Reading"));
    c.metrics = metrics(30, 29, 600);
    return c;
}

inline ReceiptContent noActivity()
{
    ReceiptContent c = session(QStringLiteral("Paper notes"));
    // Drops the activity that session() filled in. The total is then set by hand as 2700 + 300 =
    // 3000, since metrics() is not used here.
    c.metrics = ReceiptMetrics {};
    c.metrics.passiveStudyDuration = 2700;
    c.metrics.confirmedBreakDuration = 300;
    c.metrics.timerDuration = 3000;
    return c;
}

// Only 600 + 120 = 720 of the 2520 seconds are focused or distracted, about 29 percent.
inline ReceiptContent lowCoverage()
{
    ReceiptContent c = session(QStringLiteral("History"));
    c.metrics = metrics(600, 120, 1500, 300);
    return c;
}

// Each row is 240 seconds shorter than the one before: the first has 3600, the twelfth 960. Names
// repeat from the thirteenth row on, and a sixteenth row would reach 0, so keep `count` to 15 or
// fewer for positive durations.
inline std::vector<ReceiptSubjectSummary> subjects(int count)
{
    static const char* names[] = {"Biology", "Chemistry", "Physics", "History", "Latin", "Calculus",
        "Statistics", "Economics", "Philosophy", "Geography", "Music theory", "Art history"};
    std::vector<ReceiptSubjectSummary> out;
    for (int i = 0; i < count; ++i)
        out.push_back({QString::fromLatin1(names[i % 12]), 3600.0 - i * 240.0});
    return out;
}

inline ReceiptContent daily(int subjectCount = 12)
{
    ReceiptContent c;
    c.kind = ReceiptKind::daily;
    c.title = QStringLiteral("Daily Study Summary");
    // Ten hours before 09:00 UTC is 23:00 UTC on 11 March, which is 00:00 on 12 March in Berlin at
    // UTC+1.
    c.date = Date(march12Morning - 10 * 3600.0); // midnight in Berlin
    c.metrics = metrics(14400, 1800, 2400, 600);
    c.metrics.passiveStudyDuration = 1800;
    c.sessionCount = 6;
    c.subjects = subjects(subjectCount);
    return c;
}

inline ReceiptContent weekly()
{
    ReceiptContent c;
    c.kind = ReceiptKind::weekly;
    c.title = QStringLiteral("Weekly Study Summary");
    c.date = Date(march12Morning - 2 * 86400.0 - 10 * 3600.0); // Monday, midnight in Berlin
    // One second short of seven days, so the range ends on Sunday 16 March at 23:59:59 in Berlin
    // and does not touch the next Monday.
    c.dateRangeEnd = c.date.addingSeconds(7 * 86400.0 - 1);
    c.metrics = metrics(61200, 7200, 5400, 1800);
    c.metrics.passiveStudyDuration = 5400;
    c.metrics.confirmedBreakDuration = 2400;
    c.sessionCount = 17;
    c.activeStudyDays = 5;
    c.subjects = subjects(5);
    return c;
}

// The goal text from session() stays in the content; only the option is off, so the option and not
// an empty goal is what gets tried.
inline ReceiptContent noBranding()
{
    ReceiptContent c = session(QStringLiteral("Statistics"));
    c.options.includeBranding = false;
    c.options.includeStudyGoal = false;
    return c;
}

// The phrase has 35 characters, so six rounds give 210, and the cut to exactly 200 falls inside a
// word.
inline ReceiptContent longTitle()
{
    QString title;
    while (title.size() < 200)
        title += QStringLiteral("Comparative anatomy of vertebrates ");
    return session(title.left(200));
}

inline ReceiptContent greekTitle()
{
    return session(QStringLiteral("Ελληνική ιστορία: η αρχαία Αθήνα"));
}

// Every kind and edge case, by a file-friendly name.
inline std::vector<std::pair<QString, ReceiptContent>> catalogue()
{
    return {
        {QStringLiteral("session-plain"), session()},
        {QStringLiteral("session-full"), fullSession()},
        {QStringLiteral("session-not-scored"), notScored()},
        {QStringLiteral("session-no-activity"), noActivity()},
        {QStringLiteral("session-low-coverage"), lowCoverage()},
        {QStringLiteral("daily-twelve-subjects"), daily()},
        {QStringLiteral("weekly"), weekly()},
        {QStringLiteral("session-no-branding"), noBranding()},
        {QStringLiteral("session-title-200"), longTitle()},
        {QStringLiteral("session-title-greek"), greekTitle()},
    };
}

} // namespace receiptfixtures
