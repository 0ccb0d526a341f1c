// What a tick of the active session does (the SessionTicker says when),
// and the inactivity rule.

#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/platform/interfaces/IdleTimeProviding.h"
#include "app/platform/interfaces/MonotonicTimeProviding.h"
#include "app/preferences/PreferencesStore.h"

#include <cmath>

void SessionManager::tick()
{
    // A switch of applications seen since the last tick is recorded first,
    // at the time it happened.
    m_frontmostApplicationProvider.deliverPendingChanges();
    if (!m_activeSession)
        return;
    const auto session = m_activeSession;
    const StudySessionStatus status = session->status();
    if (status == StudySessionStatus::paused) {
        if (m_timing.pauseAnchor)
            setCurrentPauseDuration(std::max(0.0, m_monotonicTimeProvider.now() - *m_timing.pauseAnchor));
        return;
    }
    if (status != StudySessionStatus::running)
        return;

    const TrackingInstant now = currentInstant();
    if (!m_sleep.isAsleep() && completeTimedSessionIfDue(now))
        return;
    updateActiveDuration(now.monotonic);
    if (!m_sleep.isAsleep())
        updateInactivity(now, *session, std::nullopt);
    adjustOpenPassiveStudyInterval(now);
    pollBrowserEvents(now, *session);
    // Anything above may have ended or replaced the session.
    if (m_activeSession != session)
        return;
    extendOpenSegment(now);
    recalculateActiveSessionTotals();

    if (m_ticker.countTowardSave())
        persist(CheckpointWriteMode::due);
}

void SessionManager::updateInactivity(
    const TrackingInstant& now, StudySession& session, std::optional<double> idleSeconds)
{
    const auto& open = m_timelineEngine.openInterval();
    if (!open)
        return;
    const ActivityState openState = open->state;
    const double openStart = open->start.monotonic;

    const double threshold = m_preferences.inactivityThreshold();
    // While the open interval counts as active only reaching the threshold
    // matters, and once inactive only the return of input: the provider may
    // answer either without asking the system (a round trip every second
    // otherwise).
    std::optional<double> idle = idleSeconds;
    if (!idle)
        idle = openState.isInactive ? m_idleTimeProvider.secondsSinceLastInputFrom(threshold)
                                    : m_idleTimeProvider.secondsSinceLastInputUpTo(threshold);
    // An unavailable idle time is never taken as input, nor as its absence.
    if (!idle || !std::isfinite(*idle) || *idle < 0)
        return;

    if (openState.isInactive && *idle < threshold) {
        // Input came back: recorded at now, not back-dated.
        evaluateNoInputPrompt(now);
        const ApplicationIdentity frontmost = frontmostApplication();
        const BrowserResolutionUpdate update = m_browserTracking.updateInactivity(false, now.wall);
        const ActivityState state
            = activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false);
        updateCurrentActivity(state);
        applyActivityState(state, now, session);
        return;
    }
    if (!openState.isInactive && threshold <= *idle) {
        // The stretch without input began at the last input, never before
        // the open interval; it is dated as the timeline dates it, since the
        // answer to the question about the run labels or cuts the session
        // from this very moment.
        const TrackingInstant start = instantAt(std::max(openStart, now.monotonic - *idle), now);
        ActivityState state = openState;
        state.isInactive = true;
        setCurrentIsInactive(true);
        m_passiveStudy.noteNoInputSince(start);
        m_browserTracking.updateInactivity(true, start.wall);
        applyActivityState(state, start, session);
    }
}
