/*
 * Answers a request for the sessions that start in a span, either by filtering snapshots held in
 * memory or by turning stored sessions and their segment fields into snapshots.
 */
#include "app/insights/AnalyticsSessionSource.h"

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

std::optional<std::vector<AnalyticsSessionInput>> AnalyticsSessionList::sessionsStarting(
    Date from, Date before)
{
    std::vector<AnalyticsSessionInput> found;
    for (const auto& s : m_sessions) {
        // A session that starts exactly at `before` belongs to the next span, so adjoining spans
        // neither share a session nor lose one.
        if (from <= s.startDate && s.startDate < before)
            found.push_back(s);
    }
    return found;
}

std::optional<std::vector<AnalyticsSessionInput>> StoredAnalyticsSessions::sessionsStarting(
    Date from, Date before)
{
    // The segments' values straight from the store, without a record each.
    std::vector<AnalyticsSessionInput> found;
    // Fetched once, ahead of the visit, so that all snapshots of one read use the same naming.
    const ProgramNaming naming = m_naming.remembered();
    if (!m_context.visitSessionsWithSegmentFields(from, before, AnalyticsSessionInput::segmentFieldNames(),
            [&](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
                found.push_back(AnalyticsSessionInput::fromSession(session, segments, naming));
            }))
        return std::nullopt;
    return found;
}

QString StoredAnalyticsSessions::errorDescription() const
{
    return m_context.lastErrorDescription();
}
