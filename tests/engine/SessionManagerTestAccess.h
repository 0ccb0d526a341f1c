/*
 * Static calls that forward to a SessionManager's private members, so a test can set up a state or
 * run one engine step by itself. The struct holds no state: what a call reads or changes belongs
 * to the manager or to the objects passed in. Some calls hand out references to live members, some
 * put a value in a pending field together with its change signal, and the rest run a single step
 * with the caller's arguments. No call here checks or prepares anything first, so the test must
 * put the session, the timing and the pending values in place in the order its step needs.
 */
#pragma once

#include "app/engine/SessionManager.h"
#include "tests/records/SessionDeletionTestAccess.h"

// The session manager's private state, for tests and benchmarks that need a
// session to be active before the operations that start one exist in them.
struct SessionManagerTestAccess
{
    // The shared pointer is passed on as it is, so the test and the manager work with the same
    // StudySession object and not with a copy.
    static void setActiveSession(SessionManager& m, const std::shared_ptr<StudySession>& session)
    {
        m.setActiveSession(session);
    }
    // Publishes a prompt (or none) as the engine would after a run without input.
    static void setPendingNoInputPrompt(
        SessionManager& m, const std::optional<NoInputClassificationPrompt>& prompt)
    {
        // Goes through publish because a bare assignment to the field would emit nothing. An empty
        // optional takes the prompt away.
        m.publish(m.m_pendingNoInputPrompt, prompt, &SessionManager::pendingNoInputPromptChanged);
    }
    // This and the next four return the live member. Bind the result with `auto&`: plain `auto`
    // asks for a copy, and changes to a copy don't reach the manager. Writing through the
    // reference emits no manager signal by itself, and the reference is valid only as long as the
    // manager exists.
    static CheckpointSchedule& checkpoint(SessionManager& m) { return m.m_checkpoint; }
    static ActivityTimelineEngine& timeline(SessionManager& m) { return m.m_timelineEngine; }
    static SessionTimingState& timing(SessionManager& m) { return m.m_timing; }
    static SleepTracking& sleep(SessionManager& m) { return m.m_sleep; }
    static PassiveStudyTracking& passiveStudy(SessionManager& m) { return m.m_passiveStudy; }
    // Puts the manager amid a run without input from `start`, or out of any.
    static void setNoInputRunStart(SessionManager& m, const std::optional<TrackingInstant>& start)
    {
        // Forgetting comes first for both outcomes. Without a start, nothing more happens and no
        // run is left. With one, the new start is noted with no earlier run in the way: after a
        // run from 100 s, passing 160 s notes 160 s afresh.
        m.m_passiveStudy.forgetNoInputRun();
        if (start)
            m.m_passiveStudy.noteNoInputSince(*start);
    }
    // Read-only, but still a live view: a reference taken before a tick shows the values after it.
    // Copy the object to compare before and after.
    static const RunningSessionAccounting& runningAccounting(SessionManager& m)
    {
        return m.m_runningAccounting;
    }
    static void truncateSessionAtPromptStart(
        SessionManager& m, StudySession& session, const NoInputClassificationPrompt& prompt)
    {
        m.truncateSessionAtPromptStart(session, prompt);
    }
    static ClassificationRules& rules(SessionManager& m) { return m.m_rules; }
    static SessionRecordsState& records(SessionManager& m) { return m.m_records; }
    static SessionDeletion& deletion(SessionManager& m) { return m.m_deletion; }
    // The pointer can't be replaced through this reference, but the preferences it points to can
    // be changed. The reference follows the member if that is reassigned, so copy the pointer to
    // keep hold of the present object.
    static const std::shared_ptr<LocalPDFPreferences>& localPDFPreferences(SessionManager& m)
    {
        return m.m_localPDFPreferences;
    }
    // Builds the checkpoint and returns it by value from a const manager. Storing it is a separate
    // step, saveRecoveryCheckpoint.
    static ActiveSessionCheckpoint makeCheckpoint(const SessionManager& m, const StudySession& session,
        ActiveSessionCheckpointState state, const TrackingInstant& instant)
    {
        return m.makeCheckpoint(session, state, instant);
    }
    static void saveRecoveryCheckpoint(SessionManager& m, const ActiveSessionCheckpoint& checkpoint)
    {
        m.saveRecoveryCheckpoint(checkpoint);
    }
    // An empty optional and an optional holding a null QUuid are different arguments. A plain
    // QUuid converts to the second kind, even when it is null.
    static void removeRecoveryCheckpoint(SessionManager& m, const std::optional<QUuid>& sessionID)
    {
        m.removeRecoveryCheckpoint(sessionID);
    }
    static void updateCurrentActivity(
        SessionManager& m, const QString& name, const QString& bundle, bool inactive)
    {
        m.updateCurrentActivity(name, bundle, inactive);
    }
    static void setLastError(SessionManager& m, const QString& sentence) { m.setLastError(sentence); }
    // Another application came to the front, as the system would say.
    static void activateApplication(SessionManager& m, const QString& name, const QString& bundle)
    {
        // Name first, then bundle. The classification calls further down take the bundle first,
        // and since both are QString, a swap compiles without complaint.
        m.handleApplicationActivated(name, bundle);
    }
    static void setSessionDeletionUndo(
        SessionManager& m, bool canUndo, const std::optional<QString>& description)
    {
        // The undo state belongs to the deletion object, so its own test access publishes it. The
        // two values aren't matched here: true with no description goes through as given.
        SessionDeletionTestAccess::publish(m.m_deletion, canUndo, description);
    }
    static void setPendingPostSession(SessionManager& m, const std::shared_ptr<StudySession>& session)
    {
        m.publish(m.m_pendingPostSession, session, &SessionManager::pendingPostSessionChanged);
    }
    static void setPendingRecovery(SessionManager& m, const std::shared_ptr<StudySession>& session,
        const std::optional<ActiveSessionRecoverySummary>& summary)
    {
        // The summary goes before the session, so code that reacts directly to the session's
        // change already finds the matching summary. Code that reacts to the summary's change
        // still meets the earlier session.
        m.publish(m.m_pendingRecoverySummary, summary, &SessionManager::pendingRecoverySummaryChanged);
        m.publish(m.m_pendingRecoverySession, session, &SessionManager::pendingRecoverySessionChanged);
    }

    // ---- the engine's own steps, which no screen calls -------------------
    static TrackingInstant currentInstant(const SessionManager& m) { return m.currentInstant(); }
    static bool finishSession(SessionManager& m, StudySessionStatus finalStatus,
        const std::optional<TrackingInstant>& endInstant, bool showsSummary,
        std::optional<double> idleSeconds, const SessionManager::FinishHook& hook = {})
    {
        return m.finishSession(finalStatus, endInstant, showsSummary, idleSeconds, hook);
    }
    // Takes the session by reference, so a test holding a shared pointer must make sure it isn't
    // null before dereferencing it.
    static void applyActivityState(
        SessionManager& m, const ActivityState& state, const TrackingInstant& at, StudySession& session)
    {
        m.applyActivityState(state, at, session);
    }
    static void finalizeOpenSegment(SessionManager& m, const TrackingInstant& at)
    {
        m.finalizeOpenSegment(at);
    }
    // Takes a bare monotonic reading instead of a TrackingInstant. Use the same clock as the
    // instants already given to the manager, since differences between clocks with other origins
    // mean nothing.
    static void updateActiveDuration(SessionManager& m, double monotonicNow)
    {
        m.updateActiveDuration(monotonicNow);
    }
    // The result may be empty, so test it before dereferencing. `now` is an argument, which lets a
    // test choose the moment without waiting.
    static std::optional<TrackingInstant> plannedEndInstant(
        const SessionManager& m, const StudySession& session, const TrackingInstant& now)
    {
        return m.plannedEndInstant(session, now);
    }
    static void recalculateActiveSessionTotals(SessionManager& m) { m.recalculateActiveSessionTotals(); }
    // Returned by reference, which doesn't add an owner. Copy the pointer to keep the segment
    // alive across a later step such as finalizeOpenSegment, and check it for null.
    static const std::shared_ptr<ActivitySegment>& openPersistedSegment(const SessionManager& m)
    {
        return m.openPersistedSegment();
    }
    static SessionTicker& ticker(SessionManager& m) { return m.m_ticker; }
    static void stopTicker(SessionManager& m) { m.m_ticker.stop(); }
    static bool isTickerRunning(const SessionManager& m) { return m.m_ticker.isRunning(); }
    // Runs one step directly without asking whether the ticker is running, so it can also be
    // called after stopTicker.
    static void tick(SessionManager& m) { m.tick(); }
    // An empty idleSeconds means that no value is given, which is not the same as 0.0, an idle
    // time of zero.
    static void updateInactivity(SessionManager& m, const TrackingInstant& now, StudySession& session,
        std::optional<double> idleSeconds)
    {
        m.updateInactivity(now, session, idleSeconds);
    }
    // Works out a state and returns it from a const manager without applying it. Pass the result
    // to applyActivityState or updateCurrentActivity for that.
    static ActivityState applicationActivityState(const SessionManager& m, const QString& applicationName,
        const QString& bundleIdentifier, bool isInactive)
    {
        return m.applicationActivityState(applicationName, bundleIdentifier, isInactive);
    }
    // Unlike applicationActivityState, this needs a non-const manager, so don't count on the call
    // leaving the manager unchanged.
    static ActivityState activityState(SessionManager& m, const BrowserActivityResolution& resolution,
        const QString& applicationName, const QString& bundleIdentifier, bool isInactive)
    {
        return m.activityState(resolution, applicationName, bundleIdentifier, isInactive);
    }
    static void updateCurrentActivity(SessionManager& m, const ActivityState& state)
    {
        m.updateCurrentActivity(state);
    }
    static void applyBrowserResolutionUpdate(SessionManager& m, const BrowserResolutionUpdate& update,
        StudySession& session, const std::optional<TrackingInstant>& instant)
    {
        m.applyBrowserResolutionUpdate(update, session, instant);
    }
    static void pollBrowserEvents(SessionManager& m, const TrackingInstant& instant, StudySession& session)
    {
        m.pollBrowserEvents(instant, session);
    }
    static bool persist(SessionManager& m, CheckpointWriteMode mode) { return m.persist(mode); }
    // The three loaders return nothing, so a test reads their outcome from the manager afterwards,
    // for instance through localPDFPreferences.
    static void loadApplicationClassifications(SessionManager& m) { m.loadApplicationClassifications(); }
    static void loadWebsiteClassifications(SessionManager& m) { m.loadWebsiteClassifications(); }
    static void loadLocalPDFPreferences(SessionManager& m) { m.loadLocalPDFPreferences(); }
    static ActivityClassification classificationForApplication(
        const SessionManager& m, const QString& bundleIdentifier, const QString& applicationName)
    {
        return m.classificationForApplication(bundleIdentifier, applicationName);
    }
    static ActivityClassification classificationForWebsite(
        const SessionManager& m, const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier)
    {
        return m.classificationForWebsite(hostname, tabSessionIdentifier);
    }
    static void setApplicationClassification(SessionManager& m, const QString& bundleIdentifier,
        const QString& applicationName, ActivityClassification classification, bool onlyIfMissing)
    {
        m.setApplicationClassification(bundleIdentifier, applicationName, classification, onlyIfMissing);
    }
    static void setWebsiteClassification(
        SessionManager& m, const QString& hostname, ActivityClassification classification)
    {
        m.setWebsiteClassification(hostname, classification);
    }
    // Label and source are separate optionals and aren't matched here: a label without a source is
    // passed on as given. An empty optional label also differs from an empty QString.
    static std::shared_ptr<LocalPDFIdentity> registerLocalPDFIdentity(SessionManager& m,
        const QUuid& pdfIdentifier, const QString& browserBundleIdentifier,
        const std::optional<QString>& label, std::optional<BrowserPDFLabelSource> labelSource,
        const std::shared_ptr<StudySession>& session)
    {
        return m.registerLocalPDFIdentity(
            pdfIdentifier, browserBundleIdentifier, label, labelSource, session);
    }
    static QString localPDFDisplayLabel(
        const SessionManager& m, const LocalPDFIdentity& identity, const StudySession& session)
    {
        return m.localPDFDisplayLabel(identity, session);
    }
    static bool isCurrentApplicationActivity(
        const SessionManager& m, const QString& bundleIdentifier, const QString& applicationName)
    {
        return m.isCurrentApplicationActivity(bundleIdentifier, applicationName);
    }
    static void closePassiveStudyInterval(SessionManager& m, const TrackingInstant& at)
    {
        m.closePassiveStudyInterval(at);
    }
    static void adjustOpenPassiveStudyInterval(SessionManager& m, const TrackingInstant& now)
    {
        m.adjustOpenPassiveStudyInterval(now);
    }
    static void startSessionModeStudy(
        SessionManager& m, const std::shared_ptr<StudySession>& session, const TrackingInstant& at)
    {
        m.startSessionModeStudy(session, at);
    }
    // Together with setNoInputRunStart this covers long gaps at once: a run from 100 s evaluated
    // at 700 s spans 600 s without any waiting.
    static void evaluateNoInputPrompt(SessionManager& m, const TrackingInstant& now)
    {
        m.evaluateNoInputPrompt(now);
    }
    static void publishStudyStateEdit(SessionManager& m, const StudyStateEdit& edit)
    {
        m.publishStudyStateEdit(edit);
    }
    // Static in the manager too, so the answer can be tested from a period and two dates without
    // building a manager.
    static bool noInputPeriodCovers(const NoInputPeriod& period, Date start, Date end)
    {
        return SessionManager::noInputPeriodCovers(period, start, end);
    }
};
