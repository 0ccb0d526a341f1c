#include "app/review/HistorySessionMetrics.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <QSet>

HistorySessionMetrics::HistorySessionMetrics(ModelContext* context)
    : m_context(context)
{
    if (!m_context)
        return;
    m_changes = QObject::connect(m_context, &ModelContext::recordChanged,
        [this](PersistentModel* record, const char*) { recordChanged(record); });
    // Records a rollback takes back may have changed any session's figures.
    m_rollbacks = QObject::connect(m_context, &ModelContext::didRollback, [this] { forgetAll(); });
}

HistorySessionMetrics::~HistorySessionMetrics()
{
    QObject::disconnect(m_changes);
    QObject::disconnect(m_rollbacks);
}

void HistorySessionMetrics::recordChanged(PersistentModel* record)
{
    std::shared_ptr<StudySession> owner;
    if (auto* session = dynamic_cast<StudySession*>(record)) {
        forget(session->id());
        return;
    } else if (auto* segment = dynamic_cast<ActivitySegment*>(record)) {
        owner = segment->session();
    } else if (auto* interval = dynamic_cast<ConfirmedNoInputInterval*>(record)) {
        owner = interval->session();
    } else {
        return;
    }
    if (owner) {
        forget(owner->id());
        return;
    }
    // A child taken from its session no longer names it: the engine does
    // that only to the session it records.
    for (auto it = m_known.begin(); it != m_known.end();) {
        const auto session = it->session.lock();
        if (!session || isActive(session->status()))
            it = m_known.erase(it);
        else
            ++it;
    }
}

bool HistorySessionMetrics::isKnown(const StudySession& session) const
{
    // Another record with the same identifier (a restore put it back) is
    // another session.
    const auto it = m_known.constFind(session.id());
    return it != m_known.constEnd() && it->session.lock().get() == &session;
}

void HistorySessionMetrics::remember(const StudySession& session, ReceiptMetrics metrics)
{
    // A session no shared pointer holds is never taken as known.
    const auto self = std::static_pointer_cast<const StudySession>(session.weak_from_this().lock());
    m_known.insert(session.id(), Known {self, std::move(metrics)});
}

void HistorySessionMetrics::prepare(const SessionList& sessions)
{
    // What was kept of sessions that are gone goes too.
    m_known.removeIf([](const auto& it) { return it.value().session.expired(); });
    QSet<const StudySession*> unknown;
    for (const auto& session : sessions) {
        if (session && !isKnown(*session))
            unknown.insert(session.get());
    }
    if (!m_context || unknown.size() < wholeStoreReadMinimum)
        return;
    // The store's sessions are the listed records themselves (one object per
    // row); sessions it does not hold stay unknown until asked for.
    m_context->visitSessionsWithSegmentFields(SessionSnapshot::sampleFieldNames(),
        [&](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
            if (unknown.contains(&session))
                remember(session, ReceiptMetrics::forSession(session, segments));
        });
}

ReceiptMetrics HistorySessionMetrics::of(const StudySession& session)
{
    if (!isKnown(session))
        remember(session, ReceiptMetrics::forSession(session));
    return m_known.value(session.id()).metrics;
}
