/*
 * Decides which badges a session earns by comparing it with the included sessions that started
 * before it. The work is done on snapshots; the overload for stored sessions converts them and
 * passes them on. A session excluded from analytics earns nothing and is not used as a rival
 * either. Badges are added in a fixed order, and that order decides which ones survive the cap at
 * the end.
 */
#include "app/engine/summary/PersonalBests.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionSnapshot.h"
#include "app/model/StudySession.h"
#include "common/values/Duration.h"

#include <cmath>

namespace PersonalBests {

namespace {

// Tests presence before the value, so callers may dereference the optional after a true result.
bool isFinite(const std::optional<double>& value)
{
    return value && std::isfinite(*value);
}

// A score counts only for a session long enough, with enough scored time.
bool hasQualifyingScore(const SessionSnapshot& s)
{
    return isFinite(s.fields.focusScore) && s.fields.timerDuration >= minimumScoredDuration
        && s.fields.focusedDuration + s.fields.distractedDuration >= minimumScoredDuration;
}

} // namespace

// Adds one session's focused and passive study time to a running day total. The caller must use a
// fresh `counted` set for each separate total, or sessions from the previous one are left out.
double addStudyTime(double total, const SessionSnapshot& session, QSet<QUuid>& counted,
    const StudyCalendar::DayInterval& day, Date now)
{
    if (counted.contains(session.fields.id)) {
        return total;
    }
    // Recorded before the day and analytics tests, so the first snapshot with an id settles the
    // matter and a later duplicate is ignored even if its fields differ.
    counted.insert(session.fields.id);
    if (!day.contains(session.fields.startDate) || !analytics::isIncludedInAnalytics(session, now))
        return total;
    const auto accounting = FocusCalculator::accounting(session, FocusCalculator::timingTolerance);
    // Distracted time is left out of the day's study time. Saturating addition keeps extreme
    // durations from overflowing the sum.
    const double studied
        = duration::saturatingAdd(accounting.focusedDuration, accounting.passiveStudyDuration);
    return duration::saturatingAdd(total, studied);
}

std::vector<VantorellePersonalBest> personalBests(const SessionSnapshot& session,
    std::span<const SessionSnapshot> sessions, qint64 goalMinutes, Date now, const StudyCalendar& calendar)
{
    std::vector<VantorellePersonalBest> bests;
    if (!analytics::isIncludedInAnalytics(session, now))
        return bests;

    // Holds pointers into `sessions`, which must stay unchanged while they are used. Only strictly
    // earlier starts count, so a session that began at the same moment is no rival.
    std::vector<const SessionSnapshot*> earlier;
    for (const auto& other : sessions) {
        if (other.fields.id != session.fields.id && other.fields.startDate < session.fields.startDate
            && analytics::isIncludedInAnalytics(other, now))
            earlier.push_back(&other);
    }

    if (goalMinutes > 0) {
        if (const auto day = calendar.dayInterval(session.fields.startDate)) {
            // Minutes become seconds to match the durations: a goal of 120 is 7200.
            const double goal = static_cast<double>(goalMinutes) * 60.0;
            QSet<QUuid> counted;
            double dayTotal = 0.0;
            // The session itself is not added separately; it counts toward the day only if the
            // list contains it.
            for (const auto& s : sessions)
                dayTotal = addStudyTime(dayTotal, s, counted, *day, now);
            if (dayTotal >= goal) {
                // Only the session that carried the day over the goal reaches it.
                QSet<QUuid> countedEarlier;
                double earlierTotal = 0.0;
                for (const auto* s : earlier)
                    earlierTotal = addStudyTime(earlierTotal, *s, countedEarlier, *day, now);
                // With a goal of 7200 s, earlier sessions of 5400 s and a day total of 7800 s earn
                // the badge. Earlier sessions of 7500 s do not, as the goal was met before.
                if (earlierTotal < goal)
                    bests.push_back(VantorellePersonalBest::dailyGoal);
            }
        }
    }

    const double block = ReceiptMetrics::forSession(session).longestFocusBlock;
    double earlierBlock = 0.0;
    for (const auto* s : earlier)
        earlierBlock = std::max(earlierBlock, ReceiptMetrics::forSession(*s).longestFocusBlock);
    // A tie earns nothing. The first included session gets the badge for a block of any length
    // above zero.
    if (block > 0.0 && (earlier.empty() || block > earlierBlock))
        bests.push_back(VantorellePersonalBest::longestFocus);

    // Stays empty when no earlier session qualifies, which differs from an earlier best of 0: in
    // the first case even a score of 0 is a best.
    std::optional<double> earlierScore;
    for (const auto* s : earlier) {
        // The qualifying test has to come first, because it guarantees that the score dereferenced
        // next is present.
        if (hasQualifyingScore(*s) && (!earlierScore || *s->fields.focusScore > *earlierScore))
            earlierScore = *s->fields.focusScore;
    }
    if (hasQualifyingScore(session) && (!earlierScore || *session.fields.focusScore > *earlierScore))
        bests.push_back(VantorellePersonalBest::highestFocusScore);

    if (earlier.empty()) {
        if (session.fields.timerDuration > 0.0)
            bests.push_back(VantorellePersonalBest::longestSession);
    } else {
        // Starts from a real earlier value, which is possible because this branch has at least one
        // earlier session.
        double longest = earlier.front()->fields.timerDuration;
        for (const auto* s : earlier)
            longest = std::max(longest, s->fields.timerDuration);
        if (session.fields.timerDuration > longest)
            bests.push_back(VantorellePersonalBest::longestSession);
    }

    // Cuts from the end, so the daily goal is kept first, then longest focus, highest score and
    // longest session.
    if (bests.size() > maximumBadges)
        bests.resize(maximumBadges);
    return bests;
}

std::vector<VantorellePersonalBest> personalBests(const StudySession& session,
    const std::vector<std::shared_ptr<StudySession>>& sessions, qint64 goalMinutes, Date now,
    const StudyCalendar& calendar)
{
    std::vector<SessionSnapshot> snapshots;
    snapshots.reserve(sessions.size());
    for (const auto& s : sessions) {
        // Null entries are dropped here, so the comparison never has to deal with them.
        if (s)
            snapshots.push_back(SessionSnapshot::fromSession(*s));
    }
    return personalBests(SessionSnapshot::fromSession(session), snapshots, goalMinutes, now, calendar);
}

} // namespace PersonalBests
