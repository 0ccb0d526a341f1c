/*
 * Checks how session metrics are worked out: the focus score, coverage of the timer, the longest
 * focus block and the count of interruptions. Some tests call the single calculations directly
 * with hand-made intervals, others send samples through the whole calculation by way of metricsOf.
 * The last ones cover merging several records and building metrics from saved totals, including
 * NaN, negative and oversized input.
 */
#include "app/accounting/ReceiptMetrics.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/accounting/TrackingCalculationService.h"
#include "tests/accounting/AccountingTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

using namespace acctest;
using TCS = TrackingCalculationService;
using V = TrackingCalculationVersion;

namespace {

// Ordering comparisons with NaN are false, so a plain test for values below zero would let it
// through.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Runs the full calculation with both optional inputs between samples and labels left empty. The
// timer is in seconds and is passed on unchecked, so a test can hand in NaN.
ReceiptMetrics metricsOf(V version, std::vector<ReceiptActivitySample> input, double timer,
    std::vector<ConfirmedStudyInterval> labels = {})
{
    return TCS::calculate(TrackingCalculationInput {
        version, std::move(input), std::nullopt, std::nullopt, std::move(labels), timer});
}

} // namespace

TEST(ReceiptMetricsTest, FocusScoreBoundaries)
{
    struct Case
    {
        double focused, distracted;
        std::optional<double> expected;
    };
    // The score is focused / (focused + distracted) * 100, and it exists from one scored second
    // upwards: 0.6 + 0.3 = 0.9 gives none, 0.5 + 0.5 = 1 gives 50. Totals are cleaned first, so -5
    // against 10 becomes 0 / 10 = 0.
    const Case cases[] = {
        {30, 0.5, 30.0 / 30.5 * 100.0}, {0.6, 0.3, std::nullopt}, // under one second scored
        {0.5, 0.5, 50.0}, // exactly one second scored
        {0.5, 0.49, std::nullopt}, {1, 0, 100.0}, {0, 1, 0.0}, {0, 0, std::nullopt},
        {notANumber, 10, 0.0}, // a broken focused total counts as 0
        {-5, 10, 0.0}, {5e9, 0, 100.0}, // capped, still a percentage
    };
    for (const auto& c : cases) {
        const auto score = ReceiptMetrics::focusScoreFor(c.focused, c.distracted);
        // A mismatch ends the test here, so the dereferences below happen just when both values
        // exist.
        ASSERT_EQ(score.has_value(), c.expected.has_value()) << c.focused << " " << c.distracted;
        if (score) {
            EXPECT_DOUBLE_EQ(*score, *c.expected);
        }
    }
    // 30 / 30.5 * 100 is about 98.3607, which lies within 0.005 of 98.36.
    EXPECT_NEAR(*ReceiptMetrics::focusScoreFor(30, 0.5), 98.36, 0.005);
}

TEST(ReceiptMetricsTest, ScoreIgnoresEveryOtherClass)
{
    // The middle sample is classified as focused but flagged inactive, and the label over the same
    // 100 to 200 s turns it into passive study. That leaves no focused or distracted second to
    // score.
    const auto m = metricsOf(V::v3,
        samples({{0, 100, AC::neutral}, {100, 200, AC::focused, Src::application, idB(), true},
            {200, 300, AC::unclassified, Src::application, idC()}}),
        300, {label(100, 200, ConfirmedStudyState::passiveStudy)});
    EXPECT_FALSE(m.focusScore.has_value());
    EXPECT_EQ(m.neutralDuration, 100);
    EXPECT_EQ(m.passiveStudyDuration, 100);
    EXPECT_EQ(m.unclassifiedDuration, 100);
    EXPECT_EQ(m.recordedDuration, 300);
    EXPECT_EQ(m.uncoveredDuration, 0);
}

TEST(ReceiptMetricsTest, CoverageOfTheTimer)
{
    struct Case
    {
        const char* what;
        V version;
        double activityEnd; // one focused stretch from 0
        double timer;
        double recorded, uncovered, overrun;
    };
    // Uncovered time is the timer minus the recorded time, never below 0. Overrun is measured on
    // the activity before cutting: 650 s against a timer of 600 gives 50 in both v2 and v1,
    // although v2 records 600 and v1 keeps all 650.
    const Case cases[] = {
        {"v2 short of the timer", V::v2, 590, 600, 590, 10, 0},
        {"v2 beyond the timer is cut", V::v2, 650, 600, 600, 0, 50},
        {"v1 is not cut", V::v1, 650, 600, 650, 0, 50},
        {"v3 timer 0", V::v3, 60, 0, 0, 0, 60},
        {"v1 timer 0", V::v1, 60, 0, 60, 0, 60},
        {"broken timer counts as 0", V::v2, 60, notANumber, 0, 0, 60},
    };
    for (const auto& c : cases) {
        const auto m = metricsOf(c.version, samples({{0, c.activityEnd}}), c.timer);
        EXPECT_EQ(m.recordedDuration, c.recorded) << c.what;
        // The single stretch is focused, so the focused total must equal the recorded one, cut or
        // not.
        EXPECT_EQ(m.focusedDuration, c.recorded) << c.what;
        EXPECT_EQ(m.uncoveredDuration, c.uncovered) << c.what;
        EXPECT_EQ(m.overrunDuration, c.overrun) << c.what;
        EXPECT_EQ(m.calculationVersions, TrackingCalculationVersionSet {c.version}) << c.what;
    }
}

TEST(ReceiptMetricsTest, LongestFocusBlock)
{
    struct Case
    {
        const char* what;
        std::vector<TCS::Interval> intervals;
        double expected;
    };
    // A joined block runs from its first start to its last end, so the tiny gap is included: 200,
    // not 99.995 + 100 = 199.995. Source and identifier do not matter, which is why 20 to 50 and
    // 50 to 60 make 40 although the second piece comes from a website.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"gap of 0.005 s joins", {interval(0, 100, RC::focused), interval(100.005, 200, RC::focused)}, 200},
        {"gap of 0.02 s splits", {interval(0, 100, RC::focused), interval(100.02, 200, RC::focused)}, 100},
        {"another class ends the block even without a gap",
            {interval(0, 100, RC::focused), interval(100, 100.5, RC::neutral),
                interval(100.5, 200, RC::focused)},
            100},
        {"the later block may be longer",
            {interval(0, 10, RC::focused), interval(10, 20, RC::distracting), interval(20, 50, RC::focused),
                interval(50, 60, RC::focused, Src::website, idB())},
            40},
        {"no focused time", {interval(0, 100, RC::passiveStudy)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TCS::longestFocusBlock(c.intervals), c.expected) << c.what;
}

TEST(ReceiptMetricsTest, MeaningfulInterruptions)
{
    struct Case
    {
        const char* what;
        std::vector<TCS::Interval> intervals;
        std::int64_t expected;
    };
    // An interruption is a run of distracting or inactive time of at least 2 s that directly
    // follows focused time. In the case across sources, pieces of 1 s and 2 s form one run of 3 s
    // and count once. A gap of 0.5 s before the distraction is enough to break the link to the
    // focus.
    const Case cases[] = {
        {"1.9 s of distraction is not meaningful",
            {interval(0, 100, RC::focused), interval(100, 101.9, RC::distracting),
                interval(101.9, 200, RC::focused)},
            0},
        {"2 s of distraction is",
            {interval(0, 100, RC::focused), interval(100, 102, RC::distracting),
                interval(102, 200, RC::focused)},
            1},
        {"distracting pieces coalesce across sources",
            {interval(0, 100, RC::focused), interval(100, 101, RC::distracting),
                interval(101, 103, RC::distracting, Src::website, idB())},
            1},
        {"inactive counts", {interval(0, 100, RC::focused), interval(100, 105, RC::inactive)}, 1},
        {"passive study does not", {interval(0, 100, RC::focused), interval(100, 105, RC::passiveStudy)}, 0},
        {"neither do breaks, system time or neutral",
            {interval(0, 10, RC::focused), interval(10, 15, RC::confirmedBreak),
                interval(15, 20, RC::focused), interval(20, 25, RC::systemExcluded),
                interval(25, 30, RC::focused), interval(30, 35, RC::neutral)},
            0},
        {"a gap before the distraction",
            {interval(0, 100, RC::focused), interval(100.5, 110, RC::distracting)}, 0},
        {"distraction must follow focus",
            {interval(0, 100, RC::neutral), interval(100, 110, RC::distracting)}, 0},
        {"each focused stretch counts once per break",
            {interval(0, 10, RC::focused), interval(10, 20, RC::distracting), interval(20, 30, RC::focused),
                interval(30, 40, RC::inactive)},
            2},
        {"a single run", {interval(0, 10, RC::distracting)}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCS::meaningfulInterruptions(c.intervals), c.expected) << c.what;
}

TEST(ReceiptMetricsTest, CalculateFillsEveryClass)
{
    // Every class once, v3: 10 s each from consecutive samples.
    const auto m = metricsOf(V::v3,
        samples({{0, 10, AC::focused}, {10, 20, AC::distracting}, {20, 30, AC::neutral},
            {30, 40, AC::unclassified}, {40, 50, AC::ignored},
            {50, 60, AC::focused, Src::application, idA(), true},
            {60, 70, AC::focused, Src::application, idA(), true},
            {70, 80, AC::focused, Src::application, idA(), true},
            {80, 90, AC::focused, Src::system, idA(), true}}),
        100,
        {label(60, 70, ConfirmedStudyState::passiveStudy),
            label(70, 80, ConfirmedStudyState::confirmedBreak)});
    // Four samples carry the inactive flag and still end in four classes: unlabelled time stays
    // inactive, the two labels give passive study and a confirmed break, and the system source
    // gives system-excluded time. A class added to this list needs its own 10 s sample above.
    for (const auto c : allReceiptEffectiveClassifications)
        EXPECT_EQ(m.classDuration(c), 10.0) << name(c);
    EXPECT_EQ(m.recordedDuration, 90);
    EXPECT_EQ(m.uncoveredDuration, 10);
    // Just the focused and distracting samples are scored: 10 / (10 + 10) * 100.
    EXPECT_DOUBLE_EQ(*m.focusScore, 50.0);
    EXPECT_EQ(m.longestFocusBlock, 10);
    // The distraction from 10 to 20 s follows focus and counts; the inactive stretch from 50 to 60
    // s follows ignored time and does not.
    EXPECT_EQ(m.meaningfulInterruptions, 1);
}

TEST(ReceiptMetricsTest, CombiningRecords)
{
    // A v2 session, timer 600, recorded 570; a v1 session, timer 600, recorded 640 (overrun 40).
    const auto first = metricsOf(V::v2, samples({{0, 570}}), 600);
    const auto second = metricsOf(V::v1, samples({{0, 600}, {600, 640, AC::distracting}}), 600);
    // These guard the premises: without a gap of 30 in one record and an overrun of 40 in the
    // other, the combined figures below would prove nothing.
    ASSERT_EQ(first.uncoveredDuration, 30);
    ASSERT_EQ(second.overrunDuration, 40);
    const std::vector records {first, second};
    const auto combined = TCS::aggregateBreakdown(records);
    EXPECT_EQ(combined.timerDuration, 1200);
    EXPECT_EQ(combined.recordedDuration, 1210);
    // Worked out anew from the sums, 1200 - 1210, and held at 0, rather than added up from the
    // records' 30 and 0.
    EXPECT_EQ(combined.uncoveredDuration, 0); // one session's overrun offsets the other's gap
    // Overrun, by contrast, is added up per record, 0 + 40; taking it from the combined totals
    // would give 10.
    EXPECT_EQ(combined.overrunDuration, 40);
    EXPECT_EQ(combined.focusedDuration, 1170);
    EXPECT_DOUBLE_EQ(*combined.focusScore, 1170.0 / 1210.0 * 100.0);
    // The longer of the two blocks, 570 and 600, since a block does not continue from one session
    // into the next.
    EXPECT_EQ(combined.longestFocusBlock, 600);
    EXPECT_EQ(combined.calculationVersions, (TrackingCalculationVersionSet {V::v1, V::v2}));

    const auto none = TCS::aggregateBreakdown({});
    EXPECT_EQ(none, ReceiptMetrics {});
    EXPECT_FALSE(none.focusScore.has_value());
    EXPECT_TRUE(none.calculationVersions.isEmpty());
}

TEST(ReceiptMetricsTest, CombiningSanitisesEveryField)
{
    // The fields are set by hand to values that must not reach the combined result.
    ReceiptMetrics broken;
    broken.timerDuration = notANumber;
    broken.focusedDuration = -5;
    broken.distractedDuration = 4e9;
    broken.overrunDuration = notANumber;
    broken.longestFocusBlock = 4e9;
    broken.meaningfulInterruptions = -3;
    broken.recordedDuration = 77; // not used: recomputed
    broken.uncoveredDuration = 77; // not used: recomputed
    ReceiptMetrics big;
    big.meaningfulInterruptions = std::numeric_limits<std::int64_t>::max() - 1;
    big.distractedDuration = 1;
    ReceiptMetrics more;
    more.meaningfulInterruptions = 5;
    const std::vector records {broken, big, more};
    const auto combined = TCS::aggregateBreakdown(records);
    EXPECT_EQ(combined.timerDuration, 0);
    EXPECT_EQ(combined.focusedDuration, 0);
    // The cap holds for the total as well: the second record adds 1 s, and the sum stays at the
    // limit.
    EXPECT_EQ(combined.distractedDuration, 3155760000.0);
    EXPECT_EQ(combined.overrunDuration, 0);
    EXPECT_EQ(combined.longestFocusBlock, 3155760000.0);
    EXPECT_EQ(combined.recordedDuration, 3155760000.0);
    EXPECT_EQ(combined.uncoveredDuration, 0);
    // The largest value less 1, plus 5, would overflow a signed 64-bit integer, so the count has
    // to stop at the maximum instead of wrapping.
    EXPECT_EQ(combined.meaningfulInterruptions, std::numeric_limits<std::int64_t>::max());
    // The score is 0 rather than absent, because the distracted time alone is far above one scored
    // second.
    EXPECT_DOUBLE_EQ(*combined.focusScore, 0.0);
}

TEST(ReceiptMetricsTest, StoredTotals)
{
    // A version the app does not know: stored totals shown as saved.
    StoredSessionTotals totals;
    totals.focusedDuration = 100;
    totals.distractedDuration = 20;
    totals.focusScore = 83.3;
    auto m = ReceiptMetrics::fromStoredTotals(totals, 150);
    // Recorded time is the sum of the stored classes, 100 + 20, and the timer of 150 leaves 30
    // uncovered.
    EXPECT_EQ(m.recordedDuration, 120);
    EXPECT_EQ(m.uncoveredDuration, 30);
    EXPECT_EQ(m.overrunDuration, 0);
    // The saved score is kept as it is; working it out from 100 and 20 would give 83.33 and fail
    // this exact comparison.
    EXPECT_EQ(m.focusScore, 83.3);
    // The totals set here hold no timeline, so the block length and the interruption count are
    // expected to be 0.
    EXPECT_EQ(m.longestFocusBlock, 0);
    EXPECT_EQ(m.meaningfulInterruptions, 0);
    EXPECT_TRUE(m.calculationVersions.isEmpty());

    // A saved score outside 0 to 100, or NaN, is dropped rather than clamped; the check after the
    // loop shows that 100 itself is still accepted.
    for (const double badScore : {120.0, -1.0, notANumber}) {
        totals.focusScore = badScore;
        EXPECT_FALSE(ReceiptMetrics::fromStoredTotals(totals, 150).focusScore.has_value()) << badScore;
    }
    totals.focusScore = 100.0;
    EXPECT_EQ(ReceiptMetrics::fromStoredTotals(totals, 150).focusScore, 100.0);

    // Optional totals count, overrun is measured against the recorded total.
    totals.passiveStudyDurationStorage = 50;
    totals.systemExcludedDurationStorage = notANumber;
    totals.ignoredDurationStorage = -4;
    m = ReceiptMetrics::fromStoredTotals(totals, 150);
    // 100 + 20 + 50, with the NaN and the -4 counted as 0; against the timer of 150 that leaves an
    // overrun of 20.
    EXPECT_EQ(m.recordedDuration, 170);
    EXPECT_EQ(m.overrunDuration, 20);
    EXPECT_EQ(m.uncoveredDuration, 0);
    EXPECT_EQ(m.systemExcludedDuration, 0);
}
