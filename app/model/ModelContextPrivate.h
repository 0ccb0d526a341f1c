#pragma once

// Internal to the model library: the context's state and the helpers the
// record classes call for their relationships and key changes.

#include "app/model/ModelContext.h"
#include "app/model/ModelContextColumns.h"
#include "app/model/PreparedStatements.h"
#include "app/model/SessionChildFields.h"
#include "app/model/SessionLink.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>
#include <array>

class SegmentReaderConnection;
class StudySession;

struct ColumnInfo
{
    const char* name;
    QString declaration;
    QVariant (*get)(const PersistentModel&);
    // Writes the column's value into the type's Fields struct (a record's
    // own, or a plain one for reads that build no records).
    void (*set)(void* fields, const QVariant&);
    // The same from a result column of a row stepped through SQLite's C
    // interface, for the bulk readers.
    void (*read)(void* fields, const storeColumns::StatementRow& row, int column);
};

struct TypeInfo
{
    RecordType type;
    const char* table;
    std::vector<ColumnInfo> columns;
    std::shared_ptr<PersistentModel> (*create)();
    // The record's Fields struct, for ColumnInfo::set.
    void* (*fieldsOf)(PersistentModel&);
    // The unique column looked up by text, or null (the PDF identity's key
    // is its id within its session).
    const char* keyColumn;
    QString (*keyOf)(const PersistentModel&);
    void (*copyFields)(PersistentModel& to, const PersistentModel& from);
    // The link to the owning session, for the three child types.
    SessionLink* (*link)(PersistentModel&);
    // Order of a session's children when loaded.
    const char* childOrder;
};

struct TypeState
{
    const TypeInfo* info = nullptr;
    QHash<qint64, std::weak_ptr<PersistentModel>> byRow;
    qsizetype byRowPruneAt = 1024;
    // Live records by their current unique key text: every staged insert and
    // key change, and the records found by key; the rest are found through
    // the store and byRow.
    QHash<QString, std::weak_ptr<PersistentModel>> byKey;
    std::vector<std::shared_ptr<PersistentModel>> inserted;
    std::vector<std::shared_ptr<PersistentModel>> updated;
    std::vector<std::shared_ptr<PersistentModel>> deleted;
    std::unique_ptr<QSqlQuery> updateQuery;
    std::unique_ptr<QSqlQuery> deleteQuery;
    std::unique_ptr<QSqlQuery> byKeyQuery;
    std::unique_ptr<QSqlQuery> byRowQuery;
};

struct ModelContextPrivate
{
    ModelContext* q = nullptr;
    QString path;
    // The file opened at `path`, as device and inode: readers that open the
    // path again read only while it still names the same file.
    std::pair<quint64, quint64> fileIdentity {0, 0};
    QString connectionName;
    QSqlDatabase db;
    // The bulk readers' statements on db's own SQLite connection.
    PreparedStatements statements;
    // Connections of the bulk readers' workers, kept between reads.
    std::vector<std::unique_ptr<SegmentReaderConnection>> segmentReaders;
    QString lastError;
    // SQLite's result code of the last failure (0 when it gave none).
    int lastErrorCode = 0;
    std::array<TypeState, recordTypeCount> types;
    // Sessions whose list of children changed since the last save; a
    // rollback makes them load their children afresh.
    std::vector<std::weak_ptr<StudySession>> touchedParents;
    // Row keys of sessions staged for deletion: children read from the
    // store while the deletion is staged are staged with it.
    QSet<qint64> deletedSessionRows;
    // While a session's detached children join the context with it: per
    // type, the children's keys that the store was found not to hold, so
    // that each is not looked up on its own.
    const std::array<QSet<QString>, recordTypeCount>* keysNotStored = nullptr;
    // The sessions whose children's keys keysNotStored already answers for.
    const QSet<const StudySession*>* keysAskedFor = nullptr;
    // ModelContext::insertWithChildValues: children the next save writes
    // from their values, with the session they belong to.
    struct StagedChildValues
    {
        std::shared_ptr<StudySession> owner;
        SessionChildFields values;
    };
    std::vector<StagedChildValues> stagedChildValues;
    // ModelContext::LargeCacheScope and large saves: how many hold the large
    // page cache, and the size to go back to.
    int largeCacheHolds = 0;
    qlonglong usualCacheSize = 0;
    bool cacheRaised = false;

    // The store holds the kept figures' table and every trigger that drops
    // them (createKeptFigures, at opening).
    bool keepsFigures = false;
    bool createKeptFigures();
    // Row keys of the sessions whose stored values or children differ from
    // what is staged: the sessions and the owners of children with staged
    // inserts, edits or deletions (for an edited or deleted child both the
    // owner it names and the one its stored row names). Nothing when the
    // store cannot be read.
    std::optional<QSet<qint64>> sessionRowsWithStagedChanges();

    // From how many sessions a whole-store visit reads their segments on
    // worker threads with connections of their own; below it, handing the
    // work over costs more than it saves. Tests lower it to reach that path
    // with a small store.
    static inline std::size_t parallelSegmentReadMinimum = 256;

    ~ModelContextPrivate();

    // Whether `path` still names the file this context opened.
    bool pathNamesOpenedFile() const;

    TypeState& state(RecordType t) { return types[static_cast<std::size_t>(t)]; }
    TypeState& state(const PersistentModel& m) { return state(m.recordType()); }

    bool fail(const QSqlQuery& query);
    bool fail(const QSqlDatabase& database);
    bool prepare(std::unique_ptr<QSqlQuery>& slot, const QString& sql);
    // The kept statement for `sql`, or null with lastError set.
    PreparedStatement* statement(const QString& sql);
    bool fail(const StatementRun& run);
    // Inserts, edits or deletions of this type are staged.
    bool hasStagedChanges(RecordType type) const;

    // The record of the current row (row key first, then the type's
    // columns): the one in memory, else one built from the row.
    std::shared_ptr<PersistentModel> materialize(TypeState& ts, const QSqlQuery& query);
    std::shared_ptr<PersistentModel> materialize(TypeState& ts, const StatementRun& run);
    template<typename Fill>
    std::shared_ptr<PersistentModel> materializeRow(TypeState& ts, qint64 row, Fill&& fill);
    std::shared_ptr<PersistentModel> findByKey(TypeState& ts, const QString& key, bool* failed);
    // The record in memory that holds this key, or null.
    std::shared_ptr<PersistentModel> liveByKey(TypeState& ts, const QString& key);
    // Of the keys of the session's detached children, those the store does
    // not hold; empty when the store cannot be asked.
    // Of the keys of the sessions' detached children, those no record
    // outside memory can hold: keys the store does not hold, and keys whose
    // stored row is in memory as a deleted record or under another key (the
    // answer findByKey would give). Empty when the store cannot be asked.
    std::array<QSet<QString>, recordTypeCount> childKeysNotStored(
        const std::vector<const StudySession*>& sessions);
    std::shared_ptr<StudySession> sessionByRow(qint64 rowId);
    void maybePrune(TypeState& ts);

    void noteKeyChange(PersistentModel& m, const QString& oldKey);
    static void touch(const std::shared_ptr<StudySession>& parent);
    static void listAdd(
        const std::shared_ptr<StudySession>& parent, const std::shared_ptr<PersistentModel>& child);
    static void listRemove(const std::shared_ptr<StudySession>& parent, const PersistentModel& child);
    static void invalidateChildren(StudySession& parent);
    static bool segmentsLoaded(const StudySession& session);
    template<typename F> static void withChildList(StudySession& s, RecordType type, F&& f);
    template<typename T> static void copyFieldsOf(PersistentModel& to, const PersistentModel& from);
    static const std::array<TypeInfo, recordTypeCount>& typeInfos();
    static qint64 linkRow(const SessionLink& link);
    void loadChildren(const StudySession& session, RecordType childType);
    std::shared_ptr<PersistentModel> insert(const std::shared_ptr<PersistentModel>& record);
    // With `unlisted`, a session's children of a kind whose list is not
    // loaded are not looked for: the session is added to that kind's entry,
    // for removeChildrenOf.
    using UnlistedSessions = std::array<std::vector<std::shared_ptr<StudySession>>, recordTypeCount>;
    void remove(const std::shared_ptr<PersistentModel>& record, UnlistedSessions* unlisted = nullptr);
    // Stages the deletion of the children of one kind in memory that name
    // one of the sessions (one pass over the kind's records).
    void removeChildrenOf(RecordType childType, const std::vector<std::shared_ptr<StudySession>>& sessions);
    void holdLargeCache();
    void releaseLargeCache();
    void detach(PersistentModel& m);

    bool writeInserts(TypeState& ts, std::vector<PersistentModel*>& assigned);
    // The kept INSERT statement of a type, or null with lastError set.
    PreparedStatement* insertStatement(const TypeInfo& info);
    bool writeChildValues();
    bool bindAndRun(QSqlQuery& query, const TypeInfo& info, const PersistentModel& m, qint64 rowId);

    // How many records of one type there are through the staged changes
    // (RecordCounts.h); nothing when the store cannot be read.
    static std::optional<qint64> countRecords(ModelContext& context, RecordType type);

    // For the record classes.
    static bool linkTargets(const SessionLink& link, const StudySession* session);
    static std::shared_ptr<StudySession> sessionOf(const PersistentModel& child, SessionLink& link);
    static void setSessionOf(
        PersistentModel& child, SessionLink& link, const std::shared_ptr<StudySession>& owner);
    static void keyWillChange(PersistentModel& m, QString* oldKey);
    static void keyDidChange(PersistentModel& m, const QString& oldKey);
    template<typename T> static const std::vector<std::shared_ptr<T>>& children(const StudySession& session);
    // ModelContext::childFieldsOf for one kind; false when the store cannot be read.
    template<typename T> bool childFields(const StudySession& session, std::vector<typename T::Fields>& out);
};
