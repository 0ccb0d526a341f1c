/*
 * Checks how two weeks of figures become differences, table rows and sentences.
 * WeeklyComparison::between() subtracts last week from this one, and comparisonRows() words the
 * result and judges each change. AnalyticsCalculator::highlights() picks the highlights of a
 * single week and highlightText() turns each into a sentence. The weeks are filled by hand, so the
 * expected numbers can be worked out from the tests, and the sentences use a fixed calendar and an
 * English locale.
 */
#include "app/insights/WeeklyComparison.h"

#include "InsightsTestSupport.h"
#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/WeeklyAnalyticsText.h"

using namespace insightstest;
using namespace WeeklyAnalyticsText;
using HL = WeeklyHighlight;

namespace {

const QLocale english(QLocale::English, QLocale::UnitedStates);

WeeklyAnalytics weekWith(
    double focused, double distracted, double passive, std::int64_t interruptions, std::int64_t sessions)
{
    WeeklyAnalytics w;
    w.metrics.focusedDuration = focused;
    w.metrics.distractedDuration = distracted;
    w.metrics.passiveStudyDuration = passive;
    // Computed rather than passed in, so the score agrees with the durations: 3000 focused and
    // 1000 distracted seconds give 75.
    w.metrics.focusScore = ReceiptMetrics::focusScoreFor(focused, distracted);
    w.metrics.meaningfulInterruptions = interruptions;
    w.completedSessionCount = sessions;
    return w;
}

TEST(WeeklyComparison, differencesAreThisWeekMinusLastWeek)
{
    const auto c = WeeklyComparison::between(weekWith(3000, 1000, 600, 2, 3), weekWith(4000, 0, 0, 5, 5));
    // Study time is focused plus passive, without the distracted seconds: 3000 + 600 against 4000.
    EXPECT_DOUBLE_EQ(c.studyTime, 3600 - 4000);
    EXPECT_DOUBLE_EQ(c.focusedTime, -1000);
    ASSERT_TRUE(c.focusScorePoints);
    EXPECT_DOUBLE_EQ(*c.focusScorePoints, 75 - 100);
    EXPECT_EQ(c.interruptions, -3);
    EXPECT_EQ(c.sessionsCompleted, -2);
}

TEST(WeeklyComparison, scoresAreComparedOnlyOnAMinuteOfScoredTimeInBothWeeks)
{
    // 30 + 29 is 59 seconds of focused plus distracted time, one short of the minute. The short
    // week is tried on either side, since both weeks must reach it.
    EXPECT_FALSE(
        WeeklyComparison::between(weekWith(600, 0, 0, 0, 1), weekWith(30, 29, 0, 0, 1)).focusScorePoints);
    EXPECT_FALSE(
        WeeklyComparison::between(weekWith(30, 29, 0, 0, 1), weekWith(600, 0, 0, 0, 1)).focusScorePoints);
    EXPECT_EQ(
        WeeklyComparison::between(weekWith(600, 0, 0, 0, 1), weekWith(30, 30, 0, 0, 1)).focusScorePoints,
        std::optional<double>(50.0));
    // Passive study is not scored time, so ten minutes of it alone give no score to compare.
    EXPECT_FALSE(
        WeeklyComparison::between(weekWith(0, 0, 600, 0, 1), weekWith(0, 0, 600, 0, 1)).focusScorePoints);
}

TEST(WeeklyComparison, rowsWordEachChange)
{
    WeeklyComparison c;
    c.studyTime = -3900;
    c.focusedTime = 0;
    // The text and the judgement are separate: 0.3 rounds to "+0 points" but still counts as
    // improved. For interruptions a rise is worse.
    c.focusScorePoints = 0.3;
    c.interruptions = 1;
    c.sessionsCompleted = -2;
    using CC = ComparisonChange;
    EXPECT_EQ(comparisonRows(c),
        (std::vector<ComparisonRow> {
            {"Study time", QStringLiteral("\u22121h 5m"), CC::worsened},
            {"Focused time", "+0s", CC::unchanged},
            {"Focus score", "+0 points", CC::improved},
            {"Interruptions", "+1", CC::worsened},
            {"Sessions", QStringLiteral("\u22122"), CC::worsened},
        }));

    c.studyTime = 45;
    // Small enough to count as unchanged, though the text reads "+<1s" since the value is not
    // quite zero.
    c.focusedTime = 0.00005;
    c.focusScorePoints.reset();
    c.interruptions = -1;
    c.sessionsCompleted = 0;
    EXPECT_EQ(comparisonRows(c),
        (std::vector<ComparisonRow> {
            {"Study time", "+45s", CC::improved},
            {"Focused time", "+<1s", CC::unchanged},
            {"Focus score", "Not comparable", CC::unchanged},
            {"Interruptions", QStringLiteral("\u22121"), CC::improved},
            {"Sessions", "+0", CC::unchanged},
        }));
}

TEST(WeeklyComparison, signedWholeNumbers)
{
    EXPECT_EQ(signedWholeNumberText(5, u"point", u"points"), "+5 points");
    // Halves are rounded away from zero, and the minus is the sign U+2212, not a hyphen.
    EXPECT_EQ(signedWholeNumberText(-2.5, u"point", u"points"), QStringLiteral("\u22123 points"));
    EXPECT_EQ(signedWholeNumberText(0.00005, u"point", u"points"), "+0 points");
    EXPECT_EQ(signedWholeNumberText(0), "+0");
    // The noun agrees with the size shown, whatever the sign.
    EXPECT_EQ(signedWholeNumberText(1, u"point", u"points"), "+1 point");
    EXPECT_EQ(signedWholeNumberText(-0.6, u"point", u"points"), QStringLiteral("\u22121 point"));
    EXPECT_EQ(signedWholeNumberText(1.5, u"point", u"points"), "+2 points");
}

// Highlights: the choice and the sentences.

WeeklyAnalytics highlightWeek()
{
    WeeklyAnalytics w;
    // The week from Monday 24 March, whose last day has the spring change.
    w.week = AnalyticsWeek::containing(at(2025, 3, 26), berlin());
    for (int d = 0; d < 7; ++d)
        w.days.push_back(DailyAnalytics {at(2025, 3, 24 + d), {}, 0});
    w.completedSessionCount = 3;
    w.activeStudyDays = 2;
    // Tuesday and Sunday tie at 3000 focused seconds; Sunday leads only by its timer, 4000 against
    // 3600. The totals below follow from them: 7600 timer seconds, and 6000 seconds for the
    // subject.
    w.days[1].sessionCount = 2; // Tuesday
    w.days[1].metrics.focusedDuration = 3000;
    w.days[1].metrics.timerDuration = 3600;
    w.days[6].sessionCount = 1; // Sunday, the short day
    w.days[6].metrics.focusedDuration = 3000;
    w.days[6].metrics.timerDuration = 4000;
    w.metrics.timerDuration = 7600;
    w.metrics.longestFocusBlock = 2880;
    w.subjects = {SubjectAnalytics {"Biology", 6000, 6000, 100, 3}};
    return w;
}

TEST(WeeklyHighlights, strongestDayBreaksTiesByTimerTimeThenDate)
{
    auto w = highlightWeek();
    auto list = AnalyticsCalculator::highlights(w);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list[0], HL(HL::StrongestDay {at(2025, 3, 30), 3000, 1}));
    EXPECT_EQ(highlightText(list[0], berlin(), english),
        QStringLiteral("Sunday was the strongest day \u2014 50m focused across 1 session."));

    // With the timers equal too, the earlier date decides, so Tuesday comes first.
    w.days[6].metrics.timerDuration = 3600;
    list = AnalyticsCalculator::highlights(w);
    EXPECT_EQ(list[0], HL(HL::StrongestDay {at(2025, 3, 25), 3000, 2}));
    EXPECT_EQ(highlightText(list[0], berlin(), english),
        QStringLiteral("Tuesday was the strongest day \u2014 50m focused across 2 sessions."));
}

TEST(WeeklyHighlights, theFirstThreeCandidatesInOrder)
{
    auto w = highlightWeek();
    // 2100 of 7600 timer seconds would be enough for a distraction highlight, but it ranks behind
    // the three others and is cut off.
    w.distractions = {DistractionAnalytics {"Mail", 2100, 1}};
    const auto list = AnalyticsCalculator::highlights(w);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].kind(), WeeklyHighlightKind::strongestDay);
    EXPECT_EQ(list[1], HL(HL::TopSubject {"Biology", 6000, 3}));
    EXPECT_EQ(list[2], HL(HL::LongestFocus {2880}));
    // The name stands between the isolate characters U+2066 and U+2069, so a name written right to
    // left cannot disturb the order of the sentence.
    EXPECT_EQ(highlightText(list[1], berlin(), english),
        QStringLiteral("\u2066Biology\u2069 took the most time \u2014 1h 40m across 3 sessions."));
    EXPECT_EQ(highlightText(list[2], berlin(), english),
        QStringLiteral("The longest unbroken stretch of Focused work was 48m."));
}

TEST(WeeklyHighlights, oneSessionHasNoStrongestDayNorTopSubject)
{
    WeeklyAnalytics w;
    w.completedSessionCount = 1;
    w.activeStudyDays = 1;
    w.days = {DailyAnalytics {at(2025, 3, 24), {}, 1}};
    w.days[0].metrics.focusedDuration = 1200;
    w.subjects = {SubjectAnalytics {"Biology", 1200, 1200, 80, 1}};
    // Less than a second still makes a highlight, worded as "<1s".
    w.metrics.longestFocusBlock = 0.4;
    w.metrics.timerDuration = 2400;
    // Only the first entry is used. Its 120 seconds are exactly 5% of the 2400 on the timer.
    w.distractions = {DistractionAnalytics {"Mail", 120, 0}, DistractionAnalytics {"News", 90, 3}};
    const auto list = AnalyticsCalculator::highlights(w);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(highlightText(list[0], berlin(), english),
        QStringLiteral("The longest unbroken stretch of Focused work was <1s."));
    EXPECT_EQ(list[1], HL(HL::Distraction {"Mail", 120, 0}));
    EXPECT_EQ(highlightText(list[1], berlin(), english),
        QStringLiteral("\u2066Mail\u2069 took 2m across 0 intervals."));
    EXPECT_EQ(highlightText(HL(HL::Distraction {"Mail", 2100, 1}), berlin(), english),
        QStringLiteral("\u2066Mail\u2069 took 35m across 1 interval."));
}

TEST(WeeklyHighlights, theDistractionMustReachAMinuteAndFivePercentOfTheTimer)
{
    struct Case
    {
        double timer;
        double distraction;
        bool shown;
    };
    // Five percent of 2400 is 120, so there the share decides; five percent of 600 is 30, so there
    // the minute does.
    const std::vector<Case> cases {{2400, 119, false}, {2400, 120, true}, {600, 59, false}, {600, 60, true}};
    for (const auto& c : cases) {
        // With no days, subjects or focus block, the distraction is the sole candidate, so the
        // list size shows whether it passed.
        WeeklyAnalytics w;
        w.completedSessionCount = 1;
        w.metrics.timerDuration = c.timer;
        w.distractions = {DistractionAnalytics {"Mail", c.distraction, 1}};
        EXPECT_EQ(AnalyticsCalculator::highlights(w).size(), c.shown ? 1u : 0u)
            << c.timer << " " << c.distraction;
    }
}

TEST(WeeklyHighlights, kindsReadAndWriteTheirRawValues)
{
    EXPECT_EQ(toRawValue(WeeklyHighlightKind::longestFocus), "longestFocus");
    EXPECT_EQ(fromRawValue<WeeklyHighlightKind>(u"topSubject"), WeeklyHighlightKind::topSubject);
    // Matching is case-sensitive, and a text that matches no kind gives no value.
    EXPECT_EQ(fromRawValue<WeeklyHighlightKind>(u"TopSubject"), std::nullopt);
    EXPECT_EQ(HL(HL::LongestFocus {1}).kind(), WeeklyHighlightKind::longestFocus);
    EXPECT_NE(HL(HL::LongestFocus {1}), HL(HL::LongestFocus {2}));
}

} // namespace
