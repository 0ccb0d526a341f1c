#pragma once

#include <QLocale>
#include <QString>
#include <QTime>
#include <QTimeZone>

class Date;

// The app's one way of writing times of day for people, in the locale's own
// order and digits. Callers pass the locale and the time zone, so the same
// moment reads the same on every machine in a test. Pure; any thread.
namespace timeStyle {

// Hours and minutes in the locale's short form: "2:05 PM" (en_US), "14:05"
// (de_DE), "14:05" also where the locale's short form carries seconds (the C
// locale's "HH:mm:ss"). Empty for an invalid time.
QString shortTime(QTime time, const QLocale& locale);

// The format behind shortTime: the locale's short time format with its
// seconds (and fractions) and the separator before them left out.
QString shortTimeFormat(const QLocale& locale);

// Hours, minutes and seconds without a time zone: "2:05:09 PM" (en_US),
// "14:05:09" (de_DE). Empty for an invalid time.
QString mediumTime(QTime time, const QLocale& locale);

// The format behind mediumTime: the locale's long time format with its time
// zone field (and the space or brackets that tie it to the rest) left out.
QString mediumTimeFormat(const QLocale& locale);

// The same for a moment, as a clock in `zone` shows it. Empty for a moment
// that is not a number.
QString shortTime(Date moment, const QLocale& locale, const QTimeZone& zone);
QString mediumTime(Date moment, const QLocale& locale, const QTimeZone& zone);

} // namespace timeStyle
