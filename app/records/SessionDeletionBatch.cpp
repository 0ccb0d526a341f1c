#include "app/records/SessionDeletionBatch.h"

#include "app/model/ModelContext.h"

#include <QSet>

namespace {

template<typename T> std::vector<typename T::Fields> copiesOf(const std::vector<std::shared_ptr<T>>& children)
{
    std::vector<typename T::Fields> out;
    out.reserve(children.size());
    for (const auto& child : children) {
        out.push_back(child->fields());
        out.back().session = SessionLink {};
    }
    return out;
}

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

SessionDeletionSnapshot SessionDeletionSnapshot::capture(const StudySession& session)
{
    SessionDeletionSnapshot snapshot;
    snapshot.session = session.fields();
    snapshot.segments = copiesOf(session.segments());
    snapshot.confirmedIntervals = copiesOf(session.confirmedNoInputIntervals());
    snapshot.localPDFIdentities = copiesOf(session.localPDFIdentities());
    return snapshot;
}

SessionDeletionBatch makeDeletionSnapshots(const std::vector<std::shared_ptr<StudySession>>& sessions)
{
    SessionDeletionBatch batch;
    batch.id = QUuid::createUuid();
    batch.snapshots.reserve(sessions.size());
    for (const auto& session : sessions)
        batch.snapshots.push_back(SessionDeletionSnapshot::capture(*session));
    return batch;
}

Result<void, QString> deleteModelsAndSave(const std::vector<std::shared_ptr<StudySession>>& sessions,
    ModelContext& context, const PersistenceSaveOperation& save)
{
    for (const auto& session : sessions)
        context.remove(session);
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

    std::vector<std::shared_ptr<StudySession>> whole;
    whole.reserve(batch.snapshots.size());
    for (const auto& snapshot : batch.snapshots) {
        StudySessionFields fields = snapshot.session;
        // The one field not copied raw: whatever does not read as open-ended
        // reads as a timer, so it is stored as one.
        fields.timingModeStorage = toRawValue(storedValue::timingMode(fields.timingModeStorage));
        // Whole before it joins the context, so that the context takes in
        // its children together rather than one at a time.
        auto session = std::make_shared<StudySession>(fields);
        restoreChildren<LocalPDFIdentity>(snapshot.localPDFIdentities, session);
        restoreChildren<ConfirmedNoInputInterval>(snapshot.confirmedIntervals, session);
        restoreChildren<ActivitySegment>(snapshot.segments, session);
        whole.push_back(std::move(session));
    }
    // Together, so that the store is asked for all the children's keys at once.
    auto restored = context.insertAll(whole);
    if (const auto saved = save(context); !saved) {
        context.rollback();
        return Restored::failure(saved.error().description);
    }
    return Restored::success(std::move(restored));
}
