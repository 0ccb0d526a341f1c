#pragma once

// Internal to the model library: each kind of stored field to its database
// value and back, and the column declaration it is stored with.

#include "app/model/SessionLink.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <array>
#include <memory>
#include <optional>
#include <type_traits>

struct sqlite3_stmt;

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

// The texts one result column read lately. A text that repeats from row to
// row (an application name, a classification) is then shared with the rows
// before instead of being built again for each.
class TextCache
{
public:
    // The text of these UTF-8 bytes when they are all below 0x80 (and so
    // read the same in every encoding), else null.
    QString ascii(const char* bytes, int size);

private:
    struct Slot
    {
        QByteArray bytes;
        QString text;
    };
    // Sets of four slots chosen by the bytes' hash; a miss replaces the
    // set's slots in turn.
    static constexpr std::size_t ways = 4;
    std::array<Slot, 64> m_slots;
    std::array<quint8, 64 / ways> m_next {};
    // The slot that answered last: columns often repeat the row before.
    std::size_t m_last = 0;
};

// The current row of a statement stepped through SQLite's C interface, with
// a text cache per result column, made when the column first reads a text.
struct StatementRow
{
    sqlite3_stmt* statement = nullptr;
    std::unique_ptr<TextCache>* texts = nullptr;
};

// Result column `column` of the row into a stored field: exactly the value
// fromV gives for what Qt's SQLite driver reads from that column, without
// the QVariant where the value has the storage class the column declares.
void fromRow(const StatementRow& row, int column, QString& out);
void fromRow(const StatementRow& row, int column, std::optional<QString>& out);
void fromRow(const StatementRow& row, int column, double& out);
void fromRow(const StatementRow& row, int column, std::optional<double>& out);
void fromRow(const StatementRow& row, int column, Date& out);
void fromRow(const StatementRow& row, int column, std::optional<Date>& out);
void fromRow(const StatementRow& row, int column, QUuid& out);
void fromRow(const StatementRow& row, int column, std::optional<QUuid>& out);
void fromRow(const StatementRow& row, int column, bool& out);
void fromRow(const StatementRow& row, int column, std::optional<int>& out);
void fromRow(const StatementRow& row, int column, SessionLink& out);

// What Qt's SQLite driver makes of result column `column` of the row.
QVariant driverValue(sqlite3_stmt* statement, int column);

// Binds `value` to parameter `index` (from 1) the way Qt's SQLite driver
// binds a QSqlQuery's value, so that a row written through SQLite's C
// interface holds exactly what the driver would have stored. A text is
// bound without a copy: `value` must outlive the statement's step. SQLite's
// result code.
int bindAsDriver(sqlite3_stmt* statement, int index, const QVariant& value);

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
