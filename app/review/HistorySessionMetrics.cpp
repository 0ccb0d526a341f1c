#include "app/review/HistorySessionMetrics.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/SessionChildFields.h"
#include "app/model/StudySession.h"

#include <QElapsedTimer>
#include <QSet>

HistorySessionMetrics::HistorySessionMetrics(ModelContext* context)
    : m_context(context)
{
    if (!m_context)
        return;
    m_changes = QObject::connect(m_context, &ModelContext::recordChanged,
        [this](PersistentModel* record, const char* property) { recordChanged(record, property); });
    // Records a rollback takes back may have changed any session's figures.
    m_rollbacks = QObject::connect(m_context, &ModelContext::didRollback, [this] { forgetAll(); });
}

HistorySessionMetrics::~HistorySessionMetrics()
{
    QObject::disconnect(m_changes);
    QObject::disconnect(m_rollbacks);
}

void HistorySessionMetrics::recordChanged(PersistentModel* record, const char* property)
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
    // A child moved to another session: the one it came from is not named
    // any more. Nothing in the app moves a stored child, so this is rare.
    if (property && qstrcmp(property, "session") == 0) {
        forgetAll();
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
    // A running or paused session's figures change with every tick: they
    // are never kept, so never looked for.
    std::vector<const StudySession*> unknown;
    QSet<const StudySession*> toCompute;
    for (const auto& session : sessions) {
        if (!session || isKnown(*session))
            continue;
        if (isActive(session->status()))
            toCompute.insert(session.get());
        else
            unknown.push_back(session.get());
    }
    if (!m_context || (unknown.empty() && toCompute.isEmpty()))
        return;
    for (const StudySession* session : readKept(unknown))
        toCompute.insert(session);
    if (toCompute.isEmpty())
        return;
    const QString revision = ReceiptMetrics::keptFormRevision();
    // The rest is worked out and kept for the next time, but for the active
    // sessions.
    std::vector<std::pair<const StudySession*, QByteArray>> computed;
    const auto note = [&](const StudySession& session, ReceiptMetrics metrics) {
        if (!isActive(session.status()))
            computed.emplace_back(&session, metrics.keptForm());
        remember(session, std::move(metrics));
    };
    if (toCompute.size() < wholeStoreReadMinimum) {
        for (const StudySession* session : toCompute)
            note(*session, ReceiptMetrics::forSession(*session));
    } else {
        // The store's sessions are the listed records themselves (one object
        // per row); sessions it does not hold stay unknown until asked for.
        m_context->visitSessionsWithSegmentFields(SessionSnapshot::sampleFieldNames(),
            [&](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
                if (toCompute.contains(&session))
                    note(session, ReceiptMetrics::forSession(session, segments));
            });
    }
    m_context->keepSessionFigures(computed, revision);
}

std::vector<const StudySession*> HistorySessionMetrics::readKept(
    const std::vector<const StudySession*>& sessions)
{
    // Figures of this build's calculation, of sessions saved as they are now.
    std::vector<const StudySession*> missing;
    const auto kept = m_context->keptSessionFigures(sessions, ReceiptMetrics::keptFormRevision());
    for (std::size_t i = 0; i < sessions.size(); ++i) {
        if (const auto metrics = kept[i] ? ReceiptMetrics::fromKeptForm(*kept[i]) : std::nullopt)
            remember(*sessions[i], *metrics);
        else
            missing.push_back(sessions[i]);
    }
    return missing;
}

bool HistorySessionMetrics::prepareAtMost(const SessionList& sessions, std::size_t atMost)
{
    m_known.removeIf([](const auto& it) { return it.value().session.expired(); });
    std::vector<const StudySession*> unknown;
    for (const auto& session : sessions) {
        if (!session || isKnown(*session))
            continue;
        if (isActive(session->status()))
            remember(*session, ReceiptMetrics::forSession(*session));
        else
            unknown.push_back(session.get());
    }
    if (unknown.empty())
        return true;
    const auto missing = m_context ? readKept(unknown) : unknown;
    if (missing.size() > atMost)
        return false;
    std::vector<std::pair<const StudySession*, QByteArray>> computed;
    for (const StudySession* session : missing) {
        ReceiptMetrics metrics = workOut(*session);
        computed.emplace_back(session, metrics.keptForm());
        remember(*session, std::move(metrics));
    }
    if (m_context)
        m_context->keepSessionFigures(computed, ReceiptMetrics::keptFormRevision());
    return true;
}

ReceiptMetrics HistorySessionMetrics::workOut(const StudySession& session)
{
    if (m_context && !isActive(session.status())) {
        if (const auto children = m_context->childFieldsOf(session))
            return ReceiptMetrics::forSession(session, children->segments);
    }
    return ReceiptMetrics::forSession(session);
}

std::size_t HistorySessionMetrics::warmUp(
    const SessionList& sessions, std::size_t from, std::chrono::nanoseconds budget)
{
    if (!m_context)
        return sessions.size();
    QElapsedTimer timer;
    timer.start();
    // The next finished sessions that are not known, and where each stands.
    std::vector<const StudySession*> unknown;
    std::vector<std::size_t> at;
    std::size_t next = from;
    for (; next < sessions.size() && unknown.size() < warmUpLookupsAtMost; ++next) {
        const auto& session = sessions[next];
        if (!session || isActive(session->status()) || isKnown(*session))
            continue;
        unknown.push_back(session.get());
        at.push_back(next);
    }
    if (unknown.empty())
        return sessions.size();
    const QString revision = ReceiptMetrics::keptFormRevision();
    const auto kept = m_context->keptSessionFigures(unknown, revision);
    std::vector<std::pair<const StudySession*, QByteArray>> computed;
    for (std::size_t i = 0; i < unknown.size(); ++i) {
        const StudySession& session = *unknown[i];
        if (const auto metrics = kept[i] ? ReceiptMetrics::fromKeptForm(*kept[i]) : std::nullopt) {
            remember(session, *metrics);
            continue;
        }
        // At least one session a slice is worked out, so that every slice
        // gets on.
        if (!computed.empty() && timer.nsecsElapsed() >= budget.count()) {
            next = at[i];
            break;
        }
        ReceiptMetrics metrics = workOut(session);
        computed.emplace_back(&session, metrics.keptForm());
        remember(session, std::move(metrics));
    }
    m_context->keepSessionFigures(computed, revision);
    return next;
}

ReceiptMetrics HistorySessionMetrics::of(const StudySession& session)
{
    if (isKnown(session))
        return m_known.value(session.id()).metrics;
    ReceiptMetrics metrics = workOut(session);
    if (m_context && !isActive(session.status()))
        m_context->keepSessionFigures({{&session, metrics.keptForm()}}, ReceiptMetrics::keptFormRevision());
    remember(session, metrics);
    return metrics;
}
