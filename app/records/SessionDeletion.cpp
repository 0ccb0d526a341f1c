#include "app/records/SessionDeletion.h"

#include "app/model/StudySession.h"
#include "app/platform/interfaces/DeadlineTimer.h"

#include <QSet>

namespace {

const QString activeSessionRefusal
    = QStringLiteral("End the active session before deleting session history.");
const QString deletionFailed = QStringLiteral("Vantorelle could not delete the selected session(s): ");
const QString restoreFailed = QStringLiteral("Vantorelle could not restore the deleted session(s): ");

QString undoDescriptionOf(std::size_t count)
{
    if (count == 1)
        return QStringLiteral("Session deleted");
    return QString::number(count) + QStringLiteral(" sessions deleted");
}

} // namespace

SessionDeletion::SessionDeletion(ModelContext& context, PersistenceSaveOperation save,
    const platform::MonotonicTimeProviding& clock, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_save(std::move(save))
    , m_clock(clock)
{ }

SessionDeletion::~SessionDeletion() = default;

Result<std::size_t, QString> SessionDeletion::deleteSessions(
    const std::vector<std::shared_ptr<StudySession>>& sessions)
{
    using Deleted = Result<std::size_t, QString>;
    // Each stored session once; the first occurrence keeps its place. A
    // record that is no longer stored (a deletion that became final) is not
    // copied, or its undo would bring back what was deleted for good.
    std::vector<std::shared_ptr<StudySession>> unique;
    QSet<QUuid> seen;
    for (const auto& session : sessions) {
        if (session && session->modelContext() == &m_context && !session->isDeleted()
            && !seen.contains(session->id())) {
            seen.insert(session->id());
            unique.push_back(session);
        }
    }
    if (unique.empty())
        return Deleted::success(0);

    for (const auto& session : unique) {
        const auto status = session->status();
        if (status == StudySessionStatus::running || status == StudySessionStatus::paused)
            return Deleted::failure(activeSessionRefusal);
    }

    // Ends the window of an earlier deletion, which becomes final whether or
    // not this one succeeds.
    clear();
    // Copying the rows reads the pages that deleting them then changes.
    const ModelContext::LargeCacheScope cache(m_context);
    // The copies are taken after the staged changes are stored, so that
    // they come from the store; they hold the same values either way.
    auto deleted = saveStagedChangesFirst(m_context, m_save);
    std::optional<SessionDeletionBatch> batch;
    if (deleted) {
        if (auto captured = makeDeletionSnapshots(unique, m_context); !captured)
            deleted = captured.error();
        else
            batch = std::move(captured).value();
    }
    if (deleted)
        deleted = deleteModelsAndSave(unique, m_context, m_save);
    if (!deleted)
        return Deleted::failure(deletionFailed + deleted.error());

    const std::size_t count = batch->snapshots.size();
    m_pending = std::move(batch);
    m_pendingPages = std::make_shared<ModelContext::LargeCacheScope>(m_context);
    emit sessionsDeleted();
    publish(true, undoDescriptionOf(count));
    scheduleExpiry(*m_pending);
    return Deleted::success(count);
}

void SessionDeletion::scheduleExpiry(const SessionDeletionBatch& batch)
{
    if (!m_expiry) {
        // A child: it cannot outlive this.
        m_expiry = new platform::DeadlineTimer(m_clock, this);
        connect(m_expiry, &platform::DeadlineTimer::timeout, this, [this] {
            // Only the batch this expiry was started for; a newer one has its own.
            if (m_pending && m_pending->id == m_expiryBatchID)
                clear();
        });
    }
    m_expiry->stop();
    m_expiryBatchID = batch.id;
    m_expiry->startAfter(m_undoWindow);
}

void SessionDeletion::clear()
{
    if (m_expiry)
        m_expiry->stop();
    m_expiryBatchID = QUuid();
    m_pending.reset();
    m_pendingPages.reset();
    publish(false, std::nullopt);
}

Result<bool, QString> SessionDeletion::undo()
{
    using Undone = Result<bool, QString>;
    if (!m_pending)
        return Undone::success(false);
    // Taken out for the restore rather than copied (a copy of a large batch
    // cost a tenth of the undo) and put back when the restore fails, so that
    // Undo can be tried again while the window lasts.
    SessionDeletionBatch batch = std::move(*m_pending);
    Result<void, QString> ready = saveStagedChangesFirst(m_context, m_save);
    if (ready) {
        if (auto restored = restoreSessions(batch, m_context, m_save); !restored)
            ready = restored.error();
    }
    if (!ready) {
        if (m_pending && m_pending->id == batch.id)
            m_pending = std::move(batch);
        return Undone::failure(restoreFailed + ready.error());
    }
    clear();
    return Undone::success(true);
}

void SessionDeletion::publish(bool canUndo, const std::optional<QString>& description)
{
    if (m_canUndo != canUndo) {
        m_canUndo = canUndo;
        emit canUndoChanged();
    }
    if (m_undoDescription != description) {
        m_undoDescription = description;
        emit undoDescriptionChanged();
    }
}
