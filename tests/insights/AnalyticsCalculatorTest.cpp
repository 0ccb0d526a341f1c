/*
 * Checks how weekly study figures are worked out from lists of sessions: which sessions count,
 * which local day and subject they fall under, how time without input is divided, and how
 * distractions are grouped and ranked. Most tests build sessions from activity pieces given in
 * seconds after the session start, pass them through weekOf, and compare the resulting week; a few
 * call a single calculator step directly. The calendar, the week and the late "now" are shared
 * constants, so a test names them only when it needs others.
 */
#include "app/insights/AnalyticsCalculator.h"

#include "InsightsTestSupport.h"
#include "app/accounting/TrackingCalculationService.h"

#include <cmath>

using namespace insightstest;
namespace calc = AnalyticsCalculator;

namespace {

// The week of 24–30 March 2025, whose Sunday has 23 hours.
const AnalyticsCalendar calendar = berlin();
// Reads calendar while being initialised, so it must stay below it: constants in one file are set
// up in order of definition.
const AnalyticsWeek springWeek = AnalyticsWeek::containing(at(2025, 3, 26), calendar);
// Lies well after the week, so that the rule against sessions from the future does not interfere
// unless a test passes its own "now".
const Date later = at(2025, 6, 1);

WeeklyAnalytics weekOf(
    const std::vector<AnalyticsSessionInput>& sessions, AnalyticsWeek week = springWeek, Date now = later)
{
    return calc::weeklyAnalytics(week, sessions, calendar, now);
}

std::vector<QString> subjectNames(const WeeklyAnalytics& w)
{
    std::vector<QString> names;
    for (const auto& s : w.subjects)
        names.push_back(s.subject);
    return names;
}

TEST(WeeklyAnalytics, aWeekWithoutSessionsHasSevenEmptyDays)
{
    const auto w = weekOf({});
    EXPECT_EQ(w.week, springWeek);
    // An empty week must carry the same figures as an aggregate of nothing, not some separate kind
    // of empty value.
    EXPECT_EQ(w.metrics, TrackingCalculationService::aggregateBreakdown({}));
    EXPECT_EQ(w.completedSessionCount, 0);
    EXPECT_EQ(w.activeStudyDays, 0);
    ASSERT_EQ(w.days.size(), 7u);
    for (int d = 0; d < 7; ++d) {
        // Every day is present even with no sessions, dated at its local midnight from Monday the
        // 24th to Sunday the 30th.
        EXPECT_EQ(w.days[d].date, at(2025, 3, 24 + d)) << d;
        EXPECT_EQ(w.days[d].sessionCount, 0);
    }
    EXPECT_TRUE(w.subjects.empty());
    EXPECT_TRUE(w.distractions.empty());
    EXPECT_EQ(w.sessionsWithUnclassified, 0);
    EXPECT_TRUE(calc::highlights(w).empty());
}

TEST(WeeklyAnalytics, daysFollowLocalMidnightsAcrossTheSpringChange)
{
    // The sessions are listed out of order on purpose-neutral terms: the day comes from the start
    // date, not from the position in the list.
    const std::vector<AnalyticsSessionInput> sessions {
        session(at(2025, 3, 30, 23, 30), 1200), // Sunday, summer time, last minutes of the week
        session(at(2025, 3, 30, 1, 30), 600), // Sunday, winter time, before the change
        session(at(2025, 3, 24), 900), // the week's first moment
        session(at(2025, 3, 29, 23, 59), 60), // Saturday's last minute
        session(at(2025, 3, 31), 600), // the next week's first moment
        session(at(2025, 3, 23, 23, 59), 60), // the previous week
    };
    const auto w = weekOf(sessions);
    // Of six sessions the last two fall outside the week, which leaves four, on Monday, Saturday
    // and Sunday.
    EXPECT_EQ(w.completedSessionCount, 4);
    EXPECT_EQ(w.activeStudyDays, 3);
    const std::vector<std::int64_t> perDay {1, 0, 0, 0, 0, 1, 2};
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(w.days[d].sessionCount, perDay[d]) << "day " << d;
    // Sunday's two sessions, 1200 s and 600 s, land on the same day although the clocks change
    // between them.
    EXPECT_DOUBLE_EQ(w.days[6].metrics.focusedDuration, 1800);
    EXPECT_DOUBLE_EQ(w.days[6].date.secondsSince(w.days[5].date), hours(24));
    // Sunday lasts 23 hours, so adding 24 hours to its midnight would overshoot the end of the
    // week by one hour.
    EXPECT_DOUBLE_EQ(w.week.end.secondsSince(w.days[6].date), hours(23));
    EXPECT_DOUBLE_EQ(w.metrics.focusedDuration, 1200 + 600 + 900 + 60);

    // The week's end is exclusive: the session at midnight on the 31st belongs to the next week
    // and to that week alone.
    const auto next = weekOf(sessions, AnalyticsWeek::containing(at(2025, 3, 31), calendar));
    EXPECT_EQ(next.completedSessionCount, 1);
    EXPECT_EQ(next.days[0].sessionCount, 1);
}

TEST(WeeklyAnalytics, onlySessionsThatCountAreKept)
{
    const Date start = at(2025, 3, 25, 10);
    const auto valid = session(start, 3600);
    // The unchanged session has to count first; otherwise the cases that expect 0 would pass for
    // the wrong reason.
    ASSERT_EQ(weekOf({valid}).completedSessionCount, 1);

    struct Case
    {
        const char* name;
        std::function<void(AnalyticsSessionInput&)> change;
        bool counts;
    };
    // Each case alters one copy of the valid session. Among the subjects, a setup name padded with
    // spaces is still recognised and dropped, while one with an extra letter is an ordinary
    // subject and counts.
    const std::vector<Case> cases {
        {"no calculation version", [](auto& s) { s.calculationVersion.reset(); }, false},
        {"interrupted", [](auto& s) { s.status = StudySessionStatus::interrupted; }, false},
        {"running", [](auto& s) { s.status = StudySessionStatus::running; }, false},
        {"paused", [](auto& s) { s.status = StudySessionStatus::paused; }, false},
        {"invalid timing", [](auto& s) { s.hasValidTimingConfiguration = false; }, false},
        {"timer of 0", [](auto& s) { s.timerDuration = 0; }, false},
        {"undefined timer", [](auto& s) { s.timerDuration = std::nan(""); }, false},
        {"no end", [](auto& s) { s.endDate.reset(); }, false},
        {"end before start", [](auto& s) { s.endDate = s.startDate.addingSeconds(-1); }, false},
        {"setup test", [](auto& s) { s.subject = QStringLiteral("  Vantorelle Setup "); }, false},
        {"setup diagnostic", [](auto& s) { s.subject = QStringLiteral("Browser setup diagnostic"); }, false},
        {"a subject that only resembles a setup test",
            [](auto& s) { s.subject = QStringLiteral("Vantorelle setups"); }, true},
        {"only distracting and neutral time",
            [&](auto& s) {
                // The two activities cover the full hour, so the session is dropped for having no
                // study time, not for a gap.
                s.activities = {
                    activity(start, {0, 1800, AC::distracting}), activity(start, {1800, 3600, AC::neutral})};
            },
            false},
        {"only passive study",
            [&](auto& s) {
                // The closing true marks time without input. Together with the stored 3600 s of
                // passive study the whole hour becomes study, which is enough without any focused
                // time.
                s.activities
                    = {activity(start, {0, 3600, AC::unclassified, Src::application, "x", "x", {}, true})};
                s.passiveStudyDuration = 3600;
            },
            true},
        {"uncovered 1.25 s",
            [&](auto& s) {
                // The session lasts 3600 s and its activity stops at 3598.75, so 1.25 s are
                // uncovered, which is still tolerated.
                s.activities = {activity(start, {0, 3598.75})};
            },
            true},
        {"uncovered 1.3 s",
            [&](auto& s) {
                // Here 3600 - 3598.7 leaves about 1.3 s uncovered, just too much, so the whole
                // session is dropped rather than trimmed.
                s.activities = {activity(start, {0, 3598.7})};
            },
            false},
    };
    for (const auto& c : cases) {
        // Works on a fresh copy, so that one case's change does not carry over into the next.
        auto s = valid;
        c.change(s);
        EXPECT_EQ(weekOf({s}).completedSessionCount, c.counts ? 1 : 0) << c.name;
    }
}

TEST(WeeklyAnalytics, sessionsStartingAfterNowAreKeptOnlyWithinTheAllowance)
{
    const Date now = at(2025, 3, 26, 12);
    // Both starts are on Wednesday around noon, well inside the week, so only the distance from
    // "now" decides: 299 s ahead is kept, 301 s is not.
    EXPECT_EQ(weekOf({session(now.addingSeconds(299), 600)}, springWeek, now).completedSessionCount, 1);
    EXPECT_EQ(weekOf({session(now.addingSeconds(301), 600)}, springWeek, now).completedSessionCount, 0);
}

TEST(WeeklyAnalytics, subjectsAreGroupedByTheirCollapsedTextAndOrdered)
{
    const Date d = at(2025, 3, 25, 9);
    // Longer than the 180 characters a subject keeps, as the last expected name shows.
    const QString longSubject = QString(200, u'x');
    const std::vector<AnalyticsSessionInput> sessions {
        session(d, 600, {}, QStringLiteral("  Maths \n Revision ")),
        session(d.addingSeconds(hours(1)), 600, {}, QStringLiteral("Maths Revision")),
        session(d.addingSeconds(hours(2)), 1200, {}, QStringLiteral("maths revision")),
        session(d.addingSeconds(hours(3)), 300, {}, QStringLiteral(" \t ")),
        session(d.addingSeconds(hours(4)), 60, {}, longSubject),
        // Equal study and focused time: the file-browser order of the names.
        session(d.addingSeconds(hours(5)), 100, {}, QStringLiteral("Chapter 10")),
        session(d.addingSeconds(hours(6)), 100, {}, QStringLiteral("chapter 9")),
    };
    const auto w = weekOf(sessions);
    // Spaces and line breaks collapse, so the first two sessions merge into 600 + 600 = 1200 s.
    // Letter case is kept, which leaves "maths revision" as a subject of its own with the same
    // 1200 s. The blank subject becomes "Study Session" with 300 s, the two chapters tie at 100 s
    // with 9 before 10 because digits compare as numbers, and the long name comes last with 60 s.
    EXPECT_EQ(subjectNames(w),
        (std::vector<QString> {QStringLiteral("Maths Revision"), QStringLiteral("maths revision"),
            QStringLiteral("Study Session"), QStringLiteral("chapter 9"), QStringLiteral("Chapter 10"),
            QString(180, u'x')}));
    EXPECT_EQ(w.subjects[0].sessionCount, 2);
    EXPECT_DOUBLE_EQ(w.subjects[0].totalStudyTime, 1200);
    EXPECT_DOUBLE_EQ(w.subjects[0].focusedTime, 1200);
}

TEST(WeeklyAnalytics, equalTotalsAreOrderedByFocusedTimeFirst)
{
    const Date d = at(2025, 3, 25, 9);
    // Half focused and half without input. It comes first both in time and by name, so it can end
    // up second only because of its focused time.
    auto passive
        = session(d, 600, {{0, 300}, {300, 600, AC::unclassified, Src::application, "x", "x", {}, true}},
            QStringLiteral("A passive"));
    // Turns the 300 s without input into passive study, which brings the total to 600 s, level
    // with the other session.
    passive.passiveStudyDuration = 300;
    const auto w
        = weekOf({passive, session(d.addingSeconds(hours(1)), 600, {}, QStringLiteral("B focused"))});
    EXPECT_EQ(
        subjectNames(w), (std::vector<QString> {QStringLiteral("B focused"), QStringLiteral("A passive")}));
    EXPECT_DOUBLE_EQ(w.subjects[1].totalStudyTime, 600);
    EXPECT_DOUBLE_EQ(w.subjects[1].focusedTime, 300);
}

TEST(WeeklyAnalytics, aSubjectScoreNeedsAMinuteOfScoredTime)
{
    const Date d = at(2025, 3, 25, 9);
    const auto w = weekOf({
        session(d, 59, {{0, 30}, {30, 59, AC::distracting}}, QStringLiteral("Short")),
        session(
            d.addingSeconds(hours(1)), 60, {{0, 30}, {30, 60, AC::distracting}}, QStringLiteral("Minute")),
    });
    ASSERT_EQ(w.subjects.size(), 2u);
    EXPECT_EQ(w.subjects[0].subject, QStringLiteral("Minute"));
    // 30 focused seconds out of 60 scored ones give 50. The other subject has 59 s scored, one too
    // few, and so has no score at all rather than 0.
    EXPECT_EQ(w.subjects[0].focusScore, std::optional<double>(50.0));
    EXPECT_EQ(w.subjects[1].focusScore, std::nullopt);
}

TEST(WeeklyAnalytics, storedAwayTimeIsTakenOutOfTheNoInputTimeOnly)
{
    const Date d = at(2025, 3, 25, 9);
    // The first 600 s are focused and the last 600 s are without input; the stored totals can be
    // taken from that second half alone.
    const std::vector<Act> acts {
        {0, 600}, {600, 1200, AC::unclassified, Src::application, "x", "x", {}, true}};

    // Passive study is served first: of the 1000 s stored it gets the 600 s there are, and nothing
    // is left for the break.
    auto tooMuch = session(d, 1200, acts);
    tooMuch.passiveStudyDuration = 1000;
    tooMuch.confirmedBreakDuration = 500;
    auto m = calc::sessionMetrics(tooMuch);
    EXPECT_DOUBLE_EQ(m.passiveStudyDuration, 600);
    EXPECT_DOUBLE_EQ(m.confirmedBreakDuration, 0);
    EXPECT_DOUBLE_EQ(m.inactiveDuration, 0);

    // Passive study takes 200 of the 600 s, so the break of 1000 s is cut to the remaining 400 s.
    auto split = session(d, 1200, acts);
    split.passiveStudyDuration = 200;
    split.confirmedBreakDuration = 1000;
    m = calc::sessionMetrics(split);
    EXPECT_DOUBLE_EQ(m.passiveStudyDuration, 200);
    EXPECT_DOUBLE_EQ(m.confirmedBreakDuration, 400);
    EXPECT_DOUBLE_EQ(m.inactiveDuration, 0);

    // An undefined or negative stored total counts as 0, so all 600 s stay inactive and no NaN
    // reaches the sums.
    auto undefined = session(d, 1200, acts);
    undefined.passiveStudyDuration = std::nan("");
    undefined.confirmedBreakDuration = -5;
    m = calc::sessionMetrics(undefined);
    EXPECT_DOUBLE_EQ(m.passiveStudyDuration, 0);
    EXPECT_DOUBLE_EQ(m.confirmedBreakDuration, 0);
    EXPECT_DOUBLE_EQ(m.inactiveDuration, 600);

    // With labels the labels decide, and the stored totals are not applied again.
    auto labelled = session(d, 1200, acts);
    labelled.passiveStudyDuration = 600;
    // The label covers 600 to 900 s, so 300 s are passive and the other 300 s inactive. Had the
    // stored 600 s been applied as well, no inactive time would remain.
    labelled.confirmedIntervals = {ConfirmedStudyInterval {QUuid::createUuid(), d.addingSeconds(600),
        d.addingSeconds(900), ConfirmedStudyState::passiveStudy, ConfirmedStudyStateSource::replayEdit}};
    m = calc::sessionMetrics(labelled);
    EXPECT_DOUBLE_EQ(m.passiveStudyDuration, 300);
    EXPECT_DOUBLE_EQ(m.inactiveDuration, 300);
}

TEST(WeeklyAnalytics, countsSessionsWithUnclassifiedTime)
{
    const Date d = at(2025, 3, 25, 9);
    const auto w = weekOf({
        session(d, 600, {{0, 300}, {300, 600, AC::unclassified}}),
        session(d.addingSeconds(hours(1)), 600),
    });
    // Counts sessions, not seconds or activities: one of the two has unclassified time, and the
    // 300 s appear in the week's metrics.
    EXPECT_EQ(w.sessionsWithUnclassified, 1);
    EXPECT_DOUBLE_EQ(w.metrics.unclassifiedDuration, 300);
}

TEST(WeeklyAnalytics, stableIdentifiersNameWhatWhenAndHow)
{
    AnalyticsActivityInput a;
    a.privateIdentity = QStringLiteral("com.example.Mail");
    a.startDate = Date(700000000.0);
    a.endDate = Date(700000060.25);
    a.classification = AC::distracting;
    // The parts are identity, start, end and class, joined by bars. A whole second keeps its ".0"
    // and a fraction its digits, so the text for a given moment has one fixed form.
    EXPECT_EQ(
        calc::stableIdentifier(a), QStringLiteral("com.example.Mail|700000000.0|700000060.25|distracting"));
}

// One row of the table below: the activity's fields first, then the key that groups it and the
// name shown for it.
struct DistractionCase
{
    const char* name;
    Src source;
    QString identity;
    QString applicationName;
    std::optional<QString> hostname;
    QString key;
    QString displayName;
};

TEST(WeeklyDistractions, keysAndNamesByActivitySource)
{
    // An application is keyed by its identity and shown by its trimmed name. A website is keyed by
    // its host, trimmed and in lower case, and not by its identity, as the row without a host
    // shows. Browser fallback and PDF rows get a fixed name in place of the application's, and a
    // system activity drops its identity from the key.
    const std::vector<DistractionCase> cases {
        {"application", Src::application, "com.example.Mail", " Mail\n", {}, "app:com.example.Mail", "Mail"},
        {"unnamed application", Src::application, "ID", "  ", {}, "app:ID", "Application"},
        {"browser fallback", Src::browserFallback, "com.google.Chrome", "Chrome", {},
            "browser:com.google.Chrome", "Browser activity"},
        {"website", Src::website, " YouTube.com ", "Chrome", QStringLiteral(" YouTube.com "),
            "website:youtube.com", "youtube.com"},
        {"website without host", Src::website, "website", "Chrome", {}, "website:", "Website"},
        {"local PDF", Src::localPDF, "com.google.Chrome", "Chrome", {}, "pdf:com.google.Chrome", "Local PDF"},
        {"system", Src::system, "com.apple.system.sleep", "Sleep", {}, "system", "System activity"},
    };
    for (const auto& c : cases) {
        AnalyticsActivityInput a;
        a.source = c.source;
        a.privateIdentity = c.identity;
        a.applicationName = c.applicationName;
        a.hostname = c.hostname;
        const auto key = calc::distractionKey(a);
        EXPECT_EQ(key.key, c.key) << c.name;
        EXPECT_EQ(key.displayName, c.displayName) << c.name;
    }
}

TEST(WeeklyDistractions, bucketsAddTimePerPieceAndCountEachActivityOnce)
{
    const Date d = at(2025, 3, 25, 9);
    // The two Mail activities share a display name but not an identity, so they must end up as
    // separate entries.
    const Act mailA {0, 300, AC::distracting, Src::application, "com.example.Mail", "Mail"};
    const Act mailB {300, 400, AC::distracting, Src::application, "org.other.Mail", "Mail"};
    // Uses the host text as both identity and host name, so differing spellings give differing
    // identities but one key.
    auto site = [](double from, double to, const char* host) {
        return Act {from, to, AC::distracting, Src::website, host, "Chrome", QString::fromLatin1(host)};
    };
    const std::vector<AnalyticsSessionInput> sessions {
        // Mail is cut into three pieces by two focused website stretches on top of it.
        session(d, 600,
            {mailA, mailB, site(400, 500, "YouTube.com"), {500, 600},
                {100, 150, AC::focused, Src::website, "docs.example", "Chrome",
                    QStringLiteral("docs.example")},
                {200, 250, AC::focused, Src::website, "docs.example", "Chrome",
                    QStringLiteral("docs.example")}}),
        session(
            d.addingSeconds(hours(2)), 600, {site(0, 120, "youtube.com "), {120, 500}, site(500, 600, "")}),
    };
    const auto w = weekOf(sessions);
    ASSERT_EQ(w.completedSessionCount, 2);
    // YouTube gets 100 s from the first session and 120 s from the second, since both spellings
    // reduce to one key. The first Mail loses two stretches of 50 s, so 300 becomes 200 s, and its
    // three pieces still count as one occurrence. The last two tie at 100 s and follow name order.
    EXPECT_EQ(w.distractions,
        (std::vector<DistractionAnalytics> {
            {QStringLiteral("youtube.com"), 220, 2},
            {QStringLiteral("Mail"), 200, 1},
            {QStringLiteral("Mail"), 100, 1},
            {QStringLiteral("Website"), 100, 1},
        }));
}

TEST(WeeklyDistractions, activitiesSharingAnIdentifierAreNamedAndCountedAsTheFirstOfThem)
{
    // Mail and the PDF share identity, moments and class, so their stable
    // identifier: the first of them names the distraction. A session listed
    // twice (same id, same activities) adds its time again but no occurrence.
    const Date d = at(2025, 3, 25, 9);
    const Act mail {0, 300, AC::distracting, Src::application, "shared", "Mail"};
    const Act pdf {0, 300, AC::distracting, Src::localPDF, "shared", "Viewer"};
    // The focused stretch from 300 to 600 s matters: a session with nothing but distracting time
    // would not count.
    const auto pdfFirst = session(d, 600, {pdf, mail, {300, 600}});
    const auto mailFirst = session(d.addingSeconds(hours(2)), 600, {mail, pdf, {300, 600}});
    const auto w = weekOf({pdfFirst, pdfFirst, mailFirst});
    ASSERT_EQ(w.completedSessionCount, 3);
    // The PDF and Mail overlap completely, so each session yields 300 s and not 600. Listing
    // pdfFirst twice gives 600 s with one occurrence, while mailFirst, where Mail comes first,
    // gives 300 s under that name.
    EXPECT_EQ(w.distractions,
        (std::vector<DistractionAnalytics> {
            {QStringLiteral("Local PDF"), 600, 1},
            {QStringLiteral("Mail"), 300, 1},
        }));
}

TEST(WeeklyDistractions, aBucketStopsAtTheMaximumDuration)
{
    // Two sessions of about 63 years each, nearly all of it in Mail: the
    // bucket's total stops at 3,155,760,000 s instead of growing past it.
    const Date d = at(2025, 3, 25, 9);
    // One session's Mail time fits under the limit, but two make 3,999,999,800 s, which does not.
    const double length = 2e9;
    const Act mail {0, length - 100, AC::distracting, Src::application, "com.example.Mail", "Mail"};
    // These last 100 s are the focused time that lets the session count at all.
    const Act work {length - 100, length};
    // The second session starts while the first is running, and both end long after "now"; neither
    // fact keeps a session out, since "now" is compared with the start.
    const auto w = weekOf(
        {session(d, length, {mail, work}), session(d.addingSeconds(hours(3)), length, {mail, work})});
    ASSERT_EQ(w.completedSessionCount, 2);
    ASSERT_EQ(w.distractions.size(), 1u);
    EXPECT_EQ(w.distractions[0].displayName, QStringLiteral("Mail"));
    // An exact comparison is right here, because the total is the limit itself and not a rounded
    // sum.
    EXPECT_EQ(w.distractions[0].duration, 3155760000.0);
    EXPECT_EQ(w.distractions[0].occurrences, 2);
}

TEST(WeeklyDistractions, equalDurationsFollowNameOrderThenFirstAppearance)
{
    const Date d = at(2025, 3, 25, 9);
    // Each activity gets its own identity, so equal or similar names do not merge into one entry.
    auto app = [](double from, double to, const char* id, const char* name) {
        return Act {from, to, AC::distracting, Src::application, id, name};
    };
    const auto w = weekOf({session(d, 600,
        {app(0, 60, "b1", "beta"), app(60, 120, "a1", "Alpha"), app(120, 180, "b2", "Beta"),
            app(180, 240, "a10", "Alpha 10"), app(240, 300, "a9", "Alpha 9"), {300, 600}})});
    std::vector<QString> names;
    for (const auto& x : w.distractions)
        names.push_back(x.displayName);
    // All five last 60 s, so names decide: letter case is ignored and digits compare as numbers,
    // which puts 9 before 10. "beta" and "Beta" are then equal, and the one that started first
    // stays ahead; a plain character comparison would put "Beta" before "beta".
    EXPECT_EQ(names, (std::vector<QString> {"Alpha", "Alpha 9", "Alpha 10", "beta", "Beta"}));
}

} // namespace
