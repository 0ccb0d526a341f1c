#pragma once

#include <QString>

namespace bridge {

// True for a code point whose Unicode Numeric_Type is Decimal, Digit or
// Numeric: "7", "٣", "Ⅻ", "½", "四".
bool isUnicodeNumeric(char32_t codePoint);

// A version text of an extension or of the host: 1 to 32 user-perceived
// characters, each a full stop or numeric by its first code point ("1.2.3",
// "7", "."). It guards readiness pings and readiness files in both programs.
bool isValidVersionText(const QString& text);

} // namespace bridge
