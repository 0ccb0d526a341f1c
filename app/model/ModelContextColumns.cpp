#include "app/model/ModelContextColumns.h"

#include "app/model/StudySession.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <array>
#include <limits>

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
std::optional<QUuid> uuidFromText(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    const char16_t* p = text.utf16();
    std::array<quint8, 16> bytes {};
    std::size_t byte = 0;
    for (int i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (p[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int hi = hexDigit(p[i]);
        const int lo = hexDigit(p[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        bytes[byte++] = quint8(hi << 4 | lo);
        i += 2;
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), 16));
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

} // namespace storeColumns
