// The destructive operations of the settings: deleting every session,
// clearing the application and website rules and the manual PDF labels, and
// resetting all data to a first launch.

#include "app/accounting/FocusCalculator.h"
#include "app/browser/BrowserTrackingCoordinating.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "bridge/BrowserBridgeStore.h"
#include "common/time/WallClockProviding.h"

#include <QSet>
#include <algorithm>

namespace {

const QString ownApplicationName = QStringLiteral("Vantorelle");
const QString receiptKeyPrefix = QStringLiteral("receipt.");

} // namespace

bool SessionManager::deleteAllSessions()
{
    const QString failed = QStringLiteral("Vantorelle could not delete all sessions: ");
    if (m_activeSession) {
        setLastError(QStringLiteral("End the active session before deleting all sessions."));
        return false;
    }
    clearPendingSessionDeletion();
    auto deleted = saveStagedChangesFirst(m_modelContext, m_persistenceSaveOperation);
    if (deleted) {
        if (const auto sessions = m_modelContext.fetchSessions(); !sessions)
            deleted = m_modelContext.lastErrorDescription();
        else if (!sessions->empty())
            deleted = deleteModelsAndSave(*sessions, m_modelContext, m_persistenceSaveOperation);
    }
    if (!deleted) {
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
    const auto rules = m_modelContext.fetchAll<AppClassification>();
    const auto sessions = rules ? m_modelContext.fetchSessions() : std::nullopt;
    if (!rules || !sessions) {
        setLastError(QStringLiteral("Could not clear application classifications: ")
            + m_modelContext.lastErrorDescription());
        return false;
    }
    QSet<QString> ruled;
    for (const auto& rule : *rules)
        ruled.insert(rule->bundleIdentifier());

    const QString unclassified = toRawValue(ActivityClassification::unclassified);
    for (const auto& session : *sessions) {
        for (const auto& segment : session->segments()) {
            // Pages and PDFs inside a browser keep their own classification,
            // and the app's own activity stays ignored.
            if (!ruled.contains(segment->bundleIdentifier()) || segment->isWebsiteActivity()
                || segment->isLocalPDFActivity() || segment->bundleIdentifier() == ownBundleIdentifier())
                continue;
            segment->setClassificationRawValue(unclassified);
        }
        FocusCalculator::recalculateTotals(*session);
    }
    for (const auto& rule : *rules)
        m_modelContext.remove(rule);
    m_rules.classificationCache.clear();
    setApplicationClassification(
        ownBundleIdentifier(), ownApplicationName, ActivityClassification::ignored, true);
    persist(CheckpointWriteMode::due);
    return !m_lastError;
}

bool SessionManager::clearWebsiteClassifications()
{
    const auto rules = m_modelContext.fetchAll<WebsiteClassification>();
    const auto sessions = rules ? m_modelContext.fetchSessions() : std::nullopt;
    if (!rules || !sessions) {
        setLastError(QStringLiteral("Could not clear website classifications: ")
            + m_modelContext.lastErrorDescription());
        return false;
    }
    QSet<QString> ruled;
    for (const auto& rule : *rules)
        ruled.insert(rule->hostname());

    const QString unclassified = toRawValue(ActivityClassification::unclassified);
    for (const auto& session : *sessions) {
        for (const auto& segment : session->segments()) {
            if (segment->hostname() && ruled.contains(*segment->hostname()))
                segment->setClassificationRawValue(unclassified);
        }
        FocusCalculator::recalculateTotals(*session);
    }
    for (const auto& rule : *rules)
        m_modelContext.remove(rule);
    m_rules.websiteClassificationCache.clear();
    persist(CheckpointWriteMode::due);
    return !m_lastError;
}

bool SessionManager::resetLocalPDFLabels()
{
    const auto sessions = m_modelContext.fetchSessions();
    if (!sessions)
        return false;
    const QString manual = toRawValue(BrowserPDFLabelSource::manual);
    std::vector<std::shared_ptr<LocalPDFIdentity>> identities;
    std::vector<std::shared_ptr<ActivitySegment>> segments;
    for (const auto& session : *sessions) {
        for (const auto& identity : session->localPDFIdentities()) {
            if (identity->labelSourceRawValue() == manual) {
                identity->setDisplayLabelStorage(std::nullopt);
                identity->setLabelSourceRawValue(std::nullopt);
                identities.push_back(identity);
            }
        }
        // A segment's own label goes by its own source, whatever its PDF's identity holds.
        for (const auto& segment : session->segments()) {
            if (segment->pdfLabelSourceRawValue() == manual) {
                segment->setPdfDisplayLabelStorage(std::nullopt);
                segment->setPdfLabelSourceRawValue(std::nullopt);
                segments.push_back(segment);
            }
        }
    }
    persist(CheckpointWriteMode::due);
    // The screens say "cleared" only when the cleared labels are stored: a
    // save that failed leaves them staged, and one whose changes the store
    // refused put the old labels back.
    const auto stored = [](const auto& record, const auto& label) { return !record->hasChanges() && !label; };
    return std::all_of(identities.begin(), identities.end(), [&](const auto& r) {
        return stored(r, r->labelSourceRawValue());
    }) && std::all_of(segments.begin(), segments.end(), [&](const auto& r) {
        return stored(r, r->pdfLabelSourceRawValue());
    });
}

bool SessionManager::resetAllData()
{
    const QString failed = QStringLiteral("Could not reset Vantorelle data: ");
    if (m_activeSession) {
        setLastError(QStringLiteral("End the active session before resetting Vantorelle."));
        return false;
    }
    clearPendingSessionDeletion();

    if (const auto saved = saveStagedChangesFirst(m_modelContext, m_persistenceSaveOperation); !saved) {
        setLastError(failed + saved.error());
        return false;
    }
    auto fail = [&](const QString& reason) {
        m_modelContext.rollback();
        setLastError(failed + reason);
        return false;
    };
    auto removeAll = [&]<typename T>(FetchResult<T> rows) {
        if (!rows)
            return false;
        for (const auto& row : *rows)
            m_modelContext.remove(row);
        return true;
    };
    if (!removeAll(m_modelContext.fetchAll<StudySession>())
        || !removeAll(m_modelContext.fetchAll<AppClassification>())
        || !removeAll(m_modelContext.fetchAll<WebsiteClassification>())
        || !removeAll(m_modelContext.fetchAll<LocalPDFPreferences>()))
        return fail(m_modelContext.lastErrorDescription());
    m_modelContext.insert(std::make_shared<AppClassification>(
        ownBundleIdentifier(), ownApplicationName, ActivityClassification::ignored, m_wallClock.now()));
    if (const auto saved = m_persistenceSaveOperation(m_modelContext); !saved)
        return fail(saved.error().description);

    m_rules.classificationCache.clear();
    m_rules.classificationCache.insert(ownBundleIdentifier(), ActivityClassification::ignored);
    m_rules.websiteClassificationCache.clear();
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
    loadLocalPDFPreferences();
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}
