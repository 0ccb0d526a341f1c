#pragma once

#include "app/accounting/ProgramNaming.h"
#include "app/engine/SessionManagerState.h"
#include "app/engine/SessionRecordsState.h"
#include "app/engine/checkpoint/CheckpointSchedule.h"
#include "app/engine/checkpoint/CheckpointWriteMode.h"
#include "app/engine/lifecycle/StartSessionRequest.h"
#include "app/engine/passivestudy/LiveStudyState.h"
#include "app/engine/passivestudy/NoInputClassificationPrompt.h"
#include "app/engine/passivestudy/NoInputPeriod.h"
#include "app/engine/passivestudy/PassiveStudyTracking.h"
#include "app/engine/passivestudy/StudyStateEdit.h"
#include "app/engine/recording/RunningSessionAccounting.h"
#include "app/engine/recovery/ActiveSessionRecoverySummary.h"
#include "app/engine/summary/VantorellePersonalBest.h"
#include "app/engine/systemevents/SleepTracking.h"
#include "app/engine/ticker/SessionTicker.h"
#include "app/engine/timeline/ActivityTimelineEngine.h"
#include "app/records/ClassificationRules.h"
#include "app/records/LocalPDFClassificationScope.h"
#include "app/records/PersistenceSaveOperation.h"
#include "app/records/SessionDeletion.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActivitySegment;
class BrowserActivityResolution;
class BrowserTrackingCoordinating;
class LocalPDFIdentity;
struct BrowserResolutionUpdate;
struct SessionSnapshot;
class LocalPDFPreferences;
class ModelContext;
class PreferencesStore;
class SessionCheckpointStoring;
class StudySession;
class UserDefaults;
class WallClockProviding;

namespace platform {
class ApplicationIdentityProviding;
class FrontmostApplicationProviding;
class IdleTimeProviding;
class MonotonicTimeProviding;
class NotificationPosting;
class SystemEventProviding;
} // namespace platform

// Everything the session manager works with, given once and never replaced.
// The objects must outlive the manager. Named fields, so that the order of
// the collaborators cannot be mixed up.
struct SessionManagerDependencies
{
    // The one main context of the local store.
    ModelContext& modelContext;
    const platform::MonotonicTimeProviding& monotonicTimeProvider;
    const WallClockProviding& wallClock;
    platform::IdleTimeProviding& idleTimeProvider;
    platform::FrontmostApplicationProviding& frontmostApplicationProvider;
    BrowserTrackingCoordinating& browserTracking;
    PreferencesStore& preferences;
    platform::NotificationPosting& notificationPoster;
    SessionCheckpointStoring& checkpointStore;
    // Activation, sleep and wake, focus loss and quitting: always observed.
    platform::SystemEventProviding& systemEventSource;
    // How the store is saved; the context's own save unless a test says otherwise.
    PersistenceSaveOperation persistenceSaveOperation = saveModelContext;
    // The moment of launch that recovery dates from; the wall clock's now when absent.
    std::optional<Date> launchMoment = std::nullopt;
    // The app's own bundle identifier; "com.quellmarch.Quellmarch" when empty.
    QString ownBundleIdentifier = QString();
    // Seconds between the end of one tick and the next; one second in the
    // app, shorter only in a test that runs the real ticker.
    double tickerInterval = 1.0;
    // Which identifiers name one program (a window's and its desktop
    // entry's): the desktop's installed applications in the app. Absent:
    // each identifier is a program of its own.
    platform::ApplicationIdentityProviding* applicationIdentity = nullptr;
};

// The one session engine of the app, built once at launch on the main thread
// (only when the store opened) and alive for the whole process. It owns the
// active study session, its activity timeline and the checkpoint of it, the
// classification rules in memory, and publishes the state every screen
// shows. Each published property has a getter and a change signal; screens
// connect and re-read. Operations never throw: a failure leaves its sentence
// in lastError().
//
// Its members live in one file per area, all in this folder: construction
// and published state (SessionManager.cpp), starting, pausing, resuming and
// ending sessions (SessionManagerLifecycle.cpp), recording activity into
// stored segments (SessionManagerRecording.cpp), what a tick does and
// inactivity (SessionManagerTicker.cpp), the post-session summary
// (SessionManagerSummary.cpp), browser activity and the browser switches
// (SessionManagerBrowserActivity.cpp), checkpoint save points
// (SessionManagerCheckpoint.cpp), recovery (SessionManagerRecovery.cpp),
// system events (SessionManagerSystemEvents.cpp), studying away from the
// computer (SessionManagerPassiveStudy.cpp), the save point
// (SessionManagerPersistence.cpp), the classification rules
// (SessionManagerClassificationRules.cpp), local PDFs
// (SessionManagerLocalPDFs.cpp), the unclassified groups
// (SessionManagerUnclassifiedGroups.cpp), detail edits
// (SessionManagerSessionDetails.cpp), deletion with undo
// (SessionManagerDeletion.cpp), clearing and reset (SessionManagerReset.cpp)
// and a restore's reload (SessionManagerRestore.cpp).
//
// The areas of the stored records with state or rules of their own are
// app/records classes and functions that stand without the manager: it holds
// a SessionDeletion (the deletion, its copies and its timed undo) and the
// ClassificationRules (the caches and their rows), checks detail edits with
// SessionDetailsEdit and leaves the store's side of clearing and resetting to
// storedRecordsReset. Of its own areas, the ticker is a SessionTicker
// (ticker/) that says when tick() runs and when a tick saves, and sleep, wake
// and quitting are a SleepTracking (systemevents/), and the record of
// studying away (the open label and the run without input) is a
// PassiveStudyTracking (passivestudy/), and what it knows of the checkpoint
// file and when a save point writes it is a CheckpointSchedule (checkpoint/).
// The manager keeps what screens see: it publishes their state as its own
// and puts their failures in lastError(). Its public part is what the screens call; the
// engine's own steps are private, and tests reach them through
// SessionManagerTestAccess.
class SessionManager final : public QObject
{
    Q_OBJECT

public:
    static inline const QString ownBundleIdentifierDefault = QStringLiteral("com.quellmarch.Quellmarch");
    static inline const QString noActiveApplicationName = QStringLiteral("No active application");
    static inline const QString unknownApplicationName = QStringLiteral("Unknown application");

    // Runs the start-up steps in their fixed order: the rules are loaded and
    // the app itself is classified, the store is saved, sessions left active
    // are recovered, stored totals are refreshed when their revision is old,
    // the frontmost application becomes the current activity, system events
    // are observed, browser tracking resolves once, and the setup assistant
    // is requested when it was never completed. A failing step leaves its
    // sentence in lastError() and the others still run.
    explicit SessionManager(const SessionManagerDependencies& dependencies, QObject* parent = nullptr);
    ~SessionManager() override;

    // ---- published state ----------------------------------------------------
    // The running or paused session.
    const std::shared_ptr<StudySession>& activeSession() const { return m_activeSession; }
    const QString& currentApplicationName() const { return m_currentApplicationName; }
    const QString& currentBundleIdentifier() const { return m_currentBundleIdentifier; }
    ActivityClassification currentClassification() const { return m_currentClassification; }
    bool currentIsInactive() const { return m_currentIsInactive; }
    double currentPauseDuration() const { return m_currentPauseDuration; }
    // The last user-facing error sentence.
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool canUndoSessionDeletion() const { return m_deletion.canUndo(); }
    const std::optional<QString>& sessionDeletionUndoDescription() const
    {
        return m_deletion.undoDescription();
    }
    bool localPDFFilenameLabelsEnabled() const { return m_localPDFFilenameLabelsEnabled; }
    const std::shared_ptr<StudySession>& pendingRecoverySession() const { return m_pendingRecoverySession; }
    const std::optional<ActiveSessionRecoverySummary>& pendingRecoverySummary() const
    {
        return m_pendingRecoverySummary;
    }
    const std::shared_ptr<StudySession>& pendingPostSession() const { return m_pendingPostSession; }
    bool pendingPostSessionAllowsCelebration() const { return m_pendingPostSessionAllowsCelebration; }
    const std::vector<VantorellePersonalBest>& pendingPostSessionPersonalBests() const
    {
        return m_pendingPostSessionPersonalBests;
    }
    bool isOnboardingPresented() const { return m_isOnboardingPresented; }
    const std::optional<NoInputClassificationPrompt>& pendingNoInputPrompt() const
    {
        return m_pendingNoInputPrompt;
    }
    const std::optional<StudyStateEdit>& lastStudyStateEdit() const { return m_lastStudyStateEdit; }

    const QString& ownBundleIdentifier() const { return m_rules.ownBundleIdentifier(); }

    // What the screens built over the engine read beside its published state:
    // the preferences (the summary's name and celebration gate) and the
    // clocks (the celebration's end survives a suspend).
    PreferencesStore& preferences() const { return m_preferences; }
    const WallClockProviding& wallClock() const { return m_wallClock; }
    const platform::MonotonicTimeProviding& monotonicClock() const { return m_monotonicTimeProvider; }
    // How stored activity tells a program's identifiers (its window's, its
    // desktop entry's) as one program under the name the desktop gives it now.
    ProgramNaming programNaming() const;
    // Tests of the real program: a timer session ends after this many
    // seconds of running instead of its planned length, which stays as the
    // student chose it (in the session and the preferences); never stored.
    void setTimerLengthForTesting(double seconds);

    // ---- lifecycle (SessionManagerLifecycle.cpp) ----------------------------
    // Starts a session with the frontmost application as its first activity
    // and saves at once. False with lastError() set when a session is already
    // active ("A study session is already active."), the trimmed subject is
    // empty ("Add a subject."), a timer session's duration is not above 0 and
    // at most 24 hours ("Choose a valid duration.") or the first save fails
    // (everything is rolled back and the save's sentence stays).
    bool startSession(const StartSessionRequest& request);
    // Pauses a running session (closing its open segment) or, when its
    // planned end has passed, completes it there instead. Otherwise nothing.
    void pause();
    // Resumes a paused session with the frontmost application. Otherwise nothing.
    void resume();
    // Completes the active session now (or at its planned end when that has
    // passed; or at the moment of an earlier end whose save failed).
    void endSession();
    // The global hot key: resumes a paused session, pauses any other.
    void togglePauseFromShortcut();
    // The app quits: an active session ends as interrupted, the ticker stops
    // and browser tracking shuts down. Runs once per process.
    void prepareForTermination();

    // ---- post-session summary (SessionManagerSummary.cpp) -------------------
    // The sheet was dismissed: the session, then the celebration flag, then
    // the personal bests are cleared, in that order.
    void dismissPostSessionSummary();

    // ---- browser activity (SessionManagerBrowserActivity.cpp) ---------------
    // After a change of "tracking.browser.enabled" or "tracking.browser.paused".
    void applyBrowserTrackingPreferences();
    // The user's switch that pauses browser tracking.
    void setBrowserTrackingPaused(bool paused);

    // ---- backup and restore (SessionManagerRestore.cpp) ---------------------
    // The store and the preferences the backup service reads and restores into.
    ModelContext& modelContext() const { return m_modelContext; }
    // Called by a restore when it has finished, whether it committed or rolled
    // back: the pending deletion can no longer be undone (it would revive
    // sessions of the history before the restore), the unclassified groups and
    // both rule caches are dropped, the rules, the local-PDF preferences and
    // every session's totals are loaded again, and objectWillChange() is sent
    // so that every screen reads the store anew.
    void reloadAfterRestore();

    // ---- local PDFs (SessionManagerLocalPDFs.cpp) ---------------------------
    // The file-name-label switch: stored, published, and handed to browser
    // tracking and the host; no stored label changes.
    void setLocalPDFFilenameLabelsEnabled(bool enabled);
    void classifyLocalPDF(const ActivitySegment& segment, StudySession& session,
        ActivityClassification classification, LocalPDFClassificationScope scope);
    // A blank label removes the label and its source.
    void renameLocalPDF(
        const ActivitySegment& segment, StudySession& session, const std::optional<QString>& label);
    void clearFilenameDerivedPDFLabels();
    // The class newly seen PDFs get: the stored preference's, unclassified
    // while there is none. Setting it creates the preferences row when
    // missing (file-name labels off) and saves as a save point does;
    // activity already recorded keeps its class.
    ActivityClassification newPDFClassification() const;
    void setNewPDFClassification(ActivityClassification classification);

    // ---- stored sessions (SessionManagerUnclassifiedGroups, -Deletion, -Reset.cpp)
    // The unclassified activity of finished sessions in groups, largest
    // first; built on first demand and kept until a group is classified,
    // sessions are deleted or a completed session's summary is shown. Empty
    // (and not kept) when the store cannot be read.
    std::vector<UnclassifiedActivityGroup> unclassifiedActivityGroups();
    // Gives every matching unclassified segment with input, in every
    // session, the classification, optionally keeps it as a rule for later
    // activity, recalculates the changed sessions and saves. Nothing happens
    // for the class unclassified.
    void classifyUnclassifiedGroup(const UnclassifiedActivityGroup& group,
        ActivityClassification classification, bool rememberForFuture);

    // Trims and checks the texts (subject 1 to 200 characters, goal up to
    // 500, notes up to 5000, counted as the user sees them), stores them and
    // saves; false with the sentence in lastError() when refused or not saved.
    bool updateSessionDetails(
        StudySession& session, const QString& subject, const QString& goal, const QString& notes);

    // Deletes finished sessions, keeping copies for sessionDeletionUndoWindow
    // seconds so that undoSessionDeletion() can put them back; refused as a
    // whole when one of them is running or paused (see SessionDeletion). The
    // running session's choices and the unclassified groups go with them.
    bool deleteSessions(const std::vector<std::shared_ptr<StudySession>>& sessions);
    bool undoSessionDeletion();
    // The latest deletion becomes final at once.
    void clearPendingSessionDeletion();

    // Refused while a session is active.
    bool deleteAllSessions();
    bool clearApplicationClassifications();
    bool clearWebsiteClassifications();
    // Removes every manual PDF label; false when the store could not be
    // read or saved.
    bool resetLocalPDFLabels();
    // Back to a first launch: no sessions, only the app's own rule, default
    // preferences, no pending browser events or commands, no receipt
    // settings. Refused while a session is active.
    bool resetAllData();

    // ---- studying away and no-input prompts (SessionManagerPassiveStudy.cpp)
    LiveStudyState liveStudyState() const;
    // An open passive-study label that is active and still in a session.
    bool isPassiveStudyActive() const;
    // A running version-3 session that is not in passive study yet.
    bool canStartPassiveStudy() const;
    // Opens a passive-study label at now (unless now is already labelled),
    // clears the prompt and saves with the checkpoint; a timed session past
    // its planned end is ended instead.
    void startPassiveStudy(ConfirmedStudyStateSource source);
    // Closes passive study at now, recomputes the totals and saves with the
    // checkpoint, also when none was open.
    void returnToComputerStudy();
    // Ends the prompt's session as completed, cut back to where the run
    // began; only for runs of NoInputClassificationPrompt::endSessionGap or more.
    void endSessionAtPromptStart(const NoInputClassificationPrompt& prompt);
    // The answer to a prompt: labels the run (or the adjusted range) with
    // `state`, or leaves it unconfirmed when absent; clears the prompt.
    void classifyNoInputPrompt(const NoInputClassificationPrompt& prompt,
        std::optional<ConfirmedStudyState> state, std::optional<Date> adjustedStart = std::nullopt,
        std::optional<Date> adjustedEnd = std::nullopt);
    // Puts back the label the last published edit replaced; not undoable itself.
    void undoLastStudyStateEdit();
    // The period editor's choice: relabels the period's range of `session`
    // as `state` (absent: unconfirmed), saves, and publishes the edit with
    // the label the range had before, for undo. A refusal sets lastError()
    // and publishes nothing; a failed save still publishes the edit. True
    // when the relabelling was applied.
    bool relabelNoInputPeriod(const std::shared_ptr<StudySession>& session, const NoInputPeriod& period,
        std::optional<ConfirmedStudyState> state);
    // The confirmation of the last relabelling was dismissed: no label changes.
    void dismissStudyStateEdit();
    // The active session with this id, else the stored one, else null.
    std::shared_ptr<StudySession> session(const QUuid& id);

    // ---- writes the main window makes (SessionManagerShellWrites.cpp) -------
    // The user dismissed the error banner.
    void clearLastError();
    // A screen's operation failed outside the engine (an export's write):
    // the sentence shows in the error banner like the engine's own.
    void reportError(const QString& sentence);
    // (The post-session summary is closed with dismissPostSessionSummary.)
    // The sheet bindings: the platform closed the recovery sheet or the
    // setup assistant, or the assistant is asked for again.
    void clearPendingRecoverySession();
    void setOnboardingPresented(bool presented);

    // ---- recovery panel (SessionManagerRecovery.cpp) ------------------------
    // The offered session goes on from now, running or paused as it was,
    // with its stored timer value. Only for an interrupted session while no
    // other is active.
    void continueRecoveredSession(const std::shared_ptr<StudySession>& session);
    // The offered session becomes a completed one that ends with its last
    // recorded activity. Only for an interrupted session.
    void reviewRecoveredSession(const std::shared_ptr<StudySession>& session);
    // Deletes the offered session with the usual timed undo; the offer and
    // the checkpoint go only when the deletion worked. Only for an
    // interrupted session.
    void discardRecoveredSession(const std::shared_ptr<StudySession>& session);

    // ---- reclassification (SessionManagerReclassification.cpp) --------------
    // Relabels the application's segments of `session` (never website or PDF
    // activity that has its own resource) and, in the running session, the
    // open stretch; `always` also stores the rule for later activity.
    void applyApplicationClassification(const QString& bundleIdentifier, const QString& applicationName,
        StudySession& session, ActivityClassification classification, bool always);
    // `segment` names the website and, for this session only, its tab.
    void applyWebsiteClassification(const ActivitySegment& segment, StudySession& session,
        ActivityClassification classification, bool always);
    // What classifyCurrentActivity classifies, by its name (the host name
    // of a website, else the application's name); none when it would do
    // nothing. That is the current application or website, or, while the
    // app itself is in front, the one this session recorded last before the
    // app came there (the app's own window is where the student reaches
    // for Classify, and the app itself is never classified). Only for a
    // running session whose current activity is active, and only while that
    // activity is active, unclassified, not a local PDF and named by a host
    // name or a bundle identifier.
    std::optional<QString> activityToClassify() const;
    // The activity named by activityToClassify(), unclassified and active,
    // for the rest of the running session only: an application through the
    // session's choice for it, a website through its tab's. No rule is stored.
    void classifyCurrentActivity(ActivityClassification classification);

signals:
    void activeSessionChanged();
    void currentApplicationNameChanged();
    void currentBundleIdentifierChanged();
    void currentClassificationChanged();
    void currentIsInactiveChanged();
    void currentPauseDurationChanged();
    void lastErrorChanged();
    void canUndoSessionDeletionChanged();
    void sessionDeletionUndoDescriptionChanged();
    void localPDFFilenameLabelsEnabledChanged();
    void pendingRecoverySessionChanged();
    void pendingRecoverySummaryChanged();
    void pendingPostSessionChanged();
    void pendingPostSessionAllowsCelebrationChanged();
    void pendingPostSessionPersonalBestsChanged();
    void isOnboardingPresentedChanged();
    void pendingNoInputPromptChanged();
    void lastStudyStateEditChanged();
    // activityToClassify() may name something else now (it follows the
    // current activity's signals too).
    void activityToClassifyChanged();
    // The stored history changed as a whole (after a restore).
    void objectWillChange();

private:
    friend struct SessionManagerTestAccess;

    // Everything below is the engine's own: no screen calls it, and tests
    // reach it through SessionManagerTestAccess.

    // ---- the current moment -------------------------------------------------
    // The current moment: the wall clock read first, then the monotonic clock.
    TrackingInstant currentInstant() const;
    // An earlier moment than `now`, given on the monotonic clock. Within the
    // open stretch it carries the wall date the timeline gives it, which the
    // segments and every moment derived from them share; the two clocks are
    // read one after the other, so now's wall date minus the monotonic
    // difference would miss it by a fraction of a microsecond.
    TrackingInstant instantAt(double monotonic, const TrackingInstant& now) const;
    // When the application the provider just told of came to the front.
    TrackingInstant activationInstant() const;

    // ---- lifecycle ----------------------------------------------------------
    // Called with the session after its status and end date are set and
    // before its totals are recomputed and saved.
    using FinishHook = std::function<void(StudySession&)>;
    // Ends the active session with `finalStatus` at `endInstant` (absent: a
    // completion uses the end moment of an earlier failed save, anything
    // else now). Saves without a checkpoint; when that save fails the session
    // stays active as paused and the result is false. A completed session's
    // checkpoint is removed, an interrupted one's written a last time.
    bool finishSession(StudySessionStatus finalStatus, const std::optional<TrackingInstant>& endInstant,
        bool showsSummary, std::optional<double> idleSeconds, const FinishHook& hook = {});

    // ---- activity recording (SessionManagerRecording.cpp) -------------------
    // The activity becomes `state` at `at`: the open interval is closed into
    // its segment and a new segment opens (see ActivityTimelineEngine for
    // equal states, instants before the open start and zero-length
    // intervals). Neither saves nor recomputes totals.
    void applyActivityState(const ActivityState& state, const TrackingInstant& at, StudySession& session);
    // Closes the open interval and the open segment at `at`.
    void finalizeOpenSegment(const TrackingInstant& at);
    // The running session's timer value at `monotonicNow`.
    void updateActiveDuration(double monotonicNow);
    // When a running timer session reached its planned duration, if that is
    // not after `now`.
    std::optional<TrackingInstant> plannedEndInstant(
        const StudySession& session, const TrackingInstant& now) const;
    // The running time after which a timer session ends: its planned
    // duration, or the length tests set.
    std::optional<double> timerLength(const StudySession& session) const;
    // FocusCalculator::recalculateTotals for the active session, from the
    // accounting inputs the engine keeps current.
    void recalculateActiveSessionTotals();
    // The stored segment of the open interval.
    const std::shared_ptr<ActivitySegment>& openPersistedSegment() const
    {
        return m_timing.openPersistedSegment;
    }

    // ---- a tick and inactivity (SessionManagerTicker.cpp) -------------------
    // One tick of the SessionTicker: see the file for its steps.
    void tick();
    // Turns time without input into an inactive stretch (back-dated to the
    // last input) and back (at now). An idle time that is unavailable, not
    // finite or negative changes nothing. Without `idleSeconds` the idle-time
    // provider is asked.
    void updateInactivity(
        const TrackingInstant& now, StudySession& session, std::optional<double> idleSeconds);

    // ---- browser activity (SessionManagerBrowserActivity.cpp) ---------------
    // The activity state of an application as such (a supported browser is
    // recorded as the browser itself).
    ActivityState applicationActivityState(
        const QString& applicationName, const QString& bundleIdentifier, bool isInactive) const;
    // The activity state a browser resolution stands for, with the frontmost
    // application where the resolution names none.
    ActivityState activityState(const BrowserActivityResolution& resolution, const QString& applicationName,
        const QString& bundleIdentifier, bool isInactive);
    // Publishes the four current-activity properties from a state.
    void updateCurrentActivity(const ActivityState& state);
    // A changed browser resolution becomes an activity change of a running,
    // active session, back-dated to its receipt by at most 15 seconds.
    void applyBrowserResolutionUpdate(const BrowserResolutionUpdate& update, StudySession& session,
        const std::optional<TrackingInstant>& instant);
    // Applies the browser updates queued since the last tick.
    void pollBrowserEvents(const TrackingInstant& instant, StudySession& session);

    // ---- save point (SessionManagerPersistence.cpp) -------------------------
    // Saves the store through the save operation, then writes the checkpoint
    // as `mode` says. A failed save sets lastError() to "Study activity could
    // not be saved: " and the reason, writes no checkpoint and gives false;
    // the changes stay staged for the next save. When the store refuses the
    // changes for good (a constraint), the refused changes are dropped and
    // the active session's recorded activity is staged again and saved, so
    // that later saves do not fail the same way; the sentence stays, and the
    // result is true when the activity was saved.
    bool persist(CheckpointWriteMode mode);

    // ---- classification rules (SessionManagerClassificationRules.cpp) -------
    // Refill the rule caches from the stored rows (at launch, after a
    // restore; SessionManagerClassificationRules.cpp); a failure leaves its
    // sentence in lastError().
    void loadApplicationClassifications();
    void loadWebsiteClassifications();
    // Loads the row "default" of the local-PDF preferences (inserting it
    // when missing) and passes its file-label switch to browser tracking.
    void loadLocalPDFPreferences();
    ActivityClassification classificationForApplication(
        const QString& bundleIdentifier, const QString& applicationName) const;
    ActivityClassification classificationForWebsite(
        const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const;
    // Updates or inserts the stored rule and its cache entry; does not save
    // (see ClassificationRules). With `onlyIfMissing`, does nothing when a
    // rule for the bundle identifier is already cached.
    void setApplicationClassification(const QString& bundleIdentifier, const QString& applicationName,
        ActivityClassification classification, bool onlyIfMissing);
    void setWebsiteClassification(const QString& hostname, ActivityClassification classification);

    // ---- local PDFs (SessionManagerLocalPDFs.cpp) ---------------------------
    // The session's identity of the PDF, made on first sight with the
    // default classification; a file-name label is taken only while the
    // switch is on and only into an unlabelled identity. None without a
    // session. Does not save.
    std::shared_ptr<LocalPDFIdentity> registerLocalPDFIdentity(const QUuid& pdfIdentifier,
        const QString& browserBundleIdentifier, const std::optional<QString>& label,
        std::optional<BrowserPDFLabelSource> labelSource, const std::shared_ptr<StudySession>& session);
    // The trimmed label, else "Local PDF " and the identity's place in the
    // session by first sight.
    QString localPDFDisplayLabel(const LocalPDFIdentity& identity, const StudySession& session) const;
    // Whether the current activity is this application itself (not a page
    // or a PDF inside it).
    bool isCurrentApplicationActivity(const QString& bundleIdentifier, const QString& applicationName) const;

    // ---- studying away (SessionManagerPassiveStudy.cpp) ---------------------
    // Ends the open passive-study label at `at`; one shorter than a second is
    // deleted from the store. Does not save.
    void closePassiveStudyInterval(const TrackingInstant& at);
    // Moves the open label's end to now (each tick). Does not save.
    void adjustOpenPassiveStudyInterval(const TrackingInstant& now);
    // An offline-book session studies away from its first moment. Does not save.
    void startSessionModeStudy(const std::shared_ptr<StudySession>& session, const TrackingInstant& at);
    // When input comes back: publishes a prompt for the run that just ended
    // where the rules allow, and forgets the run in every case.
    void evaluateNoInputPrompt(const TrackingInstant& now);
    // The period editor publishes each relabelling it made, for undo.
    void publishStudyStateEdit(const StudyStateEdit& edit);
    static bool noInputPeriodCovers(const NoInputPeriod& period, Date start, Date end);

    // ---- the frontmost application ------------------------------------------
    struct ApplicationIdentity
    {
        QString name;
        QString bundleIdentifier;
    };
    // The frontmost application: "Unknown application" when there is none or
    // it has no name; an empty bundle identifier when it has none.
    ApplicationIdentity frontmostApplication() const;

    // Sets a published property and tells observers when it changed.
    template<typename T, typename Signal> void publish(T& field, const T& value, Signal changed)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }
    void setLastError(const QString& sentence);
    // Sets a refusal that holds only while a session is active: it goes
    // when the session ends.
    void refuseWhileSessionActive(const QString& sentence);
    void setActiveSession(const std::shared_ptr<StudySession>& session);

    // ---- more engine steps -------------------------------------------------
    // Completes a running timer session at its planned end when that lies at
    // or before `instant`; true when it did.
    bool completeTimedSessionIfDue(const TrackingInstant& instant);
    // Inserts a new segment for `state` starting (and ending) at `startDate`.
    // The caller keeps it as the open segment.
    // Earlier stretches of the program in `session` take the name `state`
    // gives it, when that changed (its desktop entry appeared meanwhile).
    void keepOneNameForProgram(StudySession& session, const ActivityState& state);
    std::shared_ptr<ActivitySegment> insertActivitySegment(
        const ActivityState& state, Date startDate, const std::shared_ptr<StudySession>& session);
    // Writes the open interval up to `instant` into the open segment (it grows
    // to now without closing).
    void extendOpenSegment(const TrackingInstant& instant);
    // Offers a completed session for the summary sheet with its personal
    // bests and whether the sheet may celebrate.
    void presentPostSessionSummary(const std::shared_ptr<StudySession>& session);
    // Recomputes the stored totals of every session and saves the store
    // directly (not through the save operation, without a checkpoint).
    void recalculateAllSessionTotals();
    bool segmentMatchesGroup(const ActivitySegment& segment, const UnclassifiedActivityGroup& group) const;

    // ---- checkpoint save points (SessionManagerCheckpoint.cpp) --------------
    ActiveSessionCheckpoint makeCheckpoint(const StudySession& session, ActiveSessionCheckpointState state,
        const TrackingInstant& instant) const;
    void saveRecoveryCheckpoint(const ActiveSessionCheckpoint& checkpoint);
    void writeCheckpointIfDue(CheckpointWriteMode mode, const std::optional<TrackingInstant>& instant);
    void removeRecoveryCheckpoint(const std::optional<QUuid>& sessionID);

    // ---- lifecycle ----------------------------------------------------------
    void rollbackFailedSessionStart();
    // Empties the active session's bookkeeping after it ended or its start
    // was rolled back.
    void resetActiveSessionState();
    void setCurrentPauseDuration(double seconds);
    void setCurrentIsInactive(bool inactive);

    // ---- post-session summary -----------------------------------------------
    // Every stored session as the personal bests read it; nothing when the
    // store cannot be read.
    std::optional<std::vector<SessionSnapshot>> storedSessionsForBests(Date now);

    // ---- start-up steps -----------------------------------------------------
    void recoverUnfinishedSessionIfNeeded(Date recoveryTime);

    // ---- recovery (SessionManagerRecovery.cpp) ------------------------------
    static Date recoveryEndDate(const StudySession& session,
        const std::optional<ActiveSessionCheckpoint>& checkpoint, Date recoveryTime);
    static bool checkpointMatches(const StudySession& session, const ActiveSessionCheckpoint& checkpoint);
    ActiveSessionCheckpointState recoveredCheckpointState(const StudySession& session) const;
    void clearPendingRecovery();

    // ---- reclassification (SessionManagerReclassification.cpp) --------------
    // What classifyCurrentActivity acts on: a website's segment (its tab in
    // this session), else an application.
    struct ActivityToClassify
    {
        QString name;
        std::shared_ptr<ActivitySegment> website;
        QString bundleIdentifier;
        QString applicationName;
    };
    std::optional<ActivityToClassify> activityToClassifyNow() const;
    void relabelOpenActivity(ActivityClassification classification);
    void recalculateTotals(StudySession& session);

    // ---- system events (SessionManagerSystemEvents.cpp) ---------------------
    void handleApplicationActivated(const QString& name, const QString& bundleIdentifier);
    void handleSystemWillSleep();
    void handleSystemDidWake();
    void pauseAfterLongSleep(const TrackingInstant& now, double slept);
    void resumeAfterShortSleep(const TrackingInstant& now);
    void handleApplicationDidResignActive();
    void startObservingSystemEvents();
    void refreshDerivedMetricsIfNeeded(UserDefaults& defaults);

    // ---- save point (SessionManagerPersistence.cpp) -------------------------
    // Drops changes the store refused for good, keeping the active session's
    // recorded activity; true when that activity was then saved.
    bool saveKeepingRecordedActivity();
    // Publishes the four current-activity properties, every one of them
    // also when unchanged.
    void updateCurrentActivity(
        const QString& applicationName, const QString& bundleIdentifier, bool isInactive);

    // ---- stored sessions (SessionManagerDeletion.cpp) -----------------------
    // Sessions were deleted: the caches that could name them are dropped.
    void forgetDeletedSessions();

    // ---- local PDFs (SessionManagerLocalPDFs.cpp) ---------------------------
    LocalPDFPreferences& ensureLocalPDFPreferences();

    // ---- studying away (SessionManagerPassiveStudy.cpp) ---------------------
    void truncateSessionAtPromptStart(StudySession& session, const NoInputClassificationPrompt& prompt);

    // Collaborators.
    ModelContext& m_modelContext;
    const platform::MonotonicTimeProviding& m_monotonicTimeProvider;
    const WallClockProviding& m_wallClock;
    platform::IdleTimeProviding& m_idleTimeProvider;
    platform::FrontmostApplicationProviding& m_frontmostApplicationProvider;
    BrowserTrackingCoordinating& m_browserTracking;
    PreferencesStore& m_preferences;
    platform::NotificationPosting& m_notificationPoster;
    SessionCheckpointStoring& m_checkpointStore;
    platform::SystemEventProviding& m_systemEventSource;
    PersistenceSaveOperation m_persistenceSaveOperation;

    ActivityTimelineEngine m_timelineEngine;
    // The active session's accounting inputs, kept current between ticks.
    RunningSessionAccounting m_runningAccounting;
    // The one-second ticker of an active session; each tick runs tick().
    SessionTicker m_ticker;
    // The own bundle identifier, the user's rules and the session's choices.
    ClassificationRules m_rules;
    std::shared_ptr<LocalPDFPreferences> m_localPDFPreferences;

    SessionTimingState m_timing;
    std::optional<double> m_timerLengthForTesting;
    // Sleep, wake and quitting.
    SleepTracking m_sleep;
    // The checkpoint last written, when, and whether a write is due.
    CheckpointSchedule m_checkpoint;
    // The open passive-study label and the current run without input.
    PassiveStudyTracking m_passiveStudy;
    SessionRecordsState m_records;
    // Deleting stored sessions with its timed undo.
    SessionDeletion m_deletion;
    // Recovery closed sessions at launch but could not save that yet.
    bool m_recoveryAwaitsSave = false;

    // Published.
    std::shared_ptr<StudySession> m_activeSession;
    QString m_currentApplicationName = noActiveApplicationName;
    QString m_currentBundleIdentifier;
    ActivityClassification m_currentClassification = ActivityClassification::unclassified;
    bool m_currentIsInactive = false;
    double m_currentPauseDuration = 0.0;
    std::optional<QString> m_lastError;
    bool m_lastErrorAwaitsSessionEnd = false;
    bool m_localPDFFilenameLabelsEnabled = false;
    std::shared_ptr<StudySession> m_pendingRecoverySession;
    std::optional<ActiveSessionRecoverySummary> m_pendingRecoverySummary;
    std::shared_ptr<StudySession> m_pendingPostSession;
    bool m_pendingPostSessionAllowsCelebration = false;
    std::vector<VantorellePersonalBest> m_pendingPostSessionPersonalBests;
    bool m_isOnboardingPresented = false;
    std::optional<NoInputClassificationPrompt> m_pendingNoInputPrompt;
    std::optional<StudyStateEdit> m_lastStudyStateEdit;
};
