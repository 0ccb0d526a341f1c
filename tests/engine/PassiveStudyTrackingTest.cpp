// Studying away on its own, without a session manager: the open label, its
// closing and the run without input.

#include "app/engine/passivestudy/PassiveStudyTracking.h"

#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"

#include <gtest/gtest.h>

namespace {

const Date origin = Date::fromUnixSeconds(1'700'000'000);

// The wall and monotonic parts move by the same number of seconds, but the monotonic one starts at
// 500. So at(10.0) is ten seconds after the origin on one clock and 510 on the other, and mixing
// them up would show.
TrackingInstant at(double seconds)
{
    return TrackingInstant {origin.addingSeconds(seconds), 500.0 + seconds};
}

std::shared_ptr<StudySession> makeSession()
{
    StudySession::Fields f;
    f.id = QUuid::createUuid();
    f.startDate = origin;
    return std::make_shared<StudySession>(f);
}

// An open label from `start` seconds after the origin, in `session`.
std::shared_ptr<ConfirmedNoInputInterval> makeRow(const std::shared_ptr<StudySession>& session, double start)
{
    ConfirmedNoInputInterval::Fields f;
    f.id = QUuid::createUuid();
    f.startDate = origin.addingSeconds(start);
    // The label starts with zero length, so an end later than its start can only come from the
    // tracking under test.
    f.endDate = f.startDate;
    f.createdAt = f.startDate;
    auto row = std::make_shared<ConfirmedNoInputInterval>(f);
    row->setSession(session);
    return row;
}

} // namespace

TEST(PassiveStudyTrackingTest, ClosingEndsTheLabelAndDropsOneShorterThanASecond)
{
    // The limit is one full second: closing at 11.0 gives exactly 1 s and keeps the label, while
    // 10.999 drops it. Closing at 4.0, before the start, leaves the end at 10.0 instead of moving
    // it back, and the zero length then drops the label.
    const struct
    {
        double closeAt; // seconds after the origin; the label opens at 10
        double endsAt;
        bool kept;
    } cases[] = {{70.0, 70.0, true}, {11.0, 11.0, true}, {10.999, 10.999, false}, {10.0, 10.0, false},
        {4.0, 10.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "closed at " << c.closeAt);
        const auto session = makeSession();
        const auto row = makeRow(session, 10.0);
        PassiveStudyTracking tracking;
        tracking.open(row, at(10.0));
        ASSERT_TRUE(tracking.isActive());

        const auto dropped = tracking.close(at(c.closeAt));
        EXPECT_EQ(row->endDate(), origin.addingSeconds(c.endsAt));
        // close() hands the row back only when it dropped it. A kept label gives null, so the
        // result tells the caller which row to dispose of.
        EXPECT_EQ(dropped, c.kept ? nullptr : row);
        // Dropping also detaches the row from its session, so the session's own list must shrink
        // with it.
        EXPECT_EQ(row->session(), c.kept ? session : nullptr);
        EXPECT_EQ(session->confirmedNoInputIntervals().size(), c.kept ? 1u : 0u);
        EXPECT_FALSE(tracking.openInterval());
        EXPECT_FALSE(tracking.anchor());
        EXPECT_FALSE(tracking.isActive());
    }
    // Nothing open: nothing to close.
    EXPECT_EQ(PassiveStudyTracking().close(at(5.0)), nullptr);
}

TEST(PassiveStudyTrackingTest, OnlyALabelThatIsActiveAndInASessionCountsAsStudyingAway)
{
    const struct
    {
        bool hasRow;
        bool superseded;
        bool inSession;
        bool active;
    } cases[] = {{true, false, true, true}, {true, true, true, false}, {true, false, false, false},
        {false, false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hasRow << c.superseded << c.inSession);
        const auto session = makeSession();
        std::shared_ptr<ConfirmedNoInputInterval> row;
        if (c.hasRow) {
            // A null session leaves the row unattached, which alone is enough to make the label
            // inactive.
            row = makeRow(c.inSession ? session : nullptr, 10.0);
            if (c.superseded)
                row->setSupersededAt(origin.addingSeconds(20.0));
        }
        PassiveStudyTracking tracking;
        tracking.open(row, at(10.0));
        EXPECT_EQ(tracking.isActive(), c.active);
        // The anchor is set also when nothing was opened (now already labelled).
        EXPECT_EQ(tracking.anchor(), at(10.0));
    }
}

// A reading of 5.0 lies before the label's start at 10.0 and must not pull the end back. In the
// last case the clock is ahead at 40.0, but the superseded label keeps its end.
TEST(PassiveStudyTrackingTest, TheOpenLabelFollowsTheClockOnlyForwardAndOnlyWhileActive)
{
    const struct
    {
        bool superseded;
        double now;
        double endsAt;
    } cases[] = {{false, 40.0, 40.0}, {false, 10.0, 10.0}, {false, 5.0, 10.0}, {true, 40.0, 10.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "superseded " << c.superseded << " now " << c.now);
        const auto row = makeRow(makeSession(), 10.0);
        if (c.superseded)
            row->setSupersededAt(origin.addingSeconds(20.0));
        PassiveStudyTracking tracking;
        tracking.open(row, at(10.0));
        tracking.followClock(at(c.now));
        EXPECT_EQ(row->endDate(), origin.addingSeconds(c.endsAt));
    }
}

TEST(PassiveStudyTrackingTest, ARunWithoutInputKeepsItsFirstStartUntilTakenOrForgotten)
{
    PassiveStudyTracking tracking;
    EXPECT_EQ(tracking.takeNoInputRun(), std::nullopt);

    // The second note is ignored because a run is already open, so its start stays at 30 and not
    // 45. Taking the run returns that start and clears it in one step.
    tracking.noteNoInputSince(at(30.0));
    tracking.noteNoInputSince(at(45.0)); // still the same run
    EXPECT_EQ(tracking.noInputRunStart(), at(30.0));
    EXPECT_EQ(tracking.takeNoInputRun(), at(30.0));
    EXPECT_EQ(tracking.noInputRunStart(), std::nullopt);

    // Once the earlier run is taken, a new start is accepted again. Forgetting clears it without
    // returning it, so the take that follows finds nothing.
    tracking.noteNoInputSince(at(60.0));
    EXPECT_EQ(tracking.noInputRunStart(), at(60.0));
    tracking.forgetNoInputRun();
    EXPECT_EQ(tracking.takeNoInputRun(), std::nullopt);
}

TEST(PassiveStudyTrackingTest, ResetForgetsEverythingButLeavesTheRowAsItWas)
{
    const auto session = makeSession();
    const auto row = makeRow(session, 10.0);
    PassiveStudyTracking tracking;
    tracking.open(row, at(10.0));
    tracking.noteNoInputSince(at(12.0));

    // Unlike close(), reset() does not judge the label by its length. This one is zero seconds
    // long and close() at 10.0 would have dropped it, yet here it stays in its session with its
    // end unchanged.
    tracking.reset();
    EXPECT_FALSE(tracking.openInterval());
    EXPECT_FALSE(tracking.anchor());
    EXPECT_FALSE(tracking.noInputRunStart());
    EXPECT_FALSE(tracking.isActive());
    EXPECT_EQ(row->session(), session);
    EXPECT_EQ(row->endDate(), origin.addingSeconds(10.0));
}
