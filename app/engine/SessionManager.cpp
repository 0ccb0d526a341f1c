#include "app/engine/SessionManager.h"

#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/model/ActivitySegment.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/ApplicationIdentityProviding.h"
#include "app/platform/interfaces/MonotonicTimeProviding.h"
#include "app/preferences/PreferencesStore.h"
#include "common/time/WallClockProviding.h"

namespace {

QString ownBundleIdentifierOr(const QString& given)
{
    return given.isEmpty() ? SessionManager::ownBundleIdentifierDefault : given;
}

} // namespace

SessionManager::SessionManager(const SessionManagerDependencies& dependencies, QObject* parent)
    : QObject(parent)
    , m_modelContext(dependencies.modelContext)
    , m_monotonicTimeProvider(dependencies.monotonicTimeProvider)
    , m_wallClock(dependencies.wallClock)
    , m_idleTimeProvider(dependencies.idleTimeProvider)
    , m_frontmostApplicationProvider(dependencies.frontmostApplicationProvider)
    , m_browserTracking(dependencies.browserTracking)
    , m_preferences(dependencies.preferences)
    , m_notificationPoster(dependencies.notificationPoster)
    , m_checkpointStore(dependencies.checkpointStore)
    , m_systemEventSource(dependencies.systemEventSource)
    , m_persistenceSaveOperation(
          dependencies.persistenceSaveOperation ? dependencies.persistenceSaveOperation : saveModelContext)
    , m_ticker(m_monotonicTimeProvider, dependencies.tickerInterval, [this] { tick(); })
    , m_rules(ownBundleIdentifierOr(dependencies.ownBundleIdentifier))
    , m_deletion(m_modelContext, m_persistenceSaveOperation, m_monotonicTimeProvider)
{
    m_rules.setApplicationIdentity(dependencies.applicationIdentity);
    // The running session's accounting inputs follow every write to a
    // segment, whoever makes it, and every rollback.
    connect(
        &m_modelContext, &ModelContext::recordChanged, this, [this](PersistentModel* record, const char*) {
            if (record && record->recordType() == RecordType::activitySegment)
                m_runningAccounting.segmentChanged(static_cast<const ActivitySegment*>(record));
        });
    connect(&m_modelContext, &ModelContext::didRollback, this, [this] { m_runningAccounting.invalidate(); });
    // The deletion's undo is published as the manager's own.
    connect(&m_deletion, &SessionDeletion::sessionsDeleted, this, &SessionManager::forgetDeletedSessions);
    connect(
        &m_deletion, &SessionDeletion::canUndoChanged, this, &SessionManager::canUndoSessionDeletionChanged);
    connect(&m_deletion, &SessionDeletion::undoDescriptionChanged, this,
        &SessionManager::sessionDeletionUndoDescriptionChanged);

    // The published properties, the empty timeline and caches and the
    // bookkeeping have their initial values from their declarations. Browser
    // tracking was built around the bridge by whoever built this manager.
    const Date launchMoment = dependencies.launchMoment ? *dependencies.launchMoment : m_wallClock.now();

    // The rules, before anything is classified.
    loadApplicationClassifications();
    loadWebsiteClassifications();
    loadLocalPDFPreferences();
    // The app itself is ignored unless the user stored a rule for it.
    setApplicationClassification(
        ownBundleIdentifier(), QStringLiteral("Vantorelle"), ActivityClassification::ignored, true);

    // Stores what the loads inserted; with no session active no checkpoint
    // is written.
    persist(CheckpointWriteMode::due);

    recoverUnfinishedSessionIfNeeded(launchMoment);
    refreshDerivedMetricsIfNeeded(m_preferences.defaults());

    const ApplicationIdentity frontmost = frontmostApplication();
    updateCurrentActivity(frontmost.name, frontmost.bundleIdentifier, false);

    startObservingSystemEvents();

    // Browser tracking learns the frontmost application and publishes its
    // first resolution (tracking counts as running only while it holds a session).
    m_browserTracking.updateFrontmostApplication(m_currentBundleIdentifier, false, m_wallClock.now());

    publish(m_isOnboardingPresented, m_preferences.onboardingCompletedVersion() < 1,
        &SessionManager::isOnboardingPresentedChanged);
}

SessionManager::~SessionManager() = default;

ProgramNaming SessionManager::programNaming() const
{
    platform::ApplicationIdentityProviding* identity = m_rules.applicationIdentity();
    if (!identity)
        return {};
    return ProgramNaming {
        .program = [identity](const QString& identifier) { return identity->programIdentifier(identifier); },
        .name = [identity](const QString& identifier) { return identity->programName(identifier); },
    };
}

TrackingInstant SessionManager::currentInstant() const
{
    const Date wall = m_wallClock.now();
    return TrackingInstant {wall, m_monotonicTimeProvider.now()};
}

TrackingInstant SessionManager::instantAt(double monotonic, const TrackingInstant& now) const
{
    if (const auto wall = m_timelineEngine.wallDate(monotonic))
        return TrackingInstant {*wall, monotonic};
    return TrackingInstant {now.wall.addingSeconds(-(now.monotonic - monotonic)), monotonic};
}

void SessionManager::setLastError(const QString& sentence)
{
    // Every failure is reported, also when it repeats the previous sentence.
    m_lastError = sentence;
    m_lastErrorAwaitsSessionEnd = false;
    emit lastErrorChanged();
}

void SessionManager::refuseWhileSessionActive(const QString& sentence)
{
    setLastError(sentence);
    m_lastErrorAwaitsSessionEnd = true;
}

void SessionManager::setActiveSession(const std::shared_ptr<StudySession>& session)
{
    publish(m_activeSession, session, &SessionManager::activeSessionChanged);
    // A refusal that asked to end the session says nothing once it ended.
    if (!m_activeSession && m_lastErrorAwaitsSessionEnd) {
        m_lastErrorAwaitsSessionEnd = false;
        clearLastError();
    }
}
