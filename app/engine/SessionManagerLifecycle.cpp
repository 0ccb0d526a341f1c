// Starting, pausing, resuming and ending study sessions, and quitting with
// one active. Each operation takes the current moment once and uses that one
// instant for every step.

#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/engine/checkpoint/SessionCheckpointStoring.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/platform/interfaces/IdleTimeProviding.h"
#include "app/platform/interfaces/NotificationPosting.h"
#include "app/preferences/NotificationTexts.h"
#include "app/preferences/PreferencesStore.h"
#include "common/values/TextMetrics.h"

#include <cmath>
#include <limits>

namespace {

// The longest timer session: 24 hours.
constexpr double maximumPlannedDuration = 86400.0;

const QString alreadyActive = QStringLiteral("A study session is already active.");
const QString addSubject = QStringLiteral("Add a subject.");
const QString invalidDuration = QStringLiteral("Choose a valid duration.");

// The schema version of new session records and the calculation they are accounted with.
constexpr int newSessionSchemaVersion = 2;
constexpr int newSessionCalculationVersion = 3;

} // namespace

// Checks the whole request before changing anything, so a refused one leaves only an error behind.
// It then creates the record, sets up timer and tracking, opens the first segment and forces a
// save; if that save fails, rollbackFailedSessionStart undoes the rest.
bool SessionManager::startSession(const StartSessionRequest& request)
{
    const QString subject = text::trimmed(request.subject);
    const QString goal = text::trimmed(request.goal);
    if (m_activeSession) {
        setLastError(alreadyActive);
        return false;
    }
    if (subject.isEmpty()) {
        setLastError(addSubject);
        return false;
    }
    const bool timed = request.timingMode == SessionTimingMode::timer;
    // Only a timer session has its duration checked: 86400 s is accepted, while 0, NaN, infinity
    // and anything longer are refused.
    if (timed
        && !(std::isfinite(request.duration) && request.duration > 0
            && request.duration <= maximumPlannedDuration)) {
        setLastError(invalidDuration);
        return false;
    }
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    const TrackingInstant start = currentInstant();

    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.subject = subject;
    f.goal = goal;
    f.notesStorage = QString();
    f.plannedDuration = timed ? request.duration : 0.0;
    f.timingModeStorage = toRawValue(request.timingMode);
    f.startDate = start.wall;
    f.endDate = std::nullopt;
    f.statusRawValue = toRawValue(StudySessionStatus::running);
    f.timerDuration = 0.0;
    f.unclassifiedDurationStorage = 0.0;
    f.ignoredDurationStorage = 0.0;
    f.focusScore = std::nullopt;
    f.calculationVersionStorage = newSessionCalculationVersion;
    f.studyModeStorage = toRawValue(request.studyMode);
    f.schemaVersionStorage = newSessionSchemaVersion;
    f.originatingTemplateIDStorage = request.originatingTemplateID;
    const auto session = m_modelContext.insert(std::make_shared<StudySession>(f));
    m_runningAccounting.reset();
    setActiveSession(session);

    m_timing.timerBaseDuration = 0.0;
    // Active time is a base plus the time since this anchor. The anchor is monotonic, so setting
    // the wall clock does not change the study time.
    m_timing.timerAnchor = start.monotonic;
    m_timing.pauseAnchor.reset();
    m_timing.pendingFinalizationInstant.reset();
    setCurrentPauseDuration(0.0);
    // A sleep still noted from before would make finishSession skip the inactivity check and the
    // browser events of this session.
    m_sleep.wake();
    m_passiveStudy.reset();
    publish(m_pendingNoInputPrompt, std::optional<NoInputClassificationPrompt>(),
        &SessionManager::pendingNoInputPromptChanged);
    m_rules.clearSessionChoices();
    m_timelineEngine.reset();

    startSessionModeStudy(session, start);

    const ApplicationIdentity frontmost = frontmostApplication();
    const BrowserResolutionUpdate update
        = m_browserTracking.startTracking(session->id(), frontmost.bundleIdentifier, false, start.wall);
    // The session has to be active by now, because a local PDF in front is registered in it and
    // takes its class and label from there.
    const ActivityState state
        = activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false);
    updateCurrentActivity(state);

    // The timeline and the stored segment open with the same state and the same instant, so that
    // they agree from the first moment.
    m_timelineEngine.begin(state, start);
    m_timing.openPersistedSegment = insertActivitySegment(state, start.wall, session);
    m_timing.segmentBeforeOwnApplication.reset();

    if (!persist(CheckpointWriteMode::force)) {
        rollbackFailedSessionStart();
        return false;
    }
    // The ticker and the remembered details wait for the successful save, so a failed start leaves
    // neither behind.
    m_ticker.start();

    m_preferences.rememberSessionDetails(
        subject, goal, timed ? std::optional<double>(request.duration) : std::nullopt);
    m_preferences.setLastTimingMode(request.timingMode);
    return true;
}

// Undoes a start whose save failed: the context's rollback discards the inserted records, and the
// current activity goes back to the application in front. The error is left standing for the user
// to see.
void SessionManager::rollbackFailedSessionStart()
{
    m_browserTracking.stopTracking();
    m_modelContext.rollback();
    setActiveSession(nullptr);
    resetActiveSessionState();
    const ApplicationIdentity frontmost = frontmostApplication();
    updateCurrentActivity(frontmost.name, frontmost.bundleIdentifier, false);
}

// Clears what belongs to one session, after a failed start as well as after a finished session. It
// leaves m_activeSession alone; both callers have set that to null before.
void SessionManager::resetActiveSessionState()
{
    m_timing.timerBaseDuration = 0.0;
    m_timing.timerAnchor.reset();
    m_timing.pauseAnchor.reset();
    m_timing.pendingFinalizationInstant.reset();
    m_timing.openPersistedSegment.reset();
    m_timing.segmentBeforeOwnApplication.reset();
    setCurrentPauseDuration(0.0);
    m_sleep.wake();
    setCurrentIsInactive(false);
    m_passiveStudy.reset();
    publish(m_pendingNoInputPrompt, std::optional<NoInputClassificationPrompt>(),
        &SessionManager::pendingNoInputPromptChanged);
    m_rules.clearSessionChoices();
    m_timelineEngine.reset();
    m_runningAccounting.reset();
}

// Closes the running stretch at one instant and stops the timer. Duration, segment and passive
// study are settled while the session is still running; only then does the status change.
void SessionManager::pause()
{
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running)
        return;
    m_frontmostApplicationProvider.deliverPendingChanges();
    // Delivering the waiting changes can run handlers that end or pause the session, so the check
    // from above is repeated.
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running)
        return;
    const TrackingInstant now = currentInstant();
    // A timed session that is already due is completed at its planned end instead of being paused.
    if (completeTimedSessionIfDue(now))
        return;
    const auto session = m_activeSession;

    updateActiveDuration(now.monotonic);
    finalizeOpenSegment(now);
    closePassiveStudyInterval(now);
    m_passiveStudy.forgetNoInputRun();

    m_browserTracking.pauseTracking();

    session->setStatus(StudySessionStatus::paused);
    // The time counted so far becomes the base. With the anchor cleared, the pause itself adds
    // nothing to it.
    m_timing.timerBaseDuration = session->timerDuration();
    m_timing.timerAnchor.reset();
    m_timing.pauseAnchor = now.monotonic;
    setCurrentPauseDuration(0.0);
    setCurrentIsInactive(false);

    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
}

// Starts a new stretch on top of the time already counted. The timeline begins afresh and a new
// segment is inserted, so the pause remains a gap between two segments.
void SessionManager::resume()
{
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::paused)
        return;
    const TrackingInstant now = currentInstant();
    // An end kept from a failed final save no longer applies once the session goes on; a later end
    // must take its own moment.
    m_timing.pendingFinalizationInstant.reset();
    const auto session = m_activeSession;

    session->setStatus(StudySessionStatus::running);
    m_timing.timerBaseDuration = session->timerDuration();
    // Paused at 900 s and resumed for 60 s, the timer reaches 960 s however long the pause was.
    m_timing.timerAnchor = now.monotonic;
    m_timing.pauseAnchor.reset();
    setCurrentPauseDuration(0.0);

    const ApplicationIdentity frontmost = frontmostApplication();
    const BrowserResolutionUpdate update
        = m_browserTracking.resumeTracking(frontmost.bundleIdentifier, false, now.wall);
    const ActivityState state
        = activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false);
    updateCurrentActivity(state);

    m_timelineEngine.begin(state, now);
    m_timing.openPersistedSegment = insertActivitySegment(state, now.wall, session);
    // What was in front before the pause is no longer what the student left.
    m_timing.segmentBeforeOwnApplication.reset();

    // Unlike in startSession, a failed save does not undo the step: the session runs on.
    persist(CheckpointWriteMode::force);
    m_ticker.start();
}

void SessionManager::togglePauseFromShortcut()
{
    if (!m_activeSession)
        return;
    if (m_activeSession->status() == StudySessionStatus::paused)
        resume();
    else
        pause();
}

// Finishes a timed session whose planned end has been reached, dated to that end and not to the
// moment it was noticed. True means that finishing was tried, even if its save failed, and callers
// must then stop, as the session may be gone.
bool SessionManager::completeTimedSessionIfDue(const TrackingInstant& instant)
{
    if (!m_activeSession)
        return false;
    const auto plannedEnd = plannedEndInstant(*m_activeSession, instant);
    if (!plannedEnd)
        return false;
    // The counted time may not exceed the plan: a base of 1510 s in a 1500 s session is cut to
    // 1500 s, both here and in the record.
    if (const auto planned = timerLength(*m_activeSession);
        planned && m_timing.timerBaseDuration > *planned) {
        m_timing.timerBaseDuration = *planned;
        m_activeSession->setTimerDuration(*planned);
    }
    // The idle time as it was at the planned end; an unavailable reading
    // stays unavailable (never taken as input).
    double idle = std::numeric_limits<double>::quiet_NaN();
    if (const auto reading = m_idleTimeProvider.secondsSinceLastInput()) {
        idle = *reading;
        if (std::isfinite(idle)) {
            // The reading is taken late and is moved back to the planned end. Noticed 40 s late,
            // 100 s without input become 60 s; a reading of 10 s becomes 0, since it cannot go
            // negative.
            const double lateness = std::max(0.0, instant.monotonic - plannedEnd->monotonic);
            idle = std::max(0.0, idle - lateness);
        }
    }
    finishSession(StudySessionStatus::completed, plannedEnd, true, idle);
    return true;
}

// Ends the session at the user's request. An end kept from a failed save is used again, so the
// time spent before the retry is not added.
void SessionManager::endSession()
{
    // (A session whose final save failed keeps the end it had.)
    if (!m_timing.pendingFinalizationInstant)
        m_frontmostApplicationProvider.deliverPendingChanges();
    const TrackingInstant end = m_timing.pendingFinalizationInstant.value_or(currentInstant());
    if (completeTimedSessionIfDue(end))
        return;
    finishSession(StudySessionStatus::completed, end, true, std::nullopt);
}

// Settles the open stretch, dates the session and saves it. Only after the save succeeds are the
// checkpoint, browser tracking and the active session let go. It returns false when no session is
// active or the save failed.
bool SessionManager::finishSession(StudySessionStatus finalStatus,
    const std::optional<TrackingInstant>& endInstant, bool showsSummary, std::optional<double> idleSeconds,
    const FinishHook& hook)
{
    if (!m_activeSession)
        return false;
    const auto session = m_activeSession;
    TrackingInstant end;
    // A given instant comes first, then the end kept from a failed save, then the present moment.
    // The kept end serves only a completed session; an interrupted one passes it over.
    if (endInstant)
        end = *endInstant;
    else if (finalStatus == StudySessionStatus::completed && m_timing.pendingFinalizationInstant)
        end = *m_timing.pendingFinalizationInstant;
    else
        end = currentInstant();
    // This has to be read before the status is overwritten below, because the checkpoint of an
    // interrupted session records it.
    const bool wasPaused = session->status() == StudySessionStatus::paused;

    // A paused session had its time and segment settled by pause, so there is no open stretch left
    // to close.
    if (session->status() == StudySessionStatus::running) {
        updateActiveDuration(end.monotonic);
        // During sleep, neither idle time nor browser events are applied to the open segment, but
        // it is still closed at the end.
        if (!m_sleep.isAsleep()) {
            updateInactivity(end, *session, idleSeconds);
            pollBrowserEvents(end, *session);
        }
        finalizeOpenSegment(end);
    }
    closePassiveStudyInterval(end);
    m_passiveStudy.forgetNoInputRun();
    publish(m_pendingNoInputPrompt, std::optional<NoInputClassificationPrompt>(),
        &SessionManager::pendingNoInputPromptChanged);

    session->setStatus(finalStatus);

    // A segment end that is not a moment (a damaged row) is not activity.
    std::optional<Date> lastActivity;
    for (const auto& segment : session->segments()) {
        const Date e = segment->endDate();
        if (e.isFinite() && (!lastActivity || e > *lastActivity))
            lastActivity = e;
    }
    const Date activityEnd = lastActivity.value_or(session->startDate());
    // With the last segment ending at 10:30 and the end at 10:40, a completed session ends at
    // 10:40 and an interrupted one at 10:30. An end that is not later than the last activity, as
    // after the clock was set back, also gives 10:30, so the session never ends before its
    // segments.
    const Date endDate = finalStatus == StudySessionStatus::interrupted || !(end.wall > activityEnd)
        ? activityEnd
        : end.wall;
    session->setEndDate(endDate);

    // The hook sees the final status and end date, and runs before the totals and the save, so its
    // changes are counted and stored with the session.
    if (hook)
        hook(*session);

    recalculateActiveSessionTotals();
    // Mode none leaves the checkpoint untouched by this save. It is replaced or removed only
    // further down, so a failed save does not cost the recovery data.
    if (!persist(CheckpointWriteMode::none)) {
        // Nothing is lost: the session stays active as paused, and ending it
        // again uses the same end moment.
        m_timing.pendingFinalizationInstant
            = TrackingInstant {session->endDate().value_or(end.wall), end.monotonic};
        session->setStatus(StudySessionStatus::paused);
        session->setEndDate(std::nullopt);
        m_timing.timerBaseDuration = session->timerDuration();
        m_timing.timerAnchor.reset();
        m_timing.pauseAnchor = end.monotonic;
        setCurrentPauseDuration(0.0);
        setCurrentIsInactive(false);
        m_browserTracking.pauseTracking();
        return false;
    }

    if (finalStatus == StudySessionStatus::interrupted) {
        // An interrupted session leaves a checkpoint behind, marked with whether it was paused or
        // recording; any other ending removes it.
        saveRecoveryCheckpoint(makeCheckpoint(*session,
            wasPaused ? ActiveSessionCheckpointState::paused : ActiveSessionCheckpointState::recording, end));
    } else {
        removeRecoveryCheckpoint(session->id());
    }

    m_browserTracking.stopTracking();
    const QString subject = session->subject();

    setActiveSession(nullptr);
    resetActiveSessionState();
    m_ticker.stop();

    const ApplicationIdentity frontmost = frontmostApplication();
    updateCurrentActivity(frontmost.name, frontmost.bundleIdentifier, false);

    if (finalStatus == StudySessionStatus::completed) {
        if (m_preferences.notificationsEnabled()) {
            m_notificationPoster.post(NotificationTexts::title(),
                NotificationTexts::sessionCompleteBody(subject, m_preferences.notificationsIncludeSubject()));
        }
        // The local pointer still holds the session although the manager has let go of it. An
        // interrupted session gets neither notification nor summary, whatever showsSummary says.
        if (showsSummary)
            presentPostSessionSummary(session);
    }
    return true;
}

// Closes everything down when the program quits. A repeated call stops at the first check, so the
// session is not finished twice.
void SessionManager::prepareForTermination()
{
    if (!m_sleep.beginTermination())
        return;
    m_frontmostApplicationProvider.deliverPendingChanges();
    // The session ends as interrupted and not as completed, which dates it to its last activity
    // and stores a checkpoint. The ticker and browser tracking are shut down even if the save
    // fails.
    if (m_activeSession)
        finishSession(StudySessionStatus::interrupted, std::nullopt, true, std::nullopt);
    else
        persist(CheckpointWriteMode::due);
    m_ticker.stop();
    m_browserTracking.shutdown();
}

void SessionManager::setCurrentPauseDuration(double seconds)
{
    publish(m_currentPauseDuration, seconds, &SessionManager::currentPauseDurationChanged);
}

void SessionManager::setCurrentIsInactive(bool inactive)
{
    // Only the inactivity changes here; name, identifier and classification stay as last shown,
    // unlike in updateCurrentActivity.
    publish(m_currentIsInactive, inactive, &SessionManager::currentIsInactiveChanged);
}
