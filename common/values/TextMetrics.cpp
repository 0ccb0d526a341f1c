/*
 * Measures, cuts and tidies user texts: the grapheme functions step through QTextBoundaryFinder
 * boundaries, and the others rely on QString and compose phrases for display.
 */
#include "common/values/TextMetrics.h"

#include <QTextBoundaryFinder>

namespace text {

qsizetype graphemeCount(const QString& s)
{
    if (s.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype count = 0;
    // The finder starts at position 0, so each step ends one cluster and the number of steps is
    // the count.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& s, qsizetype count)
{
    if (count <= 0)
        return QString();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype seen = 0;
    qsizetype pos = 0;
    // pos is the end of the last cluster counted, so the cut falls between clusters; running out
    // of boundaries first means the whole text fits.
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            return s;
        pos = next;
        ++seen;
    }
    return s.left(pos);
}

qsizetype utf8ByteCount(const QString& s)
{
    return s.toUtf8().size();
}

QString trimmed(const QString& s)
{
    return s.trimmed();
}

QString collapsedWhitespace(const QString& s)
{
    return s.simplified();
}

QString isolated(const QString& s)
{
    if (s.isEmpty())
        return s;
    return QChar(0x2066) + s + QChar(0x2069);
}

QString countNoun(qint64 count, QStringView singular, QStringView plural)
{
    return (count == 1 ? singular : plural).toString();
}

QString counted(qint64 count, QStringView singular, QStringView plural)
{
    return QString::number(count) + u' ' + countNoun(count, singular, plural);
}

} // namespace text
