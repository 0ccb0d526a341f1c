/*
 * Caches the session list and keeps a revision counter that tells readers when analytics inputs
 * may have changed. Store signals drive both: a field change goes through a filter to the counter,
 * while a save or rollback marks the cache stale and may also advance the counter. The next read
 * of the list refills the cache.
 */
#include "app/shell/LiveSessionList.h"

#include "app/model/ActivitySegment.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"

#include <QTimer>
#include <algorithm>
#include <cstring>

namespace {

// The fields the weekly analytics depend on.
bool affectsAnalytics(const PersistentModel* record, const char* property)
{
    // A null name counts as a change to anything, whatever the record's type.
    if (!property)
        return true;
    static constexpr const char* sessionFields[]
        = {"startDate", "statusRawValue", "timerDuration", "endDate", "calculationVersionStorage", "subject"};
    static constexpr const char* segmentFields[] = {
        "classificationRawValue", "duration", "startDate", "endDate", "isInactive", "activitySourceRawValue"};
    if (dynamic_cast<const StudySession*>(record))
        return std::any_of(std::begin(sessionFields), std::end(sessionFields),
            [property](const char* f) { return std::strcmp(f, property) == 0; });
    if (dynamic_cast<const ActivitySegment*>(record))
        return std::any_of(std::begin(segmentFields), std::end(segmentFields),
            [property](const char* f) { return std::strcmp(f, property) == 0; });
    return false;
}

} // namespace

LiveSessionList::LiveSessionList(ModelContext& context, QObject* parent)
    : QObject(parent)
    , m_context(context)
{
    connect(&context, &ModelContext::recordChanged, this, &LiveSessionList::recordChanged);
    connect(&context, &ModelContext::didSave, this, &LiveSessionList::storeChanged);
    connect(&context, &ModelContext::didRollback, this, &LiveSessionList::storeChanged);
}

LiveSessionList::~LiveSessionList() = default;

const SessionList& LiveSessionList::sessions()
{
    if (m_stale) {
        // Cleared before the fetch, so a fetch that yields nothing leaves an empty list until the
        // next save or rollback.
        m_stale = false;
        auto fetched = m_context.fetchSessions();
        m_sessions = fetched ? std::move(*fetched) : SessionList {};
        // Earliest first from the store: newest first here.
        std::reverse(m_sessions.begin(), m_sessions.end());
    }
    return m_sessions;
}

std::shared_ptr<StudySession> LiveSessionList::sessionOrNewest(const std::optional<QUuid>& id)
{
    const SessionList& all = sessions();
    if (id) {
        for (const auto& session : all) {
            if (session->id() == *id)
                return session;
        }
    }
    // An id that matches no session also ends here, with the newest.
    return all.empty() ? nullptr : all.front();
}

void LiveSessionList::recordChanged(PersistentModel* record, const char* property)
{
    if (affectsAnalytics(record, property))
        bump();
}

void LiveSessionList::storeChanged()
{
    // Inserts and deletes show only here: the list is read again, and the
    // analytics with it when its membership changed.
    const std::size_t before = m_sessions.size();
    const bool wasStale = m_stale;
    // Set before the signal, so that a slot calling sessions() gets the new list; the old size is
    // taken earlier for the same reason.
    m_stale = true;
    emit sessionsChanged();
    // With 5 sessions held, a save that leaves 4 bumps and one that leaves 5 does not. A list
    // already stale has no current count to compare, so it bumps regardless.
    if (!wasStale && sessions().size() != before)
        bump();
    else if (wasStale)
        bump();
}

void LiveSessionList::bump()
{
    // Counts at once, though the signal waits: three bumps in one turn add 3 and emit once.
    ++m_revision;
    if (m_pendingSignal)
        return;
    m_pendingSignal = true;
    QTimer::singleShot(0, this, [this] {
        // Reset before emitting, so that a bump made by a slot schedules a signal of its own.
        m_pendingSignal = false;
        emit revisionChanged();
    });
}
