#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/StudySession.h"
#include "app/records/PersistenceSaveOperation.h"
#include "common/Result.h"

#include <QString>
#include <QUuid>
#include <memory>
#include <optional>
#include <vector>

class ModelContext;

// In-memory copies of deleted sessions, held while their deletion can still
// be undone and never written anywhere. Every stored field is copied exactly
// as stored (raw texts and absent values included); the one thing left out
// is each child's reference to its session, which is always empty in a copy
// and set again when the session is restored.
using SessionDeletionSegmentSnapshot = ActivitySegmentFields;
using SessionDeletionConfirmedIntervalSnapshot = ConfirmedNoInputIntervalFields;
using SessionDeletionPDFIdentitySnapshot = LocalPDFIdentityFields;

// One deleted session with its children, each list in the order the
// session's relationship gave it.
struct SessionDeletionSnapshot
{
    // The session's 24 stored scalar fields.
    StudySessionFields session;
    std::vector<SessionDeletionSegmentSnapshot> segments;
    // Superseded labels included.
    std::vector<SessionDeletionConfirmedIntervalSnapshot> confirmedIntervals;
    std::vector<SessionDeletionPDFIdentitySnapshot> localPDFIdentities;

    // The session's values and its children's as `context` holds them
    // (the session's own context), read without making records of children
    // that are not in memory; nothing when the store cannot be read.
    static std::optional<SessionDeletionSnapshot> capture(const StudySession& session, ModelContext& context);
};

// One deletion that can still be undone.
struct SessionDeletionBatch
{
    // Fresh for every deletion: the expiry of an older batch must not end a newer one.
    QUuid id;
    std::vector<SessionDeletionSnapshot> snapshots;
};

// A batch with a fresh random id and one snapshot per session of `context`,
// in list order; the store's description of the failure when a session's
// children cannot be read (a copy without them would lose them for good).
Result<SessionDeletionBatch, QString> makeDeletionSnapshots(
    const std::vector<std::shared_ptr<StudySession>>& sessions, ModelContext& context);

// Deletes the sessions (their children go with them) and saves the context
// once through `save`. On failure the context is rolled back and the store's
// description of the failure is returned.
Result<void, QString> deleteModelsAndSave(const std::vector<std::shared_ptr<StudySession>>& sessions,
    ModelContext& context, const PersistenceSaveOperation& save);

// Rebuilds the batch's sessions with their former identifiers and every
// stored field (totals as they were stored; nothing is recalculated) and
// saves the context once. Fails before inserting anything when a session
// with one of the identifiers is stored, and rolls the context back when the
// save fails. The new sessions in batch order, or why not.
Result<std::vector<std::shared_ptr<StudySession>>, QString> restoreSessions(
    const SessionDeletionBatch& batch, ModelContext& context, const PersistenceSaveOperation& save);

// The description of the conflict in which a deleted session is stored
// again before its deletion was undone.
inline const QString sessionAlreadyStoredDescription
    = QStringLiteral("A session with the same identifier is already stored.");
