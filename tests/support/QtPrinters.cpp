/*
 * Writes Qt values and Date to a stream for test failure messages. The string and byte overloads
 * go through printQuoted, which escapes what would not show; the date and time overloads name an
 * invalid value instead of printing an empty text. QVariant adds its type name and passes its text
 * on to the QString overload.
 */
#include "tests/support/QtPrinters.h"

#include <cmath>
#include <cstdio>
#include <ostream>

namespace {

// Quoted, with quotes, backslashes and control characters escaped so that a
// difference in white space or an invisible byte shows.
void printQuoted(const QByteArray& utf8, std::ostream* os)
{
    *os << '"';
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            *os << "\\\"";
            break;
        case '\\':
            *os << "\\\\";
            break;
        case '\n':
            *os << "\\n";
            break;
        case '\r':
            *os << "\\r";
            break;
        case '\t':
            *os << "\\t";
            break;
        default:
            // Tested as an unsigned byte: where char is signed, UTF-8 bytes from 0x80 up would be
            // negative and count as below 0x20. Byte 0x1B prints as \x1B, while the bytes of "é"
            // pass through unchanged.
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                *os << escaped;
            } else {
                *os << c;
            }
        }
    }
    *os << '"';
}

} // namespace

void PrintTo(const QString& text, std::ostream* os)
{
    // Qt compares a null and an empty QString as equal, so the difference is shown here.
    if (text.isNull())
        *os << "null QString";
    else
        printQuoted(text.toUtf8(), os);
}

void PrintTo(QStringView text, std::ostream* os)
{
    printQuoted(text.toUtf8(), os);
}

void PrintTo(QLatin1String text, std::ostream* os)
{
    printQuoted(QString(text).toUtf8(), os);
}

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    // Bytes are shown as they are (UTF-8 reads as text), invisible ones escaped.
    printQuoted(bytes, os);
}

void PrintTo(QChar character, std::ostream* os)
{
    *os << '\'' << QString(character).toStdString() << "' (U+"
        << QString::number(character.unicode(), 16).toUpper().rightJustified(4, u'0').toStdString() << ')';
}

void PrintTo(const QUuid& id, std::ostream* os)
{
    *os << id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

void PrintTo(const QDate& date, std::ostream* os)
{
    *os << (date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("invalid QDate"));
}

void PrintTo(const QTime& time, std::ostream* os)
{
    *os << (time.isValid() ? time.toString(Qt::ISODateWithMs).toStdString() : std::string("invalid QTime"));
}

void PrintTo(const QDateTime& moment, std::ostream* os)
{
    *os << (moment.isValid() ? moment.toString(Qt::ISODateWithMs).toStdString()
                             : std::string("invalid QDateTime"));
}

void PrintTo(const QVariant& value, std::ostream* os)
{
    if (!value.isValid()) {
        *os << "QVariant()";
        return;
    }
    *os << "QVariant(" << value.typeName() << ", ";
    // Goes by whether the type converts to text: the int 5 prints as QVariant(int, "5"), a type
    // without a conversion as its name and dots.
    if (value.canConvert<QString>())
        PrintTo(value.toString(), os);
    else
        *os << "...";
    *os << ')';
}

void PrintTo(const Date& date, std::ostream* os)
{
    // The stored seconds decide equality, so they come first, in full.
    char seconds[40];
    // 17 significant digits tell any two different doubles apart; 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(seconds, sizeof seconds, "%.17g", date.secondsSinceReferenceDate());
    *os << "Date(" << seconds;
    // 1e11 seconds is about 3,169 years. Beyond that, and for infinity or NaN, the seconds stand
    // alone without a calendar time.
    if (date.isFinite() && std::abs(date.secondsSinceReferenceDate()) < 1e11)
        *os << " = " << date.toIso8601(true).toStdString();
    *os << ')';
}
