#include "app/format/DateStyle.h"

#include <gtest/gtest.h>

namespace {

struct LocaleCase
{
    const char* locale;
    const char* abbreviated; // 6 May 2024
    const char* weekday; // a Monday
};

// The weekday and the separators that tie it to the date leave the long
// format, wherever the locale puts it; the month is abbreviated.
const LocaleCase localeCases[] = {
    {"en_US", "May 6, 2024", "Monday"}, {"en_GB", "6 May 2024", "Monday"}, {"C", "6 May 2024", "Monday"},
    {"de_DE", "6. Mai 2024", "Montag"}, {"fr_FR", "6 mai 2024", "lundi"},
    {"ja_JP", "2024年5月6日", "月曜日"}, // weekday at the end, no separator
    {"hu_HU", "2024. máj. 6.", "hétfő"}, // weekday at the end after ", "; the dot stays
};

TEST(DateStyle, abbreviatedDateDropsTheWeekdayAndShortensTheMonth)
{
    for (const auto& c : localeCases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(dateStyle::abbreviatedDate(QDate(2024, 5, 6), locale).toStdString(), c.abbreviated);
        EXPECT_EQ(dateStyle::weekdayName(QDate(2024, 5, 6), locale).toStdString(), c.weekday);
    }
}

TEST(DateStyle, quotedLiteralsOfTheLongFormatStay)
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    EXPECT_EQ(dateStyle::abbreviatedDate(QDate(2024, 5, 6), spanish), QStringLiteral("6 de may de 2024"));
}

TEST(DateStyle, anInvalidDayGivesNoText)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_TRUE(dateStyle::abbreviatedDate(QDate(), english).isEmpty());
    EXPECT_TRUE(dateStyle::weekdayName(QDate(), english).isEmpty());
}

} // namespace
