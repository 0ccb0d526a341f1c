// The identity map and the relationships: one object per stored row, rows
// made into records, lookups by row and by unique key, a session's children
// loaded on first access, and the links between children and sessions.

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/ModelContextSchema.h"
#include "app/model/StudySession.h"

#include <algorithm>
#include <type_traits>

// The live object decides first; the row id counts only once that object is gone or was never
// resolved. A null session matches nothing. An unstored session has identifier 0, so the test for
// a nonzero rowId keeps a child with no link (rowId 0) from matching every unstored session.
bool ModelContextPrivate::linkTargets(const SessionLink& link, const StudySession* session)
{
    if (!session)
        return false;
    if (const auto owner = link.object.lock())
        return owner.get() == session;
    return link.rowId != 0 && link.rowId == session->persistentIdentifier();
}

// Resolves a link in two steps: the weak pointer if its session is still alive, otherwise the row
// id through the child's context. The link does not keep its session alive, so callers must hold
// the returned pointer for as long as they use it. A child without a context cannot resolve a bare
// row id and gets null.
std::shared_ptr<StudySession> ModelContextPrivate::sessionOf(const PersistentModel& child, SessionLink& link)
{
    if (auto owner = link.object.lock())
        return owner;
    if (link.rowId == 0 || !child.m_context)
        return nullptr;
    auto owner = child.m_context->d->sessionByRow(link.rowId);
    // Remembered so that the next call skips the lookup by row. If the lookup found nothing, this
    // stores an empty pointer and rowId stays, so a later call tries again.
    link.object = owner;
    return owner;
}

void ModelContextPrivate::setSessionOf(
    PersistentModel& child, SessionLink& link, const std::shared_ptr<StudySession>& owner)
{
    const auto previous = sessionOf(child, link);
    // Setting null over null still goes on when rowId is nonzero: the link names a row that could
    // not be resolved, and it has to be cleared. With rowId 0 there is nothing to change.
    if (previous == owner && (owner || link.rowId == 0))
        return;
    child.willChange();
    link.object = owner;
    // An owner not stored yet gives 0 here, so until it is saved only the object pointer ties the
    // child to it. That is why linkRow asks the live owner before it trusts this copy.
    link.rowId = owner ? owner->persistentIdentifier() : 0;
    child.didChange("session");

    // Holds the child through the list changes: listRemove may drop the pointer that the previous
    // session's list had to it. The child must already be owned by a shared_ptr for this call to
    // work.
    auto self = child.shared_from_this();
    if (previous)
        listRemove(previous, child);
    if (owner)
        listAdd(owner, self);
    // Records linked across the context boundary join the context, as
    // related records do when inserted.
    if (owner && child.m_context && owner->m_state == PersistentModel::State::detached)
        child.m_context->d->insert(owner);
    else if (owner && owner->m_context && child.m_state == PersistentModel::State::detached)
        owner->m_context->d->insert(self);
}

// Prefers the live owner's current identifier, because link.rowId may still be the 0 copied when
// the owner had no row. The result is 0 for a child without a session and for one whose live
// session is unstored.
qint64 ModelContextPrivate::linkRow(const SessionLink& link)
{
    if (const auto owner = link.object.lock())
        return owner->persistentIdentifier();
    return link.rowId;
}

void ModelContextPrivate::keyWillChange(PersistentModel& m, QString* oldKey)
{
    *oldKey = ModelContextPrivate::typeInfos()[std::size_t(m.recordType())].keyOf(m);
}

void ModelContextPrivate::keyDidChange(PersistentModel& m, const QString& oldKey)
{
    if (m.m_context)
        m.m_context->d->noteKeyChange(m, oldKey);
}

// Moves a record's entry in byKey from its old key to its present one, so it must run after the
// key field has changed, with the key taken by keyWillChange beforehand. Types without a key
// column and deleted records are not indexed.
void ModelContextPrivate::noteKeyChange(PersistentModel& m, const QString& oldKey)
{
    auto& ts = state(m);
    if (!ts.info->keyColumn || m.isDeleted())
        return;
    const auto it = ts.byKey.find(oldKey);
    // The old entry is erased only if it still points to this record. If A holds "x" and B then
    // changes its key to "x", the entry becomes B's; when A later moves to "y", B's entry under
    // "x" must stay.
    if (it != ts.byKey.end() && it->lock().get() == &m)
        ts.byKey.erase(it);
    ts.byKey.insert(ts.info->keyOf(m), m.weak_from_this());
}

// Picks the session's list that belongs to a child type and hands it to f. The lists hold
// different pointer types, so f has to be generic. For a type that is not a session's child, f is
// not called at all.
template<typename F> void ModelContextPrivate::withChildList(StudySession& s, RecordType type, F&& f)
{
    switch (type) {
    case RecordType::activitySegment:
        f(s.m_segments);
        break;
    case RecordType::confirmedNoInputInterval:
        f(s.m_intervals);
        break;
    case RecordType::localPDFIdentity:
        f(s.m_pdfIdentities);
        break;
    default:
        break;
    }
}

// Notes a session whose set of children changed, in the session's own context; a session without a
// context is skipped. Nothing checks for repeats, so one session can be noted several times.
void ModelContextPrivate::touch(const std::shared_ptr<StudySession>& parent)
{
    if (parent && parent->m_context)
        parent->m_context->d->touchedParents.push_back(parent);
}

void ModelContextPrivate::listAdd(
    const std::shared_ptr<StudySession>& parent, const std::shared_ptr<PersistentModel>& child)
{
    withChildList(*parent, child->recordType(), [&](auto& list) {
        using Ptr = typename std::decay_t<decltype(list.items)>::value_type;
        // An unloaded list stays untouched: loadChildren clears it and finds staged children by
        // their links, so an item added now would be lost or redundant. The parent is still noted
        // as touched below.
        if (!list.loaded)
            return;
        const auto typed = std::static_pointer_cast<typename Ptr::element_type>(child);
        if (std::find(list.items.begin(), list.items.end(), typed) == list.items.end())
            list.items.push_back(typed);
    });
    touch(parent);
}

// Removes by object address, whether or not the list is loaded, and notes the parent even if the
// child was not in it.
void ModelContextPrivate::listRemove(
    const std::shared_ptr<StudySession>& parent, const PersistentModel& child)
{
    withChildList(*parent, child.recordType(),
        [&](auto& list) { std::erase_if(list.items, [&](const auto& p) { return p.get() == &child; }); });
    touch(parent);
}

// Empties the three lists and marks them unloaded, so the next access through children() reads
// them again if the session has a context. References obtained earlier from children() see the
// emptied list.
void ModelContextPrivate::invalidateChildren(StudySession& parent)
{
    parent.m_segments = {};
    parent.m_intervals = {};
    parent.m_pdfIdentities = {};
    parent.m_segments.loaded = parent.m_intervals.loaded = parent.m_pdfIdentities.loaded = false;
}

bool ModelContextPrivate::segmentsLoaded(const StudySession& session)
{
    return session.m_segments.loaded;
}

// Loads the list on first access, which is why a const session is cast to a mutable one. If
// loading fails, loaded stays false and the next access tries again. The result refers to the
// session's own list, so relinking or invalidating children while looping over it changes the
// vector under the loop.
template<typename T>
const std::vector<std::shared_ptr<T>>& ModelContextPrivate::children(const StudySession& session)
{
    auto& s = const_cast<StudySession&>(session);
    auto& list = [&]() -> StudySession::ChildList<T>& {
        if constexpr (std::is_same_v<T, ActivitySegment>)
            return s.m_segments;
        else if constexpr (std::is_same_v<T, ConfirmedNoInputInterval>)
            return s.m_intervals;
        else
            return s.m_pdfIdentities;
    }();
    if (!list.loaded && session.m_context) {
        constexpr RecordType type = std::is_same_v<T, ActivitySegment> ? RecordType::activitySegment
            : std::is_same_v<T, ConfirmedNoInputInterval>              ? RecordType::confirmedNoInputInterval
                                                                       : RecordType::localPDFIdentity;
        session.m_context->d->loadChildren(session, type);
    }
    return list.items;
}

// The template's body is in this source file, so other files can use it only for the child types
// instantiated here.
template const std::vector<std::shared_ptr<ActivitySegment>>& ModelContextPrivate::children<ActivitySegment>(
    const StudySession&);
template const std::vector<std::shared_ptr<ConfirmedNoInputInterval>>&
ModelContextPrivate::children<ConfirmedNoInputInterval>(const StudySession&);
template const std::vector<std::shared_ptr<LocalPDFIdentity>>&
ModelContextPrivate::children<LocalPDFIdentity>(const StudySession&);

// Drops entries whose records are gone, but only once byRow has reached its limit, so the full
// sweep is spread over many reads. With 3000 entries left the next sweep comes at 6000; with 100
// left, at 1024. byKey has no limit of its own and is swept along with byRow.
void ModelContextPrivate::maybePrune(TypeState& ts)
{
    if (ts.byRow.size() < ts.byRowPruneAt)
        return;
    ts.byRow.removeIf([](const auto& it) { return it.value().expired(); });
    ts.byKey.removeIf([](const auto& it) { return it.value().expired(); });
    ts.byRowPruneAt = std::max<qsizetype>(1024, ts.byRow.size() * 2);
}

// Returns the one object for a stored row, creating it only if none is alive. An existing object
// comes back unfilled by this read, possibly edited or deleted, so callers must check its state
// themselves.
template<typename Fill>
std::shared_ptr<PersistentModel> ModelContextPrivate::materializeRow(TypeState& ts, qint64 row, Fill&& fill)
{
    // One hash lookup per row: the slot found is the slot filled (nothing
    // below touches byRow until then).
    maybePrune(ts);
    std::weak_ptr<PersistentModel>& slot = ts.byRow[row];
    if (auto live = slot.lock())
        return live; // in memory values win: they may hold staged edits
    auto m = ts.info->create();
    fill(ts.info->fieldsOf(*m), ts.info->columns);
    m->m_rowId = row;
    m->m_context = q;
    m->m_state = PersistentModel::State::clean;
    // A session read from the store may have children there, so its lists start unloaded and are
    // read on first access.
    if (ts.info->type == RecordType::studySession) {
        auto& s = static_cast<StudySession&>(*m);
        s.m_segments.loaded = s.m_intervals.loaded = s.m_pdfIdentities.loaded = false;
    }
    // Only byRow learns of it here: building and hashing the key text of
    // every row read would cost more than the rare lookup by key, which
    // reads the store and records what it finds.
    slot = m;
    // A child of a session whose deletion is staged goes with it.
    if (ts.info->link && !deletedSessionRows.isEmpty()
        && deletedSessionRows.contains(linkRow(*ts.info->link(*m)))) {
        m->m_stateBeforeDelete = PersistentModel::State::clean;
        m->m_state = PersistentModel::State::deleted;
        // This list holds a strong pointer, so a later read of the same row finds this record in
        // its slot and does not stage it a second time.
        ts.deleted.push_back(m);
    }
    return m;
}

// Column 0 must be the row id, followed by the fields in the order of the type's column table. The
// overload for StatementRun relies on the same layout.
std::shared_ptr<PersistentModel> ModelContextPrivate::materialize(TypeState& ts, const QSqlQuery& query)
{
    return materializeRow(ts, query.value(0).toLongLong(), [&](void* fields, const auto& cols) {
        for (std::size_t i = 0; i < cols.size(); ++i)
            cols[i].set(fields, query.value(int(i) + 1));
    });
}

std::shared_ptr<PersistentModel> ModelContextPrivate::materialize(TypeState& ts, const StatementRun& run)
{
    const auto row = run.row();
    return materializeRow(ts, run.integer(0), [&](void* fields, const auto& cols) {
        for (std::size_t i = 0; i < cols.size(); ++i)
            cols[i].read(fields, row, int(i) + 1);
    });
}

// Unlike liveByKey, this does not filter out deleted sessions: a live object for the row is
// returned whatever its state. The store is read only when no object is alive.
std::shared_ptr<StudySession> ModelContextPrivate::sessionByRow(qint64 rowId)
{
    auto& ts = state(RecordType::studySession);
    if (auto it = ts.byRow.constFind(rowId); it != ts.byRow.constEnd()) {
        if (auto live = it->lock())
            return std::static_pointer_cast<StudySession>(live);
    }
    if (!prepare(ts.byRowQuery, storeSchema::byRowQuery(*ts.info)))
        return nullptr;
    auto& query = *ts.byRowQuery;
    query.bindValue(0, qlonglong(rowId));
    if (!query.exec()) {
        fail(query);
        return nullptr;
    }
    std::shared_ptr<PersistentModel> found;
    if (query.next())
        found = materialize(ts, query);
    // Ends the read once the values are copied, so the kept query does not hold its result open
    // until the next lookup.
    query.finish();
    return std::static_pointer_cast<StudySession>(found);
}

std::shared_ptr<PersistentModel> ModelContextPrivate::liveByKey(TypeState& ts, const QString& key)
{
    if (auto it = ts.byKey.constFind(key); it != ts.byKey.constEnd()) {
        if (auto live = it->lock(); live && !live->isDeleted())
            return live;
    }
    return nullptr;
}

// Looks in byKey first, then in the store, and checks the result against its key in memory. If a
// row is stored under "a" but its record now has key "b", a lookup of "a" reads the row, gets the
// live record and returns null. Null alone does not tell a missing key from a query that could not
// be prepared; the flag does.
std::shared_ptr<PersistentModel> ModelContextPrivate::findByKey(
    TypeState& ts, const QString& key, bool* failed)
{
    *failed = false;
    if (auto live = liveByKey(ts, key))
        return live;
    if (!prepare(ts.byKeyQuery, storeSchema::byKeyQuery(*ts.info))) {
        *failed = true;
        return nullptr;
    }
    auto& query = *ts.byKeyQuery;
    query.bindValue(0, key);
    if (!query.exec()) {
        *failed = !fail(query);
        return nullptr;
    }
    std::shared_ptr<PersistentModel> found;
    if (query.next())
        found = materialize(ts, query);
    query.finish();
    // The stored row may have been given another key, or be staged for deletion.
    if (found && (found->isDeleted() || ts.info->keyOf(*found) != key))
        return nullptr;
    if (found)
        ts.byKey.insert(key, found);
    return found;
}

// Builds a session's list from the stored rows, in the query's order, followed by staged children
// that the rows did not give. The list is replaced only at the end, so an early return leaves it
// unloaded.
void ModelContextPrivate::loadChildren(const StudySession& session, RecordType childType)
{
    auto& ts = state(childType);
    auto& parent = const_cast<StudySession&>(session);
    std::vector<std::shared_ptr<PersistentModel>> found;
    // An unstored session has no rows to ask for; its children can only be among the staged
    // records.
    if (session.persistentIdentifier() != 0) {
        auto* statement = this->statement(storeSchema::childrenQuery(*ts.info));
        if (!statement)
            return;
        StatementRun run(*statement);
        run.bind(0, qint64(session.persistentIdentifier()));
        while (run.step()) {
            auto m = materialize(ts, run);
            // An edit in memory may have moved it to another session.
            if (!m->isDeleted() && linkTargets(*ts.info->link(*m), &session))
                found.push_back(std::move(m));
        }
        if (run.failed()) {
            fail(run);
            return;
        }
    }
    // Staged children of this session that the store does not list there
    // (yet); only records with staged edits can be in both.
    if (!ts.inserted.empty() || !ts.updated.empty()) {
        QSet<const PersistentModel*> seen;
        for (const auto& m : found) {
            if (m->hasChanges())
                seen.insert(m.get());
        }
        for (auto* staged : {&ts.inserted, &ts.updated}) {
            for (const auto& m : *staged) {
                // The staged lists can still hold records since deleted or belonging to another
                // context, so each is checked again. Adding to the seen set also keeps a record
                // present in both lists from being listed twice.
                if (!m->isDeleted() && m->m_context == q && !seen.contains(m.get())
                    && linkTargets(*ts.info->link(*m), &session)) {
                    seen.insert(m.get());
                    found.push_back(m);
                }
            }
        }
    }
    const auto owner = std::static_pointer_cast<StudySession>(parent.shared_from_this());
    withChildList(parent, childType, [&](auto& list) {
        using Ptr = typename std::decay_t<decltype(list.items)>::value_type;
        list.items.clear();
        list.items.reserve(found.size());
        for (auto& m : found) {
            auto* link = ts.info->link(*m);
            // A child read from the store knows its session only by row id; giving it the object
            // spares sessionOf a lookup. This has to come before the next line, which moves the
            // pointer away.
            if (link->object.expired())
                link->object = owner;
            list.items.push_back(std::static_pointer_cast<typename Ptr::element_type>(std::move(m)));
        }
        list.loaded = true;
    });
}

// Finds, for children not yet in a context, which of their keys the store does not hold, with a
// few batched queries instead of one per key. For keys a, b and c with only b stored, the result
// is a and c. An empty set does not mean that every key is stored: it also results when a query
// fails, so only a key's presence in the set says anything.
std::array<QSet<QString>, recordTypeCount> ModelContextPrivate::childKeysNotStored(
    const std::vector<const StudySession*>& sessions)
{
    std::array<QSet<QString>, recordTypeCount> notStored;
    auto ask = [&](RecordType type, auto listOf) {
        auto& ts = state(type);
        if (!ts.info->keyColumn)
            return;
        QStringList keys;
        for (const auto* session : sessions) {
            for (const auto& child : listOf(*session).items) {
                if (!child->m_context)
                    keys << ts.info->keyOf(*child);
            }
        }
        if (keys.isEmpty())
            return;
        // In key order, each lookup continues where the one before ended in
        // the key's index, instead of reading pages all over it.
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        auto* statement = this->statement(storeSchema::storedKeysQuery(*ts.info));
        if (!statement)
            return;
        QSet<QString> candidates(keys.begin(), keys.end());
        QString stored;
        // Each run takes the next keysPerLookup keys, and the last run binds only those that
        // remain.
        for (qsizetype from = 0; from < keys.size(); from += storeSchema::keysPerLookup) {
            StatementRun run(*statement);
            const qsizetype to = std::min(keys.size(), from + storeSchema::keysPerLookup);
            for (qsizetype i = from; i < to; ++i)
                run.bind(int(i - from), keys[i]);
            const auto row = run.row();
            while (run.step()) {
                storeColumns::fromRow(row, 0, stored);
                // A stored row in memory as a deleted record, or under
                // another key now, holds the key for nobody (as findByKey
                // finds): restoring a history over itself deletes and
                // inserts the same keys in one save.
                if (const auto it = ts.byRow.constFind(run.integer(1)); it != ts.byRow.constEnd()) {
                    if (const auto live = it->lock();
                        live && (live->isDeleted() || ts.info->keyOf(*live) != stored))
                        continue;
                }
                candidates.remove(stored);
            }
            // Unknown keys are then looked up one by one, as always.
            if (run.failed())
                return;
        }
        // Handed over only after every batch has succeeded. After a failed batch, candidates would
        // still contain keys that were never checked, and they would pass for unstored ones.
        notStored[std::size_t(type)] = std::move(candidates);
    };
    // The lists are read directly rather than through children(), so asking loads nothing from the
    // store; children in an unloaded list are not considered.
    ask(
        RecordType::activitySegment, [](const StudySession& s) -> const auto& { return s.m_segments; });
    ask(
        RecordType::confirmedNoInputInterval,
        [](const StudySession& s) -> const auto& { return s.m_intervals; });
    ask(
        RecordType::localPDFIdentity, [](const StudySession& s) -> const auto& { return s.m_pdfIdentities; });
    return notStored;
}
