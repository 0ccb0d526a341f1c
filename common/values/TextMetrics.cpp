#include "common/values/TextMetrics.h"

#include <QTextBoundaryFinder>

namespace text {

qsizetype graphemeCount(const QString& s)
{
    if (s.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype count = 0;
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

} // namespace text
