#pragma once

#include <QString>

// Lengths of user texts count user-perceived characters (grapheme clusters);
// byte limits count UTF-8 bytes.
namespace text {

qsizetype graphemeCount(const QString& s);

// The first `count` grapheme clusters of `s` (all of it when shorter).
QString graphemePrefix(const QString& s, qsizetype count);

qsizetype utf8ByteCount(const QString& s);

// Trims white space and line breaks at both ends (Unicode white space).
QString trimmed(const QString& s);

// Collapses every run of white space and line breaks into one blank and trims.
QString collapsedWhitespace(const QString& s);

} // namespace text
