#include "app/records/SessionDeletionBatch.h"

#include "app/model/ModelContext.h"
#include "app/model/SessionChildFields.h"

#include <QSet>

namespace {

template<typename T>
void restoreChildren(
    const std::vector<typename T::Fields>& copies, const std::shared_ptr<StudySession>& owner)
{
    for (const auto& copy : copies) {
        auto child = std::make_shared<T>(copy);
        // Joins the owner's context with it (now, or when the owner joins).
        child->setSession(owner);
    }
}

} // namespace

std::optional<SessionDeletionSnapshot> SessionDeletionSnapshot::capture(
    const StudySession& session, ModelContext& context)
{
    // Plain values straight from the store: a deletion of hundreds of
    // sessions copies a hundred thousand segments, and making a record of
    // each first cost more than reading them.
    auto children = context.childFieldsOf(session);
    if (!children)
        return std::nullopt;
    SessionDeletionSnapshot snapshot;
    snapshot.session = session.fields();
    snapshot.segments = std::move(children->segments);
    snapshot.confirmedIntervals = std::move(children->confirmedNoInputIntervals);
    snapshot.localPDFIdentities = std::move(children->localPDFIdentities);
    return snapshot;
}

Result<SessionDeletionBatch, QString> makeDeletionSnapshots(
    const std::vector<std::shared_ptr<StudySession>>& sessions, ModelContext& context)
{
    SessionDeletionBatch batch;
    batch.id = QUuid::createUuid();
    batch.snapshots.reserve(sessions.size());
    for (const auto& session : sessions) {
        auto snapshot = SessionDeletionSnapshot::capture(*session, context);
        if (!snapshot)
            return Result<SessionDeletionBatch, QString>::failure(context.lastErrorDescription());
        batch.snapshots.push_back(std::move(*snapshot));
    }
    return Result<SessionDeletionBatch, QString>::success(std::move(batch));
}

Result<void, QString> deleteModelsAndSave(const std::vector<std::shared_ptr<StudySession>>& sessions,
    ModelContext& context, const PersistenceSaveOperation& save)
{
    // Together: children in memory of sessions whose lists were never read
    // are then looked for once, not once per session.
    context.removeAll(sessions);
    if (const auto saved = save(context); !saved) {
        context.rollback();
        return saved.error().description;
    }
    return {};
}

Result<std::vector<std::shared_ptr<StudySession>>, QString> restoreSessions(
    const SessionDeletionBatch& batch, ModelContext& context, const PersistenceSaveOperation& save)
{
    using Restored = Result<std::vector<std::shared_ptr<StudySession>>, QString>;
    const auto stored = context.fetchSessions();
    if (!stored)
        return Restored::failure(context.lastErrorDescription());
    QSet<QUuid> storedIDs;
    storedIDs.reserve(qsizetype(stored->size()));
    for (const auto& session : *stored)
        storedIDs.insert(session->id());
    for (const auto& snapshot : batch.snapshots) {
        if (storedIDs.contains(snapshot.session.id))
            return Restored::failure(sessionAlreadyStoredDescription);
    }

    // The session with every stored field of the snapshot.
    auto sessionOf = [](const SessionDeletionSnapshot& snapshot) {
        StudySessionFields fields = snapshot.session;
        // The one field not copied raw: whatever does not read as open-ended
        // reads as a timer, so it is stored as one.
        fields.timingModeStorage = toRawValue(storedValue::timingMode(fields.timingModeStorage));
        return std::make_shared<StudySession>(fields);
    };
    std::vector<std::shared_ptr<StudySession>> restored;
    restored.reserve(batch.snapshots.size());
    // The children's keys were the deleted rows' own, so the store is
    // expected not to hold them, and they go back as the values they were
    // copied as: a record for each of a hundred thousand children, and a
    // lookup of each key (nearly every page of a large key index), cost more
    // than writing the rows. Only when nothing else is staged, so that
    // starting again after a refusal drops nothing but this restore.
    bool asRecords = context.hasChanges();
    Result<void, StoreSaveFailure> saved;
    if (!asRecords) {
        for (const auto& snapshot : batch.snapshots) {
            restored.push_back(context.insertWithChildValues(sessionOf(snapshot),
                SessionChildFields {
                    snapshot.segments, snapshot.confirmedIntervals, snapshot.localPDFIdentities}));
        }
        saved = save(context);
        // A key was taken after all (or the store refuses the rows for
        // another reason, which the next save meets again): as records, with
        // the keys asked first, a child whose key is stored becomes an edit
        // of the stored record, as any insert does.
        if (!saved && saved.error().rejectsChanges) {
            context.rollback();
            restored.clear();
            asRecords = true;
        }
    }
    if (asRecords) {
        std::vector<std::shared_ptr<StudySession>> whole;
        whole.reserve(batch.snapshots.size());
        for (const auto& snapshot : batch.snapshots) {
            // Whole before it joins the context, so that the context takes
            // in its children together rather than one at a time.
            auto session = sessionOf(snapshot);
            restoreChildren<LocalPDFIdentity>(snapshot.localPDFIdentities, session);
            restoreChildren<ConfirmedNoInputInterval>(snapshot.confirmedIntervals, session);
            restoreChildren<ActivitySegment>(snapshot.segments, session);
            whole.push_back(std::move(session));
        }
        restored = context.insertAll(whole);
        saved = save(context);
    }
    if (!saved) {
        context.rollback();
        return Restored::failure(saved.error().description);
    }
    return Restored::success(std::move(restored));
}
