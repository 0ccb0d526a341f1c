// When a save point writes the checkpoint and whose checkpoint may be
// removed, on their own, without a session manager.

#include "app/engine/checkpoint/CheckpointSchedule.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Sets just the id and the state; the remaining fields keep their defaults, because the rules
// tested below do not depend on them.
ActiveSessionCheckpoint checkpointOf(const QUuid& sessionID, ActiveSessionCheckpointState state)
{
    ActiveSessionCheckpoint c;
    c.sessionID = sessionID;
    c.state = state;
    return c;
}

} // namespace

TEST(CheckpointScheduleTest, ASavePointWritesByModeBoundaryAndTimeSinceTheLastWrite)
{
    using Mode = CheckpointWriteMode;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In due mode a write follows once 20 s have passed: 119.9 is 19.9 s after 100 and too early,
    // 120 is exactly 20 s and writes. A difference that is NaN is not less than 20 either, so it
    // has to end in a write. Force ignores time and boundary, while none wins over both, even with
    // a boundary pending and nothing written yet.
    const struct
    {
        Mode mode;
        std::optional<double> lastWrite;
        bool boundary;
        double now;
        bool due;
    } cases[] = {
        // Nothing written yet: due writes at once.
        {Mode::due, std::nullopt, false, 0.0, true},
        {Mode::due, 100.0, false, 100.0, false},
        {Mode::due, 100.0, false, 119.9, false},
        {Mode::due, 100.0, false, 120.0, true},
        // A monotonic reading before the last write counts as recent; one that is not a number writes.
        {Mode::due, 100.0, false, 50.0, false},
        {Mode::due, 100.0, false, nan, true},
        // A stored boundary writes however recent the last write.
        {Mode::due, 100.0, true, 100.0, true},
        {Mode::force, 100.0, false, 100.0, true},
        {Mode::force, std::nullopt, false, 0.0, true},
        {Mode::none, std::nullopt, true, 500.0, false},
        {Mode::none, 100.0, true, 500.0, false},
    };
    for (const auto& c : cases) {
        // A last write of -1 in the message means there was none.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.mode) << " last " << c.lastWrite.value_or(-1)
                                        << " boundary " << c.boundary << " now " << c.now);
        CheckpointSchedule schedule;
        if (c.lastWrite)
            schedule.noteWritten(
                checkpointOf(QUuid::createUuid(), ActiveSessionCheckpointState::recording), *c.lastWrite);
        // Has to come after noteWritten(), which clears the flag. The other way round, the row
        // with a boundary at 100 would no longer be due.
        schedule.setBoundaryPending(c.boundary);
        EXPECT_EQ(schedule.isWriteDue(c.mode, c.now), c.due);
    }
}

TEST(CheckpointScheduleTest, AWriteRemembersTheCheckpointAndTimeAndClearsTheBoundary)
{
    const QUuid id = QUuid::createUuid();
    CheckpointSchedule schedule;
    EXPECT_EQ(schedule.knownCheckpoint(), std::nullopt);
    EXPECT_EQ(schedule.lastWriteMonotonic(), std::nullopt);
    EXPECT_FALSE(schedule.boundaryPending());

    schedule.setBoundaryPending(true);
    const auto written = checkpointOf(id, ActiveSessionCheckpointState::paused);
    schedule.noteWritten(written, 42.0);
    EXPECT_EQ(schedule.knownCheckpoint(), written);
    EXPECT_EQ(schedule.lastWriteMonotonic(), 42.0);
    EXPECT_FALSE(schedule.boundaryPending());
    // The interval counts from the write at 42: 61 is 19 s later, 62 is 20 s later.
    EXPECT_FALSE(schedule.isWriteDue(CheckpointWriteMode::due, 61.0));
    EXPECT_TRUE(schedule.isWriteDue(CheckpointWriteMode::due, 62.0));

    // The checkpoint recovery adopts replaces the known one only.
    schedule.setBoundaryPending(true);
    const auto adopted = checkpointOf(QUuid::createUuid(), ActiveSessionCheckpointState::recording);
    // Adopting is not a write, so the time of the last write and the pending boundary stay as they
    // were.
    schedule.adopt(adopted);
    EXPECT_EQ(schedule.knownCheckpoint(), adopted);
    EXPECT_EQ(schedule.lastWriteMonotonic(), 42.0);
    EXPECT_TRUE(schedule.boundaryPending());

    // Removal resets all three values. With no last write, the next save point in due mode writes
    // at once.
    schedule.noteRemoved();
    EXPECT_EQ(schedule.knownCheckpoint(), std::nullopt);
    EXPECT_EQ(schedule.lastWriteMonotonic(), std::nullopt);
    EXPECT_FALSE(schedule.boundaryPending());
}

TEST(CheckpointScheduleTest, OnlyTheKnownSessionsCheckpointIsRemovedForAnIdAndItGivesOnlyThatSessionItsState)
{
    const QUuid own = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    // Removal is refused in one case: a checkpoint is known and the id asked for belongs to
    // another session. Without an id, or with nothing known, it is allowed.
    const struct
    {
        bool known;
        std::optional<QUuid> asked;
        bool mayRemove;
    } cases[] = {
        {false, std::nullopt, true},
        {false, other, true},
        {true, std::nullopt, true},
        {true, own, true},
        {true, other, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "known " << c.known << " asked for own " << (c.asked == own) << " none " << !c.asked);
        CheckpointSchedule schedule;
        if (c.known)
            schedule.adopt(checkpointOf(own, ActiveSessionCheckpointState::paused));
        EXPECT_EQ(schedule.mayRemove(c.asked), c.mayRemove);
        // The state is given for the known session's id alone; with nothing known, even this id
        // gets no state.
        EXPECT_EQ(schedule.stateOf(own),
            c.known ? std::optional(ActiveSessionCheckpointState::paused) : std::nullopt);
        EXPECT_EQ(schedule.stateOf(other), std::nullopt);
    }
}
