/*
 * Works out how many distinct days have counted sessions and words the result for the page. Both
 * public counts run through one loop, which tests each session with the analytics rule, files it
 * under the start of its local day and can stop early. The title and message then choose among
 * three states: ready, some counted sessions but too few days, and none at all.
 */
#include "app/insights/InsightsAvailability.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/model/StudySession.h"
#include "common/values/TextMetrics.h"

#include <set>

namespace {

// Gives the noun alone; callers write the number in front of it.
QString days(std::int64_t count)
{
    return text::countNoun(count, u"day", u"days");
}

} // namespace

bool InsightsAvailability::countsSession(const StudySession& session, Date now)
{
    return analytics::isIncludedInAnalytics(session, now);
}

std::optional<Date> InsightsAvailability::studyDay(
    const StudySession& session, const AnalyticsCalendar& calendar)
{
    return calendar.startOfDay(session.startDate());
}

namespace {

// With `stopWhenReady`, sessions on days A, A, B, C, D end the loop at the fourth: 4 sessions and
// 3 days, where a full count gives 5 and 4. Null entries are skipped.
InsightsAvailability counted(std::span<const std::shared_ptr<StudySession>> sessions, Date now,
    const AnalyticsCalendar& calendar, bool stopWhenReady)
{
    InsightsAvailability result;
    std::set<double> startsOfDay;
    for (const auto& session : sessions) {
        if (!session || !InsightsAvailability::countsSession(*session, now))
            continue;
        ++result.completedSessions;
        // A counted session has a finite start, so its day always exists;
        // the fallback keeps the count honest if the calendar cannot place it.
        const auto day = InsightsAvailability::studyDay(*session, calendar);
        // The set holds one key for each day, so two sessions on the same day add a single entry.
        startsOfDay.insert(
            day ? day->secondsSinceReferenceDate() : session->startDate().secondsSinceReferenceDate());
        // Refreshed inside the loop because isReady() reads this field just below.
        result.activeStudyDays = static_cast<std::int64_t>(startsOfDay.size());
        if (stopWhenReady && result.isReady())
            break;
    }
    return result;
}

} // namespace

InsightsAvailability InsightsAvailability::count(
    std::span<const std::shared_ptr<StudySession>> sessions, Date now, const AnalyticsCalendar& calendar)
{
    return counted(sessions, now, calendar, false);
}

InsightsAvailability InsightsAvailability::countUntilReady(
    std::span<const std::shared_ptr<StudySession>> sessions, Date now, const AnalyticsCalendar& calendar)
{
    return counted(sessions, now, calendar, true);
}

QString InsightsAvailability::title() const
{
    if (isReady())
        return QStringLiteral("Insights are ready");
    if (completedSessions != 0) {
        // Not ready means fewer than three days, and a counted session brings at least one, so a
        // result of the counts leaves 1 or 2 here: one day studied gives "2 more study days to
        // go".
        const std::int64_t remaining = requiredStudyDays - activeStudyDays;
        return QString::number(remaining) + QStringLiteral(" more study ") + days(remaining)
            + QStringLiteral(" to go");
    }
    return QStringLiteral("Not enough study days yet");
}

QString InsightsAvailability::message() const
{
    if (isReady())
        return QStringLiteral("Vantorelle has enough local study data to describe patterns.");
    if (completedSessions != 0) {
        return QStringLiteral("You have studied on ") + QString::number(activeStudyDays) + u' '
            + days(activeStudyDays) + QStringLiteral(", of ") + QString::number(requiredStudyDays)
            + QStringLiteral(
                ". Below that, a comparison would be describing noise, so Vantorelle waits rather "
                "than guessing.");
    }
    return QStringLiteral("Insights compare one week against another, so they need at least ")
        + QString::number(requiredStudyDays)
        + QStringLiteral(
            " days of study before they can say anything true. Nothing is uploaded, and nothing is "
            "inferred from sparse data.");
}
