/*
 * Checks what a student is shown around a session: greetings, celebration messages, personal bests
 * and notification texts, plus the stored records that stop a celebration or goal acknowledgement
 * from repeating. The local day underlies much of it, so the calendar is tested first, with Berlin
 * for daylight saving changes and Tokyo for a fixed offset. Sessions come from countedSession,
 * which takes a start, the focused seconds and optionally further seconds that lower the score.
 * Store tests write through PreferencesStore and read the result back from the in-memory defaults
 * beneath it.
 */
#include "app/engine/summary/GreetingTexts.h"
#include "app/engine/summary/PersonalBests.h"
#include "app/preferences/NotificationTexts.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/defaults/InMemoryUserDefaults.h"
#include "common/values/Uuid.h"
#include "tests/support/study/SessionFixtures.h"

#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace qmtest;
using PB = VantorellePersonalBest;
using Bests = std::vector<PB>;
namespace keys = preferenceKeys;

namespace {

// ---- calendar ----------------------------------------------------------

TEST(StudyCalendarTest, DaysFollowTheZoneAcrossDaylightSavingChanges)
{
    ASSERT_TRUE(zone("Europe/Berlin").isValid()) << "time zone data missing";
    const auto spring = berlin().dayInterval(local("Europe/Berlin", 2026, 3, 29, 12));
    ASSERT_TRUE(spring);
    // Berlin is still on UTC+1 at this midnight, hence 23:00 UTC the evening before. The day ends
    // on UTC+2, which makes it 23 hours long; adding 86400 seconds to the start would overshoot
    // into the next day.
    EXPECT_EQ(spring->start, utc(2026, 3, 28, 23));
    EXPECT_EQ(spring->end.secondsSince(spring->start), 23 * 3600.0);
    const auto autumn = berlin().dayInterval(local("Europe/Berlin", 2026, 10, 25, 12));
    ASSERT_TRUE(autumn);
    EXPECT_EQ(autumn->end.secondsSince(autumn->start), 25 * 3600.0);
    // Both ends belong to the day.
    EXPECT_TRUE(spring->contains(spring->start));
    EXPECT_TRUE(spring->contains(spring->end));

    const auto tokyoDay = tokyo().dayInterval(utc(2026, 3, 29, 12));
    ASSERT_TRUE(tokyoDay);
    EXPECT_EQ(tokyoDay->start, utc(2026, 3, 29, 15).addingSeconds(-86400));
    EXPECT_EQ(tokyoDay->end.secondsSince(tokyoDay->start), 86400.0);
}

TEST(StudyCalendarTest, SkippedTimesGiveTheFirstMomentAfterTheGapAndRepeatedTimesTheFirst)
{
    // 02:30 does not exist on 29 March 2026 in Berlin: 03:00 summer time does.
    EXPECT_EQ(berlin().date(QDate(2026, 3, 29), 2, 30, 0), utc(2026, 3, 29, 1));
    // 02:30 happens twice on 25 October 2026: the summer-time one first.
    EXPECT_EQ(berlin().date(QDate(2026, 10, 25), 2, 30, 0), utc(2026, 10, 25, 0, 30));
    EXPECT_EQ(berlin().date(QDate(2026, 10, 25), 12, 0, 0), utc(2026, 10, 25, 11));
    // Midnight was skipped in São Paulo on 4 November 2018: the day began at 01:00.
    const StudyCalendar saoPaulo(zone("America/Sao_Paulo"));
    // 01:00 summer time there is UTC-2, hence 03:00 UTC. startOfDay and an explicit request for
    // 00:00:00 must agree on a day that has no midnight.
    EXPECT_EQ(saoPaulo.startOfDay(QDate(2018, 11, 4)), utc(2018, 11, 4, 3));
    EXPECT_EQ(saoPaulo.date(QDate(2018, 11, 4), 0, 0, 0), utc(2018, 11, 4, 3));
}

TEST(StudyCalendarTest, NonFiniteMomentsHaveNoDay)
{
    const Date nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(berlin().dayInterval(nan), std::nullopt);
    // 1e300 is a finite number but far beyond what a calendar can express, so a check for
    // finiteness alone would not be enough here.
    EXPECT_EQ(berlin().components(Date(1e300)), std::nullopt);
    EXPECT_FALSE(berlin().isDateInSameDay(nan, nan));
}

// ---- greeting -----------------------------------------------------------

struct GreetingCase
{
    int hour;
    int minute;
    const char* expected;
};

class GreetingTest : public testing::TestWithParam<const char*>
{ };

// Each zone runs all the boundary pairs: 11:59 and 12:00, then 17:59 and 18:00. In Berlin 00:00
// falls before the 02:00 clock change and the later times after it.
TEST_P(GreetingTest, ChangesAtNoonAndSixInLocalTime)
{
    const char* zoneId = GetParam();
    const StudyCalendar calendar {zone(zoneId)};
    const GreetingCase cases[] {{0, 0, "Good morning"}, {11, 59, "Good morning"}, {12, 0, "Good afternoon"},
        {17, 59, "Good afternoon"}, {18, 0, "Good evening"}, {23, 59, "Good evening"}};
    for (const auto& c : cases) {
        // On the spring change day, so that a fixed offset would be wrong for part of it.
        const Date at = local(zoneId, 2026, 3, 29, c.hour, c.minute);
        EXPECT_EQ(GreetingTexts::greeting(at, QString(), calendar), QString::fromLatin1(c.expected))
            << c.hour << ":" << c.minute;
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the part before the
// slash is used. A second zone from the same continent would produce a duplicate name and need a
// different rule.
INSTANTIATE_TEST_SUITE_P(Zones, GreetingTest, testing::Values("Europe/Berlin", "Asia/Tokyo"),
    [](const auto& info) { return std::string(info.param).substr(0, std::string(info.param).find('/')); });

TEST(GreetingTextsTest, NameIsNormalisedAndLeftOutWhenEmpty)
{
    const Date noon = local("Asia/Tokyo", 2026, 5, 1, 12);
    // Outer whitespace goes and inner runs, line breaks included, shrink to one space. U+2066 and
    // U+2069 isolate the name, so a right-to-left name cannot reorder the text around it.
    EXPECT_EQ(GreetingTexts::greeting(noon, QStringLiteral("  Ada \n  Lovelace "), tokyo()),
        QStringLiteral("Good afternoon, \u2066Ada Lovelace\u2069"));
    EXPECT_EQ(
        GreetingTexts::greeting(noon, QStringLiteral("   "), tokyo()), QStringLiteral("Good afternoon"));
    // 12:00 in Tokyo is 05:00 in Berlin.
    EXPECT_EQ(GreetingTexts::greeting(noon, QString(), berlin()), QStringLiteral("Good morning"));
}

TEST(GreetingTextsTest, NextChangeIsNoonSixOrTheNextMidnight)
{
    const auto next = [](Date d, const StudyCalendar& c) { return GreetingTexts::nextGreetingChange(d, c); };
    EXPECT_EQ(next(local("Asia/Tokyo", 2026, 5, 1, 11), tokyo()), local("Asia/Tokyo", 2026, 5, 1, 12));
    // The result lies strictly after the given moment: at exactly 12:00 it is 18:00, not 12:00
    // again. A caller that waits for the returned moment and asks again therefore moves forward.
    EXPECT_EQ(next(local("Asia/Tokyo", 2026, 5, 1, 12), tokyo()), local("Asia/Tokyo", 2026, 5, 1, 18));
    EXPECT_EQ(next(local("Asia/Tokyo", 2026, 5, 1, 18, 30), tokyo()), local("Asia/Tokyo", 2026, 5, 2, 0));

    // Berlin's spring change: noon is 10:00 UTC that day, the next midnight
    // comes 23 hours after the last one.
    EXPECT_EQ(next(local("Europe/Berlin", 2026, 3, 29, 1, 30), berlin()), utc(2026, 3, 29, 10));
    EXPECT_EQ(next(local("Europe/Berlin", 2026, 3, 29, 18, 30), berlin()), utc(2026, 3, 29, 22));
    // And autumn: 18:00 is 17:00 UTC, midnight 23:00 UTC.
    EXPECT_EQ(next(local("Europe/Berlin", 2026, 10, 25, 12, 30), berlin()), utc(2026, 10, 25, 17));
    EXPECT_EQ(next(local("Europe/Berlin", 2026, 10, 25, 19), berlin()), utc(2026, 10, 25, 23));
}

TEST(GreetingTextsTest, CelebrationTexts)
{
    using GreetingTexts::celebrationMessage;
    // With no recorded focus the message falls back to the session length, 1500 s = 25m. The next
    // case has 3720 s of focus, so it reports 1h 2m and ignores the 4000.
    EXPECT_EQ(celebrationMessage(0.0, 1500.0, QString()),
        (GreetingTexts::CelebrationMessage {
            QStringLiteral("Nice work."), QStringLiteral("You completed a 25m session.")}));
    EXPECT_EQ(celebrationMessage(3720.0, 4000.0, QStringLiteral("  Ada  ")),
        (GreetingTexts::CelebrationMessage {QStringLiteral("Nice work, \u2066Ada\u2069."),
            QStringLiteral("You recorded 1h 2m of Focused time in this session.")}));
    EXPECT_EQ(celebrationMessage(-3.0, 307.0, QStringLiteral(" ")).message,
        QStringLiteral("You completed a 5m 7s session."));
    // Not a number is not "0 or less": it is spoken as recorded focus.
    EXPECT_EQ(celebrationMessage(std::numeric_limits<double>::quiet_NaN(), 307.0, QString()).message,
        QStringLiteral("You recorded 0s of Focused time in this session."));
    auto s = countedSession(utc(2026, 1, 1, 9), 0.4, 100);
    EXPECT_EQ(GreetingTexts::celebrationMessage(s, QString()).message,
        QStringLiteral("You recorded <1s of Focused time in this session."));
}

// ---- daily goal acknowledgement -----------------------------------------

TEST(DailyGoalTest, AcknowledgedOncePerDayAndGoal)
{
    InMemoryUserDefaults defaults;
    PreferencesStore store(defaults);
    const Date evening = utc(2026, 3, 5, 20); // 21:00 in Berlin, 05:00 next day in Tokyo

    // No goal has been set yet, so there is nothing to acknowledge and the key must stay
    // unwritten.
    EXPECT_FALSE(store.acknowledgeDailyGoal(evening, berlin()));
    EXPECT_FALSE(defaults.contains(keys::dailyGoalAcknowledgement));

    store.setDailyStudyGoalMinutes(90);
    EXPECT_TRUE(store.acknowledgeDailyGoal(evening, berlin()));
    EXPECT_EQ(defaults.stringValue(keys::dailyGoalAcknowledgement), QStringLiteral("1-2026-3-5-90"));
    EXPECT_FALSE(store.acknowledgeDailyGoal(utc(2026, 3, 5, 8), berlin()));

    // Another calendar puts the same moment on the next day.
    EXPECT_TRUE(store.acknowledgeDailyGoal(evening, tokyo()));
    EXPECT_EQ(defaults.stringValue(keys::dailyGoalAcknowledgement), QStringLiteral("1-2026-3-6-90"));

    store.setDailyStudyGoalMinutes(60);
    // The goal is part of the stored text, so changing 90 to 60 makes a new record and the same
    // Tokyo day can be acknowledged again.
    EXPECT_TRUE(store.acknowledgeDailyGoal(evening, tokyo()));
    EXPECT_EQ(defaults.stringValue(keys::dailyGoalAcknowledgement), QStringLiteral("1-2026-3-6-60"));
}

// ---- celebration gate ----------------------------------------------------

class CelebrationTest : public testing::Test
{
protected:
    // Declared before the store that is built on it, so it is constructed first and destroyed
    // last. GoogleTest creates a new fixture for each test, so no celebrated session carries over.
    InMemoryUserDefaults defaults;
    PreferencesStore store {defaults};
    Date now = utc(2026, 6, 1, 12);
};

TEST_F(CelebrationTest, OncePerSession)
{
    const auto s = countedSession(utc(2026, 6, 1, 9), 1200);
    EXPECT_TRUE(store.shouldCelebrate(s, now));
    EXPECT_FALSE(store.shouldCelebrate(s, now));
    EXPECT_EQ(defaults.stringListValue(keys::celebratedSessionIDs), QStringList {uuid::toText(s.fields.id)});
}

TEST_F(CelebrationTest, NeverForSessionsThatDoNotCountOrWhenSwitchedOff)
{
    auto interrupted = countedSession(utc(2026, 6, 1, 9), 1200);
    interrupted.fields.statusRawValue = toRawValue(StudySessionStatus::interrupted);
    auto setup = countedSession(utc(2026, 6, 1, 9), 1200);
    setup.fields.subject = QStringLiteral("Vantorelle Setup");
    auto gappy = countedSession(utc(2026, 6, 1, 9), 1200);
    // Only the timer length grows, so 1.3 seconds of it are not accounted for by the rest of the
    // session, and that is enough for it not to count.
    gappy.fields.timerDuration += 1.3; // uncovered beyond the tolerance
    for (const auto& s : {interrupted, setup, gappy})
        EXPECT_FALSE(store.shouldCelebrate(s, now));

    store.setSessionCelebrationsEnabled(false);
    // Drops the entries left by the setup above, so the empty log below shows that a switched-off
    // gate leaves the defaults alone.
    defaults.clearLog();
    EXPECT_FALSE(store.shouldCelebrate(countedSession(utc(2026, 6, 1, 9), 1200), now));
    EXPECT_TRUE(defaults.log().isEmpty());
}

TEST_F(CelebrationTest, RemembersTheLastHundred)
{
    const auto first = countedSession(utc(2026, 5, 1, 9), 600);
    ASSERT_TRUE(store.shouldCelebrate(first, now));
    // Every call builds a session with a new id, otherwise the second one would already be
    // refused. With the first session that makes 101 ids, one more than the list keeps, and the
    // oldest is dropped.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(store.shouldCelebrate(countedSession(utc(2026, 5, 2, 9), 600), now));
    const auto list = defaults.stringListValue(keys::celebratedSessionIDs);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 100);
    EXPECT_FALSE(list->contains(uuid::toText(first.fields.id)));
    // Forgotten, so it may be celebrated again.
    EXPECT_TRUE(store.shouldCelebrate(first, now));
}

TEST_F(CelebrationTest, ListOfAnotherTypeIsReplaced)
{
    const auto s = countedSession(utc(2026, 6, 1, 9), 1200);
    // A single non-string element invalidates the whole list: "A" is not carried over. The same
    // session passes in both rounds because each round overwrites the id stored before.
    for (const auto& stored : {nlohmann::json(5), nlohmann::json::array({"A", 1})}) {
        defaults.setValue(keys::celebratedSessionIDs, stored);
        EXPECT_TRUE(store.shouldCelebrate(s, now));
        EXPECT_EQ(
            defaults.stringListValue(keys::celebratedSessionIDs), QStringList {uuid::toText(s.fields.id)});
    }
}

// ---- personal bests --------------------------------------------------------

Bests bestsOf(const SessionSnapshot& session, const std::vector<SessionSnapshot>& all, qint64 goal,
    const StudyCalendar& calendar, Date now = utc(2026, 7, 1, 0))
{
    // The default now lies after every session used below, so a test has to pass it only when the
    // present moment matters.
    return PersonalBests::personalBests(session, all, goal, now, calendar);
}

TEST(PersonalBestsTest, SessionThatDoesNotCountHasNone)
{
    auto s = countedSession(utc(2026, 6, 1, 9), 3600, 600);
    s.fields.statusRawValue = toRawValue(StudySessionStatus::interrupted);
    EXPECT_EQ(bestsOf(s, {s}, 30, berlin()), Bests {});
    auto running = s;
    running.fields.statusRawValue = toRawValue(StudySessionStatus::running);
    EXPECT_EQ(bestsOf(running, {running}, 30, berlin()), Bests {});
}

TEST(PersonalBestsTest, FirstSessionReachesEverythingButKeepsTheFirstTwo)
{
    const auto s = countedSession(utc(2026, 6, 1, 9), 3000, 600);
    // Bests come in a fixed order, daily goal, longest focus, highest score, longest session, and
    // the list is cut after two. Here 3000 s is 50 minutes, past the goal of 30, so the goal takes
    // the first place and pushes the score out.
    EXPECT_EQ(bestsOf(s, {s}, 30, berlin()), (Bests {PB::dailyGoal, PB::longestFocus}));
    EXPECT_EQ(bestsOf(s, {s}, 0, berlin()), (Bests {PB::longestFocus, PB::highestFocusScore}));

    // Too little scored time for a score record: the longest session follows.
    const auto shortScore = countedSession(utc(2026, 6, 1, 9), 50, 5);
    // 50 + 5 = 55 scored seconds stay under the minute a score record needs.
    EXPECT_EQ(bestsOf(shortScore, {shortScore}, 0, berlin()), (Bests {PB::longestFocus, PB::longestSession}));
}

TEST(PersonalBestsTest, EqualToTheEarlierBestIsNoNewBest)
{
    const auto before = countedSession(utc(2026, 6, 1, 9), 3000, 600);
    const auto after = countedSession(utc(2026, 6, 2, 9), 3000, 600);
    EXPECT_EQ(bestsOf(after, {before, after}, 0, berlin()), Bests {});

    const auto longer = countedSession(utc(2026, 6, 2, 9), 3000, 700);
    // Longer session, lower score, same focus block.
    EXPECT_EQ(bestsOf(longer, {before, longer}, 0, berlin()), Bests {PB::longestSession});
    // One more focused second is enough: 3001/3601 is just above 3000/3600, so scores are compared
    // without rounding to whole percent. The session is also the longest by a second, but the
    // limit of two leaves that out.
    const auto better = countedSession(utc(2026, 6, 2, 9), 3001, 600);
    EXPECT_EQ(
        bestsOf(better, {before, better}, 0, berlin()), (Bests {PB::longestFocus, PB::highestFocusScore}));
}

TEST(PersonalBestsTest, EarlierSessionsThatDoNotCountAreIgnored)
{
    // If it counted, its 9000 focused seconds and score of almost 100 would deny the later session
    // both bests.
    auto setup = countedSession(utc(2026, 6, 1, 9), 9000, 10);
    setup.fields.subject = QStringLiteral("setup diagnostic run");
    auto later = countedSession(utc(2026, 6, 2, 9), 3000, 600);
    EXPECT_EQ(bestsOf(later, {setup, later}, 0, berlin()), (Bests {PB::longestFocus, PB::highestFocusScore}));
}

TEST(PersonalBestsTest, ScoreRecordsNeedAMinuteOfTimerAndScoredTime)
{
    const auto shortEarlier = countedSession(utc(2026, 6, 1, 9), 59, 0); // score 100, too short
    const auto later = countedSession(utc(2026, 6, 1, 10), 50, 50); // score 50
    // The 59 second session is kept out of the score comparison only. Its focus of 59 s still
    // beats 50 s, so longestFocus is absent, while 100 s in total beats 59 s for longestSession.
    const auto bests = bestsOf(later, {shortEarlier, later}, 0, berlin());
    EXPECT_EQ(bests, (Bests {PB::highestFocusScore, PB::longestSession}));
}

TEST(PersonalBestsTest, DailyGoalGoesToTheSessionThatCarriesTheDayOverIt)
{
    // With a goal of 45 minutes, a alone gives 30, b lifts the day to 50 and crosses the goal, and
    // c finds it already crossed. Counting a twice would give 60 and award the goal too early.
    const auto a = countedSession(utc(2026, 6, 1, 7), 1800);
    const auto b = countedSession(utc(2026, 6, 1, 9), 1200);
    const auto c = countedSession(utc(2026, 6, 1, 11), 1200);
    // Each is judged when it completes, with the sessions stored by then; a
    // repeated entry counts once.
    EXPECT_FALSE(std::ranges::count(bestsOf(a, {a, a}, 45, berlin()), PB::dailyGoal));
    EXPECT_EQ(bestsOf(b, {a, b, b}, 45, berlin()).front(), PB::dailyGoal);
    const std::vector<SessionSnapshot> all {a, b, c};
    EXPECT_FALSE(std::ranges::count(bestsOf(c, all, 45, berlin()), PB::dailyGoal));
    // A goal of 0 never gives it.
    EXPECT_FALSE(std::ranges::count(bestsOf(b, all, 0, berlin()), PB::dailyGoal));
}

TEST(PersonalBestsTest, TheDayIsTheCalendarsDay)
{
    // 14:30 and 15:30 UTC: the same afternoon in Berlin, either side of
    // midnight in Tokyo.
    const auto a = countedSession(utc(2026, 3, 5, 14, 30), 1200);
    const auto b = countedSession(utc(2026, 3, 5, 15, 30), 1200);
    EXPECT_EQ(bestsOf(b, {a, b}, 30, berlin()).front(), PB::dailyGoal);
    // In Tokyo the sessions start at 23:30 and 00:30, so b has only its own 20 minutes on its day
    // and misses the goal of 30. In Berlin both add up to 40.
    EXPECT_FALSE(std::ranges::count(bestsOf(b, {a, b}, 30, tokyo()), PB::dailyGoal));

    // 00:30 and 23:30 of Berlin's 23-hour spring day are one day.
    const auto early = countedSession(local("Europe/Berlin", 2026, 3, 29, 0, 30), 1200);
    const auto late = countedSession(local("Europe/Berlin", 2026, 3, 29, 23, 0), 1200);
    EXPECT_EQ(bestsOf(late, {early, late}, 30, berlin()).front(), PB::dailyGoal);
    // The starts are 23:30 UTC on the 28th and 21:00 UTC on the 29th, which is 08:30 on the 29th
    // and 06:00 on the 30th in Tokyo, two different days.
    EXPECT_FALSE(std::ranges::count(bestsOf(late, {early, late}, 30, tokyo()), PB::dailyGoal));
}

TEST(PersonalBestsTest, AddStudyTimeCountsEachSessionOnceInsideTheDay)
{
    const auto day = berlin().dayInterval(utc(2026, 6, 1, 12));
    ASSERT_TRUE(day);
    const Date now = utc(2026, 7, 1, 0);
    QSet<QUuid> counted;
    const auto inside = countedSession(utc(2026, 6, 1, 9), 600, 300);
    const auto outside = countedSession(utc(2026, 6, 2, 9), 600);
    // The running total goes in and comes back, while counted is updated in place and must be
    // shared by all calls for one day. Only the 600 focused seconds are added, not the other 300.
    // The outside session adds nothing, yet its id is recorded too, hence a size of 2.
    double total = PersonalBests::addStudyTime(0, inside, counted, *day, now);
    total = PersonalBests::addStudyTime(total, inside, counted, *day, now);
    total = PersonalBests::addStudyTime(total, outside, counted, *day, now);
    EXPECT_EQ(total, 600.0);
    EXPECT_EQ(counted.size(), 2);
}

// ---- notification texts ----------------------------------------------------

TEST(NotificationTextsTest, ExactTexts)
{
    EXPECT_EQ(NotificationTexts::title(), QStringLiteral("Vantorelle"));
    // The flag decides whether the subject is named. An empty subject gives the general text even
    // when the flag is true, so no empty pair of isolate marks appears in the sentence.
    EXPECT_EQ(NotificationTexts::sessionCompleteBody(QStringLiteral("Biology"), true),
        QStringLiteral("Your \u2066Biology\u2069 Vantorelle session is complete."));
    EXPECT_EQ(NotificationTexts::sessionCompleteBody(QStringLiteral("Biology"), false),
        QStringLiteral("Your Vantorelle session is complete."));
    EXPECT_EQ(NotificationTexts::sessionCompleteBody(QString(), true),
        QStringLiteral("Your Vantorelle session is complete."));
    EXPECT_EQ(NotificationTexts::longSleepPauseBody(),
        QStringLiteral("Vantorelle paused your session after a long computer sleep."));
}

} // namespace
