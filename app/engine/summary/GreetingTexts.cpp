/*
 * Words the greeting for a moment of the day and the praise shown after a session. The greeting
 * and the calculation of its next change share the same two hour constants, so the text and the
 * moment it is due to change stay in step. The celebration overloads for a snapshot and a stored
 * session pass their durations on to the one that builds the text.
 */
#include "app/engine/summary/GreetingTexts.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/StudyCalendar.h"
#include "common/values/TextMetrics.h"

namespace GreetingTexts {

namespace {

constexpr int afternoonHour = 12;
constexpr int eveningHour = 18;

} // namespace

QString greeting(Date date, const QString& firstName, const StudyCalendar& calendar)
{
    const QString name = PreferencesStore::normalizedName(firstName);
    // When the calendar cannot break the date down, default components stand in, so a greeting is
    // still produced.
    const int hour = calendar.components(date).value_or(StudyCalendar::Components {}).hour;
    QString greeting;
    // The later boundary is tested first, since hour 19 also satisfies the afternoon test. At
    // 12:30 the hour is 12 and the greeting is already the afternoon one.
    if (hour >= eveningHour)
        greeting = QStringLiteral("Good evening");
    else if (hour >= afternoonHour)
        greeting = QStringLiteral("Good afternoon");
    else
        greeting = QStringLiteral("Good morning");
    if (!name.isEmpty())
        greeting += QStringLiteral(", ") + text::isolated(name);
    return greeting;
}

std::optional<Date> nextGreetingChange(Date date, const StudyCalendar& calendar)
{
    const auto day = calendar.localDate(date);
    if (!day)
        return std::nullopt;
    // Tried in ascending order, so the first hit is the nearest change. At 13:00 noon is past and
    // 18:00 is returned. At exactly 18:00 neither is later, and the start of the next day follows.
    for (const int hour : {afternoonHour, eveningHour}) {
        // The calendar may have no such local time; that boundary is then passed over.
        const auto change = calendar.date(*day, hour, 0, 0);
        if (change && *change > date)
            return change;
    }
    return calendar.startOfDay(day->addDays(1));
}

// With 0 s focused and a timer of 1500 s the sentence reports the timer; with 600 s focused it
// reports those 600 s and leaves the timer out.
CelebrationMessage celebrationMessage(double focusedDuration, double timerDuration, const QString& firstName)
{
    const QString name = PreferencesStore::normalizedName(firstName);
    CelebrationMessage result;
    result.headline = name.isEmpty() ? QStringLiteral("Nice work.")
                                     : QStringLiteral("Nice work, ") + text::isolated(name) + u'.';
    // Only a focused time of 0 or less names the timer; anything else, even a
    // broken value, is reported as recorded focus (formatted as sanitised).
    if (focusedDuration <= 0.0) {
        result.message = QStringLiteral("You completed a ") + VTFormat::compactDuration(timerDuration)
            + QStringLiteral(" session.");
    } else {
        result.message = QStringLiteral("You recorded ") + VTFormat::compactDuration(focusedDuration)
            + QStringLiteral(" of Focused time in this session.");
    }
    return result;
}

CelebrationMessage celebrationMessage(const SessionSnapshot& session, const QString& firstName)
{
    return celebrationMessage(session.fields.focusedDuration, session.fields.timerDuration, firstName);
}

CelebrationMessage celebrationMessage(const StudySession& session, const QString& firstName)
{
    return celebrationMessage(session.focusedDuration(), session.timerDuration(), firstName);
}

} // namespace GreetingTexts
