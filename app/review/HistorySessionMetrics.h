#pragma once

#include "app/accounting/ReceiptMetrics.h"

#include <QHash>
#include <QMetaObject>
#include <QUuid>
#include <chrono>
#include <memory>
#include <vector>

class ModelContext;
class PersistentModel;
class StudySession;

// The metrics of the sessions the history lists, as the session review
// computes them (the tracking calculation over each session's activity, or
// the stored totals for a version this build cannot reinterpret), kept until
// the session or its activity changes. The stored totals are not read for a
// session the calculation can account: they are a cache that a path into the
// store may have left stale. It follows the store's change signals itself, so
// one instance can outlive the History page that reads it and spare the next
// page the calculation.
//
// With a context the metrics it works out are also kept in the store beside
// each saved session (ModelContext::keepSessionFigures, under this build's
// ReceiptMetrics::keptFormRevision()), which drops them itself with every
// write to the session or its children; a first History page of a later
// run reads them instead of the whole store's activity. Main thread (reads
// the records).
class HistorySessionMetrics
{
public:
    using SessionList = std::vector<std::shared_ptr<StudySession>>;

    // Without a context each session's activity is read through its records
    // and nothing is forgotten by itself (call forget()).
    explicit HistorySessionMetrics(ModelContext* context = nullptr);
    ~HistorySessionMetrics();
    HistorySessionMetrics(const HistorySessionMetrics&) = delete;
    HistorySessionMetrics& operator=(const HistorySessionMetrics&) = delete;

    // Finds the metrics of those sessions that are not known yet: those the
    // store keeps for the saved state are read, the others computed (many at
    // once from one read of the whole store's activity) and kept in the store
    // unless the session is running or paused.
    void prepare(const SessionList& sessions);
    // As prepare(), but bounded for a first page: works out at most
    // `atMost` finished sessions, each from its own activity. When more are
    // not kept (after a restore, or the first launch of a build whose
    // calculation changed) it works out none of them and leaves them to of()
    // (the rows on screen) and to warmUp() slices. Running and paused
    // sessions are always worked out (their activity is in memory). True
    // when every session is known then.
    bool prepareAtMost(const SessionList& sessions, std::size_t atMost);
    // One slice of bringing the store's kept figures up to date while
    // History is not shown, or after a first page that prepareAtMost() left
    // incomplete: from `from` on in the list, the finished
    // sessions that are not known yet are looked up in the store (a bounded
    // number, by id) and those it does not keep are worked out one by one,
    // from their own activity only, and kept, until `budget` is spent.
    // Running and paused sessions are passed over. Returns where the next
    // slice starts: the list's size once every finished session is known.
    std::size_t warmUp(const SessionList& sessions, std::size_t from, std::chrono::nanoseconds budget);
    // At most this many sessions are looked up in one slice.
    static constexpr std::size_t warmUpLookupsAtMost = 32;

    // The session's metrics, worked out now when not known (and kept in the
    // store unless the session is running or paused).
    ReceiptMetrics of(const StudySession& session);
    bool knows(const StudySession& session) const { return isKnown(session); }

    void forget(const QUuid& id) { m_known.remove(id); }
    void forgetAll() { m_known.clear(); }

    // Below this many unknown sessions each is read on its own.
    static constexpr qsizetype wholeStoreReadMinimum = 16;

private:
    struct Known
    {
        std::weak_ptr<const StudySession> session; // the record they were computed for
        ReceiptMetrics metrics;
    };

    bool isKnown(const StudySession& session) const;
    // From the session's own activity, read without making a record of each
    // segment, as the whole-store read gives it.
    ReceiptMetrics workOut(const StudySession& session);
    // Remembers the figures the store keeps for these sessions; returns
    // those it does not keep.
    std::vector<const StudySession*> readKept(const std::vector<const StudySession*>& sessions);
    void remember(const StudySession& session, ReceiptMetrics metrics);
    void recordChanged(PersistentModel* record, const char* property);

    ModelContext* m_context;
    QHash<QUuid, Known> m_known;
    QMetaObject::Connection m_changes;
    QMetaObject::Connection m_rollbacks;
};
