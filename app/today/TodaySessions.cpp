/*
 * Filters and orders the stored sessions for the Today screen and decides whether their timing
 * allows a receipt. The functions keep no state and build on each other: recentSessions starts
 * from finishedSessions, while the list from todaySessions is what todayMetrics and the daily
 * receipt checks expect. Input lists may hold null pointers, which the filters drop; the functions
 * that take today's list dereference its entries unchecked.
 */
#include "app/today/TodaySessions.h"

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/receipts/ReceiptBuilder.h"
#include "common/values/TextMetrics.h"

#include <QLocale>
#include <algorithm>

namespace TodaySessions {

namespace {

bool isActive(const StudySession& session)
{
    const auto status = session.status();
    return status == StudySessionStatus::running || status == StudySessionStatus::paused;
}

} // namespace

TodaySessionList finishedSessions(const TodaySessionList& sessions, Date now)
{
    TodaySessionList result;
    const Date latest = now.addingSeconds(finishedStartSlack);
    // Comparisons with NaN are false, so a NaN start would pass the "not later than latest" test;
    // the isnan check is what keeps it out.
    for (const auto& session : sessions) {
        if (session && !isActive(*session) && !(session->startDate() > latest)
            && !std::isnan(session->startDate().secondsSinceReferenceDate()))
            result.push_back(session);
    }
    return result;
}

// Applies the same conditions as finishedSessions but stops at the first match and builds no list.
// A change to one filter has to be made in the other, or the screen could report history it does
// not list.
bool hasStudyHistory(const TodaySessionList& sessions, bool hasActiveSession, Date now)
{
    if (hasActiveSession)
        return true;
    const Date latest = now.addingSeconds(finishedStartSlack);
    return std::any_of(sessions.begin(), sessions.end(), [&](const auto& session) {
        return session && !isActive(*session) && !(session->startDate() > latest)
            && !std::isnan(session->startDate().secondsSinceReferenceDate());
    });
}

TodaySessionList todaySessions(const TodaySessionList& sessions, Date now, const StudyCalendar& calendar)
{
    TodaySessionList result;
    for (const auto& session : sessions) {
        if (session && ReceiptBuilder::isFinishedSession(*session, now, calendar, now))
            result.push_back(session);
    }
    // Stable, so sessions that compare equal keep their input order. The comparator dereferences
    // both entries, which relies on the null check in the loop above.
    std::stable_sort(result.begin(), result.end(),
        [](const auto& a, const auto& b) { return ReceiptBuilder::startsEarlier(*a, *b); });
    return result;
}

// Expects a list without null entries, such as todaySessions returns.
std::optional<ReceiptMetrics> todayMetrics(const TodaySessionList& todaySessions)
{
    if (todaySessions.empty())
        return std::nullopt;
    std::vector<ReceiptMetrics> metrics;
    metrics.reserve(todaySessions.size());
    for (const auto& session : todaySessions)
        metrics.push_back(ReceiptMetrics::forSession(*session));
    return TrackingCalculationService::aggregateBreakdown(metrics);
}

TodaySessionList recentSessions(const TodaySessionList& sessions, Date now)
{
    TodaySessionList finished = finishedSessions(sessions, now);
    // The arguments are swapped to put the latest start first; equal starts keep their input
    // order.
    std::stable_sort(finished.begin(), finished.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(b->startDate(), a->startDate()); });
    // Only ever shortens: resizing a list of two to three would append a null pointer.
    if (finished.size() > recentCount)
        finished.resize(recentCount);
    return finished;
}

bool canCreateReceipt(const StudySession& session)
{
    // The negated comparison refuses a NaN duration as well as zero and negative ones.
    if (!(session.timerDuration() > 0.0))
        return false;
    const auto accounting = FocusCalculator::accounting(session, FocusCalculator::timingTolerance);
    // Both limits are inclusive, and each is tested on its own: time uncovered and time overrun do
    // not cancel out.
    return accounting.uncoveredDuration <= FocusCalculator::timingTolerance
        && accounting.overrunDuration <= FocusCalculator::timingTolerance;
}

bool canCreateDailyReceipt(const TodaySessionList& todaySessions)
{
    // The empty test is needed because all_of is true for an empty list.
    return !todaySessions.empty()
        && std::all_of(todaySessions.begin(), todaySessions.end(),
            [](const auto& session) { return canCreateReceipt(*session); });
}

bool isDailyReceiptItemEnabled(const TodaySessionList& todaySessions)
{
    return todaySessions.empty() || canCreateDailyReceipt(todaySessions);
}

QString deleteConfirmationMessage(const StudySession& session, const StudyCalendar& calendar)
{
    // Stays empty when the calendar gives no local date; the message then still has its four
    // lines.
    QString day;
    if (const auto local = calendar.localDate(session.startDate()))
        day = QLocale().toString(*local, QLocale::LongFormat);
    const QString goal
        = session.goal().isEmpty() ? QStringLiteral("No goal") : text::isolated(session.goal());
    return text::isolated(session.subject()) + QLatin1Char('\n') + goal + QLatin1Char('\n') + day
        + QStringLiteral(" · ") + VTFormat::compactDuration(session.timerDuration()) + QLatin1Char('\n')
        + QStringLiteral("The recorded activity segments will also be deleted.");
}

} // namespace TodaySessions
