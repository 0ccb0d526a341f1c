#pragma once

#include "app/engine/summary/VantorellePersonalBest.h"
#include "app/preferences/StudyCalendar.h"
#include "common/values/Date.h"

#include <QSet>
#include <QUuid>
#include <memory>
#include <span>
#include <vector>

class StudySession;
struct SessionSnapshot;

// Which personal bests a finished session reached. Only sessions that count
// for analytics at `now` take part, on either side of the comparison. Pure:
// reads nothing but its arguments and writes nothing.
namespace PersonalBests {

// At most this many badges are shown for one session.
inline constexpr std::size_t maximumBadges = 2;
// Sessions shorter than this, or with less scored time, set no score record.
inline constexpr double minimumScoredDuration = 60.0;

// The bests of `session` among `sessions` (every stored session, the finished
// one included), in the order dailyGoal, longestFocus, highestFocusScore,
// longestSession, at most two. `goalMinutes` 0 means no daily goal.
std::vector<VantorellePersonalBest> personalBests(const SessionSnapshot& session,
    std::span<const SessionSnapshot> sessions, qint64 goalMinutes, Date now, const StudyCalendar& calendar);

// The same over stored sessions (main thread).
std::vector<VantorellePersonalBest> personalBests(const StudySession& session,
    const std::vector<std::shared_ptr<StudySession>>& sessions, qint64 goalMinutes, Date now,
    const StudyCalendar& calendar);

// One step of the day's study time: adds the focused and passive-study time
// of `session` when it was not counted yet, started inside `day` and counts
// at `now`. Marks the session as counted in any case.
double addStudyTime(double total, const SessionSnapshot& session, QSet<QUuid>& counted,
    const StudyCalendar::DayInterval& day, Date now);

} // namespace PersonalBests
