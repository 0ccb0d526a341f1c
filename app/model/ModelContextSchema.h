#pragma once

// Internal to the model library: the tables, columns and indexes of the
// store, all derived from the type table.

#include "app/model/ModelContextPrivate.h"

#include <QString>
#include <QStringList>

namespace storeSchema {

// Every table's integer primary key.
inline const QString rowColumn = QStringLiteral("persistentID");

// The row key and every column of a type, in table order, for a SELECT.
QString columnList(const TypeInfo& info);

// The statements that create an empty store.
QStringList statements();

} // namespace storeSchema
