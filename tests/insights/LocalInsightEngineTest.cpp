/*
 * Tests the engine that turns a week of analytics into as many as six insight facts. Most tests
 * take the same rich pair of weeks, change one thing, and look up the resulting fact by its kind.
 * Each fact carries evidence values, and its revision is computed from them together with the
 * kind, period, sample size and calculation versions. Dismissals are matched by id and revision,
 * so the tests that pin the revision also protect what users have already dismissed.
 */
#include "app/insights/facts/LocalInsightEngine.h"

#include "tests/insights/InsightsTestSupport.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <stdexcept>

using namespace insightstest;
using Kind = LocalInsightKind;

namespace {

// Every ordered comparison with NaN is false, so a check written as "duration < 60" would let it
// through. The broken cases below make sure it never becomes a fact.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Fixed, so that weekday names don't follow the locale of the machine.
const QLocale english(QLocale::English, QLocale::UnitedStates);

// A week of analytics as the weekly calculation would give it; the numbers
// are set directly because the engine reads nothing else.
WeeklyAnalytics weekStarting(Date start)
{
    WeeklyAnalytics w;
    w.week = AnalyticsWeek::containing(start, berlin());
    for (int i = 0; i < 7; ++i) {
        DailyAnalytics day;
        // Steps by calendar days rather than by 24 hours, so each date is a Berlin midnight even
        // in a week with a clock change. Index 0 is the first day of the week, Monday.
        day.date = *berlin().addingDays(w.week.start, i);
        w.days.push_back(day);
    }
    w.metrics.calculationVersions = {TrackingCalculationVersion::v3};
    return w;
}

// Index 0 is Monday. Only the day is changed and the week's totals are left alone, so a test that
// needs both must set both.
void setDay(WeeklyAnalytics& w, int index, double focused, double timer, std::int64_t sessions)
{
    w.days[index].metrics.focusedDuration = focused;
    w.days[index].metrics.timerDuration = timer;
    w.days[index].sessionCount = sessions;
}

struct Weeks
{
    WeeklyAnalytics current;
    std::optional<WeeklyAnalytics> previous;
};

// Enough of everything for all six facts, well above every minimum.
Weeks richWeeks()
{
    // Two adjoining weeks, both starting on a Monday. The daily figures don't add up to the weekly
    // ones (7.5 hours of timer time against 10), so a fact that reads the wrong level shows a
    // wrong number.
    Weeks w {weekStarting(at(2024, 5, 6)), weekStarting(at(2024, 4, 29))};
    WeeklyAnalytics& c = w.current;
    c.completedSessionCount = 10;
    c.activeStudyDays = 5;
    // With 10 completed sessions this makes an average of exactly one hour.
    c.metrics.timerDuration = hours(10);
    c.metrics.focusedDuration = hours(6);
    c.metrics.distractedDuration = hours(1);
    // 6 / (6 + 1) * 100 is about 85.7. Against 80 in the previous week the difference is about
    // 5.7, which is shown as 6 points.
    c.metrics.focusScore = 6.0 / 7.0 * 100.0;
    c.metrics.longestFocusBlock = hours(1);
    setDay(c, 0, hours(1), hours(2), 2);
    // Wednesday has the most focused time, so it is the strongest day.
    setDay(c, 2, hours(2), hours(3), 3);
    setDay(c, 4, hours(1.5), hours(2.5), 3);
    // The leading subject and the leading distraction come first in their lists; the tests below
    // change those front entries.
    c.subjects = {SubjectAnalytics {QStringLiteral("Maths"), hours(4), hours(3.5), 90.0, 6},
        SubjectAnalytics {QStringLiteral("Physics"), hours(2.5), hours(2.5), 80.0, 4}};
    c.distractions = {DistractionAnalytics {QStringLiteral("example.com"), 1800.0, 5},
        DistractionAnalytics {QStringLiteral("Games"), 600.0, 2}};

    WeeklyAnalytics& p = *w.previous;
    p.completedSessionCount = 8;
    p.activeStudyDays = 4;
    p.metrics.timerDuration = hours(8);
    p.metrics.focusedDuration = hours(4);
    p.metrics.distractedDuration = hours(1);
    p.metrics.focusScore = 80.0;
    // Differs from the selected week on purpose, so that only the trend, which covers both weeks,
    // carries both versions.
    p.metrics.calculationVersions = {TrackingCalculationVersion::v2};
    return w;
}

std::vector<LocalInsightFact> insightsOf(const Weeks& w, const InsightDismissalKeySet& dismissed = {})
{
    return LocalInsightEngine::weeklyInsights(w.current, w.previous, dismissed, berlin(), english);
}

// Points into the given vector, so the vector must outlive the pointer. Gives nullptr when no fact
// of that kind was built.
const LocalInsightFact* findKind(const std::vector<LocalInsightFact>& facts, Kind kind)
{
    const auto it = std::find_if(facts.begin(), facts.end(), [&](const auto& f) { return f.kind == kind; });
    return it == facts.end() ? nullptr : &*it;
}

// Returns a reference and so cannot signal a missing key by null. It throws instead, and the test
// fails with the key's name.
const InsightEvidenceValue& evidence(const LocalInsightFact& fact, const char* key)
{
    const auto it = std::find_if(fact.evidenceValues.begin(), fact.evidenceValues.end(),
        [&](const auto& v) { return v.key == QLatin1String(key); });
    if (it == fact.evidenceValues.end())
        throw std::runtime_error(std::string("no evidence ") + key);
    return *it;
}

// Keeps the order of the evidence, so comparing the keys checks the display order too.
std::vector<std::string> keysOf(const LocalInsightFact& fact)
{
    std::vector<std::string> keys;
    for (const auto& v : fact.evidenceValues)
        keys.push_back(v.key.toStdString());
    return keys;
}

TEST(LocalInsightEngine, buildsTheSixFactsInOrderWithTheirCommonFields)
{
    const Weeks w = richWeeks();
    const auto facts = insightsOf(w);
    ASSERT_EQ(facts.size(), 6u);
    // The order of the enum's cases is also the order in which the facts must come.
    const auto kinds = allCases<Kind>();
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const LocalInsightFact& f = facts[i];
        SCOPED_TRACE(f.id.toStdString());
        EXPECT_EQ(f.kind, kinds[i]);
        EXPECT_EQ(f.id, toRawValue(f.kind));
        EXPECT_FALSE(f.isDismissed);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(f.evidenceRevision).hasMatch());
        // The revision can be worked out again from the fact's own fields, so nothing else may
        // enter it.
        EXPECT_EQ(f.evidenceRevision,
            LocalInsightEngine::evidenceRevision(
                f.kind, f.period, f.sampleSize, f.evidenceValues, f.calculationVersions));
        const bool isTrend = f.kind == Kind::focusTrend;
        // The trend runs from the start of the previous week to the end of the selected one; the
        // other facts cover the selected week alone.
        EXPECT_EQ(f.period,
            (LocalInsightPeriod {
                isTrend ? w.previous->week.start : w.current.week.start, w.current.week.end}));
        const TrackingCalculationVersionSet both {
            TrackingCalculationVersion::v2, TrackingCalculationVersion::v3};
        const TrackingCalculationVersionSet selected {TrackingCalculationVersion::v3};
        EXPECT_EQ(f.calculationVersions, isTrend ? both : selected);
        // Only the trend compares two weeks, so every other fact stays neutral.
        if (!isTrend) {
            EXPECT_EQ(f.languageDirection, InsightLanguageDirection::neutral);
        }
        // These three name something, be it a weekday, a subject or a distraction. The name makes
        // the whole fact count as holding a local label, even though its other values are plain
        // numbers.
        const bool labelled = f.kind == Kind::strongestStudyDay || f.kind == Kind::topSubject
            || f.kind == Kind::commonDistraction;
        EXPECT_EQ(f.privacyClassification,
            labelled ? InsightPrivacyClassification::containsLocalLabel
                     : InsightPrivacyClassification::aggregateOnly);
        for (const auto& v : f.evidenceValues) {
            const bool isLabel = v.unit == InsightEvidenceUnit::text;
            EXPECT_EQ(
                v.privacy, isLabel ? InsightEvidencePrivacy::localLabel : InsightEvidencePrivacy::aggregate);
            // A value holds either a number or a text, never both and never neither.
            EXPECT_EQ(v.numericValue.has_value(), !isLabel);
            EXPECT_EQ(v.textValue.has_value(), isLabel);
        }
    }
}

TEST(LocalInsightEngine, eachFactSaysWhatItsEvidenceShows)
{
    const auto facts = insightsOf(richWeeks());

    const auto& trend = *findKind(facts, Kind::focusTrend);
    EXPECT_EQ(trend.title, QStringLiteral("Focus score trend"));
    EXPECT_EQ(trend.statement,
        QStringLiteral("Your weekly focus score was 6 points higher than the previous week."));
    EXPECT_EQ(trend.languageDirection, InsightLanguageDirection::higher);
    EXPECT_EQ(keysOf(trend),
        (std::vector<std::string> {"currentFocusScore", "previousFocusScore", "focusScoreDifference"}));
    EXPECT_EQ(evidence(trend, "currentFocusScore").label, QStringLiteral("Selected week"));
    EXPECT_EQ(evidence(trend, "focusScoreDifference").displayValue(), QStringLiteral("+6 points"));
    // Completed sessions of both weeks, 10 + 8. The active days are added in the same way, 5 + 4 =
    // 9.
    EXPECT_EQ(trend.sampleSize, 18);
    // The numbers are the required and actual samples, then the required and actual days: 18
    // sessions where 4 are needed, and 9 days where 2 are.
    EXPECT_EQ(trend.minimumDataRule,
        (InsightMinimumDataRule {QStringLiteral("At least two completed sessions and one minute of Focused + "
                                                "Distracted activity in each week."),
            4, 18, 2, 9}));
    EXPECT_EQ(trend.evidenceQuality, InsightEvidenceQuality::strong);

    const auto& average = *findKind(facts, Kind::averageSessionLength);
    EXPECT_EQ(average.statement, QStringLiteral("Your completed sessions averaged 1h this week."));
    EXPECT_EQ(keysOf(average),
        (std::vector<std::string> {"averageSessionDuration", "totalSessionDuration", "completedSessions"}));
    EXPECT_EQ(evidence(average, "averageSessionDuration").numericValue, 3600.0);
    EXPECT_EQ(evidence(average, "completedSessions").displayValue(), QStringLiteral("10"));

    const auto& day = *findKind(facts, Kind::strongestStudyDay);
    EXPECT_EQ(day.statement, QStringLiteral("Your strongest study day this week was Wednesday."));
    EXPECT_EQ(day.explanation,
        QStringLiteral(
            "Among active days in the selected week, Wednesday had the most confirmed Focused time. "
            "This describes the recorded week and does not predict future performance."));
    EXPECT_EQ(keysOf(day), (std::vector<std::string> {"weekday", "focusedDuration", "sessionsOnDay"}));
    EXPECT_EQ(evidence(day, "weekday").textValue, QStringLiteral("Wednesday"));
    EXPECT_EQ(evidence(day, "focusedDuration").numericValue, hours(2));
    EXPECT_EQ(evidence(day, "sessionsOnDay").numericValue, 3.0);

    const auto& block = *findKind(facts, Kind::longestFocusBlock);
    EXPECT_EQ(block.statement, QStringLiteral("Your longest recorded Focused run was 1h this week."));
    EXPECT_EQ(keysOf(block), (std::vector<std::string> {"longestFocusDuration", "completedSessions"}));

    const auto& subject = *findKind(facts, Kind::topSubject);
    EXPECT_EQ(subject.title, QStringLiteral("Most-studied subject"));
    // The label is wrapped in U+2066 and U+2069, which isolate its text direction, so a name can't
    // disturb the order of the sentence around it. The evidence value holds the label without
    // these marks.
    EXPECT_EQ(
        subject.statement, QStringLiteral("\u2066Maths\u2069 had the most recorded study time this week."));
    EXPECT_EQ(
        keysOf(subject), (std::vector<std::string> {"subject", "subjectStudyDuration", "subjectSessions"}));
    EXPECT_EQ(evidence(subject, "subjectStudyDuration").numericValue, hours(4));

    const auto& distraction = *findKind(facts, Kind::commonDistraction);
    EXPECT_EQ(distraction.statement,
        QStringLiteral("\u2066example.com\u2069 had the most recorded Distracted time this week."));
    EXPECT_EQ(keysOf(distraction),
        (std::vector<std::string> {"distraction", "distractingDuration", "occurrences"}));
    // The sample here is the number of occurrences, not the 10 completed sessions.
    EXPECT_EQ(distraction.sampleSize, 5);
    EXPECT_EQ(distraction.minimumDataRule.actualSampleSize, 5);
    EXPECT_EQ(distraction.minimumDataRule.requiredSampleSize, 2);
}

TEST(LocalInsightEngine, aWeekWithoutCompletedSessionsHasNoFacts)
{
    Weeks w = richWeeks();
    // The distraction would still meet its own minimum, which counts occurrences. A week without a
    // completed session has to be refused before any builder is asked.
    w.current.completedSessionCount = 0;
    EXPECT_TRUE(insightsOf(w).empty());
    w.previous.reset();
    EXPECT_TRUE(insightsOf(w).empty());
}

// Only the trend needs the earlier week. Its absence must not hold back the others or change their
// order.
TEST(LocalInsightEngine, withoutAPreviousWeekTheOtherFiveAreJudgedAlone)
{
    Weeks w = richWeeks();
    w.previous.reset();
    const auto facts = insightsOf(w);
    ASSERT_EQ(facts.size(), 5u);
    EXPECT_EQ(facts.front().kind, Kind::averageSessionLength);
    EXPECT_FALSE(findKind(facts, Kind::focusTrend));
}

// One change to the rich weeks and its expected outcome. When actual is set, it holds the samples
// and then the active days; when it is empty, the fact must not be built.
struct MinimumCase
{
    const char* name;
    Kind kind;
    std::function<void(Weeks&)> change;
    // The rule's actual counts when the fact is built; nothing expected otherwise.
    std::optional<std::pair<std::int64_t, std::int64_t>> actual;
};

// Sets the two durations whose sum has to reach one minute in each week. The focus score is not
// worked out again, so it keeps its value from the rich weeks.
void scored(WeeklyAnalytics& w, double focused, double distracted)
{
    w.metrics.focusedDuration = focused;
    w.metrics.distractedDuration = distracted;
}

// Each builder exactly at its minimum, and one step below it on each condition.
const MinimumCase minimumCases[] = {
    {"trend at its minimum", Kind::focusTrend,
        [](Weeks& w) {
            // 45 + 15 and 30 + 30 are both exactly 60 seconds. The sessions add up to 2 + 2 and
            // the days to 1 + 1, hence {4, 2}.
            w.current.completedSessionCount = 2;
            w.current.activeStudyDays = 1;
            scored(w.current, 45, 15);
            w.previous->completedSessionCount = 2;
            w.previous->activeStudyDays = 1;
            scored(*w.previous, 30, 30);
        },
        std::pair {4, 2}},
    {"trend without a previous week", Kind::focusTrend, [](Weeks& w) { w.previous.reset(); }, {}},
    {"trend with one session in the selected week", Kind::focusTrend,
        [](Weeks& w) { w.current.completedSessionCount = 1; }, {}},
    {"trend with one session in the previous week", Kind::focusTrend,
        [](Weeks& w) { w.previous->completedSessionCount = 1; }, {}},
    {"trend under a scored minute in the selected week", Kind::focusTrend,
        [](Weeks& w) { scored(w.current, 45, 14.9); }, {}},
    {"trend under a scored minute in the previous week", Kind::focusTrend,
        [](Weeks& w) { scored(*w.previous, 59.9, 0); }, {}},
    {"trend without a score in the selected week", Kind::focusTrend,
        [](Weeks& w) { w.current.metrics.focusScore.reset(); }, {}},
    {"trend without a score in the previous week", Kind::focusTrend,
        [](Weeks& w) { w.previous->metrics.focusScore.reset(); }, {}},
    {"trend over one active day in both weeks", Kind::focusTrend,
        [](Weeks& w) {
            // Together 1 + 0 days, one short of the two needed. The days are judged over both
            // weeks, while sessions and scored time must suffice in each.
            w.current.activeStudyDays = 1;
            w.previous->activeStudyDays = 0;
        },
        {}},

    {"average at its minimum", Kind::averageSessionLength,
        [](Weeks& w) {
            w.current.completedSessionCount = 3;
            w.current.activeStudyDays = 1;
        },
        std::pair {3, 1}},
    {"average of two sessions", Kind::averageSessionLength,
        [](Weeks& w) { w.current.completedSessionCount = 2; }, {}},
    {"average without an active day", Kind::averageSessionLength,
        [](Weeks& w) { w.current.activeStudyDays = 0; }, {}},
    {"average of no timer time", Kind::averageSessionLength,
        [](Weeks& w) { w.current.metrics.timerDuration = 0; }, {}},
    {"average of a broken total", Kind::averageSessionLength,
        [](Weeks& w) { w.current.metrics.timerDuration = notANumber; }, {}},

    {"strongest day at its minimum", Kind::strongestStudyDay,
        [](Weeks& w) {
            // Three sessions on two days, 2 + 1. A single second of focused time is enough, since
            // this fact asks only for more than none.
            w.current.completedSessionCount = 3;
            w.current.activeStudyDays = 2;
            // Clears the figures of the rich week but keeps each date, because the weekday is
            // named from it.
            for (auto& d : w.current.days)
                d = DailyAnalytics {d.date, {}, 0};
            setDay(w.current, 1, 1.0, 60.0, 2);
            setDay(w.current, 3, 0.0, 60.0, 1);
        },
        std::pair {3, 2}},
    {"strongest day of two sessions", Kind::strongestStudyDay,
        [](Weeks& w) { w.current.completedSessionCount = 2; }, {}},
    {"strongest day on one active day", Kind::strongestStudyDay,
        [](Weeks& w) { w.current.activeStudyDays = 1; }, {}},
    {"strongest day without a day with a session", Kind::strongestStudyDay,
        [](Weeks& w) {
            // The focused time stays, so only the missing sessions can be the reason for refusing.
            for (auto& d : w.current.days)
                d.sessionCount = 0;
        },
        {}},
    {"strongest day without focused time", Kind::strongestStudyDay,
        [](Weeks& w) {
            // Here it is the other way round: the sessions stay and only the focused time is gone.
            for (auto& d : w.current.days)
                d.metrics.focusedDuration = 0;
        },
        {}},

    {"longest block at its minimum", Kind::longestFocusBlock,
        [](Weeks& w) {
            // A block of exactly 60 seconds is accepted; 59.9 seconds, two cases below, is not.
            w.current.completedSessionCount = 2;
            w.current.activeStudyDays = 1;
            w.current.metrics.longestFocusBlock = 60;
        },
        std::pair {2, 1}},
    {"longest block of one session", Kind::longestFocusBlock,
        [](Weeks& w) { w.current.completedSessionCount = 1; }, {}},
    {"longest block under a minute", Kind::longestFocusBlock,
        [](Weeks& w) { w.current.metrics.longestFocusBlock = 59.9; }, {}},
    {"longest block without an active day", Kind::longestFocusBlock,
        [](Weeks& w) { w.current.activeStudyDays = 0; }, {}},

    {"top subject at its minimum", Kind::topSubject,
        [](Weeks& w) {
            w.current.completedSessionCount = 3;
            w.current.activeStudyDays = 1;
        },
        std::pair {3, 1}},
    {"top subject of two sessions", Kind::topSubject, [](Weeks& w) { w.current.completedSessionCount = 2; },
        {}},
    {"top subject of one subject", Kind::topSubject, [](Weeks& w) { w.current.subjects.pop_back(); }, {}},
    {"top subject without an active day", Kind::topSubject, [](Weeks& w) { w.current.activeStudyDays = 0; },
        {}},
    {"top subject with a refused label", Kind::topSubject,
        [](Weeks& w) { w.current.subjects.front().subject = QStringLiteral("notes.example.com/maths"); }, {}},

    {"distraction at its minimum", Kind::commonDistraction,
        [](Weeks& w) {
            // Two occurrences and 60 seconds, both just enough. The sample is 2 although the week
            // still has 10 completed sessions.
            w.current.activeStudyDays = 1;
            w.current.distractions.front().occurrences = 2;
            w.current.distractions.front().duration = 60;
        },
        std::pair {2, 1}},
    {"distraction once", Kind::commonDistraction,
        [](Weeks& w) { w.current.distractions.front().occurrences = 1; }, {}},
    {"distraction under a minute", Kind::commonDistraction,
        [](Weeks& w) { w.current.distractions.front().duration = 59.9; }, {}},
    {"distraction of a broken duration", Kind::commonDistraction,
        [](Weeks& w) { w.current.distractions.front().duration = notANumber; }, {}},
    {"no distraction", Kind::commonDistraction, [](Weeks& w) { w.current.distractions.clear(); }, {}},
    {"distraction without an active day", Kind::commonDistraction,
        [](Weeks& w) { w.current.activeStudyDays = 0; }, {}},
    {"distraction with a refused label", Kind::commonDistraction,
        [](Weeks& w) { w.current.distractions.front().displayName = QStringLiteral("https://example.com"); },
        {}},
};

TEST(LocalInsightEngine, eachBuilderNeedsItsMinimumData)
{
    for (const auto& c : minimumCases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that no change leaks into the next one.
        Weeks w = richWeeks();
        c.change(w);
        const auto facts = insightsOf(w);
        const LocalInsightFact* fact = findKind(facts, c.kind);
        // Covers both directions: a fact where none is expected fails just like a missing one.
        ASSERT_EQ(fact != nullptr, c.actual.has_value());
        if (fact) {
            EXPECT_EQ(fact->minimumDataRule.actualSampleSize, c.actual->first);
            EXPECT_EQ(fact->minimumDataRule.actualActiveDays, c.actual->second);
            // Required and actual are compared with the same pair, which proves that the case sits
            // exactly on the minimum and not somewhere above it.
            EXPECT_EQ(fact->minimumDataRule.requiredSampleSize, c.actual->first);
            EXPECT_EQ(fact->minimumDataRule.requiredActiveDays, c.actual->second);
            EXPECT_EQ(fact->sampleSize, c.actual->first);
        }
    }
}

TEST(LocalInsightEngine, focusTrendIsSimilarWithinOnePointEitherWay)
{
    // The display uses the real minus sign U+2212, not the hyphen of the keyboard.
    const QString minus = QStringLiteral("\u2212");
    struct Case
    {
        double current;
        double previous;
        InsightLanguageDirection direction;
        QString statement;
        QString difference;
    };
    const QString similar = QStringLiteral("Your weekly focus score was similar to the previous week.");
    const Case cases[] = {
        {81.0, 80.0, InsightLanguageDirection::similar, similar, QStringLiteral("+1 point")},
        {79.0, 80.0, InsightLanguageDirection::similar, similar, minus + "1 point"},
        {79.6, 80.0, InsightLanguageDirection::similar, similar, minus + "0 points"},
        {80.0, 80.0, InsightLanguageDirection::similar, similar, QStringLiteral("+0 points")},
        {81.2, 80.0, InsightLanguageDirection::higher,
            QStringLiteral("Your weekly focus score was 1 point higher than the previous week."),
            QStringLiteral("+1 point")},
        {80.0, 81.2, InsightLanguageDirection::lower,
            QStringLiteral("Your weekly focus score was 1 point lower than the previous week."),
            minus + "1 point"},
        {82.5, 80.0, InsightLanguageDirection::higher,
            QStringLiteral("Your weekly focus score was 3 points higher than the previous week."),
            QStringLiteral("+3 points")},
        {40.0, 92.5, InsightLanguageDirection::lower,
            QStringLiteral("Your weekly focus score was 53 points lower than the previous week."),
            minus + "53 points"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " vs " << c.previous);
        Weeks w = richWeeks();
        w.current.metrics.focusScore = c.current;
        w.previous->metrics.focusScore = c.previous;
        const auto fact = LocalInsightEngine::focusTrendInsight(w.current, w.previous, {});
        ASSERT_TRUE(fact);
        EXPECT_EQ(fact->languageDirection, c.direction);
        EXPECT_EQ(fact->statement, c.statement);
        EXPECT_EQ(evidence(*fact, "focusScoreDifference").displayValue(), c.difference);
        // The evidence keeps the exact score; rounding happens only in the text.
        EXPECT_EQ(evidence(*fact, "currentFocusScore").numericValue, c.current);
    }
}

TEST(LocalInsightEngine, strongestDayTiesGoToMoreTimerTimeThenTheEarlierDay)
{
    struct Day
    {
        int index;
        double focused;
        double timer;
        std::int64_t sessions;
    };
    struct Case
    {
        const char* name;
        std::vector<Day> days;
        const char* weekday;
    };
    // The indexes count from Monday as 0, so 3 is Thursday. In the third case Friday, Wednesday
    // and Saturday are equal in both times and Wednesday wins as the earliest. In the last,
    // Monday's 900 focused seconds lose to Sunday's 10 because Monday has no session.
    const Case cases[] = {
        {"most focused time", {{0, 100, 500, 1}, {3, 200, 300, 1}}, "Thursday"},
        {"equal focus, more timer time", {{1, 200, 300, 1}, {3, 200, 400, 1}}, "Thursday"},
        {"equal focus and timer time", {{4, 200, 400, 1}, {2, 200, 400, 2}, {5, 200, 400, 1}}, "Wednesday"},
        {"a day without a session never wins", {{0, 900, 900, 0}, {6, 10, 60, 1}}, "Sunday"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Weeks w = richWeeks();
        // Empties all seven days first; otherwise the hours of the rich week would beat the few
        // seconds given here.
        for (auto& d : w.current.days)
            d = DailyAnalytics {d.date, {}, 0};
        for (const Day& d : c.days)
            setDay(w.current, d.index, d.focused, d.timer, d.sessions);
        const auto fact = LocalInsightEngine::strongestStudyDayInsight(w.current, {}, berlin(), english);
        ASSERT_TRUE(fact);
        EXPECT_EQ(evidence(*fact, "weekday").textValue, QString::fromLatin1(c.weekday));
    }
}

// The strongest day begins at midnight in Berlin, which is 18:00 on Tuesday in New York. The name
// is taken from that moment in the given calendar, so the caller must pass the calendar the week
// was built with to get the expected day.
TEST(LocalInsightEngine, weekdayIsNamedInTheCalendarAndLocaleGiven)
{
    Weeks w = richWeeks();
    // Wednesday 00:00 in Berlin is still Tuesday in New York.
    const AnalyticsCalendar newYork(QTimeZone(QByteArrayLiteral("America/New_York")), Qt::Monday);
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto fact = LocalInsightEngine::strongestStudyDayInsight(w.current, {}, newYork, german);
    ASSERT_TRUE(fact);
    EXPECT_EQ(evidence(*fact, "weekday").textValue, QStringLiteral("Dienstag"));
}

TEST(LocalInsightEngine, labelFilter)
{
    // Five over the limit of 120 characters, so the label is cut and not refused.
    const QString longText = QString(125, u'a');
    // 119 letters, then "e" with a combining acute accent (one character), then more.
    const QString combining = QString(119, u'b') + QStringLiteral("e\u0301xyz");
    // Trimming comes first: the line break after "Maths" is harmless, while one inside the text
    // refuses the label. Addresses are refused in upper or lower case and also in the middle of a
    // text. A dot together with a slash, question mark or hash is taken for an address, so "C#
    // basics" passes and "v1.2 C#" does not. The limit counts visible characters, so the accent
    // stays with its "e" although the result is 121 code units long.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {QStringLiteral("  Maths \n"), QStringLiteral("Maths")},
        {QString(), std::nullopt},
        {QStringLiteral(" \t\n "), std::nullopt},
        {QStringLiteral("https://example.com"), std::nullopt},
        {QStringLiteral("see HTTP://x"), std::nullopt},
        {QStringLiteral("File:notes"), std::nullopt},
        {QStringLiteral("file:///tmp/a.pdf"), std::nullopt},
        {QStringLiteral("/home/me/notes"), std::nullopt},
        {QStringLiteral("two\nlines"), std::nullopt},
        {QStringLiteral("carriage\rreturn"), std::nullopt},
        {QStringLiteral("example.com/path"), std::nullopt},
        {QStringLiteral("example.com?q=1"), std::nullopt},
        {QStringLiteral("example.com#top"), std::nullopt},
        {QStringLiteral("www.example"), QStringLiteral("www.example")},
        {QStringLiteral("docs.example.com"), QStringLiteral("docs.example.com")},
        {QStringLiteral("Chapter 4.pdf"), QStringLiteral("Chapter 4.pdf")},
        {QStringLiteral("Maths/Physics"), QStringLiteral("Maths/Physics")},
        {QStringLiteral("C# basics"), QStringLiteral("C# basics")},
        {QStringLiteral("v1.2 C#"), std::nullopt},
        {longText, QString(120, u'a')},
        {combining, QString(119, u'b') + QStringLiteral("e\u0301")},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(LocalInsightEngine::safeLocalLabel(input), expected);
    }
}

TEST(LocalInsightEngine, evidenceQualityGrades)
{
    using Q = InsightEvidenceQuality;
    // Strong needs 8 samples and 4 days, moderate 4 and 2. Both conditions must hold, so 100
    // samples on a single day are still limited.
    const std::tuple<std::int64_t, std::int64_t, Q> cases[] = {{8, 4, Q::strong}, {100, 7, Q::strong},
        {7, 4, Q::moderate}, {8, 3, Q::moderate}, {4, 2, Q::moderate}, {3, 2, Q::limited}, {4, 1, Q::limited},
        {100, 1, Q::limited}, {0, 0, Q::limited}};
    for (const auto& [n, d, quality] : cases)
        EXPECT_EQ(LocalInsightEngine::evidenceQuality(n, d), quality) << n << " samples on " << d << " days";
}

TEST(LocalInsightEngine, revisionOfTheWorkedExample)
{
    // The week 2024-05-06 to 2024-05-13 in UTC, 5 sessions, a block of an hour, version 3.
    WeeklyAnalytics w;
    // Set from fixed seconds rather than through the Berlin calendar, because the expected text
    // below contains these two moments.
    w.week = AnalyticsWeek {Date::fromUnixSeconds(1714953600.0), Date::fromUnixSeconds(1715558400.0)};
    w.completedSessionCount = 5;
    w.activeStudyDays = 3;
    w.metrics.longestFocusBlock = 3600.0;
    w.metrics.calculationVersions = {TrackingCalculationVersion::v3};
    const auto fact = LocalInsightEngine::longestFocusBlockInsight(w, {});
    ASSERT_TRUE(fact);
    // The parts are joined by "|": kind, start, end, sample size, then the key, number, text, unit
    // and privacy of each value, and the versions last. The values are sorted by key, so
    // completedSessions precedes longestFocusDuration. Numbers are written as the bits of the
    // double in hex, 5.0 as 4014000000000000 and 3600.0 as 40ac200000000000, which avoids any
    // rounding; "-" stands for a missing part.
    EXPECT_EQ(LocalInsightEngine::evidenceRevisionText(fact->kind, fact->period, fact->sampleSize,
                  fact->evidenceValues, fact->calculationVersions),
        QStringLiteral(
            "longestFocusBlock|41c5f42a80000000|41c5f8c7c0000000|5|completedSessions|4014000000000000|-|"
            "count|aggregate|longestFocusDuration|40ac200000000000|-|seconds|aggregate|3"));
    // Stored dismissals are matched by this value. Any change to the text above or to the hash
    // makes existing dismissals stop matching, and the facts would appear again.
    EXPECT_EQ(fact->evidenceRevision,
        QStringLiteral("a7ba2c178c7bc50491ee7da54439e3ea71708146941555c7737f110f30d8145a"));
}

// A date of zero is written as a plain "0", while negative zero keeps its sign bit and becomes
// 8000000000000000. The values are passed as b, a and come out as a, b. An empty set of versions
// adds nothing at the end, not even a separator.
TEST(LocalInsightEngine, revisionTextWritesZeroAndMissingParts)
{
    const InsightEvidenceValue values[] = {
        {QStringLiteral("b"), QStringLiteral("B"), std::nullopt, QStringLiteral("Maths"),
            InsightEvidenceUnit::text, InsightEvidencePrivacy::localLabel},
        {QStringLiteral("a"), QStringLiteral("A"), -0.0, std::nullopt, InsightEvidenceUnit::percent,
            InsightEvidencePrivacy::aggregate},
    };
    EXPECT_EQ(LocalInsightEngine::evidenceRevisionText(
                  Kind::topSubject, LocalInsightPeriod {Date(0.0), Date(1.0)}, 0, values, {}),
        QStringLiteral(
            "topSubject|0|3ff0000000000000|0|a|8000000000000000|-|percent|aggregate|b|-|Maths|text|"
            "localLabel"));
}

// Captions are wording for display. Were they part of the revision, changing one would bring back
// every fact the user had dismissed.
TEST(LocalInsightEngine, aCaptionIsNoPartOfTheRevision)
{
    const Weeks w = richWeeks();
    for (const auto& fact : insightsOf(w)) {
        SCOPED_TRACE(fact.id.toStdString());
        auto recaptioned = fact.evidenceValues;
        for (auto& v : recaptioned)
            v.label += QStringLiteral(" (renamed)");
        EXPECT_EQ(LocalInsightEngine::evidenceRevision(
                      fact.kind, fact.period, fact.sampleSize, recaptioned, fact.calculationVersions),
            fact.evidenceRevision);
        // Reordering the display keeps it too: the parts follow the keys.
        std::reverse(recaptioned.begin(), recaptioned.end());
        EXPECT_EQ(LocalInsightEngine::evidenceRevision(
                      fact.kind, fact.period, fact.sampleSize, recaptioned, fact.calculationVersions),
            fact.evidenceRevision);
    }
}

TEST(LocalInsightEngine, revisionsFollowTheEvidence)
{
    // Keyed by kind, so two runs can be compared fact by fact even if their order differed.
    const auto revisions = [](const Weeks& w) {
        std::map<Kind, QString> byKind;
        for (const auto& fact : insightsOf(w))
            byKind[fact.kind] = fact.evidenceRevision;
        return byKind;
    };
    const auto base = revisions(richWeeks());
    ASSERT_EQ(base.size(), 6u);
    // Equal input must give equal revisions, so neither the time nor anything random may enter.
    EXPECT_EQ(revisions(richWeeks()), base);

    // The week's versions enter every fact: {2} against {2, 3}.
    Weeks onlyV2 = richWeeks();
    onlyV2.current.metrics.calculationVersions = {TrackingCalculationVersion::v2};
    // Starting from {v2} matters for the trend, which joins the versions of both weeks. Its set
    // grows from {v2} to {v2, v3}. From the rich weeks' {v3} it would already hold both, and
    // adding v2 would change nothing.
    Weeks withV3 = onlyV2;
    withV3.current.metrics.calculationVersions.insert(TrackingCalculationVersion::v3);
    const auto before = revisions(onlyV2);
    const auto after = revisions(withV3);
    // Without all six facts the loop below could pass by comparing too few.
    ASSERT_EQ(after.size(), 6u);
    for (const auto& [kind, revision] : after)
        EXPECT_NE(revision, before.at(kind)) << toRawValue(kind).toStdString();

    struct Change
    {
        const char* name;
        std::function<void(Weeks&)> apply;
        std::vector<Kind> changed;
    };
    // Each entry lists exactly the facts whose revision must change. One more session touches five
    // of them through the sample size, but not the distraction, which counts occurrences. Three
    // focused hours on Sunday beat Wednesday's two and so move the strongest day.
    const Change changes[] = {
        {"one more session", [](Weeks& w) { w.current.completedSessionCount = 11; },
            {Kind::focusTrend, Kind::averageSessionLength, Kind::strongestStudyDay, Kind::longestFocusBlock,
                Kind::topSubject}},
        {"the subject renamed",
            [](Weeks& w) { w.current.subjects.front().subject = QStringLiteral("Algebra"); },
            {Kind::topSubject}},
        {"a longer focus block", [](Weeks& w) { w.current.metrics.longestFocusBlock = hours(1) + 1; },
            {Kind::longestFocusBlock}},
        {"the previous score", [](Weeks& w) { w.previous->metrics.focusScore = 79.0; }, {Kind::focusTrend}},
        {"another strongest day", [](Weeks& w) { setDay(w.current, 6, hours(3), hours(3), 1); },
            {Kind::strongestStudyDay}},
        {"the distraction's time", [](Weeks& w) { w.current.distractions.front().duration = 1801.0; },
            {Kind::commonDistraction}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        Weeks w = richWeeks();
        change.apply(w);
        for (const auto& [kind, revision] : revisions(w)) {
            const bool expected
                = std::find(change.changed.begin(), change.changed.end(), kind) != change.changed.end();
            // Checks the facts that are not listed as well: a needless change of revision would
            // undo a dismissal the user still wants.
            EXPECT_EQ(revision != base.at(kind), expected) << toRawValue(kind).toStdString();
        }
    }
}

TEST(LocalInsightEngine, aCutLabelEntersTheRevisionAsCut)
{
    const auto subjectRevision = [](const QString& subject) {
        Weeks w = richWeeks();
        w.current.subjects.front().subject = subject;
        const auto fact = LocalInsightEngine::topSubjectInsight(w.current, {});
        EXPECT_TRUE(fact);
        // The label is the first evidence value and is already cut to 120 characters there.
        EXPECT_EQ(fact->evidenceValues.front().textValue, subject.left(120));
        return fact->evidenceRevision;
    };
    // Exactly as long as the limit. Anything appended is cut off and both revisions agree, whereas
    // a different first letter survives the cut and sets them apart.
    const QString stem = QString(120, u's');
    EXPECT_EQ(subjectRevision(stem + QStringLiteral("AAAA")), subjectRevision(stem + QStringLiteral("BBBB")));
    EXPECT_NE(subjectRevision(QStringLiteral("x") + stem), subjectRevision(QStringLiteral("y") + stem));
}

TEST(LocalInsightEngine, aFactIsDismissedOnlyUnderItsOwnRevision)
{
    const Weeks w = richWeeks();
    const auto first = insightsOf(w);
    const auto& subject = *findKind(first, Kind::topSubject);
    // The first key is the subject's real one. The second names the trend under a revision it does
    // not have, so the trend must stay undismissed.
    InsightDismissalKeySet dismissed {InsightDismissalKey {subject.id, subject.evidenceRevision},
        InsightDismissalKey {QStringLiteral("focusTrend"), QString(64, u'0')}};
    const auto again = insightsOf(w, dismissed);
    // Dismissed facts stay in the result and are only flagged; leaving them out of view is up to
    // the caller.
    ASSERT_EQ(again.size(), 6u);
    for (const auto& fact : again)
        EXPECT_EQ(fact.isDismissed, fact.kind == Kind::topSubject) << fact.id.toStdString();

    Weeks changed = richWeeks();
    // One more minute of study changes the evidence and with it the revision, so the old key no
    // longer applies and the fact counts as new.
    changed.current.subjects.front().totalStudyTime += 60;
    EXPECT_FALSE(findKind(insightsOf(changed, dismissed), Kind::topSubject)->isDismissed);
}

} // namespace
