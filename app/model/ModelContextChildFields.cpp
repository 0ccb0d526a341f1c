// A session's children as plain values, for copies that outlive the rows
// (the copies kept while a deletion can be undone).

#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/SessionChildFields.h"
#include "app/model/StudySession.h"

#include <algorithm>
#include <type_traits>

namespace {

template<typename T> constexpr RecordType childTypeOf()
{
    if constexpr (std::is_same_v<T, ActivitySegment>)
        return RecordType::activitySegment;
    else if constexpr (std::is_same_v<T, ConfirmedNoInputInterval>)
        return RecordType::confirmedNoInputInterval;
    else
        return RecordType::localPDFIdentity;
}

} // namespace

template<typename T>
bool ModelContextPrivate::childFields(const StudySession& session, std::vector<typename T::Fields>& out)
{
    auto& ts = state(childTypeOf<T>());
    auto loaded = [&] {
        if constexpr (std::is_same_v<T, ActivitySegment>)
            return session.m_segments.loaded;
        else if constexpr (std::is_same_v<T, ConfirmedNoInputInterval>)
            return session.m_intervals.loaded;
        else
            return session.m_pdfIdentities.loaded;
    };
    const bool listLoaded = loaded();
    // Records decide where they are in memory: a loaded list, staged
    // changes of the kind (an edit may have moved a child, a deletion
    // hides one), and a session that is new, of no context or staged for
    // deletion. A child in memory without changes holds what its row holds.
    if (listLoaded || session.m_context != q || session.m_rowId == 0 || session.isDeleted()
        || hasStagedChanges(ts.info->type) || !deletedSessionRows.isEmpty()) {
        const auto& records = children<T>(session);
        // A list that could not be read stays unloaded (and empty).
        if (session.m_context == q && !loaded())
            return false;
        out.reserve(records.size());
        for (const auto& child : records) {
            out.push_back(child->fields());
            out.back().session = SessionLink {};
        }
        return true;
    }
    // Counted first: growing the list row by row moved a session's hundreds
    // of copies again and again.
    auto* counting = this->statement(
        QStringLiteral("SELECT count(*) FROM %1 WHERE session = ?").arg(QLatin1String(ts.info->table)));
    if (!counting)
        return false;
    {
        StatementRun run(*counting);
        run.bind(0, qint64(session.m_rowId));
        if (!run.step())
            return fail(run);
        out.reserve(out.size() + std::size_t(std::max<qint64>(0, run.integer(0))));
    }
    // The query the list is loaded with, so the order is the list's.
    auto* statement = this->statement(storeSchema::childrenQuery(*ts.info));
    if (!statement)
        return false;
    StatementRun run(*statement);
    run.bind(0, qint64(session.m_rowId));
    const auto row = run.row();
    const auto& columns = ts.info->columns;
    while (run.step()) {
        auto& fields = out.emplace_back();
        for (std::size_t i = 0; i < columns.size(); ++i)
            columns[i].read(&fields, row, int(i) + 1);
        fields.session = SessionLink {};
    }
    if (run.failed())
        return fail(run);
    return true;
}

std::optional<SessionChildFields> ModelContext::childFieldsOf(const StudySession& session)
{
    SessionChildFields out;
    if (!d->childFields<ActivitySegment>(session, out.segments)
        || !d->childFields<ConfirmedNoInputInterval>(session, out.confirmedNoInputIntervals)
        || !d->childFields<LocalPDFIdentity>(session, out.localPDFIdentities))
        return std::nullopt;
    return out;
}
