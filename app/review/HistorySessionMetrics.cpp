#include "app/review/HistorySessionMetrics.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

HistorySessionMetrics::HistorySessionMetrics(ModelContext* context)
    : m_context(context)
{ }

bool HistorySessionMetrics::isKnown(const StudySession& session) const
{
    // Another record with the same identifier (a restore put it back) is
    // another session.
    const auto it = m_known.constFind(session.id());
    return it != m_known.constEnd() && it->session == &session;
}

void HistorySessionMetrics::prepare(const SessionList& sessions)
{
    QSet<const StudySession*> unknown;
    for (const auto& session : sessions) {
        if (session && !isKnown(*session))
            unknown.insert(session.get());
    }
    if (m_context && unknown.size() >= wholeStoreReadMinimum) {
        // The store's sessions are the listed records themselves (one object
        // per row); sessions it does not hold stay unknown until asked for.
        m_context->visitSessionsWithSegmentFields(SessionSnapshot::sampleFieldNames(),
            [&](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
                if (!unknown.contains(&session))
                    return;
                const bool calculable
                    = TrackingCalculationVersion::resolve(session.calculationVersionStorage()).has_value();
                m_known.insert(session.id(),
                    Known {&session,
                        calculable
                            ? ReceiptMetrics::forSession(SessionSnapshot::fromSession(session, segments))
                            : ReceiptMetrics::fromStoredTotals(session)});
            });
    }
}

ReceiptMetrics HistorySessionMetrics::of(const StudySession& session)
{
    if (!isKnown(session))
        m_known.insert(session.id(), Known {&session, ReceiptMetrics::forSession(session)});
    return m_known.value(session.id()).metrics;
}
