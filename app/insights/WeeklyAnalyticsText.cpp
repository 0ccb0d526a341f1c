/*
 * Turns highlights and week-to-week differences into the wording and figures shown on the page. A
 * highlight is matched against its possible cases and put into one sentence. A comparison becomes
 * a fixed list of rows, each pairing a signed text with a verdict of better, worse or unchanged;
 * text and verdict are worked out separately from the same unrounded difference.
 */
#include "app/insights/WeeklyAnalyticsText.h"

#include "app/format/DateStyle.h"
#include "app/format/VTFormat.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/WeeklyComparison.h"
#include "app/insights/WeeklyHighlight.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <cmath>

namespace WeeklyAnalyticsText {

namespace {

const QString emDashSeparator = QStringLiteral(" \u2014 ");

QString sign(double change)
{
    // The sign is written apart from the size, so callers format the absolute value and no second
    // minus appears.
    return change >= 0.0 ? QStringLiteral("+") : QStringLiteral("\u2212");
}

// Sizes of at most this much count as no change.
constexpr double unchangedLimit = 0.0001;

ComparisonChange changeOf(double change, bool lowerIsBetter = false)
{
    // Negated so that a NaN, which fails every ordering comparison, counts as unchanged too.
    if (!(std::fabs(change) > unchangedLimit))
        return ComparisonChange::unchanged;
    const bool higher = change > 0.0;
    // Three more interruptions are higher while lower is better, so both flags are true and the
    // row is worsened; three fewer make them differ, which is improved.
    return higher != lowerIsBetter ? ComparisonChange::improved : ComparisonChange::worsened;
}

} // namespace

QString highlightText(
    const WeeklyHighlight& highlight, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    if (const auto* day = highlight.as<WeeklyHighlight::StrongestDay>()) {
        // The date is an instant, so it is first placed on the calendar's local day; the weekday
        // could otherwise belong to another time zone.
        const QString weekday = dateStyle::weekdayName(calendar.localDate(day->date), locale);
        return weekday + QStringLiteral(" was the strongest day") + emDashSeparator
            + VTFormat::compactDuration(day->focusedDuration) + QStringLiteral(" focused across ")
            + text::counted(day->sessionCount, u"session", u"sessions") + u'.';
    }
    if (const auto* subject = highlight.as<WeeklyHighlight::TopSubject>()) {
        return text::isolated(subject->subject) + QStringLiteral(" took the most time") + emDashSeparator
            + VTFormat::compactDuration(subject->studyDuration) + QStringLiteral(" across ")
            + text::counted(subject->sessionCount, u"session", u"sessions") + u'.';
    }
    if (const auto* focus = highlight.as<WeeklyHighlight::LongestFocus>()) {
        return QStringLiteral("The longest unbroken stretch of Focused work was ")
            + VTFormat::compactDuration(focus->duration) + u'.';
    }
    // The three cases above have returned, so this pointer is set. A case added to the variant
    // needs its own branch before this one, or the pointer would be null here.
    const auto* distraction = highlight.as<WeeklyHighlight::Distraction>();
    return text::isolated(distraction->name) + QStringLiteral(" took ")
        + VTFormat::compactDuration(distraction->duration) + QStringLiteral(" across ")
        + text::counted(distraction->occurrences, u"interval", u"intervals") + u'.';
}

QString signedWholeNumberText(double change, QStringView singular, QStringView plural)
{
    const double size = rounding::halfAwayFromZero(std::fabs(change));
    QString written = sign(change) + QString::number(size, 'f', 0);
    // The noun follows the rounded size: 1.4 is written as 1 and takes the singular, 1.5 becomes 2
    // and takes the plural. Passing 0 stands for each size other than 1.
    if (!plural.isEmpty())
        written += u' ' + text::countNoun(size == 1.0 ? 1 : 0, singular, plural);
    return written;
}

QString signedDurationText(double change)
{
    return sign(change) + VTFormat::compactDuration(std::fabs(change));
}

std::vector<ComparisonRow> comparisonRows(const WeeklyComparison& c)
{
    std::vector<ComparisonRow> rows;
    rows.push_back({QStringLiteral("Study time"), signedDurationText(c.studyTime), changeOf(c.studyTime)});
    rows.push_back(
        {QStringLiteral("Focused time"), signedDurationText(c.focusedTime), changeOf(c.focusedTime)});
    // The score row stays in the list even when a week lacks a usable score, so the rows keep
    // their number and order.
    if (c.focusScorePoints) {
        rows.push_back({QStringLiteral("Focus score"),
            signedWholeNumberText(*c.focusScorePoints, u"point", u"points"), changeOf(*c.focusScorePoints)});
    } else {
        rows.push_back(
            {QStringLiteral("Focus score"), QStringLiteral("Not comparable"), ComparisonChange::unchanged});
    }
    const auto interruptions = static_cast<double>(c.interruptions);
    rows.push_back({QStringLiteral("Interruptions"), signedWholeNumberText(interruptions),
        changeOf(interruptions, /*lowerIsBetter=*/true)});
    const auto sessions = static_cast<double>(c.sessionsCompleted);
    rows.push_back({QStringLiteral("Sessions"), signedWholeNumberText(sessions), changeOf(sessions)});
    return rows;
}

} // namespace WeeklyAnalyticsText
