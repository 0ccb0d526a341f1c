#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The app's one way of writing calendar days for people. Callers turn a
// moment into a local day through their own injected calendar (time zone and
// first weekday) and pass the locale explicitly, so the same day reads the
// same on every machine in a test. Pure; any thread.
namespace dateStyle {

// The locale's long date without the weekday and with the month name
// abbreviated: "May 6, 2024" (en_US), "6 May 2024" (en_GB), "6. Mai 2024"
// (de_DE). Empty for an invalid day.
QString abbreviatedDate(QDate day, const QLocale& locale);

// The locale's long date without the weekday and with the full month name:
// "March 3, 2025" (en_US), "3 March 2025" (en_GB).
// Empty for an invalid day.
QString longDate(QDate day, const QLocale& locale);
QString longDateFormat(const QLocale& locale);

// The full weekday name in the locale: "Monday", "Montag". Empty for an
// invalid day.
QString weekdayName(QDate day, const QLocale& locale);

// The format behind abbreviatedDate, derived from the locale's long date
// format: the weekday field and the separators that tie it to the rest are
// dropped, and a full month name becomes the abbreviated one.
QString abbreviatedDateFormat(const QLocale& locale);

} // namespace dateStyle
