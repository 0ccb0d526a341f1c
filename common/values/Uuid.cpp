/*
 * Converts UUIDs to and from plain 36-character text. Writing goes field by field through text36,
 * where the digit table decides the case; reading checks the shape strictly before QUuid parses,
 * so other forms that Qt accepts, such as braces, are refused.
 */
#include "common/values/Uuid.h"

namespace uuid {

namespace {

// Writes the most significant digit first and moves the caller's pointer on: 0x2C with two digits
// uses shifts 4 and 0, giving '2' then 'C'.
void writeHex(QChar*& out, unsigned value, int digitCount, const char* digits)
{
    for (int shift = (digitCount - 1) * 4; shift >= 0; shift -= 4)
        *out++ = QLatin1Char(digits[(value >> shift) & 0x0F]);
}

// Written directly rather than through QUuid::toString and a case change: the
// accounting turns every segment's identifier into text on each tick.
QString text36(const QUuid& id, const char* digits)
{
    // The 32 digits and 4 hyphens below fill the 36 characters exactly, so none stays
    // uninitialised.
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    writeHex(out, id.data1, 8, digits);
    *out++ = QLatin1Char('-');
    writeHex(out, id.data2, 4, digits);
    *out++ = QLatin1Char('-');
    writeHex(out, id.data3, 4, digits);
    *out++ = QLatin1Char('-');
    writeHex(out, id.data4[0], 2, digits);
    writeHex(out, id.data4[1], 2, digits);
    *out++ = QLatin1Char('-');
    for (int i = 2; i < 8; ++i)
        writeHex(out, id.data4[i], 2, digits);
    return text;
}

} // namespace

QString toText(const QUuid& id)
{
    return text36(id, "0123456789ABCDEF");
}

QString toLowerText(const QUuid& id)
{
    return text36(id, "0123456789abcdef");
}

QUuid create()
{
    return QUuid::createUuid();
}

QString createText()
{
    return toText(create());
}

static bool hasUuidShape(const QString& text)
{
    if (text.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                       || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                       || (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

std::optional<QUuid> parse(const QString& text)
{
    if (!hasUuidShape(text))
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString reports failure as a null UUID, so a null result counts only when the text spells
    // the nil UUID.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

bool isCanonicalText(const QString& text)
{
    return hasUuidShape(text) && text == text.toUpper();
}

} // namespace uuid
