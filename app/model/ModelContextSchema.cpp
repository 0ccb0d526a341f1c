/*
 * Describes how each record type is stored and derives the store's SQL from that description. One
 * table, built on first use, holds every type's columns, codecs, unique key, session link and
 * child order; the storeSchema functions turn it into the statements that create tables and read
 * rows, while the indexes and the kept figures' triggers are spelled out by hand. These functions
 * only return text, so callers prepare, bind and run it. Since creation and reading share one
 * column list, a value's place in a result row follows from its place in the table.
 */
#include "app/model/ModelContextSchema.h"

#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContextColumns.h"
#include "app/model/SegmentReadFilter.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "common/values/Uuid.h"

#include <vector>

// The type table reads and writes every column through the codecs.
using namespace storeColumns;

// The member's name becomes the column's name, so renaming a Fields member also changes the SQL.
// The lambdas capture nothing and therefore fit ColumnInfo's plain function pointers. Their casts
// are unchecked: get needs a record of exactly this type, set and read need a pointer to this
// type's Fields.
#define QM_COLUMN(Type, member)                                                                              \
    ColumnInfo                                                                                               \
    {                                                                                                        \
#member, declarationFor < decltype(Type::Fields::member)>(),                                         \
            [](const PersistentModel& m) { return toV(static_cast<const Type&>(m).m_f.member); },            \
                [](void* fields,                                                                             \
                    const QVariant& v) { fromV(v, static_cast<Type::Fields*>(fields)->member); },            \
                    [](void* fields, const StatementRow& row,                                                \
                        int column) { fromRow(row, column, static_cast<Type::Fields*>(fields)->member); }    \
    }

// The pointer leads into the record itself, so it is valid only as long as the record lives, and
// writes through it bypass the record's setters.
#define QM_FIELDS_OF(Type) [](PersistentModel& m) -> void* { return &static_cast<Type&>(m).m_f; }

// Assigns the whole Fields struct at once, which for child types includes the session link. No
// setter runs, and both records must really be of type T.
template<typename T> void ModelContextPrivate::copyFieldsOf(PersistentModel& to, const PersistentModel& from)
{
    static_cast<T&>(to).m_f = static_cast<const T&>(from).fields();
}

// ---------------------------------------------------------------------------
// The type table

const std::array<TypeInfo, recordTypeCount>& ModelContextPrivate::typeInfos()
{
    // Built once, on the first call, and shared by reference from then on. Other code indexes this
    // array with the numeric value of RecordType, so each entry's position has to equal its type's
    // enum value; a new type needs both in step.
    static const std::array<TypeInfo, recordTypeCount> table = [] {
        std::array<TypeInfo, recordTypeCount> t;
        using S = StudySession;
        // Sessions own children but have no owner, hence the null link and null child order. The
        // key is the id in text form, because records are looked up by key text.
        t[0] = TypeInfo {RecordType::studySession, "StudySession",
            {QM_COLUMN(S, id), QM_COLUMN(S, subject), QM_COLUMN(S, goal), QM_COLUMN(S, notesStorage),
                QM_COLUMN(S, plannedDuration), QM_COLUMN(S, timingModeStorage), QM_COLUMN(S, startDate),
                QM_COLUMN(S, endDate), QM_COLUMN(S, statusRawValue), QM_COLUMN(S, timerDuration),
                QM_COLUMN(S, focusedDuration), QM_COLUMN(S, distractedDuration),
                QM_COLUMN(S, neutralDuration), QM_COLUMN(S, unclassifiedDurationStorage),
                QM_COLUMN(S, inactiveDuration), QM_COLUMN(S, ignoredDurationStorage),
                QM_COLUMN(S, focusScore), QM_COLUMN(S, calculationVersionStorage),
                QM_COLUMN(S, originatingTemplateIDStorage), QM_COLUMN(S, studyModeStorage),
                QM_COLUMN(S, schemaVersionStorage), QM_COLUMN(S, passiveStudyDurationStorage),
                QM_COLUMN(S, confirmedBreakDurationStorage), QM_COLUMN(S, systemExcludedDurationStorage)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<S>()); }, QM_FIELDS_OF(S), "id",
            [](const PersistentModel& m) { return uuid::toText(static_cast<const S&>(m).id()); },
            &copyFieldsOf<S>, nullptr, nullptr};
        using A = ActivitySegment;
        // The link function returns the address of the record's own session field, so callers can
        // change the owner through it. Segments that start at the same moment are ordered by row
        // key, which makes their order repeatable.
        t[1] = TypeInfo {RecordType::activitySegment, "ActivitySegment",
            {QM_COLUMN(A, id), QM_COLUMN(A, startDate), QM_COLUMN(A, endDate), QM_COLUMN(A, duration),
                QM_COLUMN(A, applicationName), QM_COLUMN(A, bundleIdentifier),
                QM_COLUMN(A, classificationRawValue), QM_COLUMN(A, isInactive),
                QM_COLUMN(A, activitySourceRawValue), QM_COLUMN(A, browserBundleIdentifier),
                QM_COLUMN(A, hostname), QM_COLUMN(A, tabSessionIdentifier), QM_COLUMN(A, pdfIdentifier),
                QM_COLUMN(A, pdfDisplayLabelStorage), QM_COLUMN(A, pdfLabelSourceRawValue),
                QM_COLUMN(A, browserFallbackReasonRawValue), QM_COLUMN(A, session)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<A>()); }, QM_FIELDS_OF(A), "id",
            [](const PersistentModel& m) { return uuid::toText(static_cast<const A&>(m).id()); },
            &copyFieldsOf<A>, [](PersistentModel& m) { return &static_cast<A&>(m).m_f.session; },
            "startDate, persistentID"};
        using C = ConfirmedNoInputInterval;
        t[2] = TypeInfo {RecordType::confirmedNoInputInterval, "ConfirmedNoInputInterval",
            {QM_COLUMN(C, id), QM_COLUMN(C, startDate), QM_COLUMN(C, endDate), QM_COLUMN(C, stateRawValue),
                QM_COLUMN(C, sourceRawValue), QM_COLUMN(C, createdAt), QM_COLUMN(C, supersededAt),
                QM_COLUMN(C, session)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<C>()); }, QM_FIELDS_OF(C), "id",
            [](const PersistentModel& m) { return uuid::toText(static_cast<const C&>(m).id()); },
            &copyFieldsOf<C>, [](PersistentModel& m) { return &static_cast<C&>(m).m_f.session; },
            "startDate"};
        using P = AppClassification;
        // The bundle identifier is itself the unique key, so keyOf returns it without conversion.
        // Neither classification type belongs to a session.
        t[3] = TypeInfo {RecordType::appClassification, "AppClassification",
            {QM_COLUMN(P, bundleIdentifier), QM_COLUMN(P, applicationName),
                QM_COLUMN(P, classificationRawValue), QM_COLUMN(P, updatedAt)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<P>()); }, QM_FIELDS_OF(P),
            "bundleIdentifier",
            [](const PersistentModel& m) { return static_cast<const P&>(m).bundleIdentifier(); },
            &copyFieldsOf<P>, nullptr, nullptr};
        using W = WebsiteClassification;
        t[4] = TypeInfo {RecordType::websiteClassification, "WebsiteClassification",
            {QM_COLUMN(W, hostname), QM_COLUMN(W, classificationRawValue), QM_COLUMN(W, updatedAt)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<W>()); }, QM_FIELDS_OF(W),
            "hostname", [](const PersistentModel& m) { return static_cast<const W&>(m).hostname(); },
            &copyFieldsOf<W>, nullptr, nullptr};
        using I = LocalPDFIdentity;
        // The null key column keeps UNIQUE off the id alone and tells callers not to build a
        // lookup by key for this type. keyOf still gives the id's text, which identifies a PDF
        // only together with its session.
        t[5] = TypeInfo {RecordType::localPDFIdentity, "LocalPDFIdentity",
            {QM_COLUMN(I, id), QM_COLUMN(I, browserBundleIdentifier), QM_COLUMN(I, displayLabelStorage),
                QM_COLUMN(I, labelSourceRawValue), QM_COLUMN(I, classificationRawValue),
                QM_COLUMN(I, createdAt), QM_COLUMN(I, session)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<I>()); }, QM_FIELDS_OF(I), nullptr,
            [](const PersistentModel& m) { return uuid::toText(static_cast<const I&>(m).id()); },
            &copyFieldsOf<I>, [](PersistentModel& m) { return &static_cast<I&>(m).m_f.session; },
            "createdAt"};
        using L = LocalPDFPreferences;
        // Unlike the other ids, this one is returned as it is, without uuid::toText.
        t[6] = TypeInfo {RecordType::localPDFPreferences, "LocalPDFPreferences",
            {QM_COLUMN(L, id), QM_COLUMN(L, filenameLabelsEnabled),
                QM_COLUMN(L, defaultClassificationRawValue)},
            [] { return std::shared_ptr<PersistentModel>(std::make_shared<L>()); }, QM_FIELDS_OF(L), "id",
            [](const PersistentModel& m) { return static_cast<const L&>(m).id(); }, &copyFieldsOf<L>, nullptr,
            nullptr};
        return t;
    }();
    return table;
}

namespace {

// The condition under which the store may leave a row out of a filtered
// read: only rows that surely read as failing the filter. Only a text equal
// to a classification's raw text surely reads as that classification (a blob
// reads as its bytes' text, so it is left to matches()); only a value equal
// to the number 1 surely reads as "without input". The texts come from the
// classification table, never from input. Plain comparisons: an IN list
// makes SQLite look each row up in a temporary index, which costs more than
// the scan.
QString storeCondition(const SegmentReadFilter& filter)
{
    QStringList terms;
    if (filter.classification) {
        // The classification that a missing text reads as. Rows with NULL belong to it, so it
        // needs a different condition from the others.
        const auto fallback = storedValue::classification(QStringView());
        auto quoted = [](ActivityClassification c) { return u'\'' + toRawValue(c) + u'\''; };
        if (*filter.classification == fallback) {
            QStringList others;
            for (const auto c : allCases<ActivityClassification>()) {
                if (c != fallback)
                    others << QStringLiteral("classificationRawValue <> ") + quoted(c);
            }
            // With a fallback X and other cases Y and Z this gives (classificationRawValue IS NULL
            // OR (classificationRawValue <> 'Y' AND classificationRawValue <> 'Z')). The NULL test
            // is needed because comparing NULL with <> is never true, and such rows would be lost.
            // Unknown texts pass as well and are left to matches().
            terms << QStringLiteral("(classificationRawValue IS NULL OR (%1))").arg(others.join(u" AND "));
        } else {
            // Numbers and blobs stay in the result, since their reading is not settled here. A
            // NULL row drops out: the equality gives NULL and typeof gives 'null', so the
            // condition is not true, which is right because NULL reads as the fallback.
            terms << QStringLiteral("(classificationRawValue = %1 "
                                    "OR typeof(classificationRawValue) NOT IN ('text', 'null'))")
                         .arg(quoted(*filter.classification));
        }
    }
    // IS NOT counts NULL as different from 1, so a row without a value is kept; with <> it would
    // be dropped.
    if (filter.withInputOnly)
        terms << QStringLiteral("isInactive IS NOT 1");
    // The classification terms carry their own parentheses, so the AND added here cannot split
    // their OR. A filter that asks for nothing gives an empty text.
    return terms.join(QStringLiteral(" AND "));
}

} // namespace

namespace storeSchema {

// The row key comes first, so the type's column at index i stands at position i + 1 of the result.
// Code that reads rows by position relies on this.
QString columnList(const TypeInfo& info)
{
    QStringList names {rowColumn};
    for (const auto& c : info.columns)
        names << QString::fromLatin1(c.name);
    return names.join(u", ");
}

// The tables are created without IF NOT EXISTS, so these statements fit only a store that does not
// have them yet.
QStringList statements()
{
    QStringList out;
    for (const auto& info : ModelContextPrivate::typeInfos()) {
        // In SQLite an INTEGER PRIMARY KEY is the rowid itself, so lookups and ordering by row key
        // need no extra index. Other queries here spell the column persistentID, and rowColumn has
        // to name the same one.
        QStringList defs {rowColumn + QStringLiteral(" INTEGER PRIMARY KEY")};
        for (const auto& c : info.columns) {
            QString def = QString::fromLatin1(c.name) + u' ' + c.declaration;
            // UNIQUE also creates the index that byKeyQuery and storedKeysQuery search.
            if (info.keyColumn && qstrcmp(info.keyColumn, c.name) == 0)
                def += QStringLiteral(" UNIQUE");
            defs << def;
        }
        // A PDF is unique within its session, not across the store: the same
        // PDF seen in two sessions has one identity in each.
        if (info.type == RecordType::localPDFIdentity)
            defs << QStringLiteral("UNIQUE (session, id)");
        out << QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1String(info.table), defs.join(u", "));
    }
    out << QStringLiteral("CREATE TABLE StoreMetadata (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    return out;
}

// These can be run again on an existing store. In the two child indexes a session's entries lie in
// order of start, and SQLite ends each entry with the rowid, so segments come out by startDate,
// persistentID without a sort.
QStringList indexStatements()
{
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS StudySession_startDate ON StudySession (startDate)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ActivitySegment_session ON ActivitySegment (session, startDate)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ConfirmedNoInputInterval_session "
                       "ON ConfirmedNoInputInterval (session, startDate)"),
    };
}

// Three tables times three events give nine names, such as ActivitySegment_forgetFiguresOnUpdate.
// They must match the names keptFiguresStatements puts into its triggers, which builds them from
// the same pattern separately.
QStringList keptFiguresTriggers()
{
    QStringList names;
    for (const char* table : {"StudySession", "ActivitySegment", "ConfirmedNoInputInterval"}) {
        for (const char* event : {"Insert", "Update", "Delete"})
            names << QStringLiteral("%1_forgetFiguresOn%2").arg(QLatin1String(table), QLatin1String(event));
    }
    return names;
}

// Returns the table first and then the nine triggers that delete from it. With session alone as
// primary key, a session has at most one row of figures, whatever its revision.
QStringList keptFiguresStatements()
{
    QStringList out {
        QStringLiteral("CREATE TABLE IF NOT EXISTS SessionFigures ("
                       "session INTEGER PRIMARY KEY, revision TEXT NOT NULL, figures BLOB NOT NULL)")};
    // The session's own row key, or the one its child names before and after the write.
    for (const auto& [table, key] : {std::pair {"StudySession", "persistentID"},
             std::pair {"ActivitySegment", "session"}, std::pair {"ConfirmedNoInputInterval", "session"}}) {
        // An update has to name both owners: moving a segment from session 4 to session 9 gives
        // the key list OLD.session, NEW.session and drops the figures of both. A child without a
        // session contributes NULL, which matches no row.
        for (const auto& [event, rows] : {std::pair {"Insert", "NEW.%1"},
                 std::pair {"Update", "OLD.%1, NEW.%1"}, std::pair {"Delete", "OLD.%1"}}) {
            const QString keys = QString::fromLatin1(rows).arg(QLatin1String(key));
            // The trigger's name keeps the event as written, such as Insert, while the upper-case
            // form serves as the SQL keyword.
            out << QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_forgetFiguresOn%2 AFTER %3 ON %1 "
                                  "BEGIN DELETE FROM SessionFigures WHERE session IN (%4); END")
                       .arg(QLatin1String(table), QLatin1String(event), QString::fromLatin1(event).toUpper(),
                           keys);
        }
    }
    return out;
}

QString allRowsQuery(const TypeInfo& info)
{
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY persistentID")
        .arg(columnList(info), QLatin1String(info.table));
}

// The span includes its first bound and excludes its second, so a session starting exactly where
// two adjoining spans meet is read in only one of them.
QString sessionsStartingQuery()
{
    const auto& info = ModelContextPrivate::typeInfos()[std::size_t(RecordType::studySession)];
    return QStringLiteral("SELECT %1 FROM StudySession WHERE startDate >= ? AND startDate < ? "
                          "ORDER BY persistentID")
        .arg(columnList(info));
}

QString byRowQuery(const TypeInfo& info)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE persistentID = ?")
        .arg(columnList(info), QLatin1String(info.table));
}

// Needs a type with a key column; indexedQueries checks for that before calling it.
QString byKeyQuery(const TypeInfo& info)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
        .arg(columnList(info), QLatin1String(info.table), QLatin1String(info.keyColumn));
}

// The number of placeholders is fixed, so one prepared statement serves every batch; with
// keysPerLookup at 3 the list would be IN (?, ?, ?). More keys than that have to be split over
// several runs, and a spare place bound to NULL matches nothing. Each result row holds the key
// first, then its row key.
QString storedKeysQuery(const TypeInfo& info)
{
    QStringList marks;
    for (int i = 0; i < keysPerLookup; ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 IN (%4)")
        .arg(QLatin1String(info.keyColumn), rowColumn, QLatin1String(info.table), marks.join(u", "));
}

// Only for types with a session link: the others have neither a session column nor a child order.
QString childrenQuery(const TypeInfo& info)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE session = ? ORDER BY %3")
        .arg(columnList(info), QLatin1String(info.table), QLatin1String(info.childOrder));
}

// With no columns asked for, the row key is selected instead, which keeps the SQL valid and still
// yields one row per segment.
QString segmentFieldsQuery(const QStringList& columns)
{
    const auto& info = ModelContextPrivate::typeInfos()[std::size_t(RecordType::activitySegment)];
    return QStringLiteral("SELECT %1 FROM ActivitySegment WHERE session = ? ORDER BY %2")
        .arg(columns.isEmpty() ? rowColumn : columns.join(u", "), QLatin1String(info.childOrder));
}

// The session's key is at position 0 and the requested columns start at 1. As rows are sorted by
// session first, a reader can tell that a session's segments are complete when the key changes.
QString allSegmentFieldsQuery(const QStringList& columns)
{
    const auto& info = ModelContextPrivate::typeInfos()[std::size_t(RecordType::activitySegment)];
    return QStringLiteral("SELECT %1 FROM ActivitySegment WHERE session IS NOT NULL ORDER BY session, %2")
        .arg((QStringList {QStringLiteral("session")} + columns).join(u", "), QLatin1String(info.childOrder));
}

// BETWEEN includes both ends, so neighbouring spans must not share a key: 1 to 100 is followed by
// 101 to 200. Segments without a session fall out by themselves, as NULL lies in no span.
QString segmentFieldsOfSessionSpanQuery(const QStringList& columns)
{
    const auto& info = ModelContextPrivate::typeInfos()[std::size_t(RecordType::activitySegment)];
    return QStringLiteral("SELECT %1 FROM ActivitySegment WHERE session BETWEEN ? AND ? ORDER BY session, %2")
        .arg((QStringList {QStringLiteral("session")} + columns).join(u", "), QLatin1String(info.childOrder));
}

// Three fixed columns come first, so the requested ones start at position 3. There is no ORDER BY
// and rows without a session are not excluded, so the caller must handle both. The condition only
// thins out the rows; matches() still has to decide on each one.
QString filteredSegmentFieldsQuery(const QStringList& columns, const SegmentReadFilter& filter)
{
    QString sql = QStringLiteral("SELECT session, persistentID, startDate%1 FROM ActivitySegment")
                      .arg(columns.isEmpty() ? QString() : QStringLiteral(", ") + columns.join(u", "));
    if (const QString condition = storeCondition(filter); !condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    return sql;
}

// Lists the queries that are expected to use an index, each with a readable name. The third value
// is false where sorting the rows found is acceptable.
std::vector<IndexedQuery> indexedQueries()
{
    const auto& infos = ModelContextPrivate::typeInfos();
    std::vector<IndexedQuery> out;
    // Row order, as every list of sessions is read before it is sorted by
    // start: a span's few rows are sorted for it.
    out.push_back({QStringLiteral("sessions starting in a span"), sessionsStartingQuery(), false});
    for (const auto& info : infos) {
        out.push_back({QLatin1String(info.table) + QStringLiteral(" by row"), byRowQuery(info)});
        if (info.keyColumn)
            out.push_back({QLatin1String(info.table) + QStringLiteral(" by key"), byKeyQuery(info)});
        // A session's few PDF identities are sorted by their creation.
        if (info.link)
            out.push_back({QLatin1String(info.table) + QStringLiteral(" of a session"), childrenQuery(info),
                info.type != RecordType::localPDFIdentity});
    }
    // The session column is left out because the queries over several sessions put it first
    // themselves and would otherwise select it twice.
    QStringList segmentColumns;
    for (const auto& c : infos[std::size_t(RecordType::activitySegment)].columns) {
        if (qstrcmp(c.name, "session") != 0)
            segmentColumns << QString::fromLatin1(c.name);
    }
    out.push_back({QStringLiteral("segment values of a session"), segmentFieldsQuery(segmentColumns)});
    // Every segment, but in the index's order: sorting a whole store's
    // segments first would cost more than reading them.
    out.push_back({QStringLiteral("segment values of every session"), allSegmentFieldsQuery(segmentColumns)});
    out.push_back({QStringLiteral("segment values of a span of sessions"),
        segmentFieldsOfSessionSpanQuery(segmentColumns)});
    return out;
}

} // namespace storeSchema
