// The destructive operations of the settings: deleting every session,
// clearing the application and website rules and the manual PDF labels, and
// resetting all data to a first launch. The store's side of each is
// storedRecordsReset's; here is what the manager holds beside the store
// (its caches, the preferences, browser tracking and the bridge folders).

#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/records/StoredRecordsReset.h"
#include "bridge/BrowserBridgeStore.h"
#include "common/time/WallClockProviding.h"

namespace {

const QString receiptKeyPrefix = QStringLiteral("receipt.");

} // namespace

bool SessionManager::deleteAllSessions()
{
    const QString failed = QStringLiteral("Vantorelle could not delete all sessions: ");
    if (m_activeSession) {
        refuseWhileSessionActive(QStringLiteral("End the active session before deleting all sessions."));
        return false;
    }
    clearPendingSessionDeletion();
    if (const auto deleted
        = storedRecordsReset::deleteAllSessions(m_modelContext, m_persistenceSaveOperation);
        !deleted) {
        setLastError(failed + deleted.error());
        return false;
    }
    m_rules.clearSessionChoices();
    m_records.unclassifiedActivityGroupsCache.reset();
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}

bool SessionManager::clearApplicationClassifications()
{
    if (const auto cleared = storedRecordsReset::clearApplicationRules(
            m_modelContext, ownBundleIdentifier(), m_rules.applicationIdentity());
        !cleared) {
        setLastError(QStringLiteral("Could not clear application classifications: ") + cleared.error());
        return false;
    }
    m_rules.forgetApplicationRules();
    setApplicationClassification(
        ownBundleIdentifier(), storedRecordsReset::ownApplicationName, ActivityClassification::ignored, true);
    persist(CheckpointWriteMode::due);
    return !m_lastError;
}

bool SessionManager::clearWebsiteClassifications()
{
    if (const auto cleared = storedRecordsReset::clearWebsiteRules(m_modelContext); !cleared) {
        setLastError(QStringLiteral("Could not clear website classifications: ") + cleared.error());
        return false;
    }
    m_rules.forgetWebsiteRules();
    persist(CheckpointWriteMode::due);
    return !m_lastError;
}

bool SessionManager::resetLocalPDFLabels()
{
    const auto cleared = storedRecordsReset::clearManualPDFLabels(m_modelContext);
    if (!cleared)
        return false;
    persist(CheckpointWriteMode::due);
    // The screens say "cleared" only when the cleared labels are stored.
    return cleared->stored();
}

bool SessionManager::resetAllData()
{
    const QString failed = QStringLiteral("Could not reset Vantorelle data: ");
    if (m_activeSession) {
        refuseWhileSessionActive(QStringLiteral("End the active session before resetting Vantorelle."));
        return false;
    }
    clearPendingSessionDeletion();
    if (const auto emptied = storedRecordsReset::emptyToFirstLaunch(
            m_modelContext, m_persistenceSaveOperation, m_wallClock, ownBundleIdentifier());
        !emptied) {
        setLastError(failed + emptied.error());
        return false;
    }

    m_rules.keepOnlyOwnRule();
    // Nothing of the sessions' choices is left to apply.
    m_rules.clearSessionChoices();
    m_localPDFPreferences.reset();
    m_records.unclassifiedActivityGroupsCache.reset();
    m_preferences.resetAll();
    m_browserTracking.resetExtensionStatus(m_wallClock.now());
    const auto bridge = bridge::BrowserBridgeStore::appDefault();
    bridge.removeEvents();
    bridge.removeCommands();
    UserDefaults& defaults = m_preferences.defaults();
    for (const auto& key : defaults.keys()) {
        if (key.startsWith(receiptKeyPrefix))
            defaults.removeValue(key);
    }
    // "Last Export" would open the folder of an export made before the
    // reset, as though it were still the student's latest.
    defaults.removeValue(preferenceKeys::lastExportFolder);
    loadLocalPDFPreferences();
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}
