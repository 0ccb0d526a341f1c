#pragma once

#include "app/accounting/ReceiptMetrics.h"

#include <QHash>
#include <QSet>
#include <QUuid>
#include <memory>
#include <vector>

class ModelContext;
class StudySession;

// The metrics of the sessions the history lists, as the session review
// computes them (the tracking calculation over each session's activity, or
// the stored totals for a version this build cannot reinterpret), kept until
// the session or its activity changes. The stored totals are not read for a
// session the calculation can account: they are a cache that a path into the
// store may have left stale. Main thread (reads the records).
class HistorySessionMetrics
{
public:
    using SessionList = std::vector<std::shared_ptr<StudySession>>;

    // Without a context each session's activity is read through its records.
    explicit HistorySessionMetrics(ModelContext* context = nullptr);

    // Computes the metrics of those sessions that are not known yet; many
    // at once come from one read of the whole store's activity.
    void prepare(const SessionList& sessions);
    // The session's metrics, computed now when not known.
    ReceiptMetrics of(const StudySession& session);

    void forget(const QUuid& id) { m_known.remove(id); }
    void forgetAll() { m_known.clear(); }

    // Below this many unknown sessions each is read on its own.
    static constexpr qsizetype wholeStoreReadMinimum = 16;

private:
    struct Known
    {
        const StudySession* session = nullptr; // the record they were computed for
        ReceiptMetrics metrics;
    };

    bool isKnown(const StudySession& session) const;

    ModelContext* m_context;
    QHash<QUuid, Known> m_known;
};
