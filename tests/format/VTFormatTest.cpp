/*
 * Pins the texts VTFormat gives for durations, percentages and score coverage. Tables pair an
 * input with its expected text, and loops run every row through the formatters, streaming the
 * input so that a failure names its row. The coverage tests work in two steps: a coverage value is
 * built from class durations, from two totals or from a ReceiptMetrics, and then goes to the
 * explanation and the low-coverage summary. A wrong sentence can therefore come from either the
 * sum or the wording.
 */
#include "app/format/VTFormat.h"

#include "app/accounting/ReceiptMetrics.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Non-finite durations are expected to read as zero, positive infinity included, while a huge
// finite duration reads as 876600 hours.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The three texts round differently, so one input has to be read across all columns: 59.5 seconds
// is "1m" when rounded to seconds, "1m" when rounded to minutes and still "00:59" on the clock.
struct DurationCase
{
    double seconds;
    // Any time above zero but under one second is "<1s", even 0.999. From there halves round up,
    // so 2.5 gives "3s". From one hour on the seconds are dropped instead of rounded, so 3659
    // stays "1h", and zero parts are left out.
    const char* compact;
    // Rounded to the nearest minute with halves up: 29.9 is "0m" and 30 is "1m". Unlike the
    // compact text it keeps zero minutes after an hour, and 7530 seconds, or 125.5 minutes,
    // becomes "2h 6m" where the compact text says "2h 5m".
    const char* minutes;
    // Cut down to whole seconds, so 86399.6 is still "23:59:59". The hour field appears from 3600
    // seconds, is not padded and does not wrap after 24.
    const char* clock;
};

// Boundaries of the three duration texts, one input through all three.
const DurationCase durationCases[] = {
    {0.0, "0s", "0m", "00:00"},
    {-0.0, "0s", "0m", "00:00"},
    {0.4, "<1s", "0m", "00:00"},
    {0.5, "<1s", "0m", "00:00"},
    {0.999, "<1s", "0m", "00:00"},
    {1.0, "1s", "0m", "00:01"},
    {1.5, "2s", "0m", "00:01"},
    {2.5, "3s", "0m", "00:02"},
    {29.9, "30s", "0m", "00:29"},
    {30.0, "30s", "1m", "00:30"},
    {42.0, "42s", "1m", "00:42"},
    {59.4, "59s", "1m", "00:59"},
    {59.5, "1m", "1m", "00:59"},
    {59.6, "1m", "1m", "00:59"},
    {60.0, "1m", "1m", "01:00"},
    {61.0, "1m 1s", "1m", "01:01"},
    {90.0, "1m 30s", "2m", "01:30"},
    {300.0, "5m", "5m", "05:00"},
    {303.0, "5m 3s", "5m", "05:03"},
    {307.0, "5m 7s", "5m", "05:07"},
    {2699.0, "44m 59s", "45m", "44:59"},
    {3570.0, "59m 30s", "1h 0m", "59:30"},
    {3599.4, "59m 59s", "1h 0m", "59:59"},
    {3599.5, "1h", "1h 0m", "59:59"},
    {3600.0, "1h", "1h 0m", "1:00:00"},
    {3659.0, "1h", "1h 1m", "1:00:59"},
    {3660.0, "1h 1m", "1h 1m", "1:01:00"},
    {3723.0, "1h 2m", "1h 2m", "1:02:03"},
    {7200.0, "2h", "2h 0m", "2:00:00"},
    {7530.0, "2h 5m", "2h 6m", "2:05:30"},
    {86399.6, "24h", "24h 0m", "23:59:59"},
    {86400.0, "24h", "24h 0m", "24:00:00"},
    {90061.0, "25h 1m", "25h 1m", "25:01:01"},
    {-5.0, "0s", "0m", "00:00"},
    {notANumber, "0s", "0m", "00:00"},
    {infinity, "0s", "0m", "00:00"},
    {-infinity, "0s", "0m", "00:00"},
    {3155760000.0, "876600h", "876600h 0m", "876600:00:00"},
    {1e300, "876600h", "876600h 0m", "876600:00:00"},
    {std::numeric_limits<double>::max(), "876600h", "876600h 0m", "876600:00:00"},
};

} // namespace

TEST(VTFormatTest, DurationTexts)
{
    // The last rows expect 1e300 and the largest double to read like 3155760000 seconds, which is
    // 3155760000 / 3600 = 876600 hours, so an oversized value never reaches the text.
    for (const DurationCase& c : durationCases) {
        EXPECT_EQ(VTFormat::compactDuration(c.seconds), QString::fromUtf8(c.compact)) << c.seconds;
        EXPECT_EQ(VTFormat::minutesDuration(c.seconds), QString::fromUtf8(c.minutes)) << c.seconds;
        EXPECT_EQ(VTFormat::clockDuration(c.seconds), QString::fromUtf8(c.clock)) << c.seconds;
    }
}

// A missing or non-finite percentage is unknown and shows a dash; a finite one is always shown,
// held between 0 and 100.
TEST(VTFormatTest, PercentTexts)
{
    const QString dash = QStringLiteral("\u2014");
    EXPECT_EQ(VTFormat::percentText(std::nullopt), dash);
    EXPECT_EQ(VTFormat::percentText(notANumber), dash);
    EXPECT_EQ(VTFormat::percentText(infinity), dash);
    EXPECT_EQ(VTFormat::percentText(-infinity), dash);

    // Halves round up, so 99.5 already reads "100%", and negative zero must not print a minus
    // sign. The limit has to apply before any conversion to an integer, because converting a
    // double as large as 1e300 is undefined in C++.
    const std::pair<double, const char*> cases[] = {
        {-5.0, "0%"},
        {-0.0, "0%"},
        {0.4, "0%"},
        {0.5, "1%"},
        {49.5, "50%"},
        {59.6, "60%"},
        {87.0, "87%"},
        {99.4, "99%"},
        {99.5, "100%"},
        {100.0, "100%"},
        {150.0, "100%"},
        {1e300, "100%"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(VTFormat::percentText(value), QString::fromUtf8(text)) << value;
}

TEST(VTFormatTest, ScoreCoverageTextRoundsAndStaysInRange)
{
    // Unlike percentText, this text has no dash: a value that is not a number reads as 0%.
    EXPECT_EQ(VTFormat::scoreCoverageText(37.5), QStringLiteral("38% score coverage"));
    EXPECT_EQ(VTFormat::scoreCoverageText(49.5), QStringLiteral("50% score coverage"));
    EXPECT_EQ(VTFormat::scoreCoverageText(0.0), QStringLiteral("0% score coverage"));
    // Out-of-contract inputs stay readable instead of overflowing.
    EXPECT_EQ(VTFormat::scoreCoverageText(notANumber), QStringLiteral("0% score coverage"));
    EXPECT_EQ(VTFormat::scoreCoverageText(1e300), QStringLiteral("100% score coverage"));
}

namespace {

// Coverage is focused plus distracted time divided by the sum of all five durations. With 60
// focused and 100 neutral seconds that is 60 / 160 = 37.5, shown as 38%.
struct CoverageCase
{
    // Seconds, in the argument order of scoreCoverageOfClasses. Passive time enlarges only the
    // base: 2400 scored and 2400 passive seconds give 50%, which is not low because the limit
    // itself is excluded.
    double focused, distracted, neutral, unclassified, passive;
    // Without a focus score the coverage is never flagged low; the rows with 60 and 100 seconds
    // differ in this alone.
    bool hasFocusScore;
    const char* explanation;
    const char* lowSummary; // nullptr: none
};

// The metrics records from the product's table of cases.
const CoverageCase coverageCases[] = {
    {600, 120, 180, 0, 0, true, "Based on 12m of Focused + Distracted activity. 80% score coverage.",
        nullptr},
    {30, 0, 600, 0, 0, true, "Based on 1m of Focused + Distracted activity. 5% score coverage.", nullptr},
    {60, 0, 100, 0, 0, true,
        "Based on 1m of Focused + Distracted activity. 38% score coverage \u00B7 Low coverage.",
        "Low coverage \u00B7 38% \u00B7 1m score data"},
    {60, 0, 100, 0, 0, false, "Based on 1m of Focused + Distracted activity. 38% score coverage.", nullptr},
    {99, 0, 101, 0, 0, true,
        "Based on 2m of Focused + Distracted activity. 50% score coverage \u00B7 Low coverage.",
        "Low coverage \u00B7 50% \u00B7 2m score data"},
    {1800, 600, 0, 0, 2400, true, "Based on 40m of Focused + Distracted activity. 50% score coverage.",
        nullptr},
    {0, 0, 0, 0, 0, true, "Based on 0m of Focused + Distracted activity. Score coverage unavailable.",
        nullptr},
    {0, 0, 300, 0, 0, true, "Based on 0m of Focused + Distracted activity. 0% score coverage.", nullptr},
    {3000, 600, 0, 0, 0, true, "Based on 1h 0m of Focused + Distracted activity. 100% score coverage.",
        nullptr},
    // Unclassified time is part of the base like Neutral time.
    {40, 40, 0, 120, 0, true,
        "Based on 1m of Focused + Distracted activity. 40% score coverage \u00B7 Low coverage.",
        "Low coverage \u00B7 40% \u00B7 1m score data"},
    // Broken durations count as zero rather than poisoning the sums.
    {notANumber, -30, infinity, 0, 0, true, "Based on 0m of Focused + Distracted activity. Score coverage unavailable.",
        nullptr},
};

} // namespace

TEST(VTFormatTest, ScoreCoverageOfMetricsRecords)
{
    for (const CoverageCase& c : coverageCases) {
        const auto coverage = VTFormat::scoreCoverageOfClasses(
            c.focused, c.distracted, c.neutral, c.unclassified, c.passive, c.hasFocusScore);
        // The sentence rounds the scored time to minutes, so 30 seconds reads "1m" although it is
        // too short to count as low.
        EXPECT_EQ(VTFormat::scoreCoverageExplanation(coverage), QString::fromUtf8(c.explanation))
            << c.focused << " " << c.neutral;
        const auto summary = VTFormat::lowCoverageSummary(coverage);
        if (c.lowSummary) {
            // Stops the test here, since reading an empty optional on the next line would be
            // undefined.
            ASSERT_TRUE(summary.has_value()) << c.focused << " " << c.neutral;
            EXPECT_EQ(*summary, QString::fromUtf8(c.lowSummary));
        } else {
            // The streamed operands are evaluated only when the expectation fails, which is when
            // the summary exists, so the dereference never meets an empty optional.
            EXPECT_FALSE(summary.has_value())
                << c.focused << " " << c.neutral << " " << summary->toStdString();
        }
    }
}

TEST(VTFormatTest, ScoreCoverageFromTotals)
{
    // Scored above the base (a broken record) is clamped to 100.
    auto c = VTFormat::scoreCoverage(200, 100, true);
    ASSERT_TRUE(c.coverage);
    EXPECT_DOUBLE_EQ(*c.coverage, 100.0);
    EXPECT_FALSE(c.isLow);

    // The low flag looks at the unrounded coverage: 49.99 is low although it reads 50%.
    c = VTFormat::scoreCoverage(4999, 10000, true);
    EXPECT_TRUE(c.isLow);
    // 4999 seconds are 83.3 minutes, hence 1h 23m.
    EXPECT_EQ(
        VTFormat::lowCoverageSummary(c), QStringLiteral("Low coverage \u00B7 50% \u00B7 1h 23m score data"));

    // Exactly one minute of scored time can be low; just under cannot.
    EXPECT_TRUE(VTFormat::scoreCoverage(60, 1000, true).isLow);
    // Both coverages are about 6%, far under the half, so only the one-minute threshold separates
    // the two results.
    EXPECT_FALSE(VTFormat::scoreCoverage(59.9, 1000, true).isLow);

    // A negative base has no coverage.
    c = VTFormat::scoreCoverage(100, -5, true);
    EXPECT_FALSE(c.coverage);
    EXPECT_FALSE(c.isLow);
}

// These overloads take coverage, low flag and scored seconds separately, so combinations can be
// passed that do not agree with each other.
TEST(VTFormatTest, ExplicitCoverageArguments)
{
    // A low flag without a coverage gives no summary; the explanation still says low.
    EXPECT_FALSE(VTFormat::lowCoverageSummary(std::nullopt, true, 600));
    EXPECT_EQ(VTFormat::scoreCoverageExplanation(std::nullopt, true, 600),
        QStringLiteral("Based on 10m of Focused + Distracted activity. Score coverage unavailable \u00B7 Low "
                       "coverage."));
    // The flag decides, not the number: 30% without the flag gives no summary.
    EXPECT_FALSE(VTFormat::lowCoverageSummary(30.0, false, 600));
}

TEST(VTFormatTest, ScoreCoverageOfAMetricsRecord)
{
    ReceiptMetrics m;
    m.focusedDuration = 600;
    m.distractedDuration = 120;
    m.neutralDuration = 900;
    m.unclassifiedDuration = 180;
    m.passiveStudyDuration = 300;
    // Breaks, no-input, system-excluded and ignored time stay out of the base.
    m.confirmedBreakDuration = 5000;
    // Each of these is large enough to show if it leaked in: one extra 5000 would raise the base
    // from 2100 to 7100 and pull the coverage down to about 10%.
    m.inactiveDuration = 5000;
    m.systemExcludedDuration = 5000;
    m.ignoredDuration = 5000;
    m.focusScore = 83.3;
    const auto coverage = VTFormat::scoreCoverageOfMetrics(m);
    ASSERT_TRUE(coverage.coverage);
    // Scored time is 600 + 120 = 720 and the base adds 900 neutral, 180 unclassified and 300
    // passive seconds, which gives 34.29%, shown as 34%.
    EXPECT_DOUBLE_EQ(*coverage.coverage, 100.0 * 720 / 2100);
    EXPECT_TRUE(coverage.isLow);
    EXPECT_EQ(VTFormat::scoreCoverageExplanation(coverage),
        QStringLiteral(
            "Based on 12m of Focused + Distracted activity. 34% score coverage \u00B7 Low coverage."));
    EXPECT_EQ(VTFormat::lowCoverageSummary(coverage),
        QStringLiteral("Low coverage \u00B7 34% \u00B7 12m score data"));

    // Without a score the same coverage is not low.
    m.focusScore.reset();
    EXPECT_FALSE(VTFormat::scoreCoverageOfMetrics(m).isLow);
    EXPECT_FALSE(VTFormat::lowCoverageSummary(VTFormat::scoreCoverageOfMetrics(m)));
}
