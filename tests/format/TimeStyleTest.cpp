/*
 * Checks the short and medium clock texts against the locale data that Qt supplies. Exact formats
 * and texts are compared for a few locales, then one property, no seconds in the short time, is
 * checked for each locale Qt lists. The last test starts from a moment instead of a clock time, so
 * the zone decides the hour shown.
 */
#include "app/format/TimeStyle.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <limits>

TEST(TimeStyle, MediumTimeIsTheLongFormatWithoutItsZone)
{
    struct Case
    {
        const char* locale;
        const char* format;
        // Null skips both text comparisons for the row; the format and the zone check still run.
        const char* shortText;
        const char* mediumText;
    };
    // The zone sits at the end, at the start or in brackets; quoted literals stay.
    const Case cases[] = {
        {"en_US", "h:mm:ss AP", "2:05 PM", "2:05:09 PM"},
        {"en_GB", "HH:mm:ss", "14:05", "14:05:09"},
        {"de_DE", "HH:mm:ss", "14:05", "14:05:09"},
        {"zh_CN", "HH:mm:ss", "14:05", "14:05:09"},
        {"fa_IR", "H:mm:ss", nullptr, nullptr},
        {"bg_BG", "H:mm:ss 'ч'.", "14:05 ч.", "14:05:09 ч."},
    };
    // An afternoon hour tells 12-hour from 24-hour formats, and the one-digit second shows the
    // zero padding.
    const QTime time(14, 5, 9);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        const QLocale locale(QString::fromLatin1(c.locale));
        EXPECT_EQ(timeStyle::mediumTimeFormat(locale), QString::fromUtf8(c.format));
        if (c.shortText) {
            EXPECT_EQ(timeStyle::shortTime(time, locale), QString::fromUtf8(c.shortText));
            EXPECT_EQ(timeStyle::mediumTime(time, locale), QString::fromUtf8(c.mediumText));
        }
        EXPECT_FALSE(timeStyle::mediumTime(time, locale).contains(QStringLiteral("UTC")));
    }
    EXPECT_TRUE(timeStyle::shortTime(QTime(), QLocale(QStringLiteral("en_US"))).isEmpty());
}

TEST(TimeStyle, ShortTimeNeverShowsSecondsWhateverTheLocale)
{
    // The C locale (an environment without a locale) writes its short time
    // with seconds; the short time drops them with their separator.
    const QTime time(11, 41, 42);
    // Pins what the next two checks rest on: without seconds in Qt's own format, they would pass
    // with nothing dropped.
    EXPECT_EQ(QLocale(QLocale::C).timeFormat(QLocale::ShortFormat), QStringLiteral("HH:mm:ss"));
    EXPECT_EQ(timeStyle::shortTimeFormat(QLocale(QLocale::C)), QStringLiteral("HH:mm"));
    EXPECT_EQ(timeStyle::shortTime(time, QLocale(QLocale::C)), QStringLiteral("11:41"));
    for (const QLocale& locale :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyCountry)) {
        SCOPED_TRACE(locale.name().toStdString());
        const QString format = timeStyle::shortTimeFormat(locale);
        EXPECT_TRUE(format.contains(u'm')) << format.toStdString();
        // 42 occurs only as the second of 11:41:42, so finding it means seconds were shown. The
        // locale writes the number itself, which covers locales with other digits.
        EXPECT_FALSE(timeStyle::shortTime(time, locale).contains(locale.toString(42)));
    }
}

TEST(TimeStyle, MomentsReadAsTheGivenZonesClockShowsThem)
{
    // In July Berlin is at UTC+2 and New York at UTC-4, so 12:30:15 UTC reads 14:30:15 and 08:30.
    const Date moment = qmtest::utc(2026, 7, 1, 12, 30, 15);
    const QLocale en(QStringLiteral("en_GB"));
    EXPECT_EQ(timeStyle::mediumTime(moment, en, qmtest::zone("Europe/Berlin")), "14:30:15");
    EXPECT_EQ(timeStyle::shortTime(moment, en, qmtest::zone("America/New_York")), "08:30");
    EXPECT_TRUE(timeStyle::shortTime(Date(std::numeric_limits<double>::quiet_NaN()), en, qmtest::zone("UTC"))
                    .isEmpty());
}
