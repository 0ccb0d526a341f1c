#pragma once

#include "app/engine/CheckpointWriteMode.h"
#include "app/engine/SessionManagerState.h"
#include "app/engine/passivestudy/NoInputClassificationPrompt.h"
#include "app/engine/passivestudy/StudyStateEdit.h"
#include "app/engine/recovery/ActiveSessionRecoverySummary.h"
#include "app/engine/summary/VantorellePersonalBest.h"
#include "app/engine/timeline/ActivityTimelineEngine.h"
#include "app/records/ClassificationRules.h"
#include "app/records/PersistenceSaveOperation.h"

#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class BrowserTrackingCoordinating;
class LocalPDFPreferences;
class ModelContext;
class PreferencesStore;
class SessionCheckpointStoring;
class StudySession;
class UserDefaults;
class WallClockProviding;

namespace platform {
class FrontmostApplicationProviding;
class IdleTimeProviding;
class MonotonicTimeProviding;
class NotificationPosting;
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
    const platform::FrontmostApplicationProviding& frontmostApplicationProvider;
    BrowserTrackingCoordinating& browserTracking;
    PreferencesStore& preferences;
    platform::NotificationPosting& notificationPoster;
    SessionCheckpointStoring& checkpointStore;
    // How the store is saved; the context's own save unless a test says otherwise.
    PersistenceSaveOperation persistenceSaveOperation = saveModelContext;
    // The moment of launch that recovery dates from; the wall clock's now when absent.
    std::optional<Date> launchMoment = std::nullopt;
    // The app's own bundle identifier; "com.quellmarch.Quellmarch" when empty.
    QString ownBundleIdentifier = QString();
};

// The one session engine of the app, built once at launch on the main thread
// (only when the store opened) and alive for the whole process. It owns the
// active study session, its activity timeline and the checkpoint of it, the
// classification rules in memory, and publishes the state every screen
// shows. Each published property has a getter and a change signal; screens
// connect and re-read. Operations never throw: a failure leaves its sentence
// in lastError().
//
// Its members live in one file per area: construction and published state
// (SessionManager.cpp), checkpoint save points (SessionManagerCheckpoint.cpp),
// recovery (SessionManagerRecovery.cpp), system events
// (SessionManagerSystemEvents.cpp), and, under app/records, the save point
// and rule caches (SessionManagerPersistence.cpp) and the classification
// rules (SessionManagerClassificationRules.cpp).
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

    // ---- published state ------------------------------------------------
    // The running or paused session.
    const std::shared_ptr<StudySession>& activeSession() const { return m_activeSession; }
    const QString& currentApplicationName() const { return m_currentApplicationName; }
    const QString& currentBundleIdentifier() const { return m_currentBundleIdentifier; }
    ActivityClassification currentClassification() const { return m_currentClassification; }
    bool currentIsInactive() const { return m_currentIsInactive; }
    double currentPauseDuration() const { return m_currentPauseDuration; }
    // The last user-facing error sentence.
    const std::optional<QString>& lastError() const { return m_lastError; }
    bool canUndoSessionDeletion() const { return m_canUndoSessionDeletion; }
    const std::optional<QString>& sessionDeletionUndoDescription() const
    {
        return m_sessionDeletionUndoDescription;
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

    // The current moment: the wall clock read first, then the monotonic clock.
    TrackingInstant currentInstant() const;

    // ---- save point (app/records) -----------------------------------------
    // Saves the store through the save operation, then writes the checkpoint
    // as `mode` says. A failed save sets lastError() to "Study activity could
    // not be saved: " and the reason, writes no checkpoint and gives false;
    // the changes stay staged for the next save. When the store refuses the
    // changes for good (a constraint), the refused changes are dropped and
    // the active session's recorded activity is staged again and saved, so
    // that later saves do not fail the same way; the sentence stays, and the
    // result is true when the activity was saved.
    bool persist(CheckpointWriteMode mode);

    // Refill the caches from the stored rows (at launch, after a restore).
    void loadApplicationClassifications();
    void loadWebsiteClassifications();
    // Loads the row "default" of the local-PDF preferences (inserting it
    // when missing) and passes its file-label switch to browser tracking.
    void loadLocalPDFPreferences();
    // Recomputes the stored totals of every session and saves the store
    // directly (not through the save operation, without a checkpoint).
    void recalculateAllSessionTotals();

    // ---- classification rules (app/records) -------------------------------
    ActivityClassification classificationForApplication(
        const QString& bundleIdentifier, const QString& applicationName) const;
    ActivityClassification classificationForWebsite(
        const QString& hostname, const std::optional<QUuid>& tabSessionIdentifier) const;
    // Updates or inserts the stored rule and its cache entry; does not save.
    // With `onlyIfMissing`, does nothing when a rule for the bundle
    // identifier is already cached.
    void setApplicationClassification(const QString& bundleIdentifier, const QString& applicationName,
        ActivityClassification classification, bool onlyIfMissing);
    void setWebsiteClassification(const QString& hostname, ActivityClassification classification);

    // Whether the current activity is this application itself (not a page
    // or a PDF inside it).
    bool isCurrentApplicationActivity(const QString& bundleIdentifier, const QString& applicationName) const;

    struct ApplicationIdentity
    {
        QString name;
        QString bundleIdentifier;
    };
    // The frontmost application: "Unknown application" when there is none or
    // it has no name; an empty bundle identifier when it has none.
    ApplicationIdentity frontmostApplication() const;

    // ---- writes the main window makes (app/engine/SessionManagerShellWrites.cpp)
    // The user dismissed the error banner.
    void clearLastError();
    // The post-session summary is done: the session, then the celebration
    // flag, then the personal bests are cleared, in that order.
    void clearPendingPostSession();
    // The sheet bindings: the platform closed the recovery sheet or the
    // setup assistant, or the assistant is asked for again.
    void clearPendingRecoverySession();
    void setOnboardingPresented(bool presented);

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

private:
    friend struct SessionManagerTestAccess;

    // Sets a published property and tells observers when it changed.
    template<typename T, typename Signal> void publish(T& field, const T& value, Signal changed)
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }
    void setLastError(const QString& sentence);
    void setActiveSession(const std::shared_ptr<StudySession>& session);

    // ---- checkpoint save points (SessionManagerCheckpoint.cpp) ------------
    ActiveSessionCheckpoint makeCheckpoint(const StudySession& session, ActiveSessionCheckpointState state,
        const TrackingInstant& instant) const;
    void saveRecoveryCheckpoint(const ActiveSessionCheckpoint& checkpoint);
    void writeCheckpointIfDue(CheckpointWriteMode mode, const std::optional<TrackingInstant>& instant);
    void removeRecoveryCheckpoint(const std::optional<QUuid>& sessionID);

    // ---- start-up steps ---------------------------------------------------
    void recoverUnfinishedSessionIfNeeded(Date recoveryTime);
    void startObservingSystemEvents();
    void refreshDerivedMetricsIfNeeded(UserDefaults& defaults);

    // ---- save point (SessionManagerPersistence.cpp) -----------------------
    // Drops changes the store refused for good, keeping the active session's
    // recorded activity; true when that activity was then saved.
    bool saveKeepingRecordedActivity();
    // Publishes the four current-activity properties, every one of them
    // also when unchanged.
    void updateCurrentActivity(
        const QString& applicationName, const QString& bundleIdentifier, bool isInactive);

    // Collaborators.
    ModelContext& m_modelContext;
    const platform::MonotonicTimeProviding& m_monotonicTimeProvider;
    const WallClockProviding& m_wallClock;
    platform::IdleTimeProviding& m_idleTimeProvider;
    const platform::FrontmostApplicationProviding& m_frontmostApplicationProvider;
    BrowserTrackingCoordinating& m_browserTracking;
    PreferencesStore& m_preferences;
    platform::NotificationPosting& m_notificationPoster;
    SessionCheckpointStoring& m_checkpointStore;
    PersistenceSaveOperation m_persistenceSaveOperation;

    ActivityTimelineEngine m_timelineEngine;
    // The own bundle identifier, the user's rules and the session's choices.
    ClassificationRules m_rules;
    std::shared_ptr<LocalPDFPreferences> m_localPDFPreferences;

    SessionTimingState m_timing;
    SystemEventState m_systemEvents;
    CheckpointBookkeeping m_checkpoint;
    PassiveStudyState m_passiveStudy;

    // Published.
    std::shared_ptr<StudySession> m_activeSession;
    QString m_currentApplicationName = noActiveApplicationName;
    QString m_currentBundleIdentifier;
    ActivityClassification m_currentClassification = ActivityClassification::unclassified;
    bool m_currentIsInactive = false;
    double m_currentPauseDuration = 0.0;
    std::optional<QString> m_lastError;
    bool m_canUndoSessionDeletion = false;
    std::optional<QString> m_sessionDeletionUndoDescription;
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
