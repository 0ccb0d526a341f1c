// Activity recording: the timeline's open interval is mirrored by exactly one
// stored segment, the open segment; each change of activity closes it and
// opens the next. Also the timer value and the planned end of a timed
// session. Nothing here saves or recomputes totals; the callers do.

#include "app/engine/SessionManager.h"
#include "app/engine/recording/ActivitySegmentWriting.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/records/ProgramIdentifiers.h"

#include <cmath>

void SessionManager::applyActivityState(
    const ActivityState& state, const TrackingInstant& at, StudySession& session)
{
    const auto& open = m_timelineEngine.openInterval();
    const std::optional<ActivityState> previous
        = open ? std::optional<ActivityState>(open->state) : std::nullopt;

    const auto remembered = m_timing.segmentBeforeOwnApplication;
    if (const auto finished = m_timelineEngine.transition(state, at)) {
        activitySegment::applyInterval(m_timing.openPersistedSegment.get(), *finished);
        m_checkpoint.setBoundaryPending(true);
        // What was in front when the app itself came there (the app going
        // from active to inactive and back keeps it).
        if (state.bundleIdentifier == ownBundleIdentifier() && previous
            && previous->bundleIdentifier != ownBundleIdentifier())
            m_timing.segmentBeforeOwnApplication = m_timing.openPersistedSegment;
        // The session is held by the model context's identity map; the new
        // segment joins it through its link.
        m_timing.openPersistedSegment = insertActivitySegment(
            state, finished->endDate, std::static_pointer_cast<StudySession>(session.shared_from_this()));
    } else {
        const auto& now = m_timelineEngine.openInterval();
        const std::optional<ActivityState> current
            = now ? std::optional<ActivityState>(now->state) : std::nullopt;
        // Relabelled in place at the very instant the interval began.
        if (previous != current && now)
            activitySegment::applyState(m_timing.openPersistedSegment.get(), now->state);
    }
    if (const auto& open = m_timelineEngine.openInterval();
        !open || open->state.bundleIdentifier != ownBundleIdentifier())
        m_timing.segmentBeforeOwnApplication.reset();
    if (m_timing.segmentBeforeOwnApplication != remembered)
        emit activityToClassifyChanged();
}

std::shared_ptr<ActivitySegment> SessionManager::insertActivitySegment(
    const ActivityState& state, Date startDate, const std::shared_ptr<StudySession>& session)
{
    ActivitySegment::Fields f;
    f.id = QUuid::createUuid();
    f.startDate = startDate;
    f.endDate = startDate;
    f.duration = 0.0;
    auto segment = std::make_shared<ActivitySegment>(f);
    activitySegment::applyState(segment.get(), state);
    // Given its session, the detached segment joins the session's context.
    segment->setSession(session);
    if (!segment->modelContext())
        m_modelContext.insert(segment);
    keepOneNameForProgram(*session, state);
    return segment;
}

void SessionManager::keepOneNameForProgram(StudySession& session, const ActivityState& state)
{
    if (state.activitySource != ActivitySourceType::application || state.bundleIdentifier.isEmpty()
        || state.applicationName.isEmpty() || state.bundleIdentifier == ownBundleIdentifier())
        return;
    // A program's desktop entry may have appeared (or changed its name)
    // since its earlier stretches in this session: the session lists it
    // once, under the name it goes by now.
    ProgramIdentifiers programs(m_rules.applicationIdentity());
    const QString program = programs.of(state.bundleIdentifier);
    if (m_timing.namesSession != session.id()) {
        m_timing.namesSession = session.id();
        m_timing.programNames.clear();
    }
    if (const auto known = m_timing.programNames.constFind(program);
        known != m_timing.programNames.cend() && *known == state.applicationName)
        return;
    bool renamed = false;
    for (const auto& segment : session.segments()) {
        if (segment->activitySource() == ActivitySourceType::application
            && segment->applicationName() != state.applicationName
            && programs.same(segment->bundleIdentifier(), state.bundleIdentifier)) {
            segment->setApplicationName(state.applicationName);
            renamed = true;
        }
    }
    // Which identifiers make one program changes with the desktop's entries:
    // a renaming may have passed over what was known of the others.
    if (renamed)
        m_timing.programNames.clear();
    m_timing.programNames.insert(program, state.applicationName);
}

void SessionManager::finalizeOpenSegment(const TrackingInstant& at)
{
    if (const auto finished = m_timelineEngine.finish(at)) {
        activitySegment::applyInterval(m_timing.openPersistedSegment.get(), *finished);
        m_checkpoint.setBoundaryPending(true);
    }
    m_timing.openPersistedSegment.reset();
}

void SessionManager::extendOpenSegment(const TrackingInstant& instant)
{
    if (const auto snapshot = m_timelineEngine.interval(instant)) {
        activitySegment::applyInterval(m_timing.openPersistedSegment.get(), *snapshot);
        m_timing.openSegmentExtendedTo = instant.monotonic;
    }
}

void SessionManager::updateActiveDuration(double monotonicNow)
{
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running)
        return;
    if (!m_timing.timerAnchor)
        return;
    double elapsed = monotonicNow - *m_timing.timerAnchor;
    if (std::isnan(elapsed) || elapsed < 0)
        elapsed = 0.0;
    m_activeSession->setTimerDuration(m_timing.timerBaseDuration + elapsed);
}

std::optional<TrackingInstant> SessionManager::plannedEndInstant(
    const StudySession& session, const TrackingInstant& now) const
{
    if (session.status() != StudySessionStatus::running)
        return std::nullopt;
    const auto planned = timerLength(session);
    if (!planned || !std::isfinite(*planned) || *planned <= 0)
        return std::nullopt;
    if (!m_timing.timerAnchor || !std::isfinite(*m_timing.timerAnchor)
        || !std::isfinite(m_timing.timerBaseDuration))
        return std::nullopt;
    const double remaining = std::max(0.0, *planned - m_timing.timerBaseDuration);
    const double end = *m_timing.timerAnchor + remaining;
    if (!std::isfinite(end) || end > now.monotonic)
        return std::nullopt;
    return instantAt(end, now);
}

std::optional<double> SessionManager::timerLength(const StudySession& session) const
{
    const auto planned = session.effectivePlannedDuration();
    if (planned && m_timerLengthForTesting)
        return m_timerLengthForTesting;
    return planned;
}

void SessionManager::setTimerLengthForTesting(double seconds)
{
    if (std::isfinite(seconds) && seconds > 0)
        m_timerLengthForTesting = seconds;
}

void SessionManager::recalculateActiveSessionTotals()
{
    if (m_activeSession)
        m_runningAccounting.recalculateTotals(*m_activeSession);
}
