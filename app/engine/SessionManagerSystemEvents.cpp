// The engine's observers of application activation, sleep and wake, focus
// loss and termination, installed once during construction. Each handler
// closes the open activity interval where needed, records the next activity
// and saves at once, so that the store and the checkpoint are current before
// the machine suspends or the app goes away.

#include "app/accounting/FocusCalculator.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/SleepActivity.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/platform/interfaces/IdleTimeProviding.h"
#include "app/platform/interfaces/MonotonicTimeProviding.h"
#include "app/platform/interfaces/NotificationPosting.h"
#include "app/platform/interfaces/SystemEventProviding.h"
#include "app/preferences/LongSleepPreference.h"
#include "app/preferences/NotificationTexts.h"
#include "app/preferences/PreferencesStore.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>
#include <cmath>

namespace {

// What is recorded while the machine or its screens sleep.
ActivityState sleepActivityState()
{
    ActivityState state;
    state.applicationName = sleepActivity::applicationName;
    state.bundleIdentifier = ClassificationRules::sleepBundleIdentifier;
    state.classification = ActivityClassification::ignored;
    state.isInactive = true;
    state.activitySource = ActivitySourceType::system;
    return state;
}

// A switch told later than this is recorded this long before it was told.
constexpr double maximumActivationDelay = 2.0;

} // namespace

void SessionManager::startObservingSystemEvents()
{
    platform::SystemEventProviding* source = &m_systemEventSource;
    // Delivered synchronously on the main thread; the connections end with
    // this manager, so no handler ever runs on a manager that is gone.
    // Sleeping machine, sleeping screens and a switch to another user
    // session are one sleep event, their counterparts one wake event.
    connect(source, &platform::SystemEventProviding::applicationActivated, this,
        &SessionManager::handleApplicationActivated, Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::willSleep, this, &SessionManager::handleSystemWillSleep,
        Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::didWake, this, &SessionManager::handleSystemDidWake,
        Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::screensDidSleep, this,
        &SessionManager::handleSystemWillSleep, Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::sessionDidResignActive, this,
        &SessionManager::handleSystemWillSleep, Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::screensDidWake, this,
        &SessionManager::handleSystemDidWake, Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::sessionDidBecomeActive, this,
        &SessionManager::handleSystemDidWake, Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::applicationDidResignActive, this,
        &SessionManager::handleApplicationDidResignActive, Qt::DirectConnection);
    connect(source, &platform::SystemEventProviding::willTerminate, this,
        &SessionManager::prepareForTermination, Qt::DirectConnection);

    // While a session is active the machine waits for the sleep handler's
    // save before it suspends.
    connect(this, &SessionManager::activeSessionChanged, source,
        [this, source] { source->setSleepDelayWanted(m_activeSession != nullptr); });
    source->setSleepDelayWanted(m_activeSession != nullptr);
}

void SessionManager::handleApplicationActivated(const QString& name, const QString& bundleIdentifier)
{
    const QString applicationName = name.isEmpty() ? unknownApplicationName : name;
    const TrackingInstant at = activationInstant();
    // A switch is judged by the input at the moment it happened, which may
    // lie up to a tick back: one made just before the no-input threshold is
    // active even when it is told after the threshold was crossed. An idle
    // time nobody can tell is no evidence of inactivity. Only the threshold
    // matters, which the provider may settle without a reading.
    const double threshold = m_preferences.inactivityThreshold();
    const auto idle = m_currentIsInactive ? m_idleTimeProvider.secondsSinceLastInputFrom(threshold)
                                          : m_idleTimeProvider.secondsSinceLastInputUpTo(threshold);
    std::optional<double> idleAtSwitch;
    bool inactive = false;
    if (idle && std::isfinite(*idle) && *idle >= 0) {
        const double sinceSwitch = std::max(0.0, m_monotonicTimeProvider.now() - at.monotonic);
        if (*idle >= sinceSwitch) {
            idleAtSwitch = *idle - sinceSwitch;
            inactive = threshold <= *idleAtSwitch;
        } else {
            // Input came after the switch; what held at the switch is what
            // was recorded last.
            inactive = m_currentIsInactive;
        }
    }
    const auto recording = [this] {
        return m_activeSession && m_activeSession->status() == StudySessionStatus::running
            && !m_sleep.isAsleep();
    };
    // A stretch without input that reached the threshold before the switch
    // begins at the last input under the application that was in front, as
    // the tick would have recorded it, before the switch is told to browser
    // tracking.
    if (recording() && inactive && idleAtSwitch) {
        const auto& open = m_timelineEngine.openInterval();
        if (open && !open->state.isInactive && !completeTimedSessionIfDue(currentInstant())) {
            const auto session = m_activeSession;
            updateInactivity(at, *session, idleAtSwitch);
        }
    }
    const BrowserResolutionUpdate update
        = m_browserTracking.updateFrontmostApplication(bundleIdentifier, inactive, at.wall);
    const ActivityState state = activityState(update.resolution, applicationName, bundleIdentifier, inactive);
    // Recorded before it is published, so that whoever follows the current
    // activity finds the recording agree with it (what was in front before
    // the app itself came there among it).
    const bool records = recording() && !completeTimedSessionIfDue(currentInstant());
    const auto session = m_activeSession;
    if (records)
        applyActivityState(state, at, *session);
    updateCurrentActivity(state);
    if (!records)
        return;
    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
}

TrackingInstant SessionManager::activationInstant() const
{
    // The provider may tell a switch at the next tick, up to a second after
    // it happened. It is recorded when it happened, but never before what is
    // recorded already: the open interval's start or the last tick.
    const TrackingInstant now = currentInstant();
    const double late = m_frontmostApplicationProvider.secondsSinceLatestChange();
    if (!(late > 0.0))
        return now;
    double at = now.monotonic - std::min(late, maximumActivationDelay);
    if (const auto& open = m_timelineEngine.openInterval())
        at = std::max(at, open->start.monotonic);
    if (m_timing.openSegmentExtendedTo)
        at = std::max(at, *m_timing.openSegmentExtendedTo);
    at = std::min(at, now.monotonic);
    return instantAt(at, now);
}

void SessionManager::handleSystemWillSleep()
{
    // A second sleep event (the screens, then the machine) finds it asleep already.
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running || m_sleep.isAsleep())
        return;
    // A switch held for the next tick is recorded before the sleep.
    m_frontmostApplicationProvider.deliverPendingChanges();
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running)
        return;
    const TrackingInstant now = currentInstant();
    if (completeTimedSessionIfDue(now))
        return;
    const auto session = m_activeSession;
    m_sleep.fallAsleep(now);
    closePassiveStudyInterval(now);
    m_passiveStudy.forgetNoInputRun();
    m_browserTracking.updateFrontmostApplication(ClassificationRules::sleepBundleIdentifier, true, now.wall);
    updateActiveDuration(now.monotonic);
    m_sleep.setTimerDurationAtSleep(session->timerDuration());

    const ActivityState asleep = sleepActivityState();
    updateCurrentActivity(asleep.applicationName, asleep.bundleIdentifier, true);
    // The activity before the sleep ends now and the sleep segment begins.
    applyActivityState(asleep, now, *session);
    extendOpenSegment(now);
    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
}

void SessionManager::handleSystemDidWake()
{
    // A second wake event (the machine, then the screens) finds it awake already.
    if (!m_activeSession || m_activeSession->status() != StudySessionStatus::running || !m_sleep.isAsleep())
        return;
    const TrackingInstant now = currentInstant();
    const double slept = m_sleep.secondsAsleep(now);
    if (SleepTracking::pausesSession(m_preferences.longSleep(), slept))
        pauseAfterLongSleep(now, slept);
    else
        resumeAfterShortSleep(now);
}

void SessionManager::pauseAfterLongSleep(const TrackingInstant& now, double slept)
{
    // The session counts as paused from the moment the machine went to sleep:
    // the sleep leaves no segment, the timer goes back to that moment, and
    // the pause is counted from the wake. A timed session whose planned end
    // fell into the sleep is paused, not ended.
    const auto session = m_activeSession;
    // Removing it from the store takes it out of the session's list too.
    if (const auto open = m_timing.openPersistedSegment)
        m_modelContext.remove(open);
    m_timelineEngine.reset();
    m_timing.openPersistedSegment.reset();
    m_timing.segmentBeforeOwnApplication.reset();
    m_browserTracking.pauseTracking();
    session->setStatus(StudySessionStatus::paused);
    session->setTimerDuration(
        m_sleep.timerDurationAtSleep().value_or(std::max(0.0, session->timerDuration() - slept)));
    m_timing.timerBaseDuration = session->timerDuration();
    m_timing.timerAnchor.reset();
    m_timing.pauseAnchor = now.monotonic;
    setCurrentPauseDuration(0.0);
    m_sleep.wake();
    // Nothing is recorded while paused, but the live card and the tray name
    // what is in front now rather than the sleep until the next switch.
    const ApplicationIdentity frontmost = frontmostApplication();
    const BrowserResolutionUpdate update
        = m_browserTracking.updateFrontmostApplication(frontmost.bundleIdentifier, false, now.wall);
    updateCurrentActivity(
        activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false));
    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
    if (m_preferences.notificationsEnabled())
        m_notificationPoster.post(NotificationTexts::title(), NotificationTexts::longSleepPauseBody());
}

void SessionManager::resumeAfterShortSleep(const TrackingInstant& now)
{
    // A timed session whose planned end fell into the sleep ends there.
    if (completeTimedSessionIfDue(now))
        return;
    const auto session = m_activeSession;
    m_sleep.wake();
    // The time asleep stays in the timer value.
    updateActiveDuration(now.monotonic);
    const ApplicationIdentity frontmost = frontmostApplication();
    const BrowserResolutionUpdate update
        = m_browserTracking.updateFrontmostApplication(frontmost.bundleIdentifier, false, now.wall);
    const ActivityState state
        = activityState(update.resolution, frontmost.name, frontmost.bundleIdentifier, false);
    updateCurrentActivity(state);
    // The sleep segment ends now.
    applyActivityState(state, now, *session);
    recalculateActiveSessionTotals();
    persist(CheckpointWriteMode::force);
    tick();
}

void SessionManager::handleApplicationDidResignActive()
{
    if (!m_activeSession || !isActive(m_activeSession->status()))
        return;
    const TrackingInstant now = currentInstant();
    if (m_activeSession->status() == StudySessionStatus::running && !m_sleep.isAsleep()) {
        if (completeTimedSessionIfDue(now))
            return;
        updateActiveDuration(now.monotonic);
        extendOpenSegment(now);
        recalculateActiveSessionTotals();
    }
    // The application that comes to the front next is recorded by its own
    // activation; this only makes the store current (also while paused or asleep).
    persist(CheckpointWriteMode::force);
}
