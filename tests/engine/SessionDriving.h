#pragma once

#include "app/accounting/FocusCalculator.h"
#include "app/accounting/SessionSnapshot.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <algorithm>

// Driving a running session manager through time: both fake clocks move
// together, the wall clock first (an operation reads it first), so that a
// tick the monotonic clock fires sees both at the new moment.
namespace enginetest {

inline void advance(EngineHarness& h, double seconds)
{
    h.wall.advance(seconds);
    h.monotonic.advance(seconds);
}

// One tick per second, as the ticker gives them.
inline void runSeconds(EngineHarness& h, int seconds)
{
    for (int i = 0; i < seconds; ++i)
        advance(h, 1.0);
}

inline StartSessionRequest timerRequest(double duration, const QString& subject = QStringLiteral("Biology"))
{
    StartSessionRequest r;
    r.subject = subject;
    r.goal = QStringLiteral("Cells");
    r.timingMode = SessionTimingMode::timer;
    r.duration = duration;
    return r;
}

inline StartSessionRequest openEndedRequest(const QString& subject = QStringLiteral("Biology"))
{
    StartSessionRequest r;
    r.subject = subject;
    r.timingMode = SessionTimingMode::openEnded;
    return r;
}

// The session's segments in start order.
inline std::vector<std::shared_ptr<ActivitySegment>> segmentsInOrder(const StudySession& session)
{
    auto list = session.segments();
    std::stable_sort(list.begin(), list.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a->startDate(), b->startDate()); });
    return list;
}

// The totals FocusCalculator computes from the session as stored, from a
// fresh copy of every segment.
inline std::optional<StoredSessionTotals> totalsFromScratch(const StudySession& session)
{
    return FocusCalculator::recalculatedTotals(SessionSnapshot::fromSession(session));
}

inline void switchTo(EngineHarness& h, const QString& name, const QString& bundleIdentifier)
{
    h.frontmost.activate(name, bundleIdentifier);
    auto& m = *h.manager;
    const auto session = m.activeSession();
    SessionManagerTestAccess::applyActivityState(m,
        SessionManagerTestAccess::applicationActivityState(m, name, bundleIdentifier, false),
        SessionManagerTestAccess::currentInstant(m), *session);
    SessionManagerTestAccess::updateCurrentActivity(
        m, SessionManagerTestAccess::applicationActivityState(m, name, bundleIdentifier, false));
}

} // namespace enginetest
