#include "app/insights/AnalyticsSessionSource.h"

#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

std::optional<std::vector<AnalyticsSessionInput>> AnalyticsSessionList::sessionsStarting(
    Date from, Date before)
{
    std::vector<AnalyticsSessionInput> found;
    for (const auto& s : m_sessions) {
        if (from <= s.startDate && s.startDate < before)
            found.push_back(s);
    }
    return found;
}

std::optional<std::vector<AnalyticsSessionInput>> StoredAnalyticsSessions::sessionsStarting(
    Date from, Date before)
{
    const auto sessions = m_context.fetchSessions(from, before);
    if (!sessions)
        return std::nullopt;
    std::vector<AnalyticsSessionInput> found;
    found.reserve(sessions->size());
    for (const auto& session : *sessions)
        found.push_back(AnalyticsSessionInput::fromSession(*session));
    return found;
}

QString StoredAnalyticsSessions::errorDescription() const
{
    return m_context.lastErrorDescription();
}
