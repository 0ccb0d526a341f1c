#pragma once

#include "app/model/ModelContext.h"
#include "app/records/PersistenceSaveOperation.h"
#include "app/records/SessionDeletionBatch.h"
#include "common/Result.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class StudySession;

namespace platform {
class DeadlineTimer;
class MonotonicTimeProviding;
} // namespace platform

// How long a deletion can be undone, on the clock that keeps counting
// while the machine sleeps.
inline constexpr double sessionDeletionUndoWindow = 9.0;

// Deleting stored sessions with a timed undo: the deleted sessions are kept
// as copies for sessionDeletionUndoWindow seconds on the clock that keeps
// counting while the machine sleeps, and only the latest deletion can be
// undone. Publishes whether an undo is offered and the banner's text, each
// with a change signal. Failures come back as the sentence the user reads.
class SessionDeletion final : public QObject
{
    Q_OBJECT

public:
    // The context, the save operation and the clock must outlive this.
    SessionDeletion(ModelContext& context, PersistenceSaveOperation save,
        const platform::MonotonicTimeProviding& clock, QObject* parent = nullptr);
    ~SessionDeletion() override;

    bool canUndo() const { return m_canUndo; }
    // "Session deleted" or "<n> sessions deleted" while an undo is offered.
    const std::optional<QString>& undoDescription() const { return m_undoDescription; }
    // The deletion that can still be undone.
    const std::optional<SessionDeletionBatch>& pending() const { return m_pending; }

    // Deletes the finished sessions among `sessions`, each stored one once
    // (a record whose deletion became final counts as none), and offers
    // their undo; refused as a whole when one of them is running or paused.
    // Any earlier deletion becomes final first. The number of sessions
    // deleted (0: nothing named a stored session, and nothing changed).
    Result<std::size_t, QString> deleteSessions(const std::vector<std::shared_ptr<StudySession>>& sessions);
    // Puts the latest deletion's sessions back with every stored field. False
    // when there is none; on failure the deletion can be undone again while
    // the window lasts.
    Result<bool, QString> undo();
    // The latest deletion becomes final at once.
    void clear();

    // Only a test of the real timer shortens the window.
    void setUndoWindow(double seconds) { m_undoWindow = seconds; }

signals:
    void canUndoChanged();
    void undoDescriptionChanged();
    // Sessions were deleted, before the undo is offered.
    void sessionsDeleted();

private:
    friend struct SessionDeletionTestAccess;

    void scheduleExpiry(const SessionDeletionBatch& batch);
    void publish(bool canUndo, const std::optional<QString>& description);

    ModelContext& m_context;
    PersistenceSaveOperation m_save;
    const platform::MonotonicTimeProviding& m_clock;
    // The one deletion that can be undone.
    std::optional<SessionDeletionBatch> m_pending;
    // The expiry of the pending deletion, a child made on first use: active
    // exactly while a deletion is pending.
    platform::DeadlineTimer* m_expiry = nullptr;
    // The batch the running expiry belongs to.
    QUuid m_expiryBatchID;
    // Held while a deletion is pending: an undo writes the rows back into
    // the very pages the deletion changed, which the store then still holds
    // in memory instead of reading each again (the deletion of hundreds of
    // sessions changes nearly every page of the children's key index).
    std::shared_ptr<ModelContext::LargeCacheScope> m_pendingPages;
    double m_undoWindow = sessionDeletionUndoWindow;

    bool m_canUndo = false;
    std::optional<QString> m_undoDescription;
};
