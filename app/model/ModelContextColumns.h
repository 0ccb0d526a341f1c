#pragma once

// Internal to the model library: each kind of stored field to its database
// value and back, and the column declaration it is stored with.

#include "app/model/SessionLink.h"
#include "common/values/Date.h"

#include <QString>
#include <QUuid>
#include <QVariant>
#include <optional>
#include <type_traits>

namespace storeColumns {

// Stored values to database values and back. Text that is required is never
// written as NULL (an empty text stays an empty text). SQLite keeps NaN as
// NULL, so real columns allow NULL and a required real reads NULL as NaN.
QVariant toV(const QString& s);
QVariant toV(const std::optional<QString>& s);
QVariant toV(double v);
QVariant toV(const std::optional<double>& v);
QVariant toV(Date d);
QVariant toV(const std::optional<Date>& d);
QVariant toV(const QUuid& u);
QVariant toV(const std::optional<QUuid>& u);
QVariant toV(bool b);
QVariant toV(const std::optional<int>& v);
QVariant toV(const SessionLink& link);

void fromV(const QVariant& v, QString& out);
void fromV(const QVariant& v, std::optional<QString>& out);
void fromV(const QVariant& v, double& out);
void fromV(const QVariant& v, std::optional<double>& out);
void fromV(const QVariant& v, Date& out);
void fromV(const QVariant& v, std::optional<Date>& out);
void fromV(const QVariant& v, QUuid& out);
void fromV(const QVariant& v, std::optional<QUuid>& out);
void fromV(const QVariant& v, bool& out);
void fromV(const QVariant& v, std::optional<int>& out);
void fromV(const QVariant& v, SessionLink& out);

template<typename V> QString declarationFor()
{
    if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, QUuid>)
        return QStringLiteral("TEXT NOT NULL");
    else if constexpr (std::is_same_v<V, std::optional<QString>> || std::is_same_v<V, std::optional<QUuid>>)
        return QStringLiteral("TEXT");
    else if constexpr (std::is_same_v<V, bool>)
        return QStringLiteral("INTEGER NOT NULL");
    else if constexpr (std::is_same_v<V, std::optional<int>>)
        return QStringLiteral("INTEGER");
    else if constexpr (std::is_same_v<V, SessionLink>)
        return QStringLiteral("INTEGER REFERENCES StudySession(persistentID) ON DELETE CASCADE");
    else
        return QStringLiteral("REAL");
}

} // namespace storeColumns
