/*
 * Checks how SessionBreakdown turns recorded durations into nine rows, sums over them, a focus
 * score formula and coverage texts. Most tests fill a ReceiptMetrics through the metrics helper,
 * set any further fields by hand, and build a breakdown with an optional calculation version; one
 * builds it straight from a SessionAccounting instead. The results are then read back through the
 * accessors. The tests share no state, so they can run in any order.
 */
#include "app/session/SessionBreakdown.h"

#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionAccounting.h"
#include "app/format/VTFormat.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using Kind = SessionBreakdown::Kind;
using Role = SessionBreakdown::ColorRole;

// NaN compares unequal to everything, itself included, so a row that let it through would fail the
// comparison with 0.0.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The parameters follow the order of the breakdown's rows, which the test with values 1 to 9
// relies on. Timer and uncovered durations and the focus score are not set here; a test that needs
// them assigns them afterwards.
ReceiptMetrics metrics(double focused, double distracted, double neutral = 0, double unclassified = 0,
    double passive = 0, double breakTime = 0, double inactive = 0, double system = 0, double ignored = 0)
{
    ReceiptMetrics m;
    m.focusedDuration = focused;
    m.distractedDuration = distracted;
    m.neutralDuration = neutral;
    m.unclassifiedDuration = unclassified;
    m.passiveStudyDuration = passive;
    m.confirmedBreakDuration = breakTime;
    m.inactiveDuration = inactive;
    m.systemExcludedDuration = system;
    m.ignoredDuration = ignored;
    return m;
}

// Keeps the order of the rows, so comparing the result checks both which kinds are present and
// their sequence.
QList<Kind> kindsOf(const QList<SessionBreakdown::Row>& rows)
{
    QList<Kind> kinds;
    for (const auto& row : rows)
        kinds << row.kind;
    return kinds;
}

TEST(SessionBreakdownTest, NothingRecordedGivesNineEmptyRowsAndNoFormula)
{
    const SessionBreakdown b(metrics(0, 0), TrackingCalculationVersion::v3);
    // Asserted rather than expected, because the loop uses the row index to look up allCases and
    // must not run with a different count.
    ASSERT_EQ(b.allRows().size(), 9);
    for (qsizetype i = 0; i < b.allRows().size(); ++i) {
        EXPECT_EQ(b.allRows().at(i).kind, allCases<Kind>()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(b.allRows().at(i).duration, 0.0);
    }
    EXPECT_TRUE(b.rowsWithTime().isEmpty());
    EXPECT_EQ(b.trackedDuration(), 0.0);
    EXPECT_EQ(b.accountedDuration(), 0.0);
    EXPECT_EQ(b.focusedStudyDuration(), 0.0);
    EXPECT_EQ(b.scoredDuration(), 0.0);
    EXPECT_EQ(b.focusScoreFormula(), std::nullopt);
}

TEST(SessionBreakdownTest, NegativeAndNotANumberDurationsBecomeZero)
{
    for (const double bad : {-1.0, -1e9, notANumber}) {
        ReceiptMetrics m = metrics(bad, bad, bad, bad, bad, bad, bad, bad, bad);
        // The metrics helper leaves these two out, so they get the bad value separately.
        m.timerDuration = bad;
        m.uncoveredDuration = bad;
        const SessionBreakdown b(m, std::nullopt);
        for (const auto& row : b.allRows())
            EXPECT_EQ(row.duration, 0.0) << toRawValue(row.kind).toStdString() << " " << bad;
        EXPECT_EQ(b.sessionDuration(), 0.0);
        EXPECT_EQ(b.uncoveredDuration(), 0.0);
    }
}

// Every expected sum follows from the inputs. Tracked is 600 + 200 + 100 + 50 = 950, and accounted
// adds 300 of passive study to make 1250. Focused study is 600 + 300 = 900, and scored is 600 +
// 200 = 800. The 120 of break and 90 of inactive time enter none of these.
TEST(SessionBreakdownTest, SumsTakeOnlyTheirKinds)
{
    ReceiptMetrics m = metrics(600, 200, 100, 50, 300, 120, 90);
    m.timerDuration = 1500;
    m.uncoveredDuration = 40;
    const SessionBreakdown b(m, TrackingCalculationVersion::v3);
    EXPECT_EQ(b.trackedDuration(), 950);
    EXPECT_EQ(b.accountedDuration(), 1250);
    EXPECT_EQ(b.focusedStudyDuration(), 900);
    EXPECT_EQ(b.scoredDuration(), 800);
    EXPECT_EQ(b.sessionDuration(), 1500);
    EXPECT_EQ(b.uncoveredDuration(), 40);
    EXPECT_EQ(b.duration(Kind::confirmedBreak), 120);
    EXPECT_EQ(b.duration(Kind::unconfirmedNoInput), 90);
    // System-excluded and ignored time were left at zero, so their rows drop out while the others
    // keep their order.
    EXPECT_EQ(kindsOf(b.rowsWithTime()),
        (QList<Kind> {Kind::focused, Kind::distracted, Kind::neutral, Kind::unclassified, Kind::passiveStudy,
            Kind::confirmedBreak, Kind::unconfirmedNoInput}));
}

TEST(SessionBreakdownTest, EachMetricsFieldFillsItsOwnRow)
{
    // Distinct values, so a row filled from the wrong field shows.
    const SessionBreakdown b(metrics(1, 2, 3, 4, 5, 6, 7, 8, 9), std::nullopt);
    // Counts up along with the rows, so the check depends on row order matching the parameter
    // order of metrics.
    double expected = 1;
    for (const auto& row : b.allRows())
        EXPECT_EQ(row.duration, expected++) << toRawValue(row.kind).toStdString();
}

struct FormulaCase
{
    std::optional<double> score;
    double focused;
    double distracted;
    std::optional<QString> formula;
};

// The percentage comes from the stored score, not from the durations: 600 of 800 is 75%, yet a
// score of 82.5 prints 83% beside the same times. The limit is inclusive, as 30 + 30 = 60 seconds
// gives a formula and 30 + 29 = 59 gives none.
TEST(SessionBreakdownTest, FormulaRoundsTheScoreAndNeedsAMinuteOfScoredTime)
{
    const FormulaCase cases[] = {
        {75, 600, 200, QStringLiteral("75% = 10m Focused \u00F7 13m 20s Focused + Distracted time")},
        {82.5, 600, 200, QStringLiteral("83% = 10m Focused \u00F7 13m 20s Focused + Distracted time")},
        {82.4, 600, 200, QStringLiteral("82% = 10m Focused \u00F7 13m 20s Focused + Distracted time")},
        {50, 30, 30, QStringLiteral("50% = 30s Focused \u00F7 1m Focused + Distracted time")},
        {50, 30, 29, std::nullopt},
        {std::nullopt, 600, 200, std::nullopt},
    };
    for (const auto& c : cases) {
        ReceiptMetrics m = metrics(c.focused, c.distracted);
        m.focusScore = c.score;
        EXPECT_EQ(SessionBreakdown(m, std::nullopt).focusScoreFormula(), c.formula)
            << c.score.value_or(-1) << " " << c.focused << " " << c.distracted;
    }
}

// The durations are identical, so only the version can make the two breakdowns differ.
TEST(SessionBreakdownTest, VersionTakesPartInEquality)
{
    const ReceiptMetrics m = metrics(600, 200);
    EXPECT_NE(SessionBreakdown(m, std::nullopt), SessionBreakdown(m, TrackingCalculationVersion::v3));
    EXPECT_EQ(SessionBreakdown(m, TrackingCalculationVersion::v3),
        SessionBreakdown(m, TrackingCalculationVersion::v3));
}

TEST(SessionBreakdownTest, KindsReadOnlyTheirExactRawValues)
{
    for (const Kind kind : allCases<Kind>())
        EXPECT_EQ(fromRawValue<Kind>(toRawValue(kind)), kind);
    EXPECT_EQ(fromRawValue<Kind>(u"unconfirmedNoInput"), Kind::unconfirmedNoInput);
    EXPECT_EQ(fromRawValue<Kind>(u"Focused"), std::nullopt);
    // The metrics field is called inactiveDuration, but its row's raw value is unconfirmedNoInput,
    // so the shorter word is not accepted.
    EXPECT_EQ(fromRawValue<Kind>(u"inactive"), std::nullopt);
    EXPECT_EQ(fromRawValue<Kind>(u""), std::nullopt);
}

// Blue and grey each serve two kinds, so a role cannot be mapped back to a single kind.
TEST(SessionBreakdownTest, KindsNameTheirPaletteRoles)
{
    const std::pair<Kind, Role> cases[] = {
        {Kind::focused, Role::green},
        {Kind::distracted, Role::red},
        {Kind::neutral, Role::blue},
        {Kind::unclassified, Role::purple},
        {Kind::passiveStudy, Role::accent},
        {Kind::confirmedBreak, Role::blue},
        {Kind::unconfirmedNoInput, Role::gold},
        {Kind::systemExcluded, Role::grey},
        {Kind::ignored, Role::grey},
    };
    for (const auto& [kind, role] : cases)
        EXPECT_EQ(SessionBreakdown::color(kind), role) << toRawValue(kind).toStdString();
}

TEST(SessionBreakdownTest, FromAccountingTakesItsInactiveTimeAndVersion)
{
    SessionAccounting a;
    a.timerDuration = 1000;
    a.focusedDuration = 400;
    a.distractedDuration = 100;
    a.inactiveDuration = 70;
    a.systemExcludedDuration = 30;
    // Negative on purpose: the clamp to zero must hold on this construction path too.
    a.uncoveredDuration = -5;
    a.focusScore = 80;
    a.calculationVersion = TrackingCalculationVersion::v2;
    const SessionBreakdown b(a);
    EXPECT_EQ(b.duration(Kind::unconfirmedNoInput), 70);
    EXPECT_EQ(b.duration(Kind::systemExcluded), 30);
    EXPECT_EQ(b.sessionDuration(), 1000);
    EXPECT_EQ(b.uncoveredDuration(), 0);
    EXPECT_EQ(b.focusScore(), 80);
    EXPECT_EQ(b.calculationVersion(), TrackingCalculationVersion::v2);
}

TEST(SessionBreakdownTest, CoverageTextsRestOnScoredOverAccountedTime)
{
    // 120 s scored of 1000 s accounted: 12 %, low.
    ReceiptMetrics low = metrics(100, 20, 500, 80, 300, 999, 999);
    low.focusScore = 83;
    const SessionBreakdown b(low, TrackingCalculationVersion::v3);
    EXPECT_EQ(b.scoreCoverageExplanation(),
        QStringLiteral(
            "Based on 2m of Focused + Distracted activity. 12% score coverage \u00B7 Low coverage."));
    // The expected text comes from the formatter itself, so this pins the 120 and 1000 passed to
    // it rather than the wording.
    EXPECT_EQ(b.lowCoverageSummary(), VTFormat::lowCoverageSummary(VTFormat::scoreCoverage(120, 1000, true)));
    // Without this, the comparison above would also pass if both sides were empty.
    ASSERT_TRUE(b.lowCoverageSummary().has_value());

    // No score: never low.
    low.focusScore.reset();
    EXPECT_EQ(SessionBreakdown(low, std::nullopt).lowCoverageSummary(), std::nullopt);
    // No accounted time: coverage unavailable.
    EXPECT_EQ(SessionBreakdown(metrics(0, 0), std::nullopt).scoreCoverageExplanation(),
        QStringLiteral("Based on 0m of Focused + Distracted activity. Score coverage unavailable."));
}

} // namespace
