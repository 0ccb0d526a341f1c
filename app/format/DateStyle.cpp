#include "app/format/DateStyle.h"

namespace dateStyle {

namespace {

// Separators that only tie the weekday to the date ("Monday, 6 May"); a dot
// stays, because it belongs to the field before it in "6." or "2024.".
bool isWeekdaySeparator(QChar c)
{
    return c.isSpace() || c == u',' || c == u'\u060C'; // Arabic comma
}

} // namespace

namespace {

QString withoutWeekday(const QLocale& locale, bool abbreviateMonth)
{
    const QString longFormat = locale.dateFormat(QLocale::LongFormat);
    QString out;
    out.reserve(longFormat.size());
    bool quoted = false;
    bool droppingSeparators = false;
    for (qsizetype i = 0; i < longFormat.size();) {
        const QChar c = longFormat.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            droppingSeparators = false;
            out.append(c);
            ++i;
            continue;
        }
        if (quoted) {
            out.append(c);
            ++i;
            continue;
        }
        if (droppingSeparators && isWeekdaySeparator(c)) {
            ++i;
            continue;
        }
        droppingSeparators = false;
        qsizetype run = 1;
        while (i + run < longFormat.size() && longFormat.at(i + run) == c)
            ++run;
        if (c == u'd' && run >= 3) {
            // The weekday name ("ddd" or "dddd"): drop it and what joins it
            // to the following field; at the end, what joined it to the field before.
            droppingSeparators = true;
        } else if (abbreviateMonth && c == u'M' && run >= 4) {
            out.append(QStringLiteral("MMM"));
        } else {
            out.append(longFormat.mid(i, run));
        }
        i += run;
    }
    while (!out.isEmpty() && isWeekdaySeparator(out.back()))
        out.chop(1);
    return out;
}

} // namespace

QString abbreviatedDateFormat(const QLocale& locale)
{
    return withoutWeekday(locale, true);
}

QString longDateFormat(const QLocale& locale)
{
    return withoutWeekday(locale, false);
}

QString longDate(QDate day, const QLocale& locale)
{
    if (!day.isValid())
        return QString();
    return locale.toString(day, longDateFormat(locale));
}

QString abbreviatedDate(QDate day, const QLocale& locale)
{
    if (!day.isValid())
        return QString();
    return locale.toString(day, abbreviatedDateFormat(locale));
}

QString weekdayName(QDate day, const QLocale& locale)
{
    if (!day.isValid())
        return QString();
    return locale.dayName(day.dayOfWeek(), QLocale::LongFormat);
}

} // namespace dateStyle
