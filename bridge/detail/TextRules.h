#pragma once

#include <QString>
#include <QStringView>

// Character-level rules on untrusted texts. Lengths are UTF-8 bytes; a control
// character is U+0000 to U+001F, U+007F or U+0080 to U+009F.
namespace bridge::detail {

// UTF-8 length without converting. Texts decoded from JSON hold no lone
// surrogates; one would count as the 3 bytes of its replacement.
inline qsizetype utf8Length(QStringView s)
{
    qsizetype n = 0;
    const qsizetype size = s.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80)
            n += 1;
        else if (c < 0x800)
            n += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            ++i;
        } else
            n += 3;
    }
    return n;
}

inline bool isControlCharacter(char16_t c)
{
    return c <= 0x1F || (c >= 0x7F && c <= 0x9F);
}

inline bool containsControlCharacter(QStringView s)
{
    for (const QChar c : s) {
        if (isControlCharacter(c.unicode()))
            return true;
    }
    return false;
}

// Unicode white space and line breaks removed at both ends.
inline QString trimmedText(const QString& s)
{
    return s.trimmed();
}

} // namespace bridge::detail
