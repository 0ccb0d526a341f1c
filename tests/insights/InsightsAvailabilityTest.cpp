/*
 * Tests which sessions count towards the three study days that insights need, and what the user is
 * told on the way there. The first test sets the counts by hand; the others save sessions in a
 * store, fetch them and pass them on with a current time and the Berlin calendar.
 */
#include "app/insights/InsightsAvailability.h"

#include "InsightsTestSupport.h"
#include "tests/support/study/StoreFixture.h"

using namespace insightstest;

namespace {

struct TextCase
{
    std::int64_t days;
    std::int64_t sessions;
    QString title;
    QString message;
};

TEST(InsightsAvailability, titleAndMessageFollowTheStudyDays)
{
    const QString waits = QStringLiteral(
        ". Below that, a comparison would be describing noise, so Vantorelle waits rather than guessing.");
    // The text depends on the days alone, so one day reads the same with one session or five. The
    // title counts down from three: 3 - 1 gives "2 more study days", 3 - 2 the singular "1 more
    // study day".
    const std::vector<TextCase> cases {
        {0, 0, "Not enough study days yet",
            "Insights compare one week against another, so they need at least 3 days of study before they "
            "can say "
            "anything true. Nothing is uploaded, and nothing is inferred from sparse data."},
        {1, 1, "2 more study days to go", "You have studied on 1 day, of 3" + waits},
        {1, 5, "2 more study days to go", "You have studied on 1 day, of 3" + waits},
        {2, 2, "1 more study day to go", "You have studied on 2 days, of 3" + waits},
        {3, 3, "Insights are ready", "Vantorelle has enough local study data to describe patterns."},
        {8, 20, "Insights are ready", "Vantorelle has enough local study data to describe patterns."},
    };
    for (const auto& c : cases) {
        const InsightsAvailability a {c.days, c.sessions};
        EXPECT_EQ(a.title(), c.title) << c.days;
        EXPECT_EQ(a.message(), c.message) << c.days;
        EXPECT_EQ(a.isReady(), c.days >= 3);
    }
}

// Six sessions count, five on 30 March and one on 31 March, hence {2, 6}. The interrupted one, the
// running one and the one named "Vantorelle setup 2" add neither a day nor a session. With the
// time set to 15:24, the session at 15:30 is six minutes ahead, which leaves 0:30, 3:30 and 9:30:
// {1, 3}.
TEST(InsightsAvailability, countsStudyDaysOfSessionsThatCountOnly)
{
    qmtest::StoreFixture store;
    const auto calendar = berlin();
    // Five sessions on one local day, the last one late on the day of the
    // spring change, count as one study day.
    for (int h : {0, 3, 9, 15})
        store.addFocusedSession(at(2025, 3, 30, h, 30), 600);
    store.addFocusedSession(at(2025, 3, 30, 23, 50), 600);
    // In UTC this is still 30 March, 22:10. It opens a second study day only because days are cut
    // at midnight in Berlin.
    store.addFocusedSession(at(2025, 3, 31, 0, 10), 600);
    store.addFocusedSession(
        at(2025, 4, 2, 10), 600, QStringLiteral("Physics"), StudySessionStatus::interrupted);
    store.addFocusedSession(at(2025, 4, 3, 10), 600, QStringLiteral("Vantorelle setup 2"));
    store.addFocusedSession(at(2025, 4, 4, 10), 600, QStringLiteral("History"), StudySessionStatus::running);
    store.save();

    const auto sessions = store.context().fetchSessions();
    ASSERT_TRUE(sessions);
    const auto counted = InsightsAvailability::count(*sessions, at(2025, 5, 1), calendar);
    EXPECT_EQ(counted, (InsightsAvailability {2, 6}));
    EXPECT_EQ(counted.title(), "1 more study day to go");

    // Stopping at three study days changes nothing that is shown.
    EXPECT_EQ(InsightsAvailability::countUntilReady(*sessions, at(2025, 5, 1), calendar), counted);

    EXPECT_EQ(InsightsAvailability::studyDay(*sessions->front(), calendar), at(2025, 3, 30));
    // A session more than five minutes in the future does not count yet.
    EXPECT_EQ(InsightsAvailability::count(*sessions, at(2025, 3, 30, 15, 24), calendar),
        (InsightsAvailability {1, 3}));
}

TEST(InsightsAvailability, stopsLookingOnceReady)
{
    qmtest::StoreFixture store;
    for (int d = 1; d <= 6; ++d)
        store.addFocusedSession(at(2025, 4, d, 10), 600);
    store.save();
    const auto sessions = store.context().fetchSessions();
    ASSERT_TRUE(sessions);
    const auto calendar = berlin();
    EXPECT_EQ(
        InsightsAvailability::count(*sessions, at(2025, 5, 1), calendar), (InsightsAvailability {6, 6}));
    // Counting ends with the third day, so the session count stops at 3 as well. It is no total
    // once insights are ready; use count for that.
    const auto early = InsightsAvailability::countUntilReady(*sessions, at(2025, 5, 1), calendar);
    EXPECT_EQ(early, (InsightsAvailability {3, 3}));
    EXPECT_EQ(early.title(), "Insights are ready");
}

} // namespace
