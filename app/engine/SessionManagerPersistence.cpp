// The save point with which every change of stored study data ends, the
// loading of the local-PDF preferences, the one-time
// refresh of stored totals, and the published current activity.

#include "app/accounting/FocusCalculator.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/records/DerivedMetricsRevision.h"
#include "app/records/KeptSessionActivity.h"
#include "app/records/ProgramIdentifiers.h"

namespace {

const QString activityNotSaved = QStringLiteral("Study activity could not be saved: ");

} // namespace

bool SessionManager::persist(CheckpointWriteMode mode)
{
    const auto saved = m_persistenceSaveOperation(m_modelContext);
    if (!saved) {
        setLastError(activityNotSaved + saved.error().description);
        // A failure that saving again would cure (a busy or full disk) keeps
        // the changes staged for the next save point. Changes the store
        // refuses for good would make every later save fail and lose the
        // session's activity at quit: drop them, keep the activity.
        if (!saved.error().rejectsChanges || !saveKeepingRecordedActivity())
            return false;
    }
    writeCheckpointIfDue(mode, std::nullopt);
    return true;
}

bool SessionManager::saveKeepingRecordedActivity()
{
    std::optional<KeptSessionActivity> kept;
    if (m_activeSession)
        kept = KeptSessionActivity::capture(m_activeSession);
    m_modelContext.rollback();
    bool saved = false;
    if (kept) {
        kept->restage(m_modelContext);
        if (const auto again = m_persistenceSaveOperation(m_modelContext); !again) {
            // The activity itself is refused: it stays staged and the
            // sentence says why.
            setLastError(activityNotSaved + again.error().description);
        } else {
            saved = true;
        }
    }
    // The caches and the held preferences row must not keep what was dropped.
    loadApplicationClassifications();
    loadWebsiteClassifications();
    loadLocalPDFPreferences();
    return saved;
}

void SessionManager::loadLocalPDFPreferences()
{
    const auto rows = m_modelContext.fetchAll<LocalPDFPreferences>();
    if (!rows) {
        // A stand-in that is not stored; browser tracking is told nothing.
        m_localPDFPreferences = std::make_shared<LocalPDFPreferences>(
            LocalPDFPreferences::defaultID, false, ActivityClassification::unclassified);
        publish(
            m_localPDFFilenameLabelsEnabled, false, &SessionManager::localPDFFilenameLabelsEnabledChanged);
        setLastError(QStringLiteral("Local PDF preferences could not be loaded."));
        return;
    }
    if (rows->empty()) {
        m_localPDFPreferences = m_modelContext.insert(std::make_shared<LocalPDFPreferences>(
            LocalPDFPreferences::defaultID, false, ActivityClassification::unclassified));
    } else {
        m_localPDFPreferences = rows->front();
    }
    const bool labels = m_localPDFPreferences->filenameLabelsEnabled();
    publish(m_localPDFFilenameLabelsEnabled, labels, &SessionManager::localPDFFilenameLabelsEnabledChanged);
    m_browserTracking.setFilenameLabelsEnabled(labels);
}

void SessionManager::refreshDerivedMetricsIfNeeded(UserDefaults& defaults)
{
    const QString key(derivedMetrics::revisionKey);
    if (defaults.integerValue(key).value_or(0) >= derivedMetrics::currentRevision)
        return;
    recalculateAllSessionTotals();
    // An error left by this or any earlier step makes the next launch try again.
    if (!m_lastError)
        defaults.setInteger(key, derivedMetrics::currentRevision);
}

void SessionManager::recalculateAllSessionTotals()
{
    const QString failed = QStringLiteral("Study session totals could not be recalculated.");
    const auto sessions = m_modelContext.fetchSessions();
    if (!sessions) {
        setLastError(failed);
        return;
    }
    if (sessions->empty())
        return;
    // Reads every session's activity in one pass instead of loading records.
    if (!FocusCalculator::recalculateAllTotals(m_modelContext) || !m_modelContext.save())
        setLastError(failed);
}

void SessionManager::updateCurrentActivity(
    const QString& applicationName, const QString& bundleIdentifier, bool isInactive)
{
    m_currentApplicationName = applicationName;
    emit currentApplicationNameChanged();
    m_currentBundleIdentifier = bundleIdentifier;
    emit currentBundleIdentifierChanged();
    m_currentClassification = classificationForApplication(bundleIdentifier, applicationName);
    emit currentClassificationChanged();
    m_currentIsInactive = isInactive;
    emit currentIsInactiveChanged();
}

bool SessionManager::isCurrentApplicationActivity(
    const QString& bundleIdentifier, const QString& applicationName) const
{
    if (const auto& open = m_timelineEngine.openInterval()) {
        const auto source = open->state.activitySource;
        if (source == ActivitySourceType::website || source == ActivitySourceType::localPDF)
            return false;
    }
    if (!bundleIdentifier.isEmpty())
        return ProgramIdentifiers(m_rules.applicationIdentity())
            .same(m_currentBundleIdentifier, bundleIdentifier);
    if (!m_currentBundleIdentifier.isEmpty())
        return false;
    return m_currentApplicationName == applicationName;
}

SessionManager::ApplicationIdentity SessionManager::frontmostApplication() const
{
    const auto application = m_frontmostApplicationProvider.frontmostApplication();
    if (!application)
        return {unknownApplicationName, QString()};
    return {application->name.isEmpty() ? unknownApplicationName : application->name,
        application->bundleIdentifier};
}
