#include "app/format/TimeStyle.h"

#include "common/values/Date.h"

#include <QDateTime>

namespace timeStyle {

namespace {

QTime timeOf(Date moment, const QTimeZone& zone)
{
    if (!moment.isFinite())
        return {};
    return moment.toQDateTime().toTimeZone(zone).time();
}

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Copies the quoted literal that opens at `open` (an unclosed one runs to
// the end) and returns the index of its last character.
qsizetype copyQuotedLiteral(const QString& format, qsizetype open, QString& out)
{
    const qsizetype close = format.indexOf(u'\'', open + 1);
    const qsizetype end = close < 0 ? format.size() - 1 : close;
    out += QStringView(format).mid(open, end - open + 1);
    return end;
}

} // namespace

QString shortTimeFormat(const QLocale& locale)
{
    // Seconds ("s", "ss") and fractions ("z", "zzz") go with the separator
    // that ties them to the minutes (":", "." or a space); quoted literals
    // are copied untouched.
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString out;
    out.reserve(format.size());
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            i = copyQuotedLiteral(format, i, out);
            continue;
        }
        if (c == u's' || c == u'z') {
            while (i + 1 < format.size() && (format.at(i + 1) == u's' || format.at(i + 1) == u'z'))
                ++i;
            while (!out.isEmpty() && (out.back() == u':' || out.back() == u'.' || isSpace(out.back())))
                out.chop(1);
            continue;
        }
        out += c;
    }
    return out;
}

QString shortTime(QTime time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    return locale.toString(time, shortTimeFormat(locale));
}

QString mediumTimeFormat(const QLocale& locale)
{
    // Qt's long time format is the medium one plus the zone ("h:mm:ss AP t",
    // "t HH:mm:ss", "H:mm:ss (t)"); the zone field is dropped with whatever
    // only separated or enclosed it. Quoted literals are copied untouched.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    out.reserve(format.size());
    bool droppedZone = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            i = copyQuotedLiteral(format, i, out);
            continue;
        }
        if (c == u't') {
            while (i + 1 < format.size() && format.at(i + 1) == u't')
                ++i;
            droppedZone = true;
            // "(t)": the brackets went with the zone.
            if (out.endsWith(u'(') && i + 1 < format.size() && format.at(i + 1) == u')') {
                out.chop(1);
                ++i;
            }
            // The space before the zone, else the one after it.
            if (!out.isEmpty() && isSpace(out.back())) {
                out.chop(1);
            } else {
                while (i + 1 < format.size() && isSpace(format.at(i + 1)))
                    ++i;
            }
            continue;
        }
        out += c;
    }
    return droppedZone ? out.trimmed() : out;
}

QString mediumTime(QTime time, const QLocale& locale)
{
    if (!time.isValid())
        return {};
    return locale.toString(time, mediumTimeFormat(locale));
}

QString shortTime(Date moment, const QLocale& locale, const QTimeZone& zone)
{
    return shortTime(timeOf(moment, zone), locale);
}

QString mediumTime(Date moment, const QLocale& locale, const QTimeZone& zone)
{
    return mediumTime(timeOf(moment, zone), locale);
}

} // namespace timeStyle
