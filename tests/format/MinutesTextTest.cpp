/*
 * Checks the conversion between seconds and minutes text in both directions. Fixed tables pair
 * inputs with exact results, for writing and for reading, and a last test repeats a few of them
 * under a German default locale. Reading gives an optional, so refused text is told apart from a
 * real zero.
 */
#include "app/format/MinutesText.h"

#include <QLocale>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct SecondsCase
{
    double seconds;
    const char* text;
};

TEST(MinutesTextTest, WholeMinutesHaveNoPointAndOthersOneDecimal)
{
    // Whether a decimal shows depends on the seconds, not on the rounded result: 3599 / 60 is
    // 59.98, which rounds to "60.0", while 3600 would give "60".
    const SecondsCase cases[] = {
        {1500, "25"},
        {86400, "1440"},
        {60, "1"},
        {0, "0"},
        {90, "1.5"},
        {2250, "37.5"},
        {100, "1.7"},
        {61, "1.0"},
        {3599, "60.0"},
        {-90, "-1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinutesText::fromSeconds(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
}

struct ReadCase
{
    const char* text;
    std::optional<double> value;
};

TEST(MinutesTextTest, ReadsTheWholeTextInTheCLocaleSyntaxOnly)
{
    // An exponent is accepted, but 1e400 is beyond the range of a double and gives no value.
    const ReadCase cases[] = {
        {"30", 30}, {"37.5", 37.5}, {"0.5", 0.5}, {".5", 0.5}, {"5.", 5}, {"-5", -5}, {"+5", 5}, {"1e1", 10},
        {"1E-1", 0.1}, {"0", 0}, {"", std::nullopt}, {" 30", std::nullopt}, {"30 ", std::nullopt},
        {"1,5", std::nullopt}, {"abc", std::nullopt}, {"30m", std::nullopt}, {"0x10", std::nullopt},
        {"+-5", std::nullopt}, {"++5", std::nullopt}, {"+", std::nullopt}, {"e5", std::nullopt},
        {"1e400", std::nullopt}, {"٣٠", std::nullopt}, // Arabic-Indic digits are not the C locale's
    };
    for (const auto& c : cases)
        EXPECT_EQ(MinutesText::readNumber(QString::fromUtf8(c.text)), c.value) << c.text;
    // Infinity and NaN read as what they are; callers refuse them.
    EXPECT_TRUE(std::isinf(*MinutesText::readNumber(u"inf")));
    EXPECT_TRUE(std::isnan(*MinutesText::readNumber(u"nan")));
}

TEST(MinutesTextTest, TheUsersLocaleChangesNothing)
{
    // Holds the default locale for the restore below. The checks are EXPECT, not ASSERT, so a
    // failed one still reaches it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(MinutesText::readNumber(u"1,5"), std::nullopt);
    EXPECT_EQ(MinutesText::readNumber(u"1.5"), 1.5);
    EXPECT_EQ(MinutesText::fromSeconds(90), QStringLiteral("1.5"));
    QLocale::setDefault(previous);
}

} // namespace
