#pragma once

#include "common/values/Date.h"

#include <QString>
#include <optional>

class StudyCalendar;
class StudySession;
struct SessionSnapshot;

// The Today screen's greeting and the post-session celebration.
namespace GreetingTexts {

// "Good morning" before 12:00, "Good afternoon" before 18:00, "Good evening"
// from then on, in the calendar's local time; ", <name>" follows when the
// normalised first name is not empty.
QString greeting(Date date, const QString& firstName, const StudyCalendar& calendar);

// The next moment after `date` at which the greeting changes: 12:00 or 18:00
// of the same day, else the start of the next day. Nothing when the calendar
// cannot tell.
std::optional<Date> nextGreetingChange(Date date, const StudyCalendar& calendar);

struct CelebrationMessage
{
    QString headline;
    QString message;

    friend bool operator==(const CelebrationMessage&, const CelebrationMessage&) = default;
};

// From the session's stored focused time, or its timer when it has none.
CelebrationMessage celebrationMessage(double focusedDuration, double timerDuration, const QString& firstName);
CelebrationMessage celebrationMessage(const SessionSnapshot& session, const QString& firstName);
CelebrationMessage celebrationMessage(const StudySession& session, const QString& firstName);

} // namespace GreetingTexts
