/*
 * Exercises the building of receipts for a session, a day and a week, plus the sentences, file
 * names and sums that go with them. Most tests start from a snapshot made by input(), change one
 * or two fields, pass it to the builder and compare either the returned error or the finished
 * content. Expected metrics come from TrackingCalculationService through metricsOf, so these tests
 * check what the builder feeds into a receipt rather than the arithmetic behind it. The current
 * time and the time zone are handed in as arguments, which keeps day boundaries independent of the
 * machine. The last test takes its snapshot from a stored session instead.
 */
#include "app/receipts/ReceiptBuilder.h"

#include "app/accounting/TrackingCalculationService.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/receipts/ReceiptTexts.h"
#include "tests/support/study/SessionFixtures.h"
#include "tests/support/study/StoreFixture.h"

#include <gtest/gtest.h>
#include <limits>

using namespace qmtest;
using V = TrackingCalculationVersion;
namespace RB = ReceiptBuilder;

namespace {

// A finished v3 session: focused, then distracting, then neutral time,
// covering its timer exactly.
SessionReceiptInput input(Date start, double focused, double distracted = 0.0, double neutral = 0.0,
    const QString& subject = QStringLiteral("Biology"))
{
    // The samples lie end to end from the start, so activity, timer and end date agree. For 1800
    // focused and 600 distracted seconds the timer is 2400, with samples at offsets 0 and 1800.
    // Tests rely on this: a single changed field is then the only reason for a refusal.
    SessionReceiptInput in;
    in.id = QUuid::createUuid();
    in.subject = subject;
    in.goal = QStringLiteral("Chapter 3");
    in.startDate = start;
    in.timerDuration = focused + distracted + neutral;
    in.endDate = start.addingSeconds(in.timerDuration);
    in.status = StudySessionStatus::completed;
    in.calculationVersion = V::v3;
    double at = 0.0;
    for (const auto& [seconds, c] : {std::pair {focused, ActivityClassification::focused},
             std::pair {distracted, ActivityClassification::distracting},
             std::pair {neutral, ActivityClassification::neutral}}) {
        // A zero part adds no sample. input(morning, 600) therefore holds exactly one, which lets
        // tests edit samples.front() without searching. The offset also serves as the sample's
        // identifier, and it stays unique because it grows with each sample added.
        if (seconds > 0) {
            in.samples.push_back(sampleOf(start.addingSeconds(at), seconds, c, QString::number(at)));
            at += seconds;
        }
    }
    return in;
}

// Dereferences the calculation version, so the snapshot must still have one. The result is what
// the builder should report for the same snapshot.
ReceiptMetrics metricsOf(const SessionReceiptInput& in)
{
    return TrackingCalculationService::calculate(*in.calculationVersion, in.samples, in.startDate, in.endDate,
        in.confirmedIntervals, in.timerDuration);
}

// 10:00 in Berlin, which is two hours ahead of UTC in June. The value of now below is 22:00 on the
// same Berlin day, so sessions placed between the two count as today's and not as future ones.
const Date morning = utc(2026, 6, 3, 8);
const Date now = utc(2026, 6, 3, 20);

// ---- session receipt ---------------------------------------------------

struct RefusalCase
{
    // Becomes part of the generated test name, where GoogleTest accepts letters, digits and
    // underscores. That is why 1.3 is written as 1_3.
    const char* name;
    std::function<void(SessionReceiptInput&)> change;
    // Empty means that the receipt must build.
    std::optional<ReceiptBuildError> expected;
};

class SessionReceiptRefusalTest : public testing::TestWithParam<RefusalCase>
{ };

// error() is read only when the result is not ok. Success turns into an empty optional, so one
// comparison serves both the refused and the accepted cases.
TEST_P(SessionReceiptRefusalTest, ChecksRunInOrder)
{
    auto in = input(morning, 1800);
    GetParam().change(in);
    const auto result = RB::sessionReceipt(in, ReceiptContentOptions {});
    EXPECT_EQ(result.ok() ? std::nullopt : std::optional(result.error()), GetParam().expected);
}

// Lengthens the timer alone. Samples and end date stay put, so the added seconds have no activity
// behind them: 1800 covered seconds against a timer of 1860 after uncovered(in, 60).
void uncovered(SessionReceiptInput& in, double seconds)
{
    in.timerDuration += seconds;
}

// Cases with several faults at once fix the order of the checks: status first, then version, then
// coverage. The others probe the tolerance of 1.25 seconds, which is inclusive: 1.25 uncovered
// seconds still build, while 1.3 seconds missing or in excess are refused. 1.25 has an exact
// binary form, so the boundary case does not suffer from rounding.
INSTANTIATE_TEST_SUITE_P(Cases, SessionReceiptRefusalTest,
    testing::Values(RefusalCase {"pausedBeforeEverythingElse",
                        [](SessionReceiptInput& in) {
                            // All three faults are present here. Reporting anything but
                            // activeSession would mean that the status is no longer checked first.
                            in.status = StudySessionStatus::paused;
                            in.calculationVersion.reset();
                            uncovered(in, 60);
                        },
                        ReceiptBuildError::activeSession},
        RefusalCase {"running", [](SessionReceiptInput& in) { in.status = StudySessionStatus::running; },
            ReceiptBuildError::activeSession},
        RefusalCase {"unknownVersionBeforeIncomplete",
            [](SessionReceiptInput& in) {
                // The timer also has a 60-second gap, so this case fails if coverage is checked
                // before the version.
                in.calculationVersion.reset();
                uncovered(in, 60);
            },
            ReceiptBuildError::unavailableSession},
        RefusalCase {"uncovered1_3", [](SessionReceiptInput& in) { uncovered(in, 1.3); },
            ReceiptBuildError::incompleteSession},
        RefusalCase {"overrun1_3",
            [](SessionReceiptInput& in) {
                // The sample's end, its duration and the session's end move together. The sample
                // then stays consistent in itself and fits inside the session, leaving 1801.3
                // seconds of activity against a timer of 1800 as the one mismatch.
                in.samples.front().endDate = in.samples.front().endDate.addingSeconds(1.3);
                in.samples.front().duration += 1.3;
                in.endDate = in.samples.front().endDate;
            },
            ReceiptBuildError::incompleteSession},
        RefusalCase {"uncoveredExactlyTheTolerance", [](SessionReceiptInput& in) { uncovered(in, 1.25); },
            std::nullopt},
        RefusalCase {"interruptedBuilds",
            [](SessionReceiptInput& in) { in.status = StudySessionStatus::interrupted; }, std::nullopt},
        RefusalCase {
            "version1Builds", [](SessionReceiptInput& in) { in.calculationVersion = V::v1; }, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the exact wording for both error enums, since errorDescription is overloaded for build and
// render errors. A changed sentence has to be changed here too.
TEST(ReceiptBuildErrorTest, Sentences)
{
    EXPECT_EQ(errorDescription(ReceiptBuildError::activeSession),
        QStringLiteral("Finish the study session before creating its receipt."));
    EXPECT_EQ(errorDescription(ReceiptBuildError::noSessionsForDay),
        QStringLiteral("There are no finished study sessions for this day."));
    EXPECT_EQ(errorDescription(ReceiptBuildError::noSessionsForWeek),
        QStringLiteral("There are no finished study sessions for this week."));
    EXPECT_EQ(errorDescription(ReceiptBuildError::unavailableSession),
        QStringLiteral("This session is no longer available."));
    EXPECT_EQ(errorDescription(ReceiptBuildError::incompleteSession),
        QStringLiteral("This receipt is unavailable because the session activity record is incomplete."));
    EXPECT_EQ(errorDescription(ReceiptRenderError::renderingFailed),
        QStringLiteral("Vantorelle could not render this receipt."));
    EXPECT_EQ(errorDescription(ReceiptRenderError::invalidPNG),
        QStringLiteral("Vantorelle could not create a valid PNG image."));
    EXPECT_EQ(errorDescription(ReceiptRenderError::clipboardFailed),
        QStringLiteral("The receipt could not be copied to the clipboard."));
    EXPECT_EQ(errorDescription(ReceiptRenderError::temporaryFileFailed),
        QStringLiteral("The receipt could not be prepared for sharing."));
}

TEST(SessionReceiptTest, ContentOfAFinishedSession)
{
    auto in = input(morning, 1800, 600);
    // Inner runs of spaces, tabs and line breaks must shrink to one space, and the outer ones must
    // go. The goal below gets the same treatment.
    in.subject = QStringLiteral("  Linear \n   Algebra ");
    in.goal = QStringLiteral("  Eigen\tvalues  ");
    in.status = StudySessionStatus::interrupted;
    const ReceiptContentOptions options {true, true, false, true};

    const auto result = RB::sessionReceipt(in, options);
    ASSERT_TRUE(result.ok());
    // Fields not assigned here keep their defaults. Because the whole object is compared, the test
    // also fails if the builder fills in something that belongs to a summary, such as the number
    // of active days.
    ReceiptContent expected;
    expected.kind = ReceiptKind::session;
    expected.title = QStringLiteral("Linear Algebra");
    expected.goal = QStringLiteral("Eigen values");
    // A session receipt carries the exact start as its date, whereas a daily receipt carries the
    // local midnight.
    expected.date = morning;
    expected.startTime = morning;
    expected.endTime = morning.addingSeconds(2400);
    expected.status = QStringLiteral("Interrupted");
    expected.sessionCount = 1;
    expected.metrics = metricsOf(in);
    expected.options = options;
    EXPECT_EQ(result.value(), expected);
    // A literal figure beside the computed metrics, so the test cannot pass merely because both
    // sides of the comparison above are wrong in the same way.
    EXPECT_EQ(result.value().metrics.focusedDuration, 1800.0);
}

TEST(SessionReceiptTest, TitleAndGoalNormalisation)
{
    const auto build = [](const QString& subject, const QString& goal, bool includeGoal) {
        auto in = input(morning, 600);
        in.subject = subject;
        in.goal = goal;
        ReceiptContentOptions options;
        options.includeStudyGoal = includeGoal;
        return RB::sessionReceipt(in, options).value();
    };
    // A subject with nothing but white space falls back to a fixed title. A blank goal has no such
    // fallback and is dropped, as checked further down.
    EXPECT_EQ(build(QStringLiteral(" \n\t "), QString(), true).title, QStringLiteral("Study Session"));
    EXPECT_EQ(build(QString(200, u'a'), QString(), true).title, QString(180, u'a'));
    // Each round adds a letter and a combining accent: two UTF-16 units but one visible character.
    // 181 of them make 362 units, and the limit of 180 characters must leave 360. Counting units
    // instead would stop after 90 letters, and could split a letter from its accent when the count
    // is odd.
    QString accented;
    for (int i = 0; i < 181; ++i)
        accented += QStringLiteral("e\u0301");
    EXPECT_EQ(build(accented, QString(), true).title, accented.left(360));

    EXPECT_EQ(build(QStringLiteral("S"), QStringLiteral("   \n"), true).goal, std::nullopt);
    // Goals have their own limit of 400 characters, against 180 for titles.
    EXPECT_EQ(build(QStringLiteral("S"), QString(500, u'g'), true).goal, QString(400, u'g'));
    EXPECT_EQ(build(QStringLiteral("S"), QStringLiteral("Read"), false).goal, std::nullopt);
}

TEST(SessionReceiptTest, ExactTimesOnlyWhenAskedAndEndOnlyWhenValid)
{
    auto in = input(morning, 600);
    ReceiptContentOptions options;
    options.includeExactTimes = false;
    auto content = RB::sessionReceipt(in, options).value();
    EXPECT_EQ(content.startTime, std::nullopt);
    EXPECT_EQ(content.endTime, std::nullopt);

    options.includeExactTimes = true;
    // An end ten seconds before the start does not refuse the receipt. It only leaves out the end
    // time, while the start is still shown.
    in.endDate = morning.addingSeconds(-10);
    in.samples.front().endDate = morning.addingSeconds(600);
    content = RB::sessionReceipt(in, options).value();
    EXPECT_EQ(content.startTime, morning);
    EXPECT_EQ(content.endTime, std::nullopt);
}

// ---- daily receipt -----------------------------------------------------

TEST(DailyReceiptTest, RefusalsInOrder)
{
    // The cases build on each other: first nothing at all, then nothing that qualifies, then
    // qualifying sessions with faults. Sessions that do not belong are filtered out before any
    // fault is looked for.
    const std::vector<SessionReceiptInput> none {};
    EXPECT_EQ(
        RB::dailyReceipt(morning, none, {}, now, berlin()).error(), ReceiptBuildError::noSessionsForDay);

    // Only active or other-day sessions: nothing to show.
    auto running = input(morning, 600);
    running.status = StudySessionStatus::running;
    auto yesterday = input(morning.addingSeconds(-86400), 600);
    EXPECT_EQ(RB::dailyReceipt(morning, std::vector {running, yesterday}, {}, now, berlin()).error(),
        ReceiptBuildError::noSessionsForDay);

    auto unknown = input(morning, 600);
    unknown.calculationVersion.reset();
    auto gappy = input(morning.addingSeconds(3600), 600);
    // Two seconds without activity, above the tolerance of 1.25, so this session counts as
    // incomplete.
    gappy.timerDuration += 2;
    // The unknown version is reported even though the incomplete one comes first in time.
    auto earlyGappy = gappy;
    // Moves the start to one minute before that of the unknown-version session. A loop that ran
    // both checks session by session in time order would meet the incomplete one first and return
    // the wrong error.
    earlyGappy.startDate = morning.addingSeconds(-60);
    earlyGappy.samples.front().startDate = earlyGappy.startDate;
    EXPECT_EQ(RB::dailyReceipt(morning, std::vector {earlyGappy, unknown}, {}, now, berlin()).error(),
        ReceiptBuildError::unavailableSession);
    // One incomplete session refuses the whole day. The good one beside it does not yield a
    // partial receipt.
    EXPECT_EQ(RB::dailyReceipt(morning, std::vector {input(morning, 600), gappy}, {}, now, berlin()).error(),
        ReceiptBuildError::incompleteSession);

    // An active session of the day is left out, whatever it holds.
    running.calculationVersion.reset();
    // The running session now lacks a version too. If it were checked before being filtered out,
    // the result would be unavailableSession instead of a receipt.
    EXPECT_TRUE(
        RB::dailyReceipt(morning, std::vector {running, input(morning, 600)}, {}, now, berlin()).ok());
}

TEST(DailyReceiptTest, StartsUpToFiveMinutesAheadCount)
{
    // Also passed as the current time, so the two sessions start 300 and 301 seconds in the
    // future. The five-minute allowance includes its limit: 300 counts, 301 does not, and a day
    // holding just the latter is treated as empty.
    const Date day = utc(2026, 6, 3, 9);
    const auto at300 = input(day.addingSeconds(300), 600);
    const auto at301 = input(day.addingSeconds(301), 600);
    EXPECT_EQ(RB::dailyReceipt(day, std::vector {at301}, {}, day, berlin()).error(),
        ReceiptBuildError::noSessionsForDay);
    EXPECT_TRUE(RB::dailyReceipt(day, std::vector {at300}, {}, day, berlin()).ok());
}

TEST(DailyReceiptTest, CombinesTheDaySortedByStart)
{
    // Ends at 14:25, after 1200 focused and 300 distracted seconds. That is the latest valid end
    // of the day and so the one the receipt must show.
    const auto late = input(utc(2026, 6, 3, 14), 1200, 300);
    const auto early = input(utc(2026, 6, 3, 9), 1200, 0, 600, QStringLiteral(" Biology "));
    // The latest end of all, but before its own start, so never shown.
    auto brokenEnd = input(utc(2026, 6, 3, 16), 600);
    brokenEnd.endDate = utc(2026, 6, 3, 15, 59);
    const ReceiptContentOptions options {false, true, true, true};

    // The sessions go in out of order. Taking the first element's start without sorting would give
    // 14:00 instead of 9:00.
    const auto result
        = RB::dailyReceipt(morning, std::vector {late, brokenEnd, early}, options, now, berlin());
    ASSERT_TRUE(result.ok()) << errorDescription(result.error()).toStdString();
    const auto& c = result.value();
    EXPECT_EQ(c.kind, ReceiptKind::daily);
    EXPECT_EQ(c.title, QStringLiteral("Daily Study Summary"));
    EXPECT_EQ(c.goal, std::nullopt);
    EXPECT_EQ(c.status, std::nullopt);
    // The date is midnight in the calendar's zone, not the moment that was passed in.
    EXPECT_EQ(c.date, local("Europe/Berlin", 2026, 6, 3, 0));
    EXPECT_EQ(c.startTime, early.startDate);
    EXPECT_EQ(c.endTime, late.endDate);
    EXPECT_EQ(c.sessionCount, 3);
    EXPECT_EQ(c.activeStudyDays, std::nullopt);
    // Listed by start time, not in the order passed to the builder.
    const std::vector<ReceiptMetrics> parts {metricsOf(early), metricsOf(late), metricsOf(brokenEnd)};
    EXPECT_EQ(c.metrics, TrackingCalculationService::aggregateBreakdown(parts));
    // Trimming merges " Biology " with "Biology" into one row. Its length is the focused time of
    // all three sessions, 1200 + 1200 + 600 = 3000 seconds; the 300 distracted and 600 neutral
    // seconds do not count as study.
    EXPECT_EQ(c.subjects, (std::vector<ReceiptSubjectSummary> {{QStringLiteral("Biology"), 3000.0}}));
    EXPECT_EQ(c.options, options);
}

TEST(DailyReceiptTest, TheDayIsTheCalendarsDay)
{
    // 20:00 UTC on 5 March: evening in Berlin, the next morning in Tokyo.
    const Date evening = utc(2026, 3, 5, 20);
    const auto a = input(evening, 600);
    // 11:00 in Berlin and 19:00 in Tokyo, both on 5 March. The other session falls on 5 March in
    // Berlin but at 05:00 on 6 March in Tokyo, so the two share a day in Berlin only.
    const auto b = input(utc(2026, 3, 5, 10), 600);
    // Lies after both sessions, so neither can drop out for starting in the future.
    const Date later = utc(2026, 3, 7, 0);
    const auto inBerlin = RB::dailyReceipt(evening, std::vector {a, b}, {}, later, berlin()).value();
    EXPECT_EQ(inBerlin.sessionCount, 2);
    // Midnight of 5 March in Berlin, which is one hour ahead of UTC in winter.
    EXPECT_EQ(inBerlin.date, utc(2026, 3, 4, 23));
    const auto inTokyo = RB::dailyReceipt(evening, std::vector {a, b}, {}, later, tokyo()).value();
    EXPECT_EQ(inTokyo.sessionCount, 1);
    // Midnight of 6 March in Tokyo, nine hours ahead of UTC.
    EXPECT_EQ(inTokyo.date, utc(2026, 3, 5, 15));

    // Berlin's 23-hour spring day holds sessions at both of its ends.
    const auto first = input(local("Europe/Berlin", 2026, 3, 29, 0, 10), 600);
    const auto last = input(local("Europe/Berlin", 2026, 3, 29, 23, 40), 600);
    const auto spring
        = RB::dailyReceipt(first.startDate, std::vector {first, last}, {}, utc(2026, 4, 1, 0), berlin());
    EXPECT_EQ(spring.value().sessionCount, 2);
    EXPECT_EQ(spring.value().date, utc(2026, 3, 28, 23));
}

TEST(DailyReceiptTest, SubjectRowsByExactTextLongestFirst)
{
    const auto a = input(utc(2026, 6, 3, 8), 1200, 0, 0, QStringLiteral("Physics"));
    const auto b = input(utc(2026, 6, 3, 9), 1200, 0, 0, QStringLiteral("physics"));
    const auto c = input(utc(2026, 6, 3, 10), 1200, 0, 0, QStringLiteral("Chemistry"));
    const auto d = input(utc(2026, 6, 3, 11), 1800, 0, 0, QStringLiteral("Zoology"));
    const auto rows = RB::dailyReceipt(morning, std::vector {a, b, c, d}, {}, now, berlin()).value().subjects;
    // Rows go by length first, then by text. The three 1200-second rows therefore follow Zoology,
    // with capitals ahead of small letters. "Physics" and "physics" stay apart because subjects
    // are not matched across case.
    const std::vector<ReceiptSubjectSummary> expected {{QStringLiteral("Zoology"), 1800.0},
        {QStringLiteral("Chemistry"), 1200.0}, {QStringLiteral("Physics"), 1200.0},
        {QStringLiteral("physics"), 1200.0}};
    EXPECT_EQ(rows, expected);

    ReceiptContentOptions noRows;
    noRows.includeSubjectSummary = false;
    EXPECT_TRUE(
        RB::dailyReceipt(morning, std::vector {a, b}, noRows, now, berlin()).value().subjects.empty());
}

TEST(DailyReceiptTest, SubjectRowsCountPassiveStudy)
{
    // The second 600 seconds are neutral, and the interval below confirms exactly that stretch as
    // passive study. The row must then hold 600 focused + 600 passive = 1200 seconds.
    auto in = input(morning, 600, 0, 600);
    in.confirmedIntervals.push_back(
        ConfirmedStudyInterval {QUuid::createUuid(), morning.addingSeconds(600), morning.addingSeconds(1200),
            ConfirmedStudyState::passiveStudy, ConfirmedStudyStateSource::returnPrompt});
    // Passive study only replaces time without input.
    in.samples.back().isInactive = true;
    const auto rows = RB::dailyReceipt(morning, std::vector {in}, {}, now, berlin()).value().subjects;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().duration, 1200.0);
}

TEST(SubjectSummaryTest, SortsByCodePointsOnTies)
{
    // The input order is deliberately wrong, so an unsorted list cannot pass. U+1D400 is stored in
    // UTF-16 as a pair beginning with 0xD835, which is smaller than 0xFF21. Comparing unit by unit
    // would thus swap the last two rows.
    std::vector<ReceiptSubjectSummary> rows {{QStringLiteral("\U0001D400"), 10},
        {QStringLiteral("\uFF21"), 10}, {QStringLiteral("a"), 10}, {QStringLiteral("B"), 10},
        {QStringLiteral("long"), 20}};
    RB::sortSubjectSummaries(rows);
    QStringList order;
    for (const auto& r : rows)
        order << r.subject;
    // U+FF21 sorts before U+1D400 by code point, though not by UTF-16 unit.
    EXPECT_EQ(order,
        (QStringList {QStringLiteral("long"), QStringLiteral("B"), QStringLiteral("a"),
            QStringLiteral("\uFF21"), QStringLiteral("\U0001D400")}));
}

// ---- weekly receipt ----------------------------------------------------

struct FakeSubject
{
    QString subject;
    double totalStudyTime;
    // Differs from totalStudyTime in the sample data, which shows which of the two figures ends up
    // in the subject rows.
    double focusedTime;
};
struct FakeWeek
{
    Date start;
    // Exclusive: the first moment of the following week. The receipt shows the second before it.
    Date end;
};
// WeeklyReceiptInput::fromAnalytics is called with this local type, so it reads the analytics
// through these member names. Renaming a member here breaks that call at compile time.
struct FakeWeeklyAnalytics
{
    FakeWeek week;
    ReceiptMetrics metrics;
    std::int64_t completedSessionCount;
    std::int64_t activeStudyDays;
    std::vector<FakeSubject> subjects;
};

FakeWeeklyAnalytics week()
{
    FakeWeeklyAnalytics a;
    // Clocks go forward on 29 March, so this week lasts 167 hours. Adding seven times 24 hours to
    // its start would overshoot the real end by one hour and land on Monday at 01:00.
    a.week = {local("Europe/Berlin", 2026, 3, 23, 0), local("Europe/Berlin", 2026, 3, 30, 0)};
    // Taken from a June session that has nothing to do with the week above. The weekly builder
    // uses the totals it is given and does not look at single sessions.
    a.metrics = metricsOf(input(morning, 3000, 600));
    a.completedSessionCount = 4;
    a.activeStudyDays = 3;
    a.subjects = {{QStringLiteral("Maths"), 2000, 1500}, {QStringLiteral("Art"), 1000, 900}};
    return a;
}

TEST(WeeklyReceiptTest, RefusalsInOrder)
{
    auto a = week();
    // Set together with a count of zero, to show that the empty week is reported ahead of the
    // incomplete record.
    a.metrics.uncoveredDuration = 5;
    a.completedSessionCount = 0;
    EXPECT_EQ(RB::weeklyReceipt(WeeklyReceiptInput::fromAnalytics(a), {}).error(),
        ReceiptBuildError::noSessionsForWeek);
    a.completedSessionCount = 1;
    EXPECT_EQ(RB::weeklyReceipt(WeeklyReceiptInput::fromAnalytics(a), {}).error(),
        ReceiptBuildError::incompleteSession);
    a.metrics.uncoveredDuration = 0;
    // Too much activity is refused just like too little. The same inclusive tolerance of 1.25
    // seconds applies here, so the next value builds.
    a.metrics.overrunDuration = 1.3;
    EXPECT_EQ(RB::weeklyReceipt(WeeklyReceiptInput::fromAnalytics(a), {}).error(),
        ReceiptBuildError::incompleteSession);
    a.metrics.overrunDuration = 1.25;
    EXPECT_TRUE(RB::weeklyReceipt(WeeklyReceiptInput::fromAnalytics(a), {}).ok());
}

TEST(WeeklyReceiptTest, ContentOfAWeek)
{
    const auto a = week();
    const ReceiptContentOptions options {true, true, true, true};
    const auto c = RB::weeklyReceipt(WeeklyReceiptInput::fromAnalytics(a), options).value();
    EXPECT_EQ(c.kind, ReceiptKind::weekly);
    EXPECT_EQ(c.title, QStringLiteral("Weekly Study Summary"));
    EXPECT_EQ(c.date, a.week.start);
    // A week across the spring change still ends on Sunday 23:59:59 local time.
    EXPECT_EQ(c.dateRangeEnd, local("Europe/Berlin", 2026, 3, 29, 23, 59, 59));
    EXPECT_EQ(c.goal, std::nullopt);
    EXPECT_EQ(c.startTime, std::nullopt);
    EXPECT_EQ(c.endTime, std::nullopt);
    EXPECT_EQ(c.status, std::nullopt);
    EXPECT_EQ(c.sessionCount, 4);
    EXPECT_EQ(c.activeStudyDays, 3);
    EXPECT_EQ(c.metrics, a.metrics);
    // The lengths are the total study times, 2000 and 1000, not the focused times of 1500 and 900.
    EXPECT_EQ(c.subjects,
        (std::vector<ReceiptSubjectSummary> {
            {QStringLiteral("Maths"), 2000}, {QStringLiteral("Art"), 1000}}));
    ReceiptContentOptions noRows;
    noRows.includeSubjectSummary = false;
    EXPECT_TRUE(RB::weeklyReceipt(WeeklyReceiptInput::fromAnalytics(a), noRows).value().subjects.empty());
}

// ---- texts ---------------------------------------------------------------

TEST(ReceiptTextsTest, CalculationMethodByVersions)
{
    struct Case
    {
        TrackingCalculationVersionSet versions;
        const char* label;
        const char* detail;
    };
    // An empty set stands for a method that is not known, one version has its own text, and more
    // than one gives the mixed text whichever versions they are.
    const Case cases[] {
        {{}, "Calculation method unavailable",
            "This session was created by a newer or unsupported calculation method, so Vantorelle preserves "
            "its "
            "stored totals without reinterpreting its activity."},
        {{V::v1}, "Calculation v1",
            "This session keeps the original Vantorelle calculation method used by earlier versions."},
        {{V::v2}, "Calculation v2",
            "Calculation v2 reconciles overlapping activity and limits totals to accountable session "
            "duration."},
        {{V::v3}, "Calculation v3",
            "Calculation v3 keeps the v2 computer focus score unchanged and reports confirmed off-computer "
            "study "
            "and "
            "Break time separately."},
        {{V::v1, V::v3}, "Mixed calculation versions",
            "Each session keeps the calculation method it was created with, then the versioned results are "
            "combined."},
    };
    for (const auto& c : cases) {
        ReceiptMetrics m;
        m.calculationVersions = c.versions;
        EXPECT_EQ(ReceiptTexts::calculationMethodLabel(m), QString::fromUtf8(c.label));
        EXPECT_EQ(ReceiptTexts::calculationMethodDetail(m), QString::fromUtf8(c.detail));
    }
}

// Fills in just what the summary is made from. The score is passed in rather than derived, so a
// test can pair any score with any durations. Coverage is focused plus distracted time over all
// four durations: 1500 + 1500 out of 3600 seconds gives the 83 percent expected below.
QString spoken(double focused, double distracted, double neutral, double passive, std::optional<double> score)
{
    ReceiptContent content;
    content.kind = ReceiptKind::daily;
    content.title = QStringLiteral("Daily Study Summary");
    content.metrics.focusedDuration = focused;
    content.metrics.distractedDuration = distracted;
    content.metrics.neutralDuration = neutral;
    content.metrics.passiveStudyDuration = passive;
    content.metrics.focusScore = score;
    return ReceiptTexts::accessibilitySummary(content);
}

TEST(ReceiptTextsTest, SpokenSummary)
{
    // 30 + 15 seconds make 45, short of the minute a score needs. The study time is still spoken,
    // and it leaves out the distracted part.
    EXPECT_EQ(spoken(30, 15, 0, 0, std::nullopt),
        QStringLiteral(
            "Daily Study Summary. Study time 30s. Focus score not scored because there is less than "
            "one minute of evidence."));
    // A score on less than a minute is not spoken either.
    EXPECT_EQ(spoken(30, 15, 0, 0, 66.7),
        QStringLiteral(
            "Daily Study Summary. Study time 30s. Focus score not scored because there is less than "
            "one minute of evidence."));
    // 1800 scored seconds out of 4200 are 42.9 percent, spoken as 43 and followed by the low
    // coverage remark. The score of 66.7 is rounded to 67.
    EXPECT_EQ(spoken(1200, 600, 2400, 0, 200.0 / 3.0),
        QStringLiteral(
            "Daily Study Summary. Study time 20m. Focus score 67 percent. Based on 30m of Focused plus "
            "Distracted activity. 43 percent score coverage. Low coverage."));
    // Passive study counts as study time and widens the coverage base.
    EXPECT_EQ(spoken(1500, 1500, 0, 600, 50.0),
        QStringLiteral(
            "Daily Study Summary. Study time 35m. Focus score 50 percent. Based on 50m of Focused plus "
            "Distracted activity. 83 percent score coverage."));
    // A score of 62.5 rounds away from zero.
    EXPECT_EQ(spoken(2250, 750, 0, 0, 62.5),
        QStringLiteral(
            "Daily Study Summary. Study time 37m 30s. Focus score 63 percent. Based on 50m of Focused "
            "plus Distracted activity. 100 percent score coverage."));
}

// ---- file names ----------------------------------------------------------

TEST(SaturatingSumTest, BrokenTermsCountZeroAndTheSumStopsAtTheCap)
{
    // None of the expected sums is NaN or infinite, so plain equality works, and the finite values
    // used here are exact as doubles.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double cap = 3155760000.0;
    struct Case
    {
        const char* what;
        double a;
        double b;
        double sum;
    };
    // Each term is cleaned on its own before adding, so a broken one does not spoil the other. An
    // infinite term counts as zero, whereas a finite one that is too large counts as the cap: inf
    // + 1 gives 1, but 4e9 + 0 gives the cap.
    const Case cases[] = {
        {"plain", 1.5, 2.25, 3.75},
        {"zero", 0.0, 0.0, 0.0},
        {"negative term", -5.0, 2.0, 2.0},
        {"both negative", -1.0, -1.0, 0.0},
        {"NaN term", nan, 3.0, 3.0},
        {"infinite term", inf, 1.0, 1.0},
        {"minus infinity", -inf, 4.0, 4.0},
        {"term above the cap", 4e9, 0.0, cap},
        {"sum above the cap", 3e9, 3e9, cap},
        {"cap plus a little", cap, 0.5, cap},
        {"just under the cap", cap - 1.0, 0.5, cap - 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RB::saturatingSum(c.a, c.b), c.sum) << c.what;
        // Swapping the terms must not matter, which also puts each broken value in the second
        // position.
        EXPECT_EQ(RB::saturatingSum(c.b, c.a), c.sum) << c.what << " (swapped)";
    }
}

TEST(FileNameComponentTest, Table)
{
    const QString fallback = QStringLiteral("Study Session");
    // White space is collapsed before forbidden characters are removed, hence the two spaces left
    // where the slash stood in the first case. Leading dots and spaces are stripped after the
    // removal: "../../etc/passwd" loses its slashes, then its dots. Dots further in or at the end
    // stay. A text with nothing left yields the fallback, and names stop at 80 characters.
    const std::vector<std::pair<QString, QString>> cases {
        {QStringLiteral("Math: Algebra / Review?"), QStringLiteral("Math Algebra  Review")},
        {QStringLiteral("  Linear\n\n  Algebra\t"), QStringLiteral("Linear Algebra")},
        {QStringLiteral("****"), fallback},
        {QStringLiteral(" % | < > \" \\ "), fallback},
        {QStringLiteral(".hidden"), QStringLiteral("hidden")},
        {QStringLiteral(".."), fallback},
        {QStringLiteral(". . notes"), QStringLiteral("notes")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("etcpasswd")},
        {QStringLiteral("v1.2 notes."), QStringLiteral("v1.2 notes.")},
        {QStringLiteral("Bell\u0007 and \u202Eevil"), QStringLiteral("Bell and evil")},
        {QString(100, u'x'), QString(80, u'x')},
        {QString(), fallback},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(RB::fileNameComponent(text, fallback), expected) << text.toStdString();
}

// ---- snapshots of stored sessions ---------------------------------------------

TEST(SessionReceiptInputTest, SnapshotOfAStoredSession)
{
    StoreFixture store(QStringLiteral("receipts.store"));
    SessionSpec spec;
    spec.start = morning;
    spec.length = 120;
    // The spaces must survive into the snapshot. Tidying the text is left to the builder.
    spec.subject = QStringLiteral(" Physics ");
    spec.goal = QStringLiteral("Optics");
    spec.calculationVersion = std::nullopt;
    spec.timingMode = std::nullopt;
    const auto session = store.addSession(spec);
    std::vector<QUuid> ids;
    // The second segment has a class name that matches no known one. It must still appear as a
    // sample, since dropping it would leave a gap in the activity record.
    for (int i = 0; i < 2; ++i) {
        ids.push_back(
            addSegment(session, {60.0 * i, 60.0 * (i + 1), i == 0 ? "focused" : "no-such-class"})->id());
    }
    addLabel(session, {60, 90});
    store.save();

    auto in = SessionReceiptInput::fromSession(*session);
    EXPECT_EQ(in.id, session->id());
    EXPECT_EQ(in.subject, QStringLiteral(" Physics "));
    EXPECT_EQ(in.goal, QStringLiteral("Optics"));
    EXPECT_EQ(in.endDate, morning.addingSeconds(120));
    EXPECT_EQ(in.calculationVersion, V::v1); // none stored counts as version 1
    ASSERT_EQ(in.samples.size(), 2u);
    // Both lists are sorted before comparing, so the test does not depend on the order in which
    // the session returns its segments. Identifiers are the UUIDs in upper case without braces.
    std::vector<QString> sampleIds {in.samples[0].stableIdentifier, in.samples[1].stableIdentifier};
    std::ranges::sort(sampleIds);
    std::vector<QString> expectedIds {
        ids[0].toString(QUuid::WithoutBraces).toUpper(), ids[1].toString(QUuid::WithoutBraces).toUpper()};
    std::ranges::sort(expectedIds);
    EXPECT_EQ(sampleIds, expectedIds);
    EXPECT_EQ(in.confirmedIntervals.size(), 1u);

    // A stored number that is not a known version gives no version at all, which the builder
    // refuses as unavailable. This differs from a missing number, which is read as version 1
    // above.
    session->setCalculationVersionStorage(7);
    EXPECT_EQ(SessionReceiptInput::fromSession(*session).calculationVersion, std::nullopt);

    // The session began on the same Berlin day as now, so the status is what decides: pausing it
    // is enough to turn the answer around.
    EXPECT_TRUE(RB::isFinishedSession(*session, now, berlin(), now));
    session->setStatus(StudySessionStatus::paused);
    EXPECT_FALSE(RB::isFinishedSession(*session, now, berlin(), now));
    auto other = StudySession();
    other.setStartDate(morning.addingSeconds(1));
    EXPECT_TRUE(RB::startsEarlier(*session, other));
    EXPECT_FALSE(RB::startsEarlier(other, *session));
    // A stored start that is not a number sorts after every real one, so the
    // Today list's sort stays well defined.
    auto broken = StudySession();
    broken.setStartDate(Date(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(RB::startsEarlier(other, broken));
    EXPECT_FALSE(RB::startsEarlier(broken, other));
    // An ordering must not place an element before itself. With plain < a NaN start would seem
    // equal to each other start, and std::sort would have no consistent order to work with.
    EXPECT_FALSE(RB::startsEarlier(broken, broken));
}

} // namespace
