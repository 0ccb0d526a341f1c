/*
 * Pins down the behaviour of the small value helpers for moments, durations, UUID text, text
 * measurement, rounding and number text. Inputs go straight into the helpers and the results are
 * compared with literals, with Qt's own output, or with the input after a round trip. The tests
 * share no state and can run in any order. Where a table drives a test, the case's text is usually
 * streamed into the failure message, because the line number alone would not tell which row
 * failed.
 */
#include "common/values/Date.h"
#include "common/values/Duration.h"
#include "common/values/NumberText.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(DateTest, ReferenceEpochConversions)
{
    // A Date counts seconds from the start of 2001 in UTC, so Unix time is that count plus
    // 978307200. Backwards, 978307200500 ms is 978307200.5 s, which leaves 0.5.
    const Date ref(0.0);
    EXPECT_DOUBLE_EQ(ref.unixSeconds(), 978307200.0);
    EXPECT_EQ(ref.toIso8601(), QStringLiteral("2001-01-01T00:00:00Z"));
    EXPECT_EQ(ref.millisecondsSince1970(), 978307200000LL);
    EXPECT_EQ(Date::fromMillisecondsSince1970(978307200500.0), Date(0.5));
    EXPECT_EQ(Date::fromQDateTime(ref.toQDateTime()), ref);
    // Fractions are written only on request, and then with three digits: 1.25 gives ".250".
    EXPECT_EQ(Date(1.25).toIso8601(true), QStringLiteral("2001-01-01T00:00:01.250Z"));
}

TEST(DateTest, StrictIso8601)
{
    struct Case
    {
        const char* text;
        // Seconds since the start of 2001, or empty when the text must be refused.
        std::optional<double> reference;
    };
    // The offset is subtracted to reach UTC: 01:00 at +01:00 and 23:00 of the day before at -01:00
    // are both midnight, so both give 0.0. The refused rows each differ from a good text in one
    // detail, and surrounding blanks or a final newline are not trimmed.
    const Case cases[] = {
        {"2001-01-01T00:00:00Z", 0.0},
        {"2001-01-01T00:00:01.5Z", 1.5},
        {"2001-01-01T01:00:00+01:00", 0.0},
        {"2000-12-31T23:00:00-01:00", 0.0},
        {"2001-01-01 00:00:00Z", std::nullopt}, // space instead of T
        {"2001-01-01T00:00:00", std::nullopt}, // no zone
        {"2001-02-30T00:00:00Z", std::nullopt}, // no such day
        {"2001-01-01T24:00:00Z", std::nullopt},
        {"2001-01-01T00:00:00.Z", std::nullopt},
        {" 2001-01-01T00:00:00Z", std::nullopt},
        {"2001-01-01T00:00:00Z\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = Date::parseIso8601(QString::fromUtf8(c.text));
        // This has to be fatal: past it, both optionals are filled or both are empty, so testing
        // one is enough before reading the other.
        ASSERT_EQ(parsed.has_value(), c.reference.has_value()) << c.text;
        if (parsed) {
            EXPECT_DOUBLE_EQ(parsed->secondsSinceReferenceDate(), *c.reference) << c.text;
        }
    }
}

TEST(DurationTest, SanitiseAndSaturate)
{
    using namespace duration;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Negative, NaN and infinite input all become 0. Infinity is therefore not cut to the maximum;
    // only finite values above the maximum are.
    EXPECT_EQ(sanitizedDuration(-1.0), 0.0);
    EXPECT_EQ(sanitizedDuration(nan), 0.0);
    EXPECT_EQ(sanitizedDuration(inf), 0.0);
    EXPECT_EQ(sanitizedDuration(5.5), 5.5);
    EXPECT_EQ(sanitizedDuration(maximumDuration + 1), maximumDuration);
    EXPECT_EQ(saturatingAdd(maximumDuration, maximumDuration), maximumDuration);
    // A negative operand counts as 0 before the sum, so -3 and 4 give 4, not 1. NaN counts as 0 in
    // the same way.
    EXPECT_EQ(saturatingAdd(-3, 4), 4.0);
    EXPECT_EQ(saturatingAdd(nan, 2), 2.0);
}

TEST(DateTest, SortOrderPutsNaNLast)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Both infinities, a repeated finite value and two NaNs, so that ties and extremes meet in the
    // checks below.
    const std::vector<Date> moments {Date(nan), Date(5), Date(-inf), Date(nan), Date(-2), Date(inf), Date(5)};

    // A strict weak order over every pair and triple: irreflexive, asymmetric,
    // transitive, and "neither before the other" is transitive too.
    const auto before = isEarlierNaNLast;
    // std::stable_sort requires such an order. Plain "<" would not do: NaN would tie with both -2
    // and 5 although -2 comes before 5, so ties would not be transitive. Seven moments give 343
    // triples.
    for (const Date a : moments) {
        EXPECT_FALSE(before(a, a));
        for (const Date b : moments) {
            EXPECT_FALSE(before(a, b) && before(b, a));
            for (const Date c : moments) {
                if (before(a, b) && before(b, c)) {
                    EXPECT_TRUE(before(a, c));
                }
                const bool abTied = !before(a, b) && !before(b, a);
                const bool bcTied = !before(b, c) && !before(c, b);
                if (abTied && bcTied) {
                    EXPECT_TRUE(!before(a, c) && !before(c, a));
                }
            }
        }
    }

    std::vector<Date> sorted = moments;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    ASSERT_EQ(sorted.size(), 7u);
    EXPECT_EQ(sorted[0], Date(-inf));
    EXPECT_EQ(sorted[1], Date(-2));
    EXPECT_EQ(sorted[2], Date(5));
    EXPECT_EQ(sorted[3], Date(5));
    EXPECT_EQ(sorted[4], Date(inf));
    // NaN is unequal even to itself, so the last two places are tested with isnan instead of being
    // compared with Date(nan).
    EXPECT_TRUE(std::isnan(sorted[5].secondsSinceReferenceDate()));
    EXPECT_TRUE(std::isnan(sorted[6].secondsSinceReferenceDate()));
}

TEST(UuidTest, UpperCaseTextAndParsing)
{
    const QUuid id = QUuid::fromString(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}"));
    EXPECT_EQ(uuid::toText(id), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
    EXPECT_EQ(uuid::toLowerText(id), QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"));
    // Parsing takes either case but only the hyphenated form without braces. Braces, missing
    // hyphens and a digit outside 0-9 and a-f are refused.
    EXPECT_EQ(uuid::parse(QStringLiteral("e621e1f8-c36c-495a-93fc-0c247a3e6e5f")), id);
    EXPECT_FALSE(uuid::parse(QStringLiteral("{e621e1f8-c36c-495a-93fc-0c247a3e6e5f}")));
    EXPECT_FALSE(uuid::parse(QStringLiteral("e621e1f8c36c495a93fc0c247a3e6e5f")));
    EXPECT_FALSE(uuid::parse(QStringLiteral("g621e1f8-c36c-495a-93fc-0c247a3e6e5f")));
    EXPECT_TRUE(uuid::isCanonicalText(uuid::createText()));
    // Canonical is stricter than readable: the lower-case text parses, but only the upper-case
    // form counts as canonical.
    EXPECT_FALSE(uuid::isCanonicalText(uuid::toLowerText(id)));
}

// The texts are written digit by digit; they must be exactly Qt's form in the
// chosen case, for every byte value in every position.
TEST(UuidTest, DirectWriterMatchesQtsFormInBothCases)
{
    // Fixed patterns come first, so that zeros, leading zero digits and letters are covered on
    // every run whatever the random ones hold. The null UUID has to read back as a value too, not
    // as a refused text.
    std::vector<QUuid> ids {QUuid(),
        QUuid::fromString(QStringLiteral("{0f0e0d0c-0b0a-4908-8706-050403020100}")),
        QUuid::fromString(QStringLiteral("{ffffffff-ffff-ffff-ffff-ffffffffffff}")),
        QUuid::fromString(QStringLiteral("{a0b1c2d3-e4f5-a6b7-c8d9-eafbfcfdfeff}"))};
    for (int i = 0; i < 100; ++i)
        ids.push_back(QUuid::createUuid());
    for (const auto& id : ids) {
        // Qt's text is put into each case explicitly, so the comparison does not depend on the
        // case Qt chooses.
        const QString qt = id.toString(QUuid::WithoutBraces);
        EXPECT_EQ(uuid::toText(id), qt.toUpper());
        EXPECT_EQ(uuid::toLowerText(id), qt.toLower());
        EXPECT_TRUE(uuid::isCanonicalText(uuid::toText(id)));
        EXPECT_EQ(uuid::parse(uuid::toText(id)), id);
    }
}

TEST(TextMetricsTest, GraphemesAndBytes)
{
    const QString family = QString::fromUtf8(
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"); // family emoji, 5 code
                                                                                     // points
    const QString accented = QString::fromUtf8("e\xCC\x81"); // e + combining acute
    // The joined family is eight UTF-16 units but one grapheme, so QString::size() would be no
    // substitute here.
    EXPECT_EQ(text::graphemeCount(family), 1);
    EXPECT_EQ(text::graphemeCount(accented + QStringLiteral("ab")), 3);
    EXPECT_EQ(text::graphemeCount(QString()), 0);
    // A prefix counts graphemes and never cuts one apart: two of them are the whole family and
    // "x". Asking for more than there are returns the whole text.
    EXPECT_EQ(text::graphemePrefix(family + QStringLiteral("xyz"), 2), family + QStringLiteral("x"));
    EXPECT_EQ(text::graphemePrefix(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    // One byte for "e" and two for the combining accent.
    EXPECT_EQ(text::utf8ByteCount(accented), 3);
    EXPECT_EQ(text::collapsedWhitespace(QStringLiteral("  a \n\t b  ")), QStringLiteral("a b"));
}

TEST(TextMetricsTest, CountsTakeTheNounThatAgrees)
{
    struct Case
    {
        qint64 count;
        const char* counted;
    };
    // Only exactly 1 takes the singular. 21 and -1 are plural, so neither the last digit nor the
    // absolute value decides.
    for (const Case& c : {Case {0, "0 entries"}, Case {1, "1 entry"}, Case {2, "2 entries"},
             Case {-1, "-1 entries"}, Case {11, "11 entries"}, Case {21, "21 entries"}}) {
        EXPECT_EQ(text::counted(c.count, u"entry", u"entries"), QString::fromUtf8(c.counted));
        // The expected noun is cut from the same text: what follows the first space of "21
        // entries" is "entries".
        EXPECT_EQ(
            text::countNoun(c.count, u"entry", u"entries"), QString::fromUtf8(c.counted).section(u' ', 1));
    }
}

TEST(TextMetricsTest, IsolatedNamesAreWrappedInFirstStrongIsolates)
{
    const QString arabic = QString::fromUtf8("\xD9\x85\xD8\xB1\xD8\xA7\xD8\xAC\xD8\xB9\xD8\xA9");
    EXPECT_EQ(text::isolated(arabic), QChar(0x2066) + arabic + QChar(0x2069));
    EXPECT_EQ(text::isolated(QStringLiteral("Biology")), QStringLiteral("\u2066Biology\u2069"));
    // Empty text gets no marks, so the result is still empty for a caller that tests for that.
    EXPECT_EQ(text::isolated(QString()), QString());
}

TEST(RoundingTest, HalfAwayFromZero)
{
    // Ties move away from zero on both sides; rounding half to even would give 2 and -2 here.
    EXPECT_EQ(rounding::halfAwayFromZero(2.5), 3.0);
    EXPECT_EQ(rounding::halfAwayFromZero(-2.5), -3.0);
    EXPECT_EQ(rounding::halfAwayFromZero(2.4999), 2.0);
    // 1.25 is exact in binary, so with one decimal place this is a real tie: 12.5 tenths become
    // 13.
    EXPECT_DOUBLE_EQ(rounding::halfAwayFromZero(1.25, 1), 1.3);
}

TEST(NumberTextTest, ShortestDecimalKeepsWholeNumbersApartAndReadsBack)
{
    struct Case
    {
        double value;
        const char* text;
    };
    // Whole numbers keep ".0" so that they still read as floating point. The form changes to an
    // exponent between 1e15 and 1e16, and between 0.0001 and 0.00001.
    const std::vector<Case> cases = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {300.0, "300.0"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {786297600.25, "786297600.25"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {-2.5, "-2.5"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
    };
    for (const auto& c : cases) {
        const QString text = numberText::shortestDecimal(c.value);
        EXPECT_EQ(text, QLatin1StringView(c.text)) << c.text;
        // NaN would fail any equality, so non-finite values are checked by text alone. Finite ones
        // must read back to exactly the same double, without tolerance. For -0.0 the text is the
        // real check, since it equals 0.0 as a number.
        if (std::isfinite(c.value)) {
            EXPECT_EQ(text.toDouble(), c.value) << c.text;
        }
    }
}
