#pragma once

#include "app/accounting/ReceiptMetrics.h"
#include "app/preferences/StudyCalendar.h"
#include "common/values/Date.h"

#include <memory>
#include <optional>
#include <vector>

class StudySession;

using TodaySessionList = std::vector<std::shared_ptr<StudySession>>;

// Which stored sessions the Today screen shows, recomputed at every render
// from the list the main window hands it. A session whose start lies more
// than finishedStartSlack seconds after now is in no list. Main thread: reads
// the records.
namespace TodaySessions {

// A start this far after now still counts (a clock set back a little).
inline constexpr double finishedStartSlack = 300.0;
inline constexpr std::size_t recentCount = 3;

// Neither running nor paused, started no later than now plus the slack; in
// input order.
TodaySessionList finishedSessions(const TodaySessionList& sessions, Date now);
bool hasStudyHistory(const TodaySessionList& sessions, bool hasActiveSession, Date now);
// The finished sessions of the calendar day of now, earliest start first.
TodaySessionList todaySessions(const TodaySessionList& sessions, Date now, const StudyCalendar& calendar);
// The combined metrics of those sessions; none when there are none.
std::optional<ReceiptMetrics> todayMetrics(const TodaySessionList& todaySessions);
// The three finished sessions that started last, latest first.
TodaySessionList recentSessions(const TodaySessionList& sessions, Date now);
// A receipt accepts the session: it ran, and its uncovered and overrun time
// are each within the timing tolerance.
bool canCreateReceipt(const StudySession& session);
bool canCreateDailyReceipt(const TodaySessionList& todaySessions);
// The daily-receipt menu item is disabled only when some session of today
// has timing a receipt refuses; with none today it opens the notice.
bool isDailyReceiptItemEnabled(const TodaySessionList& todaySessions);

// The four lines of the delete confirmation: the subject as stored, the goal
// or "No goal", the day and the timer, and what else goes.
QString deleteConfirmationMessage(const StudySession& session, const StudyCalendar& calendar);

} // namespace TodaySessions
