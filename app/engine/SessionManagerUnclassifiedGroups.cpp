// The review of unclassified activity: the groups of finished sessions'
// unclassified time, and classifying a whole group in one step.

#include "app/accounting/FocusCalculator.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/SegmentReadFilter.h"
#include "app/model/StudySession.h"
#include "app/records/UnclassifiedActivityGrouping.h"

namespace {

bool isFinished(const StudySession& session)
{
    const auto status = session.status();
    return status != StudySessionStatus::running && status != StudySessionStatus::paused;
}

bool isRelabelled(const ActivitySegmentFields& segment, const UnclassifiedActivityGroup& group,
    ProgramIdentifiers& programs)
{
    return !segment.isInactive
        && storedValue::classification(segment.classificationRawValue) == ActivityClassification::unclassified
        && UnclassifiedActivityGrouping::matches(segment, group, &programs);
}

} // namespace

std::vector<UnclassifiedActivityGroup> SessionManager::unclassifiedActivityGroups()
{
    if (m_records.unclassifiedActivityGroupsCache)
        return *m_records.unclassifiedActivityGroupsCache;
    // Reads only the unclassified segments with input of finished sessions,
    // and of those only the fields the grouping needs, in the order the store
    // keeps them and without building a record per segment: the review is
    // offered from every redraw of the Today screen and the store holds years
    // of activity. The running session's staged activity does not change
    // that; its own segments are not grouped.
    UnclassifiedActivityGrouping grouping(m_rules.applicationIdentity());
    SegmentReadFilter filter;
    filter.sessions = isFinished;
    filter.withInputOnly = true;
    filter.classification = ActivityClassification::unclassified;
    const bool read
        = m_modelContext.visitSegmentFields(UnclassifiedActivityGrouping::segmentFieldNames(), filter,
            [&](StudySession& session, const ActivitySegmentFields& segment,
                const SegmentListPosition& position) { grouping.add(segment, session.id(), position); });
    // A store that cannot be read gives no groups now and is asked again next time.
    if (!read)
        return {};
    m_records.unclassifiedActivityGroupsCache = grouping.sortedGroups();
    return *m_records.unclassifiedActivityGroupsCache;
}

bool SessionManager::segmentMatchesGroup(
    const ActivitySegment& segment, const UnclassifiedActivityGroup& group) const
{
    ProgramIdentifiers programs(m_rules.applicationIdentity());
    return UnclassifiedActivityGrouping::matches(segment.fields(), group, &programs);
}

void SessionManager::classifyUnclassifiedGroup(
    const UnclassifiedActivityGroup& group, ActivityClassification classification, bool rememberForFuture)
{
    if (classification == ActivityClassification::unclassified)
        return;

    // Every session, running and paused ones too. The sessions with a
    // matching segment are found from the stored values first, so that only
    // their segments are loaded as records.
    std::vector<std::shared_ptr<StudySession>> candidates;
    QSet<const StudySession*> found;
    ProgramIdentifiers programs(m_rules.applicationIdentity());
    SegmentReadFilter filter;
    filter.withInputOnly = true;
    filter.classification = ActivityClassification::unclassified;
    const bool read = m_modelContext.visitSegmentFields(UnclassifiedActivityGrouping::segmentFieldNames(),
        filter, [&](StudySession& session, const ActivitySegmentFields& segment, const SegmentListPosition&) {
            if (!found.contains(&session) && isRelabelled(segment, group, programs)) {
                found.insert(&session);
                candidates.push_back(std::static_pointer_cast<StudySession>(session.shared_from_this()));
            }
        });
    if (!read)
        return;

    std::vector<std::shared_ptr<StudySession>> changed;
    for (const auto& session : candidates) {
        bool any = false;
        for (const auto& segment : session->segments()) {
            if (isRelabelled(segment->fields(), group, programs)) {
                segment->setClassification(classification);
                any = true;
            }
        }
        if (any)
            changed.push_back(session);
    }

    if (rememberForFuture) {
        switch (group.kind) {
        case UnclassifiedActivityGroup::Kind::application:
            setApplicationClassification(group.bundleIdentifier, group.title, classification, false);
            break;
        case UnclassifiedActivityGroup::Kind::website:
            if (group.hostname)
                setWebsiteClassification(*group.hostname, classification);
            break;
        case UnclassifiedActivityGroup::Kind::localPDF:
            // The default of PDFs seen later; this PDF's identities keep theirs.
            ensureLocalPDFPreferences().setDefaultClassification(classification);
            break;
        }
    }

    for (const auto& session : changed)
        FocusCalculator::recalculateTotals(*session);
    m_records.unclassifiedActivityGroupsCache.reset();
    persist(CheckpointWriteMode::due);
}
