/*
 * Copies a session's unsaved values out of memory and stages them again once the context has been
 * rolled back. Capture runs before the rollback, while the edits and child lists are still in
 * place; restage runs after it, first the session, then its changed children, then the removals.
 * The shared pointers held here keep dropped records alive in between.
 */
#include "app/records/KeptSessionActivity.h"

#include "app/model/ModelContext.h"

namespace {

// Notes the id of an unchanged child too, because removeOthers deletes each child whose id is not
// in the set.
template<typename T, typename Kept>
void keepChanged(const std::vector<std::shared_ptr<T>>& children, std::vector<Kept>& kept, QSet<QUuid>& ids)
{
    for (const auto& child : children) {
        ids.insert(child->id());
        if (child->hasChanges() || !child->modelContext())
            kept.push_back(Kept {child, child->fields()});
    }
}

// A record that is still inserted in the context matches neither branch and is left as it is.
template<typename T>
void restageRecord(ModelContext& context, const std::shared_ptr<T>& record, const typename T::Fields& fields)
{
    if (!record->modelContext()) {
        // Its insertion was dropped; it still holds the values last written.
        context.insert(record);
    } else if (!record->isInserted()) {
        // Back at its saved values: a copy with the same key writes the kept
        // values into it (the context keeps one object per row).
        context.insert(std::make_shared<T>(fields));
    }
}

template<typename T>
void removeOthers(
    ModelContext& context, const std::vector<std::shared_ptr<T>>& children, const QSet<QUuid>& ids)
{
    // Collected first, so that removing a child cannot disturb the list being walked. With ids A
    // and B kept and A, B and C back after the rollback, only C is removed.
    std::vector<std::shared_ptr<T>> gone;
    for (const auto& child : children) {
        if (!ids.contains(child->id()))
            gone.push_back(child);
    }
    for (const auto& child : gone)
        context.remove(child);
}

} // namespace

KeptSessionActivity KeptSessionActivity::capture(const std::shared_ptr<StudySession>& session)
{
    KeptSessionActivity kept;
    kept.m_session = session;
    kept.m_sessionFields = session->fields();
    kept.m_sessionChanged = session->hasChanges() || !session->modelContext();
    keepChanged(session->segments(), kept.m_segments, kept.m_segmentIds);
    keepChanged(session->confirmedNoInputIntervals(), kept.m_intervals, kept.m_intervalIds);
    keepChanged(session->localPDFIdentities(), kept.m_pdfIdentities, kept.m_pdfIdentityIds);
    return kept;
}

void KeptSessionActivity::restage(ModelContext& context) const
{
    if (m_sessionChanged)
        restageRecord(context, m_session, m_sessionFields);
    for (const auto& k : m_segments)
        restageRecord(context, k.record, k.fields);
    for (const auto& k : m_intervals)
        restageRecord(context, k.record, k.fields);
    for (const auto& k : m_pdfIdentities)
        restageRecord(context, k.record, k.fields);
    removeOthers(context, m_session->segments(), m_segmentIds);
    removeOthers(context, m_session->confirmedNoInputIntervals(), m_intervalIds);
    removeOthers(context, m_session->localPDFIdentities(), m_pdfIdentityIds);
}
