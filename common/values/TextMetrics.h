#pragma once

#include <QString>
#include <QStringView>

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

// A name from outside the sentence (a subject, a goal, a template or an application name) set in a
// composed text: wrapped in the left-to-right isolate U+2066 and the pop directional isolate U+2069,
// so that a right-to-left name keeps its own order and leaves the words and numbers round it where
// they are, and a name mixing both directions reads as it reads on its own (the app lays its texts
// out left to right). Only for texts composed to be shown: stored values, exported files and copies
// of stored values keep the name as it is.
// An empty text stays empty.
QString isolated(const QString& s);

// A count in decimal digits and the noun that agrees with it: the singular
// for exactly 1, the plural for every other count ("1 session", "0 sessions",
// "2 sessions").
QString counted(qint64 count, QStringView singular, QStringView plural);
// The noun alone, as counted() chooses it.
QString countNoun(qint64 count, QStringView singular, QStringView plural);

} // namespace text
