/*
 * Checks how a session's samples become durations, a focus score and a decision on whether the
 * session counts in analytics, using snapshots in memory without a store. Most tests start from
 * goodSession(), change a few fields and compare the results. The stored calculation version picks
 * the path: an absent one is read as v1, a known one recalculates from the samples, and an unknown
 * one such as 7 keeps the stored totals. The remaining checks cover the sample made from a segment
 * and the input copied for analytics.
 */
#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/AnalyticsSessionInput.h"
#include "app/accounting/FocusCalculator.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/SessionSnapshot.h"
#include "common/values/Uuid.h"
#include "tests/accounting/AccountingTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace acctest;
using V = TrackingCalculationVersion;

namespace {

// NaN fails every ordered comparison, so a plain check such as "value <= 0" would let it through;
// the cases using it need a rule that handles values that are not finite.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// A finished v3 session: 1000 s timer, fully covered by focused work.
SessionSnapshot goodSession()
{
    SessionSnapshot s;
    s.fields.id = QUuid::createUuid();
    s.fields.subject = QStringLiteral("Linear algebra");
    s.fields.startDate = Date(1000);
    s.fields.endDate = Date(2000);
    s.fields.statusRawValue = toRawValue(StudySessionStatus::completed);
    s.fields.timingModeStorage = toRawValue(SessionTimingMode::timer);
    s.fields.plannedDuration = 1000;
    s.fields.timerDuration = 1000;
    s.fields.calculationVersionStorage = 3;
    // The samples fill 1000 to 2000 without a gap: 800 s of the default class, then 200 s on a
    // distracting website. That equals the timer of 1000 s, so nothing is left uncovered.
    s.samples = samples({{1000, 1800}, {1800, 2000, AC::distracting, Src::website, idB()}});
    return s;
}

} // namespace

TEST(SessionAccountingTest, ResolvedVersionDecidesTheRules)
{
    // Overlapping samples: v1 trims by start, v2 lets the later one show through.
    auto s = goodSession();
    // The second sample lies wholly inside the first. Under v1 the first one already takes the
    // time up to 2000, leaving 0 s distracted; under v2 the later start takes over from 1500 to
    // 1600, giving 100 s.
    s.samples = samples({{1000, 2000}, {1500, 1600, AC::distracting, Src::application, idB()}});
    s.fields.calculationVersionStorage.reset();
    EXPECT_EQ(ReceiptMetrics::forSession(s).calculationVersions, TrackingCalculationVersionSet {V::v1});
    EXPECT_EQ(ReceiptMetrics::forSession(s).distractedDuration, 0);
    s.fields.calculationVersionStorage = 2;
    EXPECT_EQ(ReceiptMetrics::forSession(s).distractedDuration, 100);
    EXPECT_EQ(FocusCalculator::accounting(s, 1.25).calculationVersion, V(V::v2));
}

TEST(SessionAccountingTest, UnknownVersionKeepsStoredTotals)
{
    auto s = goodSession();
    s.fields.calculationVersionStorage = 7;
    // These totals disagree with the samples, which hold 800 s focused and 200 s distracting, so
    // the results show which of the two was used.
    s.fields.timerDuration = 150;
    s.fields.focusedDuration = 100;
    s.fields.distractedDuration = 20;
    s.fields.focusScore = 83.3;
    const auto m = ReceiptMetrics::forSession(s);
    EXPECT_EQ(m.focusedDuration, 100);
    EXPECT_EQ(m.recordedDuration, 120);
    // Derived from the stored values: 100 + 20 = 120 s recorded, and 150 - 120 = 30 s of the timer
    // uncovered.
    EXPECT_EQ(m.uncoveredDuration, 30);
    // Recomputing 100 / 120 would give 83.33..., so an exact 83.3 shows the stored score passing
    // through.
    EXPECT_EQ(m.focusScore, 83.3);
    EXPECT_TRUE(m.calculationVersions.isEmpty());

    const auto a = FocusCalculator::accounting(s, 1.25);
    EXPECT_FALSE(a.calculationVersion.has_value());
    EXPECT_EQ(a.focusedDuration, 100);
    EXPECT_EQ(a.uncoveredDuration, 30);
    EXPECT_FALSE(FocusCalculator::recalculatedTotals(s).has_value());
}

TEST(SessionAccountingTest, ValidTimingWithItsTolerance)
{
    struct Case
    {
        const char* what;
        double coveredUntil; // focused from 1000
        double timer;
        double tolerance;
        bool valid;
    };
    // With a timer of 1000 the uncovered time is 2000 - coveredUntil, and 1998.75 sits exactly on
    // the limit, which is still valid. In the timer 0 row just 0.5 s lies beyond the timer, within
    // the tolerance, so the zero alone makes it invalid. In the last row 1 s is uncovered, which
    // would pass under 1.25 but fails once NaN is taken as 0.
    const Case cases[] = {
        {"uncovered 1.2 s", 1998.8, 1000, 1.25, true},
        {"uncovered 1.25 s", 1998.75, 1000, 1.25, true},
        {"uncovered 1.3 s", 1998.7, 1000, 1.25, false},
        {"timer 0 is never valid", 1000.5, 0, 1.25, false},
        {"a broken tolerance counts as 0", 1999, 1000, notANumber, false},
    };
    for (const auto& c : cases) {
        auto s = goodSession();
        s.samples = samples({{1000, c.coveredUntil}});
        s.fields.timerDuration = c.timer;
        const auto a = FocusCalculator::accounting(s, c.tolerance);
        EXPECT_EQ(a.hasValidTiming(), c.valid) << c.what;
    }
    // Overrun counts against the tolerance too (v1 is not cut).
    auto s = goodSession();
    s.fields.calculationVersionStorage = 1;
    // Without an end the sample is measured against the timer alone: 1001.3 s recorded for 1000 s
    // is 1.3 s over.
    s.fields.endDate.reset();
    s.samples = samples({{1000, 2001.3}});
    EXPECT_FALSE(FocusCalculator::accounting(s, 1.25).hasValidTiming());
    EXPECT_EQ(FocusCalculator::accounting(s, -1).timingTolerance, 0);
}

TEST(SessionAccountingTest, RecalculatedTotalsFillEveryOptionalTotal)
{
    auto s = goodSession();
    s.samples = samples({{1000, 1000.6}, {1000.6, 1000.9, AC::distracting}});
    s.fields.focusScore = 55; // stale
    const auto totals = FocusCalculator::recalculatedTotals(s);
    ASSERT_TRUE(totals.has_value());
    EXPECT_NEAR(totals->focusedDuration, 0.6, 1e-9);
    // An empty optional never equals a value, so these checks prove that the fields were set to 0
    // and not left absent.
    EXPECT_EQ(totals->unclassifiedDurationStorage, 0.0);
    EXPECT_EQ(totals->ignoredDurationStorage, 0.0);
    EXPECT_EQ(totals->passiveStudyDurationStorage, 0.0);
    EXPECT_EQ(totals->confirmedBreakDurationStorage, 0.0);
    EXPECT_EQ(totals->systemExcludedDurationStorage, 0.0);
    // 0.6 s focused plus 0.3 s distracting is 0.9 s scored. The old 55 is dropped, not carried
    // over.
    EXPECT_FALSE(totals->focusScore.has_value()); // under one second scored clears it
}

TEST(SessionAccountingTest, SegmentSnapshotReadsLikeTheRecord)
{
    ActivitySegmentSnapshot segment;
    segment.fields.id = QUuid::fromString(QStringLiteral("{0f0e0d0c-0b0a-4908-8706-050403020100}"));
    segment.fields.startDate = Date(10);
    segment.fields.endDate = Date(20);
    segment.fields.duration = 10;
    segment.fields.classificationRawValue = QStringLiteral("Focused"); // not a raw value
    const auto sample = segment.sample();
    // Raw values match by exact case: with a capital F the text is no known class and falls back
    // to unclassified.
    EXPECT_EQ(sample.classification, AC::unclassified);
    EXPECT_EQ(sample.stableIdentifier, QStringLiteral("0F0E0D0C-0B0A-4908-8706-050403020100"));
    EXPECT_EQ(sample.source, Src::application);
}

TEST(AnalyticsEligibilityTest, Rule)
{
    // This equals the end of goodSession(). The start cases move around it: a start up to and
    // including 2000 + 300 = 2300 is accepted, 2301 is not.
    const Date now(2000);
    struct Case
    {
        const char* what;
        std::function<void(SessionSnapshot&)> change;
        bool included;
    };
    // The subject cases at the end show that outer blanks and case are ignored, and that the setup
    // phrase must stand at the start and end at a word boundary: a following " 2" still excludes
    // the session, while a following "s" or a word in front does not.
    const Case cases[] = {
        {"a good session", [](SessionSnapshot&) {}, true},
        {"interrupted",
            [](SessionSnapshot& s) { s.fields.statusRawValue = toRawValue(StudySessionStatus::interrupted); },
            false},
        {"running",
            [](SessionSnapshot& s) { s.fields.statusRawValue = toRawValue(StudySessionStatus::running); },
            false},
        {"paused",
            [](SessionSnapshot& s) { s.fields.statusRawValue = toRawValue(StudySessionStatus::paused); },
            false},
        {"start 299 s after now",
            [](SessionSnapshot& s) {
                s.fields.startDate = Date(2299);
                s.fields.endDate = Date(3299);
                s.samples = samples({{2299, 3299}});
            },
            true},
        {"start exactly 300 s after now",
            [](SessionSnapshot& s) {
                s.fields.startDate = Date(2300);
                s.fields.endDate = Date(3300);
                s.samples = samples({{2300, 3300}});
            },
            true},
        {"start 301 s after now",
            [](SessionSnapshot& s) {
                s.fields.startDate = Date(2301);
                s.fields.endDate = Date(3301);
                s.samples = samples({{2301, 3301}});
            },
            false},
        {"start not finite", [](SessionSnapshot& s) { s.fields.startDate = Date(notANumber); }, false},
        {"open-ended whatever its planned duration",
            [](SessionSnapshot& s) {
                s.fields.timingModeStorage = toRawValue(SessionTimingMode::openEnded);
                s.fields.plannedDuration = notANumber;
            },
            true},
        {"timer with planned 0", [](SessionSnapshot& s) { s.fields.plannedDuration = 0; }, false},
        {"timer with negative planned", [](SessionSnapshot& s) { s.fields.plannedDuration = -60; }, false},
        {"timer with infinite planned",
            [](SessionSnapshot& s) { s.fields.plannedDuration = std::numeric_limits<double>::infinity(); },
            false},
        {"timer duration 0", [](SessionSnapshot& s) { s.fields.timerDuration = 0; }, false},
        {"timer duration not finite", [](SessionSnapshot& s) { s.fields.timerDuration = notANumber; }, false},
        {"end not finite",
            [](SessionSnapshot& s) { s.fields.endDate = Date(std::numeric_limits<double>::infinity()); },
            false},
        {"no end", [](SessionSnapshot& s) { s.fields.endDate.reset(); }, false},
        {"end before start", [](SessionSnapshot& s) { s.fields.endDate = Date(999); }, false},
        {"end equal to start passes that step",
            [](SessionSnapshot& s) {
                s.fields.endDate = s.fields.startDate; // clips nothing
            },
            true},
        {"uncovered 1.25 s", [](SessionSnapshot& s) { s.fields.timerDuration = 1001.25; }, true},
        {"uncovered 1.26 s", [](SessionSnapshot& s) { s.fields.timerDuration = 1001.26; }, false},
        {"overrun 1.25 s (v1)",
            [](SessionSnapshot& s) {
                // v1 is needed because it does not cut time beyond the timer: 1000 - 998.75 = 1.25
                // s of overrun stays measurable and sits on the limit.
                s.fields.calculationVersionStorage = 1;
                s.fields.timerDuration = 998.75;
            },
            true},
        {"overrun 1.26 s (v1)",
            [](SessionSnapshot& s) {
                s.fields.calculationVersionStorage = 1;
                s.fields.timerDuration = 998.74;
            },
            false},
        {"only passive study counts",
            [](SessionSnapshot& s) {
                s.samples = samples({{1000, 2000, AC::distracting, Src::application, idA(), true}});
                s.confirmedIntervals = {label(1000, 2000, ConfirmedStudyState::passiveStudy)};
            },
            true},
        {"only distracting and neutral does not",
            [](SessionSnapshot& s) {
                // The two halves cover the timer in full, so the timing is valid and the lack of
                // focused or passive study time is what excludes the session.
                s.samples = samples({{1000, 1500, AC::distracting}, {1500, 2000, AC::neutral}});
            },
            false},
        {"unknown version uses the stored totals",
            [](SessionSnapshot& s) {
                s.fields.calculationVersionStorage = 9;
                s.samples.clear();
                s.fields.focusedDuration = 1000;
            },
            true},
        {"subject: vantorelle setup",
            [](SessionSnapshot& s) { s.fields.subject = QStringLiteral(" Vantorelle SETUP\n"); }, false},
        {"subject: vantorelle setup 2",
            [](SessionSnapshot& s) { s.fields.subject = QStringLiteral("vantorelle setup 2"); }, false},
        {"subject: browser setup diagnostic",
            [](SessionSnapshot& s) { s.fields.subject = QStringLiteral("Browser Setup Diagnostic"); }, false},
        {"subject: vantorelle setups",
            [](SessionSnapshot& s) { s.fields.subject = QStringLiteral("vantorelle setups"); }, true},
        {"subject: setup", [](SessionSnapshot& s) { s.fields.subject = QStringLiteral("setup"); }, true},
        {"subject: vantorelle setup not at the start",
            [](SessionSnapshot& s) { s.fields.subject = QStringLiteral("my vantorelle setup"); }, true},
    };
    for (const auto& c : cases) {
        auto s = goodSession();
        // Set before the change runs, so that a case can replace the samples again. Swapping the
        // two lines would wipe out what such cases set up.
        s.samples = samples({{1000, 2000}});
        c.change(s);
        EXPECT_EQ(analytics::isIncludedInAnalytics(s, now), c.included) << c.what;
    }
}

TEST(AnalyticsInputTest, SnapshotsCopyWhatTheWeekNeeds)
{
    auto s = goodSession();
    s.fields.calculationVersionStorage = 7;
    s.fields.passiveStudyDurationStorage = 30;
    s.fields.timingModeStorage = toRawValue(SessionTimingMode::timer);
    s.fields.plannedDuration = 0;

    ActivitySegmentSnapshot website;
    website.fields.id = QUuid::createUuid();
    website.fields.activitySourceRawValue = toRawValue(Src::website);
    website.fields.bundleIdentifier = QStringLiteral("com.google.Chrome");
    // Copied before the host name is set, so the two share id, source and bundle identifier and
    // differ by the host alone. Moving this below the next line would give both a host.
    ActivitySegmentSnapshot hostless = website;
    website.fields.hostname = QStringLiteral("Example.org");
    ActivitySegmentSnapshot application;
    application.fields.id = QUuid::createUuid();
    application.fields.bundleIdentifier = QStringLiteral("com.apple.Notes");
    ActivitySegmentSnapshot unnamed;
    unnamed.fields.id = QUuid::createUuid();
    unnamed.fields.classificationRawValue = QStringLiteral("focused");

    const auto input = AnalyticsSessionInput::fromSnapshot(s, {website, hostless, application, unnamed});
    EXPECT_FALSE(input.calculationVersion.has_value());
    EXPECT_FALSE(input.hasValidTimingConfiguration);
    EXPECT_EQ(input.passiveStudyDuration, 30);
    EXPECT_EQ(input.confirmedBreakDuration, 0);
    ASSERT_EQ(input.activities.size(), 4u);
    EXPECT_EQ(input.activities[0].privateIdentity, QStringLiteral("Example.org"));
    // A website without a host falls back to the plain word for its source, not to the browser's
    // bundle identifier.
    EXPECT_EQ(input.activities[1].privateIdentity, QStringLiteral("website"));
    EXPECT_EQ(input.activities[2].privateIdentity, QStringLiteral("com.apple.Notes"));
    // With neither host nor bundle identifier the segment's own id becomes the identity, so two
    // such segments do not count as the same activity.
    EXPECT_EQ(input.activities[3].privateIdentity, uuid::toText(unnamed.fields.id));
    EXPECT_EQ(input.activities[3].classification, AC::focused);

    s.fields.calculationVersionStorage.reset();
    // The planned duration is still 0 from above: invalid for a timer, but without effect once the
    // session is open-ended.
    s.fields.timingModeStorage = toRawValue(SessionTimingMode::openEnded);
    const auto second = AnalyticsSessionInput::fromSnapshot(s, {});
    EXPECT_EQ(second.calculationVersion, V(V::v1));
    EXPECT_TRUE(second.hasValidTimingConfiguration);
}
