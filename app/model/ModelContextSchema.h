#pragma once

// Internal to the model library: the tables, columns and indexes of the
// store, all derived from the type table.

#include "app/model/ModelContextPrivate.h"

#include <QString>
#include <QStringList>
#include <vector>

struct SegmentReadFilter;

namespace storeSchema {

// Every table's integer primary key.
inline const QString rowColumn = QStringLiteral("persistentID");

// The row key and every column of a type, in table order, for a SELECT.
QString columnList(const TypeInfo& info);

// The statements that create an empty store's tables.
QStringList statements();

// The indexes the reads below rely on, each created unless it exists: run
// at every opening, so that a store written before an index was added gains it.
QStringList indexStatements();

// The table of figures kept beside the sessions (ModelContext::keepSessionFigures)
// and the triggers that drop a session's figures with every write to the
// session, its segments or its no-input labels, whichever path makes it.
// Each is a no-op when present; run at every opening.
QStringList keptFiguresStatements();
// The triggers those statements create: kept figures are read only while
// the store holds every one of them.
QStringList keptFiguresTriggers();

// The queries the context reads with. Each selects the row key and then the
// type's columns in table order, unless it names its columns.
QString allRowsQuery(const TypeInfo& info);
QString sessionsStartingQuery(); // bound: from, before
QString byRowQuery(const TypeInfo& info); // bound: the row key
QString byKeyQuery(const TypeInfo& info); // bound: the key text
QString childrenQuery(const TypeInfo& info); // bound: the session's row key, in child order
// The stored keys among keysPerLookup bound key texts (unbound ones are NULL
// and match nothing), each with its row key.
inline constexpr int keysPerLookup = 128;
QString storedKeysQuery(const TypeInfo& info);
// The named segment columns of one session's segments, in the order that
// session's list loads in (only the row key when none is named).
QString segmentFieldsQuery(const QStringList& columns);
// The session's row key and the named columns of every segment that has a
// session, session by session, each in the order its list loads in.
QString allSegmentFieldsQuery(const QStringList& columns);
// The same for the sessions whose row keys lie between two bound values.
QString segmentFieldsOfSessionSpanQuery(const QStringList& columns);
// The session's row key, the row key, the start and the named columns of
// every segment the filter does not surely rule out, in the order the table
// keeps them: a scan of the table, as the index would give the same rows
// more slowly.
QString filteredSegmentFieldsQuery(const QStringList& columns, const SegmentReadFilter& filter);

// The queries that must find their rows through an index, never by scanning
// a whole table; most also take their order from the index instead of
// sorting what they found.
struct IndexedQuery
{
    QString name;
    QString sql;
    bool orderedByIndex = true;
};
std::vector<IndexedQuery> indexedQueries();

} // namespace storeSchema
