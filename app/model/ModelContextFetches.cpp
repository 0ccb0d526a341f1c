// Reads through the staged changes: fetches by type and by start date, the
// lookups by unique key, and the whole-store read of segment values.

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/ParallelSegmentReader.h"
#include "app/model/SegmentListPosition.h"
#include "app/model/SegmentReadFilter.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <sqlite3.h>

// Rows of one type read by `sql` (with its bound values), seen through the
// staged changes: staged deletions are left out, and staged insertions and
// edits are tested with `matches` on their current values.
template<typename T>
static FetchResult<T> fetchRows(ModelContextPrivate& d, RecordType type, const QString& sql,
    std::initializer_list<double> values, const std::function<bool(const PersistentModel&)>& matches)
{
    auto& ts = d.state(type);
    auto* statement = d.statement(sql);
    if (!statement)
        return std::nullopt;
    std::vector<std::shared_ptr<T>> out;
    // Only records with staged edits can also be among the staged ones below.
    QSet<const PersistentModel*> seen;
    {
        StatementRun run(*statement);
        int index = 0;
        for (const double value : values)
            run.bind(index++, value);
        while (run.step()) {
            auto m = d.materialize(ts, run);
            if (m->isDeleted())
                continue;
            if (m->hasChanges()) {
                if (!matches(*m))
                    continue;
                seen.insert(m.get());
            }
            out.push_back(std::static_pointer_cast<T>(std::move(m)));
        }
        if (run.failed()) {
            d.fail(run);
            return std::nullopt;
        }
    }
    for (const auto* staged : {&ts.updated, &ts.inserted}) {
        for (const auto& m : *staged) {
            if (!m->isDeleted() && m->modelContext() == d.q && !seen.contains(m.get()) && matches(*m)) {
                seen.insert(m.get());
                out.push_back(std::static_pointer_cast<T>(m));
            }
        }
    }
    return out;
}

static void sortByStart(std::vector<std::shared_ptr<StudySession>>& sessions)
{
    // A start read back as NULL is NaN; it goes last so the order stays strict.
    std::stable_sort(sessions.begin(), sessions.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a->startDate(), b->startDate()); });
}

FetchResult<StudySession> ModelContext::fetchSessions()
{
    const auto& info = *d->state(RecordType::studySession).info;
    auto out = fetchRows<StudySession>(*d, RecordType::studySession, storeSchema::allRowsQuery(info), {},
        [](const PersistentModel&) { return true; });
    if (out)
        sortByStart(*out);
    return out;
}

FetchResult<StudySession> ModelContext::fetchSessions(Date from, Date before)
{
    const double lo = from.secondsSinceReferenceDate();
    const double hi = before.secondsSinceReferenceDate();
    auto out = fetchRows<StudySession>(*d, RecordType::studySession, storeSchema::sessionsStartingQuery(),
        {lo, hi}, [lo, hi](const PersistentModel& m) {
            const double s = static_cast<const StudySession&>(m).startDate().secondsSinceReferenceDate();
            return s >= lo && s < hi;
        });
    if (out)
        sortByStart(*out);
    return out;
}

namespace {

using SegmentVisit = std::function<void(StudySession&, const std::vector<ActivitySegmentFields>&)>;

// The segment columns named in `fieldNames`, in that order; only names from
// the column table ever reach a query's text.
std::optional<std::vector<const ColumnInfo*>> segmentColumns(
    ModelContextPrivate& d, const QStringList& fieldNames)
{
    const TypeInfo& info = *d.state(RecordType::activitySegment).info;
    std::vector<const ColumnInfo*> columns;
    for (const auto& name : fieldNames) {
        const auto it = std::find_if(info.columns.begin(), info.columns.end(),
            [&](const ColumnInfo& c) { return name == QLatin1String(c.name); });
        if (it == info.columns.end() || qstrcmp(it->name, "session") == 0) {
            d.lastError = QStringLiteral("\"%1\" is not a stored field of an activity segment.").arg(name);
            return std::nullopt;
        }
        columns.push_back(&*it);
    }
    return columns;
}

// The visits of one read. Sessions whose lists are in memory, or that are
// not stored yet, are read from their records; so are all sessions once a
// segment change is staged (by anyone, a visit included), so that the
// values always match segments().
class SegmentVisits
{
public:
    SegmentVisits(ModelContextPrivate& d, const SegmentVisit& visit)
        : m_d(d)
        , m_visit(visit)
    {
        noteStaged();
    }

    bool fromRecords(const StudySession& session) const
    {
        return m_staged || ModelContextPrivate::segmentsLoaded(session)
            || session.persistentIdentifier() == 0;
    }
    bool staged() const { return m_staged; }

    void visitRecords(StudySession& session)
    {
        m_values.clear();
        for (const auto& segment : session.segments())
            m_values.push_back(segment->fields());
        visit(session);
    }

    // Visits with the values read into values(), unless a change staged by
    // an earlier visit made the records the truth.
    void visitRead(StudySession& session)
    {
        if (m_staged)
            visitRecords(session);
        else
            visit(session);
    }

    std::vector<ActivitySegmentFields>& values() { return m_values; }

private:
    void visit(StudySession& session)
    {
        m_visit(session, m_values);
        noteStaged();
    }
    void noteStaged() { m_staged = m_staged || m_d.hasStagedChanges(RecordType::activitySegment); }

    ModelContextPrivate& m_d;
    const SegmentVisit& m_visit;
    std::vector<ActivitySegmentFields> m_values;
    bool m_staged = false;
};

QStringList namesOf(const std::vector<const ColumnInfo*>& columns)
{
    QStringList names;
    for (const auto* c : columns)
        names << QString::fromLatin1(c->name);
    return names;
}

// The sessions still waiting once the store's segments were all read: they
// have none stored.
void visitSessionsWithoutSegments(SegmentVisits& visits, const QHash<qint64, StudySession*>& waiting)
{
    visits.values().clear();
    for (auto* session : waiting)
        visits.visitRead(*session);
}

// Whether the segments of this many sessions can be read by other
// connections: enough of them to be worth it, a file those connections reach
// under the context's path, and no transaction of the context's own open,
// whose changes only its connection would see.
bool worthReadingInParallel(ModelContextPrivate& d, std::size_t sessions)
{
    if (sessions < ModelContextPrivate::parallelSegmentReadMinimum)
        return false;
    sqlite3* connection = d.statements.connection();
    return connection && sqlite3_get_autocommit(connection) != 0 && d.pathNamesOpenedFile();
}

// The waiting sessions' segments read on worker threads in spans of
// session rows, each span visited as soon as it is read and in row order,
// as the single read of the table would give them.
// Nothing when no worker thread could be started: nothing is visited then,
// and the caller reads on its own connection.
std::optional<bool> visitReadInParallel(ModelContextPrivate& d, SegmentVisits& visits,
    QHash<qint64, StudySession*>& waiting, const std::vector<const ColumnInfo*>& columns)
{
    std::vector<qint64> rows(waiting.keyBegin(), waiting.keyEnd());
    std::sort(rows.begin(), rows.end());
    const int workers = ParallelSegmentReader::workerCountFor(rows.size());
    // Spans small enough that only a few sessions' values are held at once,
    // and enough of them that the workers finish close together.
    const std::size_t perSpan = std::clamp<std::size_t>(rows.size() / (std::size_t(workers) * 16), 8, 64);
    std::vector<SegmentReadSpan> spans;
    for (std::size_t i = 0; i < rows.size(); i += perSpan)
        spans.push_back({rows[i], rows[std::min(rows.size(), i + perSpan) - 1]});

    ParallelSegmentReader reader(d.segmentReaders, d.path,
        storeSchema::segmentFieldsOfSessionSpanQuery(namesOf(columns)), columns, std::move(spans), workers);
    if (!reader.started())
        return std::nullopt;
    for (std::size_t i = 0; i < reader.chunkCount(); ++i) {
        auto chunk = reader.take(i);
        if (chunk.failed) {
            d.lastError = chunk.error;
            d.lastErrorCode = chunk.errorCode;
            return false;
        }
        for (auto& [row, values] : chunk.sessions) {
            auto* session = waiting.take(row);
            if (session) {
                std::swap(visits.values(), values);
                visits.visitRead(*session);
            }
            reader.recycle(std::move(values));
        }
    }
    visitSessionsWithoutSegments(visits, waiting);
    return true;
}

} // namespace

bool ModelContext::visitSessionsWithSegmentFields(const QStringList& fieldNames, const SegmentVisit& visit)
{
    const auto columns = segmentColumns(*d, fieldNames);
    if (!columns)
        return false;
    auto sessions = fetchSessions();
    if (!sessions)
        return false;

    SegmentVisits visits(*d, visit);
    QHash<qint64, StudySession*> waiting;
    waiting.reserve(qsizetype(sessions->size()));
    for (const auto& session : *sessions) {
        if (visits.fromRecords(*session))
            visits.visitRecords(*session);
        else
            waiting.insert(session->persistentIdentifier(), session.get());
    }
    if (waiting.isEmpty())
        return true;
    if (worthReadingInParallel(*d, std::size_t(waiting.size()))) {
        if (const auto read = visitReadInParallel(*d, visits, waiting, *columns))
            return *read;
    }

    // The rest from one read of the store, session by session, each in the
    // order its list loads in.
    auto* statement = d->statement(storeSchema::allSegmentFieldsQuery(namesOf(*columns)));
    if (!statement)
        return false;
    {
        StatementRun run(*statement);
        const auto row = run.row();
        auto& values = visits.values();
        StudySession* current = nullptr;
        qint64 currentRow = 0;
        auto finish = [&] {
            if (!current)
                return;
            waiting.remove(currentRow);
            visits.visitRead(*current);
            current = nullptr;
        };
        bool first = true;
        while (run.step()) {
            // Only an integer names a session row, as in the lookup of one
            // session's list; a segment holding anything else has none.
            const qint64 sessionRow = run.isInteger(0) ? run.integer(0) : 0;
            if (first || sessionRow != currentRow) {
                finish();
                first = false;
                currentRow = sessionRow;
                current = waiting.value(sessionRow, nullptr);
                values.clear();
            }
            if (!current || visits.staged())
                continue;
            auto& fields = values.emplace_back();
            for (std::size_t i = 0; i < columns->size(); ++i)
                (*columns)[i]->read(&fields, row, int(i) + 1);
        }
        if (run.failed())
            return d->fail(run);
        finish();
    }
    visitSessionsWithoutSegments(visits, waiting);
    return true;
}

bool ModelContext::visitSessionsWithSegmentFields(
    Date from, Date before, const QStringList& fieldNames, const SegmentVisit& visit)
{
    const auto columns = segmentColumns(*d, fieldNames);
    if (!columns)
        return false;
    auto sessions = fetchSessions(from, before);
    if (!sessions)
        return false;

    // Read on this thread: a span's few sessions are read sooner than
    // worker threads can be handed them.
    SegmentVisits visits(*d, visit);
    PreparedStatement* statement = nullptr;
    for (const auto& session : *sessions) {
        if (visits.fromRecords(*session)) {
            visits.visitRecords(*session);
            continue;
        }
        if (!statement && !(statement = d->statement(storeSchema::segmentFieldsQuery(namesOf(*columns)))))
            return false;
        auto& values = visits.values();
        values.clear();
        {
            StatementRun run(*statement);
            run.bind(0, qint64(session->persistentIdentifier()));
            const auto row = run.row();
            while (run.step()) {
                auto& fields = values.emplace_back();
                for (std::size_t i = 0; i < columns->size(); ++i)
                    (*columns)[i]->read(&fields, row, int(i));
            }
            if (run.failed())
                return d->fail(run);
        }
        visits.visitRead(*session);
    }
    return true;
}

namespace {

// Where a stored segment stands within its session's list, from its stored
// start (result column `column`): the list loads by start, NULL first.
void placeByStoredStart(SegmentListPosition& position, sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        position.band = 1;
        position.value = 0.0;
        break;
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        position.band = 2;
        position.value = sqlite3_column_double(statement, column);
        break;
    default:
        position.band = 3;
        position.value = 0.0;
    }
}

} // namespace

bool ModelContext::visitSegmentFields(const QStringList& fieldNames, const SegmentReadFilter& filter,
    const std::function<void(StudySession&, const ActivitySegmentFields&, const SegmentListPosition&)>& visit)
{
    QStringList names = fieldNames;
    for (const auto& name : filter.fieldNames()) {
        if (!names.contains(name))
            names << name;
    }
    const auto columns = segmentColumns(*d, names);
    if (!columns)
        return false;
    auto sessions = fetchSessions();
    if (!sessions)
        return false;

    // Sessions whose list is in memory (or that are not stored) are read
    // from their records; the others from the store.
    struct StoreRead
    {
        StudySession* session;
        std::size_t index;
    };
    QHash<qint64, StoreRead> fromStore;
    for (std::size_t i = 0; i < sessions->size(); ++i) {
        auto& session = *(*sessions)[i];
        if (filter.sessions && !filter.sessions(session))
            continue;
        if (ModelContextPrivate::segmentsLoaded(session) || session.persistentIdentifier() == 0) {
            const auto& segments = session.segments();
            for (std::size_t j = 0; j < segments.size(); ++j) {
                const auto& values = segments[j]->fields();
                if (filter.matches(values))
                    visit(session, values, SegmentListPosition {i, 0, double(j), 0});
            }
        } else {
            fromStore.insert(session.persistentIdentifier(), {&session, i});
        }
    }
    if (fromStore.isEmpty())
        return true;

    // Stored segments with staged edits or a staged deletion: the store's
    // values are not theirs, so they are taken from the records below.
    auto& segmentState = d->state(RecordType::activitySegment);
    QSet<qint64> staged;
    for (const auto& m : segmentState.updated) {
        if (m->m_state == PersistentModel::State::updated && m->m_rowId != 0)
            staged.insert(m->m_rowId);
    }
    for (const auto& m : segmentState.deleted) {
        if (m->m_state == PersistentModel::State::deleted && m->m_rowId != 0)
            staged.insert(m->m_rowId);
    }

    auto* statement = d->statement(storeSchema::filteredSegmentFieldsQuery(namesOf(*columns), filter));
    if (!statement)
        return false;
    {
        StatementRun run(*statement);
        const auto row = run.row();
        qint64 lastSessionRow = 0;
        const StoreRead* last = nullptr;
        while (run.step()) {
            // Only an integer names a session row, as in the lookup of one
            // session's list; a segment holding anything else has none.
            if (!run.isInteger(0))
                continue;
            const qint64 sessionRow = run.integer(0);
            if (!last || sessionRow != lastSessionRow) {
                const auto it = fromStore.constFind(sessionRow);
                last = it == fromStore.constEnd() ? nullptr : &*it;
                lastSessionRow = sessionRow;
            }
            if (!last)
                continue;
            const qint64 segmentRow = run.integer(1);
            if (!staged.isEmpty() && staged.contains(segmentRow))
                continue;
            ActivitySegmentFields values;
            for (std::size_t i = 0; i < columns->size(); ++i)
                (*columns)[i]->read(&values, row, int(i) + 3);
            if (!filter.matches(values))
                continue;
            SegmentListPosition position {last->index, 0, 0.0, segmentRow};
            placeByStoredStart(position, row.statement, 2);
            visit(*last->session, values, position);
        }
        if (run.failed())
            return d->fail(run);
    }

    // The staged segments of the sessions read from the store: an edited one
    // keeps its place when it stays in its stored session, and the others
    // come after the stored ones in the order the list adds them.
    PreparedStatement* storedPlace = nullptr;
    qint64 extra = 0;
    for (const auto* list : {&segmentState.inserted, &segmentState.updated}) {
        for (const auto& m : *list) {
            if ((m->m_state != PersistentModel::State::inserted
                    && m->m_state != PersistentModel::State::updated)
                || m->m_context != this)
                continue;
            const auto& segment = static_cast<const ActivitySegment&>(*m);
            const auto owner = fromStore.constFind(ModelContextPrivate::linkRow(segment.fields().session));
            if (owner == fromStore.constEnd())
                continue;
            if (!filter.matches(segment.fields()))
                continue;
            SegmentListPosition position {owner->index, 4, 0.0, extra++};
            if (m->m_rowId != 0) {
                if (!storedPlace
                    && !(storedPlace = d->statement(QStringLiteral(
                             "SELECT session, startDate FROM ActivitySegment WHERE persistentID = ?"))))
                    return false;
                StatementRun run(*storedPlace);
                run.bind(0, qint64(m->m_rowId));
                if (run.step()) {
                    if (run.isInteger(0) && run.integer(0) == owner.key()) {
                        position.row = m->m_rowId;
                        placeByStoredStart(position, run.row().statement, 1);
                    }
                } else if (run.failed()) {
                    return d->fail(run);
                }
            }
            visit(*owner->session, segment.fields(), position);
        }
    }
    return true;
}

std::shared_ptr<StudySession> ModelContext::session(const QUuid& id)
{
    bool failed = false;
    return std::static_pointer_cast<StudySession>(
        d->findByKey(d->state(RecordType::studySession), uuid::toText(id), &failed));
}

std::shared_ptr<LocalPDFPreferences> ModelContext::localPDFPreferences(const QString& id)
{
    bool failed = false;
    return std::static_pointer_cast<LocalPDFPreferences>(
        d->findByKey(d->state(RecordType::localPDFPreferences), id, &failed));
}

#define QM_FETCH_ALL(T)                                                                                      \
    template<> FetchResult<T> ModelContext::fetchAll<T>()                                                    \
    {                                                                                                        \
        const RecordType type = T {}.recordType();                                                           \
        return fetchRows<T>(*d, type, storeSchema::allRowsQuery(*d->state(type).info), {},                   \
            [](const PersistentModel&) { return true; });                                                    \
    }

QM_FETCH_ALL(StudySession)
QM_FETCH_ALL(ActivitySegment)
QM_FETCH_ALL(ConfirmedNoInputInterval)
QM_FETCH_ALL(AppClassification)
QM_FETCH_ALL(WebsiteClassification)
QM_FETCH_ALL(LocalPDFIdentity)
QM_FETCH_ALL(LocalPDFPreferences)
