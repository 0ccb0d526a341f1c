/*
 * Checks the texts of a receipt against literal expected strings: durations, the receipt number,
 * dates, clock times, the spoken label and the activity lines. The tests call functions of
 * ReceiptCanvasView directly, with a ReceiptContent or plain seconds as input, so no drawing is
 * involved. Locale and time zone are passed in where a text depends on them, which keeps results
 * independent of the machine. Tables of cases carry the edge values: halves, negatives, NaN,
 * infinities and numbers too large for 64 bits.
 */
#include "app/receipts/ReceiptCanvasTexts.h"

#include "app/accounting/ReceiptMetrics.h"
#include "tests/support/ReceiptFixtures.h"

#include <gtest/gtest.h>
#include <limits>

namespace RCV = ReceiptCanvasView;
namespace fx = receiptfixtures;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(ReceiptDurationText, FormatsMinutesOrHoursAfterRoundingHalvesAway)
{
    // Rounding comes before the choice of format: 59.5 becomes 60 and prints as 1:00, while 3599.5
    // becomes 3600 and gains an hours field. Negative, NaN and infinite input gives 0:00, yet a
    // finite 1e300 is held at the cap of 3155760000 s, which is 876600 hours.
    const struct
    {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"},
        {59, "0:59"},
        {59.5, "1:00"},
        {754, "12:34"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {86399, "23:59:59"},
        {-5, "0:00"},
        {-0.4, "0:00"},
        {inf, "0:00"},
        {-inf, "0:00"},
        {nan, "0:00"},
        {3155760000.0, "876600:00:00"},
        {1e300, "876600:00:00"},
        {0.49, "0:00"},
        {0.5, "0:01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RCV::formatDuration(c.seconds), QString::fromUtf8(c.text)) << c.seconds;
}

ReceiptContent numbered(const QString& title, double date, double timer)
{
    ReceiptContent c;
    c.title = title;
    c.date = Date(date);
    c.metrics.timerDuration = timer;
    return c;
}

// Expected numbers computed outside this code base (FNV-1a 64 of the listed
// bytes, folded), so a shared mistake in hashing and test cannot hide.
TEST(ReceiptNumber, HashesTitleRoundedDateAndTimer)
{
    // 794793600.4 rounds to 794793600 and 1799.5 to 1800, so the Biology and biology rows hash
    // equal seconds and differ by the case of one letter. The three x rows share one number
    // because their dates and their timers (-3, NaN, infinity) count as 0.
    const struct
    {
        const char* name;
        ReceiptContent content;
        const char* number;
    } cases[] = {
        {"worked example abc00", numbered(QStringLiteral("abc"), 0, 0), "NO. VT-12B4-076E"},
        {"date and timer rounded", numbered(QStringLiteral("Biology"), 794793600.4, 1799.5),
            "NO. VT-0F11-A050"},
        {"title case matters", numbered(QStringLiteral("biology"), 794793600, 1800), "NO. VT-04F8-AB29"},
        {"utf-8 title, negative date", numbered(QStringLiteral("Ελληνικά"), -99.5, 3600), "NO. VT-2CF1-420C"},
        {"timer above the cap", numbered(QStringLiteral("Weekly Study Summary"), nan, 1e12),
            "NO. VT-ABD9-A4C7"},
        {"infinite date counts 0", numbered(QStringLiteral("x"), inf, -3), "NO. VT-C05B-C126"},
        {"finite date beyond 64 bits counts 0", numbered(QStringLiteral("x"), 1e19, nan), "NO. VT-C05B-C126"},
        {"finite date below 64 bits counts 0", numbered(QStringLiteral("x"), -1e19, inf), "NO. VT-C05B-C126"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RCV::receiptNumber(c.content), QString::fromLatin1(c.number)) << c.name;
}

TEST(ReceiptNumber, IgnoresGoalSubjectsOptionsAndKind)
{
    const ReceiptContent base = fx::daily();
    // Changes fields outside title, date and timer; an equal number shows that none of them
    // reaches the hash. The timer change below is the counter-check, since a constant number would
    // pass the first half.
    ReceiptContent other = base;
    other.goal = QStringLiteral("Another goal");
    other.subjects = fx::subjects(3);
    other.options.includeBranding = !other.options.includeBranding;
    other.options.includeExactTimes = !other.options.includeExactTimes;
    other.kind = ReceiptKind::weekly;
    other.metrics.focusedDuration += 100;
    EXPECT_EQ(RCV::receiptNumber(base), RCV::receiptNumber(other));

    ReceiptContent timer = base;
    timer.metrics.timerDuration += 1;
    EXPECT_NE(RCV::receiptNumber(base), RCV::receiptNumber(timer));
}

TEST(ReceiptNumber, SecondsBeyondTheIntegerRangeCountZero)
{
    EXPECT_EQ(RCV::receiptNumberSeconds(Date(9223372036854775807.0)), 0); // rounds to 2^63
    // -2^63 is exact as a double and still fits, so it is kept, while the positive end is one past
    // the largest 64-bit integer. Halves round away from zero on both sides.
    EXPECT_EQ(
        RCV::receiptNumberSeconds(Date(-9223372036854775808.0)), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(RCV::receiptNumberSeconds(Date(-2.5)), -3);
    EXPECT_EQ(RCV::receiptNumberSeconds(Date(2.5)), 3);
}

TEST(ReceiptDateText, FormatsDayMonthYearUpperCasedInLocaleAndZone)
{
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone tokyo("Asia/Tokyo");
    // 11 March 2025, 23:30 UTC: already the 12th in Berlin and Tokyo.
    ReceiptContent c;
    // The fixture instant is 09:00 UTC on 12 March; 9.5 hours earlier is 23:30 on the 11th.
    c.date = Date(fx::march12Morning - 9.5 * 3600);
    EXPECT_EQ(RCV::dateText(c, english, QTimeZone::utc()), QStringLiteral("11 MAR 2025"));
    EXPECT_EQ(RCV::dateText(c, english, berlin), QStringLiteral("12 MAR 2025"));
    EXPECT_EQ(RCV::dateText(c, german, berlin), QStringLiteral("12 MÄRZ 2025"));

    ReceiptContent range = c;
    range.dateRangeEnd = c.date.addingSeconds(6 * 86400);
    EXPECT_EQ(RCV::dateText(range, english, tokyo), QStringLiteral("12 MAR 2025 \u2013 18 MAR 2025"));

    ReceiptContent same = c;
    // An end equal to the start still prints as a range: the presence of dateRangeEnd decides, not
    // whether the days differ.
    same.dateRangeEnd = c.date;
    EXPECT_EQ(RCV::dateText(same, english, berlin), QStringLiteral("12 MAR 2025 \u2013 12 MAR 2025"));
}

TEST(ReceiptDateText, UpperCasesWithoutTheLocalesRules)
{
    // A Turkish locale would turn i into İ; the receipt uses Unicode's mapping.
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    ReceiptContent c;
    c.date = Date(fx::march12Morning + 30 * 86400); // April: "Nis"
    const QString text = RCV::dateText(c, turkish, QTimeZone::utc());
    EXPECT_EQ(text, QStringLiteral("11 NIS 2025"));
}

TEST(ReceiptClockText, IsTwentyFourHourInTheZone)
{
    const QTimeZone berlin("Europe/Berlin");
    // 14:07 UTC is 15:07 in Berlin, which is one hour ahead until summer time starts at the end of
    // March.
    EXPECT_EQ(RCV::clockText(Date(fx::march12Morning + 5 * 3600 + 7 * 60), berlin), QStringLiteral("15:07"));
    EXPECT_EQ(RCV::clockText(Date(fx::march12Morning - 9 * 3600), QTimeZone::utc()), QStringLiteral("00:00"));
}

TEST(ReceiptAccessibilityLabel, SpeaksKindTitleTotalAndScore)
{
    ReceiptContent scored = fx::session(QStringLiteral("Biology"));
    // Total study is 3600 + 300 = 3900 s, hence 1h 5m. The passive seconds leave the score at 80
    // but lower the coverage: 4500 / 4800 is 93.75, printed as 94%.
    scored.metrics = fx::metrics(3600, 900, 0, 0); // score 80, coverage 100
    scored.metrics.passiveStudyDuration = 300;
    ReceiptContent low = fx::lowCoverage();
    ReceiptContent notScored = fx::notScored();
    ReceiptContent weekly = fx::weekly();
    weekly.metrics.focusScore.reset();

    // Session titles stand between U+2066 and U+2069, the Unicode isolates, so a right-to-left
    // title cannot reorder the words around it; the weekly title carries none.
    const struct
    {
        const char* name;
        ReceiptContent content;
        const char* label;
    } cases[] = {
        {"scored", scored,
            "Study Receipt for \u2066Biology\u2069. Total study 1h 5m. Focus score 80%. Score coverage 94%."},
        {"low coverage", low,
            "Study Receipt for \u2066History\u2069. Total study 10m. Focus score 83%. Score coverage 29%. "
            "Low coverage."},
        {"not scored", notScored,
            "Study Receipt for \u2066Reading\u2069. Total study 30s. Focus score not available."},
        {"weekly without score", weekly,
            "Weekly Receipt for Weekly Study Summary. Total study 18h 30m. Focus score not available."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RCV::accessibilityLabelText(c.content), QString::fromUtf8(c.label)) << c.name;
}

TEST(ReceiptLines, KeepOnlyPositiveDurationsInFixedOrder)
{
    // Zero, negative and NaN durations must vanish, and ignoredDuration must not show up in either
    // list although it is the largest value.
    ReceiptMetrics m;
    m.focusedDuration = 10;
    m.distractedDuration = 0;
    m.neutralDuration = -4;
    m.unclassifiedDuration = 3;
    m.passiveStudyDuration = 0;
    m.confirmedBreakDuration = 5;
    m.inactiveDuration = 6;
    m.systemExcludedDuration = nan;
    m.ignoredDuration = 99;
    const auto activity = RCV::activityLines(m);
    ASSERT_EQ(activity.size(), 2u);
    EXPECT_EQ(activity[0], (RCV::ReceiptLine {QStringLiteral("focused"), QStringLiteral("FOCUSED"), 10}));
    EXPECT_EQ(
        activity[1], (RCV::ReceiptLine {QStringLiteral("unclassified"), QStringLiteral("UNCLASSIFIED"), 3}));
    const auto away = RCV::offComputerLines(m);
    ASSERT_EQ(away.size(), 2u);
    EXPECT_EQ(away[0].label, QStringLiteral("BREAK"));
    EXPECT_EQ(away[1].label, QStringLiteral("UNCONFIRMED"));
}

} // namespace
