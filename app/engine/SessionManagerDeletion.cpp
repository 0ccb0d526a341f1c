// Deleting stored sessions with a timed undo: the deleted sessions are kept
// as copies for sessionDeletionUndoWindow seconds on the clock that keeps
// counting while the machine sleeps, and only the latest deletion can be
// undone.

#include "app/engine/SessionManager.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/DeadlineTimer.h"

#include <QSet>

namespace {

const QString activeSessionRefusal
    = QStringLiteral("End the active session before deleting session history.");
const QString deletionFailed = QStringLiteral("Vantorelle could not delete the selected session(s): ");
const QString restoreFailed = QStringLiteral("Vantorelle could not restore the deleted session(s): ");

QString undoDescription(std::size_t count)
{
    if (count == 1)
        return QStringLiteral("Session deleted");
    return QString::number(count) + QStringLiteral(" sessions deleted");
}

} // namespace

Result<void, QString> SessionManager::saveStagedChangesFirst()
{
    // A failed save of the operation rolls back the one shared context. What
    // was staged before it (the running session's recorded activity, rule
    // edits) must not go with it, so it is stored first; when that cannot be
    // done the operation does not start and nothing is rolled back.
    if (!m_modelContext.hasChanges())
        return {};
    if (const auto saved = m_persistenceSaveOperation(m_modelContext); !saved)
        return saved.error().description;
    return {};
}

bool SessionManager::deleteSessions(const std::vector<std::shared_ptr<StudySession>>& sessions)
{
    // Each stored session once; the first occurrence keeps its place. A
    // record that is no longer stored (a deletion that became final) is not
    // copied, or its undo would bring back what was deleted for good.
    std::vector<std::shared_ptr<StudySession>> unique;
    QSet<QUuid> seen;
    for (const auto& session : sessions) {
        if (session && session->modelContext() == &m_modelContext && !session->isDeleted()
            && !seen.contains(session->id())) {
            seen.insert(session->id());
            unique.push_back(session);
        }
    }
    if (unique.empty())
        return true;

    for (const auto& session : unique) {
        const auto status = session->status();
        if (status == StudySessionStatus::running || status == StudySessionStatus::paused) {
            setLastError(activeSessionRefusal);
            return false;
        }
    }

    // Ends the window of an earlier deletion, which becomes final whether or
    // not this one succeeds.
    clearPendingSessionDeletion();
    // Copying the rows reads the pages that deleting them then changes.
    const ModelContext::LargeCacheScope cache(m_modelContext);
    // The copies are taken after the staged changes are stored, so that
    // they come from the store; they hold the same values either way.
    auto deleted = saveStagedChangesFirst();
    std::optional<SessionDeletionBatch> batch;
    if (deleted) {
        if (auto captured = makeDeletionSnapshots(unique, m_modelContext); !captured)
            deleted = captured.error();
        else
            batch = std::move(captured).value();
    }
    if (deleted)
        deleted = deleteModelsAndSave(unique, m_modelContext, m_persistenceSaveOperation);
    if (!deleted) {
        setLastError(deletionFailed + deleted.error());
        return false;
    }

    m_rules.sessionApplicationClassificationOverrides.clear();
    m_rules.tabClassificationOverrides.clear();
    const std::size_t count = batch->snapshots.size();
    m_records.pendingSessionDeletion = std::move(batch);
    m_records.pendingDeletionPages = std::make_shared<ModelContext::LargeCacheScope>(m_modelContext);
    m_records.unclassifiedActivityGroupsCache.reset();
    publish(m_canUndoSessionDeletion, true, &SessionManager::canUndoSessionDeletionChanged);
    publish(m_sessionDeletionUndoDescription, std::optional<QString>(undoDescription(count)),
        &SessionManager::sessionDeletionUndoDescriptionChanged);
    scheduleSessionDeletionUndoExpiry(*m_records.pendingSessionDeletion);
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}

void SessionManager::scheduleSessionDeletionUndoExpiry(const SessionDeletionBatch& batch)
{
    if (!m_records.sessionDeletionUndoTask) {
        // A child of the manager: it cannot outlive it.
        m_records.sessionDeletionUndoTask = new platform::DeadlineTimer(m_monotonicTimeProvider, this);
        connect(m_records.sessionDeletionUndoTask, &platform::DeadlineTimer::timeout, this, [this] {
            // Only the batch this expiry was started for; a newer one has its own.
            const auto& pending = m_records.pendingSessionDeletion;
            if (pending && pending->id == m_records.sessionDeletionUndoBatchID)
                clearPendingSessionDeletion();
        });
    }
    m_records.sessionDeletionUndoTask->stop();
    m_records.sessionDeletionUndoBatchID = batch.id;
    m_records.sessionDeletionUndoTask->startAfter(m_records.undoWindow);
}

void SessionManager::clearPendingSessionDeletion()
{
    if (m_records.sessionDeletionUndoTask)
        m_records.sessionDeletionUndoTask->stop();
    m_records.sessionDeletionUndoBatchID = QUuid();
    m_records.pendingSessionDeletion.reset();
    m_records.pendingDeletionPages.reset();
    publish(m_canUndoSessionDeletion, false, &SessionManager::canUndoSessionDeletionChanged);
    publish(m_sessionDeletionUndoDescription, std::optional<QString>(),
        &SessionManager::sessionDeletionUndoDescriptionChanged);
}

bool SessionManager::undoSessionDeletion()
{
    if (!m_records.pendingSessionDeletion)
        return false;
    // Taken out for the restore rather than copied (a copy of a large batch
    // cost a tenth of the undo) and put back when the restore fails, so that
    // Undo can be tried again while the window lasts.
    SessionDeletionBatch batch = std::move(*m_records.pendingSessionDeletion);
    Result<void, QString> ready = saveStagedChangesFirst();
    if (ready) {
        if (auto restored = restoreSessions(batch, m_modelContext, m_persistenceSaveOperation); !restored)
            ready = restored.error();
    }
    if (!ready) {
        if (m_records.pendingSessionDeletion && m_records.pendingSessionDeletion->id == batch.id)
            m_records.pendingSessionDeletion = std::move(batch);
        setLastError(restoreFailed + ready.error());
        return false;
    }
    clearPendingSessionDeletion();
    // Groups listed while the sessions were gone would leave out their
    // activity until the next classification.
    m_records.unclassifiedActivityGroupsCache.reset();
    publish(m_lastError, std::optional<QString>(), &SessionManager::lastErrorChanged);
    return true;
}
