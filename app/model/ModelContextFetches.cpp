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
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "common/values/Uuid.h"

#include <QSqlError>
#include <algorithm>
#include <functional>

namespace {

template<typename T> FetchResult<T> typed(std::optional<std::vector<std::shared_ptr<PersistentModel>>>&& in)
{
    if (!in)
        return std::nullopt;
    std::vector<std::shared_ptr<T>> out;
    out.reserve(in->size());
    for (auto& m : *in)
        out.push_back(std::static_pointer_cast<T>(std::move(m)));
    return out;
}

} // namespace

// Rows of one type matching `where` (with its bound values), seen through the
// staged changes: staged deletions are left out, and staged insertions and
// edits are tested with `matches` on their current values.
static std::optional<std::vector<std::shared_ptr<PersistentModel>>> fetchRows(ModelContextPrivate& d,
    RecordType type, const QString& where, const QVariantList& values,
    const std::function<bool(const PersistentModel&)>& matches)
{
    auto& ts = d.state(type);
    QSqlQuery query(d.db);
    query.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT %1 FROM %2")
                      .arg(storeSchema::columnList(*ts.info), QLatin1String(ts.info->table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY persistentID");
    if (!query.prepare(sql)) {
        d.fail(query);
        return std::nullopt;
    }
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (!query.exec()) {
        d.fail(query);
        return std::nullopt;
    }
    std::vector<std::shared_ptr<PersistentModel>> out;
    QSet<const PersistentModel*> seen;
    while (query.next()) {
        auto m = d.materialize(ts, query);
        if (m->isDeleted() || (m->hasChanges() && !matches(*m)))
            continue;
        seen.insert(m.get());
        out.push_back(std::move(m));
    }
    for (const auto* staged : {&ts.updated, &ts.inserted}) {
        for (const auto& m : *staged) {
            if (!m->isDeleted() && m->modelContext() == d.q && !seen.contains(m.get()) && matches(*m)) {
                seen.insert(m.get());
                out.push_back(m);
            }
        }
    }
    return out;
}

static void sortByStart(std::vector<std::shared_ptr<StudySession>>& sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(), [](const auto& a, const auto& b) {
        return a->startDate().secondsSinceReferenceDate() < b->startDate().secondsSinceReferenceDate();
    });
}

FetchResult<StudySession> ModelContext::fetchSessions()
{
    auto out = typed<StudySession>(
        fetchRows(*d, RecordType::studySession, QString(), {}, [](const PersistentModel&) { return true; }));
    if (out)
        sortByStart(*out);
    return out;
}

FetchResult<StudySession> ModelContext::fetchSessions(Date from, Date before)
{
    const double lo = from.secondsSinceReferenceDate();
    const double hi = before.secondsSinceReferenceDate();
    auto out = typed<StudySession>(fetchRows(*d, RecordType::studySession,
        QStringLiteral("startDate >= ? AND startDate < ?"), {lo, hi}, [lo, hi](const PersistentModel& m) {
            const double s = static_cast<const StudySession&>(m).startDate().secondsSinceReferenceDate();
            return s >= lo && s < hi;
        }));
    if (out)
        sortByStart(*out);
    return out;
}

bool ModelContext::visitSessionsWithSegmentFields(const QStringList& fieldNames,
    const std::function<void(StudySession&, const std::vector<ActivitySegmentFields>&)>& visit)
{
    const TypeInfo& info = *d->state(RecordType::activitySegment).info;
    // Only names from the column table reach the query text.
    std::vector<const ColumnInfo*> columns;
    QStringList selected {QStringLiteral("session")};
    for (const auto& name : fieldNames) {
        const auto it = std::find_if(info.columns.begin(), info.columns.end(),
            [&](const ColumnInfo& c) { return name == QLatin1String(c.name); });
        if (it == info.columns.end() || qstrcmp(it->name, "session") == 0) {
            d->lastError = QStringLiteral("\"%1\" is not a stored field of an activity segment.").arg(name);
            return false;
        }
        columns.push_back(&*it);
        selected << name;
    }

    auto sessions = fetchSessions();
    if (!sessions)
        return false;

    std::vector<ActivitySegmentFields> values;
    auto visitFromRecords = [&](StudySession& session) {
        values.clear();
        for (const auto& segment : session.segments())
            values.push_back(segment->fields());
        visit(session, values);
    };
    // Sessions whose lists are in memory, or not stored yet, are read from
    // their records; the rest wait for the store, by row.
    bool staged = d->hasStagedChanges(RecordType::activitySegment);
    QHash<qint64, StudySession*> waiting;
    waiting.reserve(qsizetype(sessions->size()));
    for (const auto& session : *sessions) {
        if (staged || ModelContextPrivate::segmentsLoaded(*session) || session->persistentIdentifier() == 0)
            visitFromRecords(*session);
        else
            waiting.insert(session->persistentIdentifier(), session.get());
        staged = staged || d->hasStagedChanges(RecordType::activitySegment);
    }

    if (!waiting.isEmpty()) {
        // The order a session's list loads in, session by session.
        QSqlQuery query(d->db);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT %1 FROM ActivitySegment WHERE session IS NOT NULL "
                                       "ORDER BY session, %2")
                            .arg(selected.join(u", "), QLatin1String(info.childOrder))))
            return d->fail(query);
        StudySession* current = nullptr;
        qint64 currentRow = 0;
        auto finish = [&] {
            if (!current)
                return;
            waiting.remove(currentRow);
            // A change staged by an earlier visit makes the records the truth.
            if (staged)
                visitFromRecords(*current);
            else
                visit(*current, values);
            staged = staged || d->hasStagedChanges(RecordType::activitySegment);
            current = nullptr;
        };
        bool first = true;
        while (query.next()) {
            const qint64 row = query.value(0).toLongLong();
            if (first || row != currentRow) {
                finish();
                first = false;
                currentRow = row;
                current = waiting.value(row, nullptr);
                values.clear();
            }
            if (!current || staged)
                continue;
            auto& fields = values.emplace_back();
            for (std::size_t i = 0; i < columns.size(); ++i)
                columns[i]->set(&fields, query.value(int(i) + 1));
        }
        if (query.lastError().isValid())
            return d->fail(query);
        finish();
        query.finish();
        // Sessions without a stored segment.
        values.clear();
        for (auto* session : std::as_const(waiting)) {
            if (staged)
                visitFromRecords(*session);
            else
                visit(*session, values);
            staged = staged || d->hasStagedChanges(RecordType::activitySegment);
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
        return typed<T>(                                                                                     \
            fetchRows(*d, T {}.recordType(), QString(), {}, [](const PersistentModel&) { return true; }));   \
    }

QM_FETCH_ALL(StudySession)
QM_FETCH_ALL(ActivitySegment)
QM_FETCH_ALL(ConfirmedNoInputInterval)
QM_FETCH_ALL(AppClassification)
QM_FETCH_ALL(WebsiteClassification)
QM_FETCH_ALL(LocalPDFIdentity)
QM_FETCH_ALL(LocalPDFPreferences)
