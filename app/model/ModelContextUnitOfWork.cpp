// The unit of work: inserts, edits and deletions staged in memory, written
// by save() in one transaction, dropped by rollback().

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/StudySession.h"

#include <QStringList>
#include <algorithm>
#include <type_traits>
#include <utility>

std::shared_ptr<PersistentModel> ModelContext::insertRecord(const std::shared_ptr<PersistentModel>& record)
{
    return d->insert(record);
}

std::vector<std::shared_ptr<PersistentModel>> ModelContext::insertRecords(
    const std::vector<std::shared_ptr<PersistentModel>>& records)
{
    std::vector<const StudySession*> sessions;
    QSet<const StudySession*> asked;
    for (const auto& record : records) {
        if (record && !record->m_context && record->recordType() == RecordType::studySession) {
            const auto* session = static_cast<const StudySession*>(record.get());
            sessions.push_back(session);
            asked.insert(session);
        }
    }
    // What the store holds does not change while records are staged, so one
    // answer serves every session's insert.
    const auto notStored = d->childKeysNotStored(sessions);
    const auto* outerKeys = std::exchange(d->keysNotStored, &notStored);
    const auto* outerAsked = std::exchange(d->keysAskedFor, &asked);
    std::vector<std::shared_ptr<PersistentModel>> out;
    out.reserve(records.size());
    for (const auto& record : records)
        out.push_back(d->insert(record));
    d->keysNotStored = outerKeys;
    d->keysAskedFor = outerAsked;
    return out;
}

std::shared_ptr<StudySession> ModelContext::insertWithChildValues(
    const std::shared_ptr<StudySession>& session, const SessionChildFields& children)
{
    auto inserted = std::static_pointer_cast<StudySession>(d->insert(session));
    if (inserted)
        d->stagedChildValues.push_back({inserted, children});
    return inserted;
}

void ModelContext::remove(const std::shared_ptr<PersistentModel>& record)
{
    d->remove(record);
}

bool ModelContextPrivate::hasStagedChanges(RecordType type) const
{
    const auto& ts = types[static_cast<std::size_t>(type)];
    if (!ts.inserted.empty() || !ts.deleted.empty())
        return true;
    return std::any_of(ts.updated.begin(), ts.updated.end(),
        [](const auto& m) { return m->m_state == PersistentModel::State::updated; });
}

// ---------------------------------------------------------------------------
// Staging

void ModelContextPrivate::detach(PersistentModel& m)
{
    m.m_context = nullptr;
    m.m_queuedForUpdate = false;
    m.forgetSavedValues();
}

std::shared_ptr<PersistentModel> ModelContextPrivate::insert(const std::shared_ptr<PersistentModel>& record)
{
    if (!record)
        return nullptr;
    if (record->m_context)
        return record->m_context == q ? record : nullptr;

    auto& ts = state(*record);
    // A record whose unique field is already taken becomes an edit of the
    // record that holds it rather than a second row.
    std::shared_ptr<PersistentModel> existing;
    if (ts.info->keyColumn) {
        bool failed = false;
        const QString key = ts.info->keyOf(*record);
        const auto* notStored
            = keysNotStored ? &(*keysNotStored)[std::size_t(record->recordType())] : nullptr;
        existing = notStored && notStored->contains(key) ? liveByKey(ts, key) : findByKey(ts, key, &failed);
    } else if (ts.info->link) {
        if (auto owner = sessionOf(*record, *ts.info->link(*record)); owner && owner->m_context == q) {
            const QString key = ts.info->keyOf(*record);
            for (const auto& p : ModelContextPrivate::children<LocalPDFIdentity>(*owner)) {
                if (p != record && ts.info->keyOf(*p) == key) {
                    existing = p;
                    break;
                }
            }
        }
    }
    if (existing && existing != record) {
        std::shared_ptr<StudySession> newOwner;
        if (ts.info->link)
            newOwner = sessionOf(*record, *ts.info->link(*record));
        existing->willChange();
        SessionLink keepLink;
        if (ts.info->link)
            keepLink = *ts.info->link(*existing);
        ts.info->copyFields(*existing, *record);
        if (ts.info->link) {
            *ts.info->link(*existing) = keepLink;
            // The surviving record moves to the session the new one named.
            if (newOwner)
                listRemove(newOwner, *record);
            setSessionOf(*existing, *ts.info->link(*existing), newOwner);
        }
        existing->didChange(nullptr);
        if (record->recordType() == RecordType::studySession) {
            // Children attached to the discarded object move to the stored one.
            auto& incoming = static_cast<StudySession&>(*record);
            auto survivor = std::static_pointer_cast<StudySession>(existing);
            auto moveAll = [&](auto& list) {
                auto items = list.items;
                for (const auto& child : items)
                    child->setSession(survivor);
            };
            moveAll(incoming.m_segments);
            moveAll(incoming.m_intervals);
            moveAll(incoming.m_pdfIdentities);
        }
        return existing;
    }

    record->m_context = q;
    record->m_state = PersistentModel::State::inserted;
    record->m_rowId = 0;
    ts.inserted.push_back(record);
    if (ts.info->keyColumn)
        ts.byKey.insert(ts.info->keyOf(*record), record);

    if (ts.info->link) {
        auto* link = ts.info->link(*record);
        if (auto owner = link->object.lock()) {
            if (!owner->m_context)
                insert(owner);
            if (owner->m_context == q)
                listAdd(owner, record);
        }
    }
    if (record->recordType() == RecordType::studySession) {
        auto& s = static_cast<StudySession&>(*record);
        // The children's keys are asked of the store together: a restored
        // session brings hundreds of segments, and one lookup each cost more
        // than writing them.
        std::array<QSet<QString>, recordTypeCount> notStored;
        const auto* outer = keysNotStored;
        if (!keysAskedFor || !keysAskedFor->contains(&s)) {
            notStored = childKeysNotStored({&s});
            keysNotStored = &notStored;
        }
        auto insertAll = [&](auto& list) {
            auto items = list.items;
            for (const auto& child : items) {
                if (!child->m_context)
                    insert(child);
            }
        };
        insertAll(s.m_segments);
        insertAll(s.m_intervals);
        insertAll(s.m_pdfIdentities);
        keysNotStored = outer;
    }
    return record;
}

void ModelContext::removeRecords(const std::vector<std::shared_ptr<PersistentModel>>& records)
{
    ModelContextPrivate::UnlistedSessions unlisted;
    for (const auto& record : records)
        d->remove(record, &unlisted);
    for (std::size_t type = 0; type < unlisted.size(); ++type) {
        if (!unlisted[type].empty())
            d->removeChildrenOf(RecordType(type), unlisted[type]);
    }
}

void ModelContextPrivate::remove(const std::shared_ptr<PersistentModel>& record, UnlistedSessions* unlisted)
{
    if (!record || record->m_context != q || record->isDeleted())
        return;
    auto& ts = state(*record);

    if (ts.info->keyColumn) {
        const auto it = ts.byKey.find(ts.info->keyOf(*record));
        if (it != ts.byKey.end() && it->lock() == record)
            ts.byKey.erase(it);
    }
    if (ts.info->link) {
        if (auto owner = ts.info->link(*record)->object.lock())
            listRemove(owner, *record);
    }

    if (record->m_state == PersistentModel::State::inserted) {
        std::erase(ts.inserted, record);
        record->m_state = PersistentModel::State::detached;
        detach(*record);
    } else {
        record->m_stateBeforeDelete = record->m_state;
        record->m_state = PersistentModel::State::deleted;
        ts.deleted.push_back(record);
    }

    if (record->recordType() == RecordType::studySession) {
        auto session = std::static_pointer_cast<StudySession>(record);
        std::erase_if(stagedChildValues, [&](const auto& staged) { return staged.owner == session; });
        if (session->m_rowId != 0)
            deletedSessionRows.insert(session->m_rowId);
        touch(session);
        // The session's children go with it: those in memory are staged here,
        // the rest are removed by the store's cascade.
        for (auto childType : {RecordType::activitySegment, RecordType::confirmedNoInputInterval,
                 RecordType::localPDFIdentity}) {
            std::vector<std::shared_ptr<PersistentModel>> doomed;
            // A loaded list holds every child in memory that names the
            // session (lists follow each link), so it is taken as it is:
            // scanning every loaded child of the store for each deleted
            // session made deleting many sessions quadratic.
            bool listed = false;
            auto take = [&](const auto& list) {
                listed = list.loaded;
                if (listed)
                    doomed.assign(list.items.begin(), list.items.end());
            };
            if (childType == RecordType::activitySegment)
                take(session->m_segments);
            else if (childType == RecordType::confirmedNoInputInterval)
                take(session->m_intervals);
            else
                take(session->m_pdfIdentities);
            if (listed) {
                for (const auto& child : doomed)
                    remove(child);
            } else if (unlisted) {
                (*unlisted)[std::size_t(childType)].push_back(session);
            } else {
                removeChildrenOf(childType, {session});
            }
        }
    }
}

void ModelContextPrivate::removeChildrenOf(
    RecordType childType, const std::vector<std::shared_ptr<StudySession>>& sessions)
{
    auto& cs = state(childType);
    QSet<const StudySession*> objects;
    QSet<qint64> rows;
    for (const auto& session : sessions) {
        objects.insert(session.get());
        if (session->m_rowId != 0)
            rows.insert(session->m_rowId);
    }
    // As linkTargets, for all the sessions at once.
    auto named = [&](PersistentModel& child) {
        const auto& link = *cs.info->link(child);
        if (const auto owner = link.object.lock())
            return objects.contains(owner.get());
        return link.rowId != 0 && rows.contains(link.rowId);
    };
    std::vector<std::shared_ptr<PersistentModel>> doomed;
    for (const auto& weak : std::as_const(cs.byRow)) {
        if (auto child = weak.lock(); child && !child->isDeleted() && named(*child))
            doomed.push_back(child);
    }
    for (const auto& child : cs.inserted) {
        if (named(*child))
            doomed.push_back(child);
    }
    for (const auto& child : doomed)
        remove(child);
}

// ---------------------------------------------------------------------------
// Saving

bool ModelContextPrivate::bindAndRun(
    QSqlQuery& query, const TypeInfo& info, const PersistentModel& m, qint64 rowId)
{
    int i = 0;
    for (const auto& c : info.columns)
        query.bindValue(i++, c.get(m));
    if (rowId != 0)
        query.bindValue(i, qlonglong(rowId));
    if (!query.exec())
        return fail(query);
    return true;
}

PreparedStatement* ModelContextPrivate::insertStatement(const TypeInfo& info)
{
    QStringList names, marks;
    for (const auto& c : info.columns) {
        names << QString::fromLatin1(c.name);
        marks << QStringLiteral("?");
    }
    // Stepped through SQLite's C interface on QtSql's connection, inside the
    // transaction QtSql began: restoring a backup or undoing a deletion
    // inserts hundreds of thousands of rows, and QtSql's own work for each
    // run of a statement cost about as much as SQLite's insert itself. The
    // values are bound as the driver binds them, so the rows are the same.
    auto* statement
        = this->statement(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(QLatin1String(info.table), names.join(u", "), marks.join(u", ")));
    if (!statement)
        lastErrorCode = 0;
    return statement;
}

bool ModelContextPrivate::writeChildValues()
{
    auto write = [&](RecordType type, auto valuesOf) {
        const auto& info = *state(type).info;
        auto* statement = insertStatement(info);
        if (!statement)
            return false;
        // One record of the type lends its columns' readers to every row.
        const auto scratch = info.create();
        using Fields = std::remove_cvref_t<decltype(valuesOf(stagedChildValues.front()).front())>;
        auto& fields = *static_cast<Fields*>(info.fieldsOf(*scratch));
        std::vector<QVariant> values(info.columns.size());
        for (const auto& staged : stagedChildValues) {
            for (const auto& row : valuesOf(staged)) {
                fields = row;
                fields.session = SessionLink {staged.owner, staged.owner->m_rowId};
                StatementRun run(*statement);
                for (std::size_t i = 0; i < values.size(); ++i) {
                    values[i] = info.columns[i].get(*scratch);
                    run.bindAsDriver(int(i), values[i]);
                }
                run.step();
                if (run.failed())
                    return fail(run);
            }
        }
        return true;
    };
    if (stagedChildValues.empty())
        return true;
    return write(
               RecordType::activitySegment,
               [](const StagedChildValues& s) -> const auto& { return s.values.segments; })
        && write(
            RecordType::confirmedNoInputInterval,
            [](const StagedChildValues& s) -> const auto& { return s.values.confirmedNoInputIntervals; })
        && write(
            RecordType::localPDFIdentity,
            [](const StagedChildValues& s) -> const auto& { return s.values.localPDFIdentities; });
}

bool ModelContextPrivate::writeInserts(TypeState& ts, std::vector<PersistentModel*>& assigned)
{
    if (ts.inserted.empty())
        return true;
    auto* statement = insertStatement(*ts.info);
    if (!statement)
        return false;
    std::vector<QVariant> values(ts.info->columns.size());
    for (const auto& m : ts.inserted) {
        StatementRun run(*statement);
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = ts.info->columns[i].get(*m);
            run.bindAsDriver(int(i), values[i]);
        }
        run.step();
        if (run.failed())
            return fail(run);
        m->m_rowId = run.lastInsertedRow();
        assigned.push_back(m.get());
    }
    return true;
}

namespace {

// A save that deletes sessions or writes many rows gets a page cache that
// holds the pages it changes while it runs. With SQLite's usual 2 MiB the
// deletion of a few hundred sessions (their segments go with them, each out
// of two indexes) wrote changed pages out to the log in the middle of the
// transaction and read them back, which cost more than the changes
// themselves. The usual size comes back afterwards, and with it the memory.
class LargeWriteCache
{
public:
    LargeWriteCache(ModelContextPrivate& d, bool large)
        : m_d(large ? &d : nullptr)
    {
        if (m_d)
            m_d->holdLargeCache();
    }
    ~LargeWriteCache()
    {
        if (m_d)
            m_d->releaseLargeCache();
    }
    LargeWriteCache(const LargeWriteCache&) = delete;
    LargeWriteCache& operator=(const LargeWriteCache&) = delete;

    static constexpr std::size_t manyRows = 1000;

private:
    ModelContextPrivate* m_d;
};

// Room for every page that deleting or restoring about a tenth of a large
// store changes: the random keys of the children's unique index spread the
// changes over nearly every page of that index (about 50 MiB for a million
// segments), and a cache that fills up with changed pages writes them to
// the log before the commit and writes them again at the commit.
constexpr int largeCacheKiB = 128 * 1024;

} // namespace

void ModelContextPrivate::holdLargeCache()
{
    if (largeCacheHolds++ > 0)
        return;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA cache_size")) || !query.next())
        return;
    usualCacheSize = query.value(0).toLongLong();
    query.finish();
    cacheRaised = query.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(largeCacheKiB));
}

void ModelContextPrivate::releaseLargeCache()
{
    if (--largeCacheHolds > 0 || !cacheRaised)
        return;
    cacheRaised = false;
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA cache_size = %1").arg(usualCacheSize));
}

ModelContext::LargeCacheScope::LargeCacheScope(ModelContext& context)
    : m_context(context)
{
    m_context.d->holdLargeCache();
}

ModelContext::LargeCacheScope::~LargeCacheScope()
{
    m_context.d->releaseLargeCache();
}

bool ModelContext::save()
{
    if (!hasChanges())
        return true;
    std::size_t rows = 0;
    for (const auto& ts : d->types)
        rows += ts.inserted.size() + ts.updated.size() + ts.deleted.size();
    for (const auto& staged : d->stagedChildValues)
        rows += staged.values.segments.size() + staged.values.confirmedNoInputIntervals.size()
            + staged.values.localPDFIdentities.size();
    const LargeWriteCache cache(
        *d, rows >= LargeWriteCache::manyRows || !d->state(RecordType::studySession).deleted.empty());
    std::vector<PersistentModel*> assigned;
    auto attempt = [&]() -> bool {
        if (!d->db.transaction())
            return d->fail(d->db);
        // Sessions first (the type table starts with them). A child whose
        // stored row names a session deleted here goes with it by the
        // store's cascade: one statement for a session rather than one for
        // each of its hundreds of segments. Only a child without staged
        // edits is known to name in the store the session it names in memory.
        QSet<qint64> cascading;
        for (const auto& m : d->state(RecordType::studySession).deleted) {
            if (m->m_state == PersistentModel::State::deleted && m->m_rowId != 0)
                cascading.insert(m->m_rowId);
        }
        for (auto& ts : d->types) {
            if (ts.deleted.empty())
                continue;
            if (!d->prepare(ts.deleteQuery,
                    QStringLiteral("DELETE FROM %1 WHERE persistentID = ?")
                        .arg(QLatin1String(ts.info->table))))
                return false;
            for (const auto& m : ts.deleted) {
                if (m->m_state != PersistentModel::State::deleted || m->m_rowId == 0)
                    continue;
                if (ts.info->link && m->m_stateBeforeDelete == PersistentModel::State::clean
                    && cascading.contains(ModelContextPrivate::linkRow(*ts.info->link(*m))))
                    continue;
                ts.deleteQuery->bindValue(0, qlonglong(m->m_rowId));
                if (!ts.deleteQuery->exec())
                    return d->fail(*ts.deleteQuery);
            }
        }
        // Sessions first, so that edits and new children can name new sessions.
        if (!d->writeInserts(d->state(RecordType::studySession), assigned))
            return false;
        for (auto& ts : d->types) {
            if (ts.updated.empty())
                continue;
            QStringList sets;
            for (const auto& c : ts.info->columns)
                sets << QString::fromLatin1(c.name) + QStringLiteral(" = ?");
            if (!d->prepare(ts.updateQuery,
                    QStringLiteral("UPDATE %1 SET %2 WHERE persistentID = ?")
                        .arg(QLatin1String(ts.info->table), sets.join(u", "))))
                return false;
            for (const auto& m : ts.updated) {
                if (m->m_state != PersistentModel::State::updated)
                    continue;
                if (!d->bindAndRun(*ts.updateQuery, *ts.info, *m, m->m_rowId))
                    return false;
            }
        }
        for (auto& ts : d->types) {
            if (ts.info->type != RecordType::studySession && !d->writeInserts(ts, assigned))
                return false;
        }
        if (!d->writeChildValues())
            return false;
        if (!d->db.commit())
            return d->fail(d->db);
        return true;
    };

    if (!attempt()) {
        const QString error = d->lastError;
        const int code = d->lastErrorCode;
        d->db.rollback();
        for (auto* m : assigned)
            m->m_rowId = 0;
        d->lastError = error;
        d->lastErrorCode = code;
        return false;
    }

    // Written: the staged state becomes the saved state. New and moved
    // children remember their session's row, so they find it again even
    // when nobody holds the session object.
    for (auto type :
        {RecordType::activitySegment, RecordType::confirmedNoInputInterval, RecordType::localPDFIdentity}) {
        auto& ts = d->state(type);
        for (const auto* list : {&ts.inserted, &ts.updated}) {
            for (const auto& m : *list) {
                auto* link = ts.info->link(*m);
                link->rowId = ModelContextPrivate::linkRow(*link);
            }
        }
    }
    QSet<qint64> deletedSessions;
    for (auto& ts : d->types) {
        for (const auto& m : ts.deleted) {
            if (m->m_state != PersistentModel::State::deleted)
                continue;
            if (ts.info->type == RecordType::studySession && m->m_rowId != 0)
                deletedSessions.insert(m->m_rowId);
            ts.byRow.remove(m->m_rowId);
            m->m_state = PersistentModel::State::removed;
            d->detach(*m);
        }
        ts.deleted.clear();
        // Rows are also learnt here, not only when read: records that were
        // inserted and then let go (a restore's children) must not pile up.
        if (!ts.inserted.empty())
            d->maybePrune(ts);
        for (const auto& m : ts.inserted) {
            m->m_state = PersistentModel::State::clean;
            ts.byRow.insert(m->m_rowId, m);
        }
        ts.inserted.clear();
        for (const auto& m : ts.updated) {
            m->m_queuedForUpdate = false;
            if (m->m_state == PersistentModel::State::updated) {
                m->m_state = PersistentModel::State::clean;
                m->forgetSavedValues();
            }
        }
        ts.updated.clear();
    }
    // Children that the cascade removed but that were loaded after the
    // deletion was staged.
    if (!deletedSessions.isEmpty()) {
        for (auto type : {RecordType::activitySegment, RecordType::confirmedNoInputInterval,
                 RecordType::localPDFIdentity}) {
            auto& ts = d->state(type);
            ts.byRow.removeIf([&](const auto& it) {
                auto m = it.value().lock();
                if (!m || !deletedSessions.contains(ModelContextPrivate::linkRow(*ts.info->link(*m))))
                    return false;
                m->m_state = PersistentModel::State::removed;
                d->detach(*m);
                return true;
            });
        }
    }
    // Children written from values are read from the store from now on.
    for (const auto& staged : d->stagedChildValues) {
        if (staged.owner->m_context == this)
            ModelContextPrivate::invalidateChildren(*staged.owner);
    }
    d->stagedChildValues.clear();
    d->deletedSessionRows.clear();
    d->touchedParents.clear();
    d->lastError.clear();
    d->lastErrorCode = 0;
    emit didSave();
    return true;
}

void ModelContext::rollback()
{
    for (auto& ts : d->types) {
        for (const auto& m : ts.inserted) {
            m->m_state = PersistentModel::State::detached;
            d->detach(*m);
        }
        ts.inserted.clear();
        for (const auto& m : ts.updated) {
            m->m_queuedForUpdate = false;
            if (m->m_state == PersistentModel::State::updated) {
                m->restoreSavedValues();
                m->m_state = PersistentModel::State::clean;
            }
        }
        ts.updated.clear();
        for (const auto& m : ts.deleted) {
            if (m->m_state != PersistentModel::State::deleted)
                continue;
            m->restoreSavedValues();
            m->m_state = PersistentModel::State::clean;
        }
        ts.deleted.clear();
    }
    // Lists that changed are read afresh; restored links decide membership.
    for (const auto& weak : d->touchedParents) {
        if (auto parent = weak.lock(); parent && parent->m_context == this)
            ModelContextPrivate::invalidateChildren(*parent);
    }
    d->touchedParents.clear();
    d->deletedSessionRows.clear();
    d->stagedChildValues.clear();
    for (auto& ts : d->types) {
        if (!ts.info->keyColumn)
            continue;
        ts.byKey.clear();
        for (const auto& weak : std::as_const(ts.byRow)) {
            if (auto m = weak.lock())
                ts.byKey.insert(ts.info->keyOf(*m), m);
        }
    }
    emit didRollback();
}

bool ModelContext::hasChanges() const
{
    if (!d->stagedChildValues.empty())
        return true;
    for (const auto& ts : d->types) {
        if (!ts.inserted.empty() || !ts.deleted.empty())
            return true;
        for (const auto& m : ts.updated) {
            if (m->m_state == PersistentModel::State::updated)
                return true;
        }
    }
    return false;
}
