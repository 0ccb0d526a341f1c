/*
 * Builds a SessionManager over a store holding a session that was left running or paused, and
 * checks how the launch closes that session and offers it, and what review, continue and discard
 * then do with the offer. A test first writes sessions and, where needed, a checkpoint, and then
 * calls build(), because recovery runs inside that call and sees what is there by then. Times are
 * seconds on one scale: sessions mostly start at 0 with segments of 10 s, and the launch happens
 * at 3600. Results are checked twice, on the manager's own objects and on what storedSession() or
 * reopen() reads back, since the two differ when a save fails. The checkpoint file links the
 * steps: recovery reads or rewrites it, and the later actions remove it, replace it or leave it
 * for the next launch.
 */
#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"
#include "app/records/DerivedMetricsRevision.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace enginetest;

namespace {

using State = ActiveSessionCheckpointState;
using Access = SessionManagerTestAccess;

// Compared as a whole with lastError(), so a change of wording in the engine has to be made here
// too.
const QString damagedSentence = QStringLiteral(
    "A damaged recovery checkpoint was isolated. Persisted study activity remains available.");
// A prefix: the engine appends the reason. With a failing save the full text is this plus "disk
// full"; where the reason comes from the database, the tests check the prefix and that something
// follows it.
const QString couldNotRecover = QStringLiteral("Vantorelle could not recover an unfinished session: ");

// The harness launches at wall time 3600 s after the reference moment.
const Date launch = wallAt(3600);

// Changes the store file behind the engine's back, over a connection of its own. It returns false
// when the file cannot be opened or the statement fails, and callers assert on the result because
// the rest of their test depends on the change.
bool runSql(const QString& path, const QString& sql)
{
    // Qt keeps connections in a registry by name, and adding one under a name in use replaces the
    // earlier one; a fresh UUID rules out such a clash.
    const QString name = QStringLiteral("recovery-test-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        // The inner block ends the life of both the handle and its query before removeDatabase()
        // runs. Qt warns that a connection is still in use when either of them outlives the
        // removal.
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(sql);
            if (!ok)
                ADD_FAILURE() << query.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A checkpoint as the save points write it, with activity confirmed up to `boundary`.
ActiveSessionCheckpoint checkpointFor(
    const StudySession& session, Date boundary, State state = State::recording, std::int64_t version = 3)
{
    ActiveSessionCheckpoint c;
    c.sessionID = session.id();
    c.startedAt = session.startDate();
    c.expectedEndAt = boundary;
    c.state = state;
    // Taken from the session's timer and not from the boundary, so the two can disagree on
    // purpose: four segments with a boundary at 55 s give 40 confirmed seconds.
    c.confirmedDuration = session.timerDuration();
    c.accumulatedPauseDuration = 0;
    // These two dates, the expected end and the save time share one value, so a test moves all of
    // the checkpoint's evidence with a single number.
    c.lastConfirmedActivityAt = boundary;
    c.lastPersistedSegmentBoundaryAt = boundary;
    c.savedAt = boundary;
    // Recovery accepts a checkpoint of version 3; the table test passes 2 to have one refused.
    c.calculationVersion = version;
    return c;
}

// Reads the file itself and not the manager's memory of it. A missing file gives nullopt quietly,
// while a file that does not decode gives nullopt and also fails the test, so a damaged file
// cannot pass for an absent one.
std::optional<ActiveSessionCheckpoint> checkpointOnDisk(const EngineHarness& h)
{
    if (!QFileInfo::exists(h.fileCheckpoints.filePath()))
        return std::nullopt;
    const auto decoded = checkpointCodec::decode(qmtest::readAll(h.fileCheckpoints.filePath()));
    EXPECT_TRUE(decoded);
    return decoded ? std::optional(*decoded) : std::nullopt;
}

// The length is given apart from the two dates so that a segment can contradict itself, for
// example 40 to 90 s with a length of -1. The segment reaches the store with the caller's next
// context save.
void addSegment(const std::shared_ptr<StudySession>& session, double from, double to, double length)
{
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = wallAt(from);
    g.endDate = wallAt(to);
    g.duration = length;
    g.applicationName = QStringLiteral("Xcode");
    g.bundleIdentifier = QStringLiteral("com.apple.dt.Xcode");
    g.classificationRawValue = QStringLiteral("focused");
    g.activitySourceRawValue = QStringLiteral("application");
    auto segment = std::make_shared<ActivitySegment>(g);
    segment->setSession(session);
}

// The next launch: a new context over the same file and a new manager.
SessionManager& relaunch(EngineHarness& h)
{
    // The manager goes before the context it worked on is replaced. Objects obtained before this
    // call belong to the old context, so compare sessions by id across a relaunch and not by
    // pointer.
    h.manager.reset();
    h.context = ModelContext::open(h.storePath());
    return h.build();
}

// A save operation that fails while told to, as a full disk would.
struct FailingSaves
{
    bool failing = false;
    int attempts = 0;
    // The returned function holds a pointer to this struct, so setting failing later also changes
    // the saves of a manager that is already built.
    PersistenceSaveOperation operation()
    {
        return [this](ModelContext& context) -> Result<void, StoreSaveFailure> {
            ++attempts;
            // The failure comes before the context is written. Changes made in memory stay there
            // while the store keeps its old content, which is the split the tests of unsaved
            // recoveries look at.
            if (failing)
                return StoreSaveFailure {QStringLiteral("disk full"), false};
            return saveModelContext(context);
        };
    }
};

// ---- launch-time recovery ------------------------------------------------------

TEST(RecoveryTest, WithNothingLeftActiveAndNoCheckpointNothingChanges)
{
    EngineHarness h;
    auto done = insertRunningSession(*h.context, wallAt(0), 3);
    done->setStatus(StudySessionStatus::completed);
    done->setEndDate(wallAt(30));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    EXPECT_EQ(m.pendingRecoverySummary(), std::nullopt);
    EXPECT_EQ(m.lastError(), std::nullopt);
    // A launch writes a checkpoint when it has a session to offer; with none to offer it must not
    // leave a file behind.
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    EXPECT_EQ(storedSession(h, done->id())->status(), StudySessionStatus::completed);
}

TEST(RecoveryTest, ACheckpointLeftByAQuitWhoseFinalSaveLandedIsRemovedAsStale)
{
    EngineHarness h;
    auto quit = insertRunningSession(*h.context, wallAt(0), 3);
    // Interrupted is already a closed state, so the session is no candidate for recovery, even
    // though the checkpoint saved below names it.
    quit->setStatus(StudySessionStatus::interrupted);
    quit->setEndDate(wallAt(30));
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*quit, wallAt(30))));
    auto& m = h.build();
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    EXPECT_EQ(m.lastError(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    // The stored end is the one the quit wrote, untouched by the launch.
    EXPECT_EQ(storedSession(h, quit->id())->endDate(), std::optional(wallAt(30)));
}

TEST(RecoveryTest, ARunningSessionIsClosedAtItsCheckpointAndOfferedWithItsFigures)
{
    EngineHarness h;
    // Stored up to 40 s; the checkpoint saw activity up to 55 s before the crash.
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    ASSERT_TRUE(h.context->save());
    const auto checkpoint = checkpointFor(*session, wallAt(55));
    ASSERT_TRUE(h.fileCheckpoints.save(checkpoint));
    // Taken before the launch, so the comparison further down shows that recovery did not rewrite
    // a checkpoint it could use, not even with equal content.
    const QByteArray fileBefore = qmtest::readAll(h.fileCheckpoints.filePath());

    auto& m = h.build();
    EXPECT_EQ(m.lastError(), std::nullopt);
    // Pointer equality holds because build() works on the context the session was inserted into.
    ASSERT_EQ(m.pendingRecoverySession(), session);
    ActiveSessionRecoverySummary expected;
    expected.sessionID = session->id();
    expected.originalState = State::recording;
    expected.startTime = wallAt(0);
    expected.lastConfirmedActivityAt = wallAt(55);
    expected.confirmedDuration = 40;
    // The uncertain part runs from the last confirmed activity to the launch: 3600 - 55 = 3545 s.
    // The confirmed 40 s are four segments of 10 s; the 15 s between 40 and 55 move the end date
    // but add no confirmed time.
    expected.uncertainDuration = 3600 - 55;
    expected.recoveredAt = launch;
    EXPECT_EQ(m.pendingRecoverySummary(), expected);

    auto stored = storedSession(h, session->id());
    EXPECT_EQ(stored->status(), StudySessionStatus::interrupted);
    EXPECT_EQ(stored->endDate(), std::optional(wallAt(55)));
    // The segments stay as stored; the totals were recomputed from them.
    ASSERT_EQ(stored->segments().size(), 4U);
    for (const auto& s : stored->segments())
        EXPECT_LE(s->endDate(), wallAt(40));
    // Still 40 although the session now ends at 55: moving the end does not stretch the totals.
    EXPECT_DOUBLE_EQ(stored->focusedDuration(), 40.0);
    // The matching checkpoint is kept as it was and remembered.
    EXPECT_EQ(qmtest::readAll(h.fileCheckpoints.filePath()), fileBefore);
    EXPECT_EQ(Access::checkpoint(m).knownCheckpoint(), checkpoint);
}

// The rule under test: the end is the later of the last usable segment end and the boundary of a
// matching checkpoint, no later than the launch, and the session's start when there is neither. A
// checkpoint matches when both its session and its calculation version do.
TEST(RecoveryTest, TheRecoveryEndDateAsATable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char* name;
        int segments; // of 10 s from the start
        std::function<void(const std::shared_ptr<StudySession>&)> extra;
        // A checkpoint of the session with this boundary (and version), if any.
        std::optional<double> boundary;
        // Has an effect when a boundary is given; without one no checkpoint is written.
        std::int64_t checkpointVersion;
        bool foreignCheckpoint;
        double expectedEnd;
        // Tells whether the checkpoint was accepted, not whether its boundary decided the end. The
        // row with a boundary of 30 s is accepted, yet the segments win with 40 s. For accepted
        // ones the test skips the checks on a freshly written file.
        bool checkpointUsed;
    };
    // Worked through for four segments ending at 40 s: a boundary of 55 gives 55, one of 30 gives
    // 40, and a refused checkpoint with 55 gives 40 again. An extra segment up to 4000 s is cut to
    // the launch at 3600.
    const Row rows[] = {
        {"segments alone", 4, nullptr, std::nullopt, 3, false, 40, false},
        {"activity after the last store save", 4, nullptr, 55.0, 3, false, 55, true},
        {"a checkpoint older than the segments", 4, nullptr, 30.0, 3, false, 40, true},
        {"a checkpoint of another calculation version", 4, nullptr, 55.0, 2, false, 40, false},
        {"a checkpoint of another session", 4, nullptr, 55.0, 3, true, 40, false},
        {"a segment that ends after the recovery", 4, [](const auto& s) { addSegment(s, 40, 4000, 3960); },
            std::nullopt, 3, false, 3600, false},
        {"no segments and no checkpoint", 0, nullptr, std::nullopt, 3, false, 0, false},
        {"segments of broken length are ignored", 4,
            [nan](const auto& s) {
                // If either of these two segments counted, the end would be 90 or 95 s and not 40.
                addSegment(s, 40, 90, -1);
                addSegment(s, 40, 95, nan);
            },
            std::nullopt, 3, false, 40, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new harness for every row, so no store, checkpoint or pending offer carries over from
        // the row before.
        EngineHarness h;
        auto session = insertRunningSession(*h.context, wallAt(0), row.segments);
        if (row.extra)
            row.extra(session);
        ASSERT_TRUE(h.context->save());
        if (row.boundary) {
            auto c = checkpointFor(*session, wallAt(*row.boundary), State::recording, row.checkpointVersion);
            if (row.foreignCheckpoint)
                c.sessionID = QUuid::createUuid();
            ASSERT_TRUE(h.fileCheckpoints.save(c));
        }
        auto& m = h.build();
        EXPECT_EQ(m.lastError(), std::nullopt);
        ASSERT_TRUE(m.pendingRecoverySummary());
        EXPECT_EQ(m.pendingRecoverySummary()->lastConfirmedActivityAt, wallAt(row.expectedEnd));
        // At the extremes this is 0 s for the row cut to the launch time and 3600 s for the
        // session with no evidence at all.
        EXPECT_DOUBLE_EQ(m.pendingRecoverySummary()->uncertainDuration, 3600 - row.expectedEnd);
        EXPECT_EQ(storedSession(h, session->id())->endDate(), std::optional(wallAt(row.expectedEnd)));

        // Whatever was used, the file now describes the offered session up to that end.
        const auto onDisk = checkpointOnDisk(h);
        // Holds for rows that saved no checkpoint as well, since recovery writes one for the
        // session it offers.
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk->sessionID, session->id());
        EXPECT_EQ(onDisk->calculationVersion, 3);
        if (!row.checkpointUsed) {
            // A fresh one: its activity dates are the recovery end date.
            EXPECT_EQ(onDisk->lastConfirmedActivityAt, wallAt(row.expectedEnd));
            EXPECT_EQ(onDisk->lastPersistedSegmentBoundaryAt, wallAt(row.expectedEnd));
            EXPECT_EQ(onDisk->savedAt, wallAt(row.expectedEnd));
        }
        // A segment that ends after the recovery keeps its stored end.
        if (row.extra && row.expectedEnd == 3600) {
            // Starts from the session's start, which no segment precedes, and ends as the latest
            // stored segment end.
            Date latest = wallAt(0);
            const auto stored = storedSession(h, session->id());
            for (const auto& s : stored->segments())
                latest = std::max(latest, s->endDate());
            EXPECT_EQ(latest, wallAt(4000));
        }
    }
}

// The last two rows make store and checkpoint disagree in both directions, so a recovery that
// favoured one particular state, or the store, would fail one of them.
TEST(RecoveryTest, TheOriginalStateComesFromAMatchingCheckpointElseFromTheStoredStatus)
{
    struct Row
    {
        const char* name;
        StudySessionStatus stored;
        std::optional<State> checkpointState;
        State expected;
    };
    const Row rows[] = {
        {"paused in the store, no checkpoint", StudySessionStatus::paused, std::nullopt, State::paused},
        {"running in the store, no checkpoint", StudySessionStatus::running, std::nullopt, State::recording},
        {"the checkpoint says paused", StudySessionStatus::running, State::paused, State::paused},
        {"the checkpoint says recording", StudySessionStatus::paused, State::recording, State::recording},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto session = insertRunningSession(*h.context, wallAt(0), 2);
        session->setStatus(row.stored);
        ASSERT_TRUE(h.context->save());
        if (row.checkpointState) {
            ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(20), *row.checkpointState)));
        }
        auto& m = h.build();
        ASSERT_TRUE(m.pendingRecoverySummary());
        EXPECT_EQ(m.pendingRecoverySummary()->originalState, row.expected);
        // Without a checkpoint beforehand, this is the fresh one, which has to carry the state
        // derived from the stored status. The manager's remembered copy must agree with the file.
        EXPECT_EQ(checkpointOnDisk(h)->state, row.expected);
        EXPECT_EQ(Access::checkpoint(m).knownCheckpoint()->state, row.expected);
    }
}

TEST(RecoveryTest, OfTwoSessionsLeftRunningTheCheckpointsIsOfferedElseTheLaterStart)
{
    for (const bool withCheckpoint : {true, false}) {
        SCOPED_TRACE(withCheckpoint ? "with a checkpoint of the earlier one" : "without a checkpoint");
        EngineHarness h;
        auto earlier = insertRunningSession(*h.context, wallAt(0), 2);
        // The segments end at 20 s for the earlier session and at 120 s for the later one, so the
        // end dates below show which evidence was used for which session.
        auto later = insertRunningSession(*h.context, wallAt(100), 2);
        ASSERT_TRUE(h.context->save());
        if (withCheckpoint) {
            ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*earlier, wallAt(25))));
        }
        auto& m = h.build();
        // A matching checkpoint outweighs the start order. The session that is not offered is
        // closed all the same and does not stay running in the store.
        EXPECT_EQ(m.pendingRecoverySession(), withCheckpoint ? earlier : later);
        auto stored = h.reopen();
        EXPECT_EQ(stored->session(earlier->id())->status(), StudySessionStatus::interrupted);
        EXPECT_EQ(stored->session(later->id())->status(), StudySessionStatus::interrupted);
        // The checkpoint's 25 s apply to the session it names. The later session ends at its own
        // last segment in both passes.
        EXPECT_EQ(stored->session(earlier->id())->endDate(), std::optional(wallAt(withCheckpoint ? 25 : 20)));
        EXPECT_EQ(stored->session(later->id())->endDate(), std::optional(wallAt(120)));
    }
}

TEST(RecoveryTest, AnUnknownStatusTextIsNotRecovered)
{
    EngineHarness h;
    auto odd = insertRunningSession(*h.context, wallAt(0), 2);
    // Differs from the known status in its capital letter alone. Recovery must not guess at the
    // meaning: the text stays as it is and no end date is set.
    odd->setStatusRawValue(QStringLiteral("Running"));
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*odd, wallAt(20))));
    auto& m = h.build();
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    EXPECT_EQ(storedSession(h, odd->id())->statusRawValue(), QStringLiteral("Running"));
    EXPECT_EQ(storedSession(h, odd->id())->endDate(), std::nullopt);
    // With nothing recovered the checkpoint is stale.
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
}

TEST(RecoveryTest, ADamagedCheckpointIsIsolatedAndTheSegmentsAloneDecide)
{
    EngineHarness h;
    auto session = insertRunningSession(*h.context, wallAt(0), 3);
    ASSERT_TRUE(h.context->save());
    // The file is written directly here and not through the checkpoint store, so its folder has to
    // exist first; mkpath() also succeeds when it already does.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(h.fileCheckpoints.filePath()).path()));
    // Breaks off after the first field, so it cannot be parsed as JSON.
    qmtest::writeAll(h.fileCheckpoints.filePath(), QByteArrayLiteral("{\"formatVersion\":1,"));
    auto& m = h.build();
    // The damage is reported but does not stop the recovery: the offer is still made, ending at 30
    // s where the third segment ends.
    EXPECT_EQ(m.lastError(), damagedSentence);
    ASSERT_TRUE(m.pendingRecoverySummary());
    EXPECT_EQ(m.pendingRecoverySummary()->lastConfirmedActivityAt, wallAt(30));
    const auto names = QDir(QFileInfo(h.fileCheckpoints.filePath()).path())
                           .entryList({QStringLiteral("active-session-v1.corrupt-*.json")}, QDir::Files);
    // The damaged file lives on under another name beside the original, which frees the usual path
    // for the fresh checkpoint checked next.
    EXPECT_EQ(names.size(), 1);
    EXPECT_EQ(checkpointOnDisk(h)->sessionID, session->id());
}

TEST(RecoveryTest, WhenTheStoreCannotBeReadNothingIsRecoveredAndTheCheckpointStays)
{
    EngineHarness h;
    auto session = insertRunningSession(*h.context, wallAt(0), 3);
    ASSERT_TRUE(h.context->save());
    // Marks the stored totals as current, so the launch has no totals refresh to run on the
    // renamed table.
    h.defaults.setInteger(QString(derivedMetrics::revisionKey), derivedMetrics::currentRevision);
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(30))));
    const QByteArray fileBefore = qmtest::readAll(h.fileCheckpoints.filePath());
    // Closes the engine's hold on the file before the table is renamed over a second connection.
    // The context opens again afterwards, so the failure arises when recovery looks for sessions
    // and not while opening.
    h.context.reset();
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("ALTER TABLE StudySession RENAME TO StudySessionAway")));
    h.context = ModelContext::open(h.storePath());
    ASSERT_TRUE(h.context);
    auto& m = h.build();
    ASSERT_TRUE(m.lastError());
    EXPECT_TRUE(m.lastError()->startsWith(couldNotRecover)) << m.lastError()->toStdString();
    EXPECT_GT(m.lastError()->size(), couldNotRecover.size());
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    // Being unable to look is not the same as finding nothing. Removing the checkpoint as stale
    // here would lose the activity it confirms for a later launch that can read the store.
    EXPECT_EQ(qmtest::readAll(h.fileCheckpoints.filePath()), fileBefore);
}

// ---- the panel's review ------------------------------------------------------

TEST(RecoveryReviewTest, ReviewCompletesTheSessionAtItsLastRecordedActivity)
{
    EngineHarness h;
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    // A segment of broken length still counts for the review's end.
    addSegment(session, 40, 48, -1);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(55))));
    auto& m = h.build();
    ASSERT_EQ(m.pendingRecoverySession(), session);
    EXPECT_EQ(session->endDate(), std::optional(wallAt(55)));

    // Review sets the end anew from the segments alone, and the end moves back from 55 to 48 s.
    // The checkpoint's boundary no longer counts, but the segment of length -1 does, unlike in the
    // recovery at launch.
    m.reviewRecoveredSession(session);
    auto stored = storedSession(h, session->id());
    EXPECT_EQ(stored->status(), StudySessionStatus::completed);
    EXPECT_EQ(stored->endDate(), std::optional(wallAt(48)));
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    EXPECT_EQ(m.pendingRecoverySummary(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    EXPECT_EQ(Access::checkpoint(m).knownCheckpoint(), std::nullopt);
    EXPECT_EQ(m.lastError(), std::nullopt);

    // Once completed, the action does nothing.
    stored = {};
    // A value the review would not choose: a second run that took effect would put the end back to
    // 48 s.
    session->setEndDate(wallAt(1000));
    m.reviewRecoveredSession(session);
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    EXPECT_EQ(session->endDate(), std::optional(wallAt(1000)));
}

TEST(RecoveryReviewTest, ReviewOfASessionWithoutSegmentsEndsAtItsStart)
{
    EngineHarness h;
    auto session = insertRunningSession(*h.context, wallAt(0), 0);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(70))));
    auto& m = h.build();
    EXPECT_EQ(m.pendingRecoverySummary()->lastConfirmedActivityAt, wallAt(70));
    // The end falls from the checkpoint's 70 s to the start, because review looks for segments and
    // there are none.
    m.reviewRecoveredSession(m.pendingRecoverySession());
    EXPECT_EQ(storedSession(h, session->id())->endDate(), std::optional(wallAt(0)));
}

// ---- the panel's continue ----------------------------------------------------

// A session left running (or paused) at 40 s whose checkpoint saw activity up
// to 55 s, recovered at launch (3600 s) and continued 100 s later.
class RecoveryContinueTest : public ::testing::Test
{
protected:
    // Call this first in a test. The arguments are separate because the stored status and the
    // checkpoint's state may differ, and the checkpoint's state decides how the session continues.
    void launch(StudySessionStatus left, State checkpointState)
    {
        // Has to be set before build(). The checkpoint in memory lets the tests count writes and
        // read the latest one without decoding a file.
        h.useMemoryCheckpoints = true;
        h.idle.setSeconds(0.0);
        session = insertRunningSession(*h.context, wallAt(0), 4);
        session->setStatus(left);
        ASSERT_TRUE(h.context->save());
        h.memoryCheckpoints.checkpoint = checkpointFor(*session, wallAt(55), checkpointState);
        h.build();
        // A failed ASSERT leaves this helper but not the test that called it, so the test's later
        // lines still run.
        ASSERT_EQ(m().pendingRecoverySession(), session);
        // Dates come from the wall clock and timer lengths from the monotonic one, so both move
        // together; from here on the time is 3700 s.
        h.wall.advance(100);
        h.monotonic.advance(100);
    }
    SessionManager& m() { return *h.manager; }

    EngineHarness h;
    std::shared_ptr<StudySession> session;
};

TEST_F(RecoveryContinueTest, ARecordingSessionRunsOnFromNowWithItsStoredTimer)
{
    launch(StudySessionStatus::running, State::recording);
    // Counted after the recovery, so that the launch's own writes stay out of the comparison.
    const int writes = h.memoryCheckpoints.saveCount;
    m().continueRecoveredSession(session);

    EXPECT_EQ(m().activeSession(), session);
    EXPECT_EQ(session->status(), StudySessionStatus::running);
    EXPECT_EQ(session->endDate(), std::nullopt);
    EXPECT_EQ(m().pendingRecoverySession(), nullptr);
    EXPECT_EQ(m().pendingRecoverySummary(), std::nullopt);
    EXPECT_EQ(m().currentApplicationName(), QStringLiteral("Pages"));
    EXPECT_EQ(h.browser.sessionIdentifier(), session->id());
    EXPECT_TRUE(Access::isTickerRunning(m()));
    // The checkpoint now describes the continued session, written at once.
    EXPECT_EQ(h.memoryCheckpoints.saveCount, writes + 1);
    EXPECT_EQ(h.memoryCheckpoints.checkpoint->state, State::recording);
    EXPECT_EQ(h.memoryCheckpoints.checkpoint->savedAt, wallAt(3700));

    // The gap since the recovered end gets no segment and no timer time.
    {
        auto stored = storedSession(h, session->id());
        EXPECT_EQ(stored->status(), StudySessionStatus::running);
        // The four stored segments and the one opened by continuing.
        EXPECT_EQ(stored->segments().size(), 5U);
        // Looks for the latest start and does not rely on the order in which the store returns
        // segments.
        std::shared_ptr<ActivitySegment> latest;
        for (const auto& s : stored->segments()) {
            if (!latest || s->startDate() > latest->startDate())
                latest = s;
        }
        EXPECT_EQ(latest->startDate(), wallAt(3700));
        // Neither the 15 s up to the checkpoint nor the gap until 3700 s is added.
        EXPECT_DOUBLE_EQ(stored->timerDuration(), 40.0);
    }
    h.wall.advance(1);
    h.monotonic.advance(1);
    // Continuing restarts the live timer: 40 stored seconds plus the one that just passed.
    EXPECT_DOUBLE_EQ(session->timerDuration(), 41.0);
}

TEST_F(RecoveryContinueTest, APausedSessionGoesOnPausedWithoutOpeningActivity)
{
    launch(StudySessionStatus::running, State::paused);
    // Counted before continuing, so any segment opened for the paused session would show.
    const size_t segments = session->segments().size();
    m().continueRecoveredSession(session);

    EXPECT_EQ(session->status(), StudySessionStatus::paused);
    EXPECT_EQ(session->segments().size(), segments);
    EXPECT_FALSE(Access::timeline(m()).isOpen());
    EXPECT_EQ(h.browser.calls().last(), QStringLiteral("pauseTracking"));
    EXPECT_EQ(h.memoryCheckpoints.checkpoint->state, State::paused);
    // The ticker counts the pause, not the timer.
    h.wall.advance(5);
    h.monotonic.advance(5);
    // The pause is measured from the moment of continuing. The time between the crash and the
    // launch is not part of it.
    EXPECT_DOUBLE_EQ(m().currentPauseDuration(), 5.0);
    EXPECT_DOUBLE_EQ(session->timerDuration(), 40.0);
    // Resuming records from then on.
    m().resume();
    EXPECT_EQ(session->status(), StudySessionStatus::running);
    EXPECT_EQ(session->segments().size(), segments + 1);
}

TEST_F(RecoveryContinueTest, NothingHappensWhileAnotherSessionIsActiveOrForASessionNotInterrupted)
{
    launch(StudySessionStatus::running, State::recording);
    StartSessionRequest request;
    request.subject = QStringLiteral("History");
    request.timingMode = SessionTimingMode::openEnded;
    // Starting another session is allowed while an offer is open, and the offer survives it.
    ASSERT_TRUE(m().startSession(request));
    const auto other = m().activeSession();
    m().continueRecoveredSession(session);
    EXPECT_EQ(m().activeSession(), other);
    EXPECT_EQ(session->status(), StudySessionStatus::interrupted);
    EXPECT_EQ(m().pendingRecoverySession(), session);

    // Ends the other session first, so that the refusal below can come from the session's status
    // alone.
    m().endSession();
    session->setStatus(StudySessionStatus::completed);
    m().continueRecoveredSession(session);
    EXPECT_EQ(m().activeSession(), nullptr);
    // A refused continue leaves the offer in place and does not count as an answer to it.
    EXPECT_EQ(m().pendingRecoverySession(), session);
}

// ---- the panel's discard -------------------------------------------------------

TEST(RecoveryDiscardTest, DiscardDeletesTheSessionWithAnUndoAndDropsTheOfferAndCheckpoint)
{
    EngineHarness h;
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(55))));
    auto& m = h.build();
    ASSERT_EQ(m.pendingRecoverySession(), session);

    // Offer and checkpoint go only once the deletion is stored; the next test shows that both stay
    // when it is not.
    m.discardRecoveredSession(session);
    EXPECT_FALSE(storedSession(h, session->id()));
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    EXPECT_EQ(m.pendingRecoverySummary(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    EXPECT_TRUE(m.canUndoSessionDeletion());
    EXPECT_EQ(m.sessionDeletionUndoDescription(), QStringLiteral("Session deleted"));

    // The undo brings it back as the interrupted session it was, not offered again.
    EXPECT_TRUE(m.undoSessionDeletion());
    auto restored = storedSession(h, session->id());
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->status(), StudySessionStatus::interrupted);
    EXPECT_EQ(restored->endDate(), std::optional(wallAt(55)));
    EXPECT_EQ(restored->segments().size(), 4U);
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
}

TEST(RecoveryDiscardTest, AFailedDeletionKeepsTheSessionTheOfferAndTheCheckpoint)
{
    EngineHarness h;
    FailingSaves saves;
    h.saveOperation = saves.operation();
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(55))));
    auto& m = h.build();
    ASSERT_EQ(m.pendingRecoverySession(), session);
    // Read after build(), so it is the file as the recovery left it.
    const QByteArray checkpointBefore = qmtest::readAll(h.fileCheckpoints.filePath());

    // Switched on after the launch so that the recovery itself is stored and the deletion is the
    // step that fails.
    saves.failing = true;
    m.discardRecoveredSession(session);
    ASSERT_TRUE(m.lastError());
    EXPECT_TRUE(
        m.lastError()->startsWith(QStringLiteral("Vantorelle could not delete the selected session(s): ")))
        << m.lastError()->toStdString();
    EXPECT_EQ(m.pendingRecoverySession(), session);
    EXPECT_TRUE(m.pendingRecoverySummary());
    EXPECT_EQ(qmtest::readAll(h.fileCheckpoints.filePath()), checkpointBefore);
    EXPECT_TRUE(storedSession(h, session->id()));
    EXPECT_FALSE(m.canUndoSessionDeletion());
}

TEST(RecoveryDiscardTest, DiscardDoesNothingForASessionThatIsNotInterrupted)
{
    EngineHarness h;
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    // The review turns the offered session into a completed one, which is what the discard must
    // then refuse.
    m.reviewRecoveredSession(session);
    m.discardRecoveredSession(session);
    EXPECT_TRUE(storedSession(h, session->id()));
    EXPECT_FALSE(m.canUndoSessionDeletion());
}

// ---- a recovery that cannot be saved ---------------------------------------------

TEST(RecoveryUnsavedTest, AnUnsavedRecoveryIsOfferedAndKeepsItsCheckpointUntilItIsSaved)
{
    EngineHarness h;
    FailingSaves saves;
    h.saveOperation = saves.operation();
    // The launch's totals refresh would save the store itself.
    h.defaults.setInteger(QString(derivedMetrics::revisionKey), derivedMetrics::currentRevision);
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(h.fileCheckpoints.save(checkpointFor(*session, wallAt(55))));

    // Set after the preparing saves and before build(), so the store holds the session as running
    // and the recovery's own save fails.
    saves.failing = true;
    auto& m = h.build();
    EXPECT_EQ(m.lastError(), couldNotRecover + QStringLiteral("disk full"));
    // Offered all the same, with the figures a saved recovery has.
    ASSERT_TRUE(m.pendingRecoverySummary());
    EXPECT_EQ(m.pendingRecoverySummary()->lastConfirmedActivityAt, wallAt(55));
    EXPECT_EQ(m.pendingRecoverySession()->status(), StudySessionStatus::interrupted);
    // Memory says interrupted while the store says running; a new launch would therefore find the
    // session again.
    EXPECT_EQ(storedSession(h, session->id())->status(), StudySessionStatus::running);

    // Reviewing while nothing can be saved: the store still holds the
    // session as running, so the checkpoint stays for the next launch.
    m.reviewRecoveredSession(m.pendingRecoverySession());
    // The offer is answered for this run even though its result could not be stored.
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    ASSERT_TRUE(checkpointOnDisk(h));
    EXPECT_EQ(checkpointOnDisk(h)->lastConfirmedActivityAt, wallAt(55));

    // The next launch can save: the session is offered again, ending where
    // the checkpoint says and not at its last stored segment.
    saves.failing = false;
    auto& again = relaunch(h);
    ASSERT_TRUE(again.pendingRecoverySummary());
    // Compared by id, since the relaunch reads the session into a new context.
    EXPECT_EQ(again.pendingRecoverySummary()->sessionID, session->id());
    EXPECT_EQ(again.pendingRecoverySummary()->lastConfirmedActivityAt, wallAt(55));
    EXPECT_EQ(storedSession(h, session->id())->status(), StudySessionStatus::interrupted);
    EXPECT_EQ(again.lastError(), std::nullopt);
}

TEST(RecoveryUnsavedTest, OnceALaterSaveStoresTheRecoveryTheReviewRemovesTheCheckpoint)
{
    EngineHarness h;
    FailingSaves saves;
    h.saveOperation = saves.operation();
    h.defaults.setInteger(QString(derivedMetrics::revisionKey), derivedMetrics::currentRevision);
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    ASSERT_TRUE(h.context->save());

    saves.failing = true;
    auto& m = h.build();
    ASSERT_TRUE(m.pendingRecoverySession());
    // Without a usable checkpoint a fresh one describes the offer.
    ASSERT_TRUE(checkpointOnDisk(h));
    EXPECT_EQ(checkpointOnDisk(h)->sessionID, session->id());

    // Any later save brings the recovery into the store.
    saves.failing = false;
    // Stores whatever is pending in the context, here the recovery's status and end date, without
    // any action on the offer.
    EXPECT_TRUE(Access::persist(m, CheckpointWriteMode::due));
    EXPECT_EQ(storedSession(h, session->id())->status(), StudySessionStatus::interrupted);

    // A review whose own save fails now follows the usual rule: the store
    // holds the session as interrupted, so nothing would be offered again.
    saves.failing = true;
    m.reviewRecoveredSession(m.pendingRecoverySession());
    // What counts is the status the store holds, not whether the review's save succeeded. With
    // running in the store, as in the test before, the file stays; with interrupted it goes.
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
}

} // namespace
