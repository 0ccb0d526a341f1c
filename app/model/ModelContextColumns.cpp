#include "app/model/ModelContextColumns.h"

#include "app/model/StudySession.h"
#include "common/values/Uuid.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <sqlite3.h>

namespace storeColumns {

namespace {

// The value of a hexadecimal digit in either case, or -1.
int hexDigit(char16_t c)
{
    static constexpr auto table = [] {
        std::array<qint8, 128> t {};
        t.fill(-1);
        for (int i = 0; i < 10; ++i)
            t[std::size_t('0' + i)] = qint8(i);
        for (int i = 0; i < 6; ++i) {
            t[std::size_t('a' + i)] = qint8(10 + i);
            t[std::size_t('A' + i)] = qint8(10 + i);
        }
        return t;
    }();
    return c < 128 ? table[c] : -1;
}

// The stored 36-character form read straight from its characters: the same
// texts uuid::parse accepts, without building Qt's braced form first (every
// row read carries at least one identifier).
template<typename Char> std::optional<QUuid> uuidFromChars(const Char* p, qsizetype size)
{
    if (size != 36)
        return std::nullopt;
    std::array<quint8, 16> bytes {};
    std::size_t byte = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (p[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigit(char16_t(p[i]));
        const int lo = hexDigit(char16_t(p[i + 1]));
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[byte++] = quint8(hi << 4 | lo);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), 16));
}

std::optional<QUuid> uuidFromText(QStringView text)
{
    return uuidFromChars(text.utf16(), text.size());
}

std::optional<QUuid> uuidFromV(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QString>())
        return uuidFromText(*static_cast<const QString*>(v.constData()));
    return uuid::parse(v.toString());
}

} // namespace

QVariant toV(const QString& s)
{
    static const QString empty = QString::fromLatin1("", 0);
    return s.isNull() ? QVariant(empty) : QVariant(s);
}
QVariant toV(const std::optional<QString>& s)
{
    return s ? toV(*s) : QVariant(QMetaType::fromType<QString>());
}
QVariant toV(double v)
{
    return QVariant(v);
}
QVariant toV(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}
QVariant toV(Date d)
{
    return QVariant(d.secondsSinceReferenceDate());
}
QVariant toV(const std::optional<Date>& d)
{
    return d ? toV(*d) : QVariant(QMetaType::fromType<double>());
}
QVariant toV(const QUuid& u)
{
    return QVariant(uuid::toText(u));
}
QVariant toV(const std::optional<QUuid>& u)
{
    return u ? toV(*u) : QVariant(QMetaType::fromType<QString>());
}
QVariant toV(bool b)
{
    return QVariant(b ? 1 : 0);
}
QVariant toV(const std::optional<int>& v)
{
    return v ? QVariant(qlonglong(*v)) : QVariant(QMetaType::fromType<qlonglong>());
}
QVariant toV(const SessionLink& link)
{
    const auto owner = link.object.lock();
    const qint64 row = owner ? owner->persistentIdentifier() : link.rowId;
    return row != 0 ? QVariant(qlonglong(row)) : QVariant(QMetaType::fromType<qlonglong>());
}

void fromV(const QVariant& v, QString& out)
{
    out = v.toString();
}
void fromV(const QVariant& v, std::optional<QString>& out)
{
    out = v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}
void fromV(const QVariant& v, double& out)
{
    out = v.isNull() ? std::numeric_limits<double>::quiet_NaN() : v.toDouble();
}
void fromV(const QVariant& v, std::optional<double>& out)
{
    out = v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}
void fromV(const QVariant& v, Date& out)
{
    double s;
    fromV(v, s);
    out = Date(s);
}
void fromV(const QVariant& v, std::optional<Date>& out)
{
    out = v.isNull() ? std::nullopt : std::optional<Date>(Date(v.toDouble()));
}

void fromV(const QVariant& v, QUuid& out)
{
    out = uuidFromV(v).value_or(QUuid());
}
void fromV(const QVariant& v, std::optional<QUuid>& out)
{
    out = v.isNull() ? std::nullopt : uuidFromV(v);
}
void fromV(const QVariant& v, bool& out)
{
    out = v.toLongLong() != 0;
}
void fromV(const QVariant& v, std::optional<int>& out)
{
    if (v.isNull()) {
        out = std::nullopt;
        return;
    }
    // A number beyond int must not wrap into a small (known) value: clamp it,
    // so that it stays a value nobody recognises.
    const qlonglong wide = v.toLongLong();
    out = static_cast<int>(
        std::clamp<qlonglong>(wide, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
void fromV(const QVariant& v, SessionLink& out)
{
    out.object.reset();
    out.rowId = v.isNull() ? 0 : v.toLongLong();
}

int bindAsDriver(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // The driver's test for NULL: an empty variant, or a null text or bytes.
    const QMetaType type = value.metaType();
    if (value.isNull()
        || (type == QMetaType::fromType<QString>()
            && static_cast<const QString*>(value.constData())->isNull())
        || (type == QMetaType::fromType<QByteArray>()
            && static_cast<const QByteArray*>(value.constData())->isNull()))
        return sqlite3_bind_null(statement, index);
    switch (type.id()) {
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        return sqlite3_bind_blob(statement, index, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(statement, index, value.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::QString: {
        const auto* text = static_cast<const QString*>(value.constData());
        return sqlite3_bind_text16(
            statement, index, text->utf16(), int(text->size() * qsizetype(sizeof(QChar))), SQLITE_STATIC);
    }
    default: {
        // The stored fields never give another type; the driver writes its text.
        const QString text = value.toString();
        return sqlite3_bind_text16(
            statement, index, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
    }
    }
}

// Reading a row stepped through SQLite's C interface. Each reader takes the
// value straight from SQLite when it has the storage class the column is
// declared with, and otherwise goes through the driver's QVariant and fromV,
// so that both ways give the same value for anything a store may hold.

QVariant driverValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
            sqlite3_column_bytes(statement, column));
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        return QString(reinterpret_cast<const QChar*>(sqlite3_column_text16(statement, column)),
            sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
    }
}

QString TextCache::ascii(const char* bytes, int size)
{
    const auto holds = [&](const Slot& slot) {
        // A slot never used holds a null text.
        return !slot.text.isNull() && slot.bytes.size() == size
            && std::memcmp(slot.bytes.constData(), bytes, std::size_t(size)) == 0;
    };
    if (holds(m_slots[m_last]))
        return m_slots[m_last].text;
    // Stored texts of one column mostly differ in length or at their ends.
    const unsigned hash = size > 0
        ? unsigned(size) * 31u + uchar(bytes[0]) * 7u + uchar(bytes[size / 2]) * 3u + uchar(bytes[size - 1])
        : 0u;
    const std::size_t set = hash % (m_slots.size() / ways);
    Slot* candidates = &m_slots[set * ways];
    for (std::size_t i = 0; i < ways; ++i) {
        if (holds(candidates[i])) {
            m_last = set * ways + i;
            return candidates[i].text;
        }
    }
    unsigned char any = 0;
    for (int i = 0; i < size; ++i)
        any |= uchar(bytes[i]);
    if (any >= 0x80)
        return QString();
    m_last = set * ways + m_next[set];
    Slot& slot = m_slots[m_last];
    m_next[set] = quint8((m_next[set] + 1) % ways);
    slot.bytes = QByteArray(bytes, size);
    // An empty text stays a text (not null), as the driver reads it.
    slot.text = QString::fromLatin1(bytes, size);
    return slot.text;
}

namespace {

// The column's value, taken once: the sqlite3_value_* calls on it read what
// the sqlite3_column_* calls of the same column would (those take the value
// the same way), without taking the connection's lock for each. Statements
// and their rows are only ever used by the thread owning the connection.
sqlite3_value* valueOf(const StatementRow& row, int column)
{
    return sqlite3_column_value(row.statement, column);
}

// A TEXT value as the driver reads it.
QString textOf(const StatementRow& row, int column, sqlite3_value* value)
{
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int size = sqlite3_value_bytes(value);
    if (bytes) {
        auto& texts = row.texts[column];
        if (!texts)
            texts = std::make_unique<TextCache>();
        if (QString text = texts->ascii(bytes, size); !text.isNull())
            return text;
    }
    // Other texts go through SQLite's own UTF-16 form, as the driver's do.
    return QString(reinterpret_cast<const QChar*>(sqlite3_value_text16(value)),
        sqlite3_value_bytes16(value) / int(sizeof(QChar)));
}

template<typename Out> void throughDriver(const StatementRow& row, int column, Out& out)
{
    fromV(driverValue(row.statement, column), out);
}

} // namespace

void fromRow(const StatementRow& row, int column, QString& out)
{
    sqlite3_value* value = valueOf(row, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT:
        out = textOf(row, column, value);
        break;
    case SQLITE_NULL:
        out = QString();
        break;
    default:
        throughDriver(row, column, out);
    }
}

void fromRow(const StatementRow& row, int column, std::optional<QString>& out)
{
    sqlite3_value* value = valueOf(row, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_TEXT:
        out = textOf(row, column, value);
        break;
    case SQLITE_NULL:
        out = std::nullopt;
        break;
    default:
        throughDriver(row, column, out);
    }
}

void fromRow(const StatementRow& row, int column, double& out)
{
    sqlite3_value* value = valueOf(row, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
    case SQLITE_INTEGER:
        out = sqlite3_value_double(value);
        break;
    case SQLITE_NULL:
        out = std::numeric_limits<double>::quiet_NaN();
        break;
    default:
        throughDriver(row, column, out);
    }
}

void fromRow(const StatementRow& row, int column, std::optional<double>& out)
{
    sqlite3_value* value = valueOf(row, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_FLOAT:
    case SQLITE_INTEGER:
        out = sqlite3_value_double(value);
        break;
    case SQLITE_NULL:
        out = std::nullopt;
        break;
    default:
        throughDriver(row, column, out);
    }
}

void fromRow(const StatementRow& row, int column, Date& out)
{
    double seconds;
    fromRow(row, column, seconds);
    out = Date(seconds);
}

void fromRow(const StatementRow& row, int column, std::optional<Date>& out)
{
    std::optional<double> seconds;
    fromRow(row, column, seconds);
    out = seconds ? std::optional<Date>(Date(*seconds)) : std::nullopt;
}

void fromRow(const StatementRow& row, int column, QUuid& out)
{
    sqlite3_value* value = valueOf(row, column);
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return throughDriver(row, column, out);
    // Only 36 ASCII bytes can be a valid identifier, whichever form the text is read in.
    const auto* bytes = sqlite3_value_text(value);
    out = uuidFromChars(bytes, sqlite3_value_bytes(value)).value_or(QUuid());
}

void fromRow(const StatementRow& row, int column, std::optional<QUuid>& out)
{
    sqlite3_value* value = valueOf(row, column);
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return throughDriver(row, column, out);
    const auto* bytes = sqlite3_value_text(value);
    out = uuidFromChars(bytes, sqlite3_value_bytes(value));
}

void fromRow(const StatementRow& row, int column, bool& out)
{
    sqlite3_value* value = valueOf(row, column);
    if (sqlite3_value_type(value) != SQLITE_INTEGER)
        return throughDriver(row, column, out);
    out = sqlite3_value_int64(value) != 0;
}

void fromRow(const StatementRow& row, int column, std::optional<int>& out)
{
    sqlite3_value* value = valueOf(row, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        out = static_cast<int>(std::clamp<sqlite3_int64>(
            sqlite3_value_int64(value), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
        break;
    case SQLITE_NULL:
        out = std::nullopt;
        break;
    default:
        throughDriver(row, column, out);
    }
}

void fromRow(const StatementRow& row, int column, SessionLink& out)
{
    sqlite3_value* value = valueOf(row, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        out.object.reset();
        out.rowId = sqlite3_value_int64(value);
        break;
    case SQLITE_NULL:
        out.object.reset();
        out.rowId = 0;
        break;
    default:
        throughDriver(row, column, out);
    }
}

} // namespace storeColumns
