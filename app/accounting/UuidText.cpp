/*
 * Writes the fields of a UUID as hex digits straight into one preallocated string, grouped
 * 8-4-4-4-12.
 */
#include "app/accounting/UuidText.h"

namespace accounting {

namespace {

// Moves the caller's pointer past what it writes, highest digit first: 0x2F with two digits shifts
// by 4, then 0.
void writeHex(QChar*& out, unsigned value, int digitCount)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int shift = (digitCount - 1) * 4; shift >= 0; shift -= 4)
        *out++ = QLatin1Char(digits[(value >> shift) & 0x0F]);
}

} // namespace

QString upperUuidText(const QUuid& id)
{
    // Starts uninitialised, so the 32 digits and 4 hyphens below must fill all 36 places.
    QString text(36, Qt::Uninitialized);
    QChar* out = text.data();
    writeHex(out, id.data1, 8);
    *out++ = QLatin1Char('-');
    writeHex(out, id.data2, 4);
    *out++ = QLatin1Char('-');
    writeHex(out, id.data3, 4);
    *out++ = QLatin1Char('-');
    writeHex(out, id.data4[0], 2);
    writeHex(out, id.data4[1], 2);
    *out++ = QLatin1Char('-');
    for (int i = 2; i < 8; ++i)
        writeHex(out, id.data4[i], 2);
    return text;
}

} // namespace accounting
