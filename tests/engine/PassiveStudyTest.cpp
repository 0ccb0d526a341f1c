/*
 * Drives a SessionManager through stretches without keyboard or mouse input and checks what
 * becomes of that time: a prompt, a label, a cut session or an undo. One fixture puts a prepared
 * session straight into the manager and calls single steps through the test access class; a second
 * one goes through startSession, tick, pause and resume. Time moves only when a test moves the
 * harness's clocks, so the boundary values are exact. Results are mostly read back through a
 * second connection to the store, which shows that they were saved and not merely set in memory.
 * The last test nudges the wall clock away from the monotonic one and expects the run to keep the
 * start of its inactive segment.
 */
#include "app/engine/passivestudy/SessionStudyStateEditor.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

using Access = SessionManagerTestAccess;
using State = ConfirmedStudyState;
using Source = ConfirmedStudyStateSource;

// Attaches one inactive stretch of length seconds to the session. The end date and the duration
// are separate fields, so both are derived from length here to agree. Nothing is saved; callers
// save through the context, and the returned pointer lets them compare ids after a cut.
std::shared_ptr<ActivitySegment> addInactiveSegment(
    const std::shared_ptr<StudySession>& session, Date start, double length)
{
    ActivitySegment::Fields g;
    g.id = QUuid::createUuid();
    g.startDate = start;
    g.endDate = start.addingSeconds(length);
    g.duration = length;
    g.applicationName = QStringLiteral("Pages");
    g.bundleIdentifier = QStringLiteral("com.apple.iWork.Pages");
    g.classificationRawValue = QStringLiteral("unclassified");
    g.isInactive = true;
    g.activitySourceRawValue = QStringLiteral("application");
    auto segment = std::make_shared<ActivitySegment>(g);
    segment->setSession(session);
    return segment;
}

// A relabelled row is not deleted but marked with supersededAt, so a session's list mixes current
// labels with replaced ones. Tests that ask what a range is labelled now count only the rows
// without that mark.
std::vector<std::shared_ptr<ConfirmedNoInputInterval>> activeRows(const StudySession& session)
{
    std::vector<std::shared_ptr<ConfirmedNoInputInterval>> out;
    for (const auto& row : session.confirmedNoInputIntervals()) {
        if (!row->supersededAt())
            out.push_back(row);
    }
    return out;
}

// A running session active in the manager: two focused minutes from an hour
// before the harness's wall clock, then time without input up to now.
class PassiveStudyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a harness without a context.
        ASSERT_TRUE(h.context);
        h.useMemoryCheckpoints = true;
        // The setup assistant would hold back the post-session summary.
        h.preferences.setOnboardingCompletedVersion(1);
        h.build();
    }

    // Goes round startSession: the session is inserted, saved and then handed to the manager as
    // the active one. No passive study is opened, even for a mode that would start in it, and the
    // context has no unsaved changes when the test begins.
    std::shared_ptr<StudySession> startRunning(StudySessionMode mode)
    {
        const Date start = h.wall.now().addingSeconds(-3600);
        auto session = insertRunningSession(*h.context, start, 2, 60.0);
        session->setStudyModeStorage(toRawValue(mode));
        // The inactive stretch runs from 120 s to 120 + 3480 = 3600 s, which is the wall clock's
        // now. Offsets from 120 s to 3600 s can therefore be labelled, while the first 120 s hold
        // recorded activity.
        addInactiveSegment(session, start.addingSeconds(120), 3480);
        session->setTimerDuration(3600);
        EXPECT_TRUE(h.context->save());
        Access::setActiveSession(m(), session);
        return session;
    }

    // Valid only after SetUp has built the harness.
    SessionManager& m() { return *h.manager; }

    // The session as another connection to the file reads it.
    std::shared_ptr<StudySession> stored(const QUuid& id)
    {
        // The reader is kept in a member so that its context outlives this call while the test
        // looks at the session. Each call opens a new one and drops the one before, so later calls
        // see later saves.
        m_reader = h.reopen();
        return m_reader->session(id);
    }

    // Declared before m_reader, so it is destroyed after it: the second connection is closed
    // before the harness goes.
    EngineHarness h;

private:
    std::unique_ptr<ModelContext> m_reader;
};

// ---- the prompt ----------------------------------------------------------------

TEST_F(PassiveStudyTest, ARunAtTheThresholdIsPromptedAndTheRunIsForgottenEitherWay)
{
    // Mixed study is one of the modes that are asked, and the threshold is left at its default
    // here.
    const auto session = startRunning(StudySessionMode::mixedStudy);
    QSignalSpy changed(&m(), &SessionManager::pendingNoInputPromptChanged);
    // The threshold itself counts: 299.9 s stays silent, while 300 s and 420 s raise a prompt.
    const struct
    {
        double gap;
        bool prompts;
    } cases[] = {{299.9, false}, {300, true}, {420, true}};
    std::optional<NoInputClassificationPrompt> previous;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        const TrackingInstant runStart = Access::currentInstant(m());
        Access::setNoInputRunStart(m(), runStart);
        // Only the monotonic clock moves. The prompt must still end exactly this gap after the
        // run's start, so the run's length comes from the monotonic difference.
        h.monotonic.advance(c.gap);
        Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));

        // The evaluation consumes the run start whether or not it prompts, so a run is judged once
        // and the next one has to be started afresh.
        EXPECT_FALSE(Access::passiveStudy(m()).noInputRunStart());
        if (!c.prompts) {
            EXPECT_FALSE(m().pendingNoInputPrompt());
            continue;
        }
        ASSERT_TRUE(m().pendingNoInputPrompt());
        const auto& prompt = *m().pendingNoInputPrompt();
        EXPECT_EQ(prompt.sessionID, session->id());
        EXPECT_EQ(prompt.startDate, runStart.wall);
        EXPECT_EQ(prompt.endDate, runStart.wall.addingSeconds(c.gap));
        // A newer prompt replaces the older one.
        if (previous) {
            EXPECT_NE(prompt.id, previous->id);
        }
        previous = prompt;
    }
    // One signal each for 300 s and 420 s. The silent 299.9 s case emits none, and replacing the
    // first prompt by the second counts as a single change.
    EXPECT_EQ(changed.count(), 2);
}

// With the preference at 900 s, a run of 899 s is passed over although it is far beyond the 300 s
// that suffice by default, and 900 s is asked about.
TEST_F(PassiveStudyTest, TheThresholdComesFromThePreferences)
{
    startRunning(StudySessionMode::offlineBookStudy);
    h.preferences.setPassiveStudyPromptThreshold(900);
    Access::setNoInputRunStart(m(), Access::currentInstant(m()));
    h.monotonic.advance(899);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    EXPECT_FALSE(m().pendingNoInputPrompt());

    // The evaluation above has already forgotten the run start, so the second run needs a new one.
    Access::setNoInputRunStart(m(), Access::currentInstant(m()));
    h.monotonic.advance(900);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    EXPECT_TRUE(m().pendingNoInputPrompt());
}

// The run of 3000 s is ten times the default threshold, so only the mode can be what holds the
// prompt back. The run start is forgotten all the same, and no stale run is left for a later
// evaluation.
TEST_F(PassiveStudyTest, AComputerBasedSessionIsNeverAsked)
{
    startRunning(StudySessionMode::computerBased);
    Access::setNoInputRunStart(m(), Access::currentInstant(m()));
    h.monotonic.advance(3000);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    EXPECT_FALSE(m().pendingNoInputPrompt());
    EXPECT_FALSE(Access::passiveStudy(m()).noInputRunStart());
}

// ---- answers -------------------------------------------------------------------

TEST_F(PassiveStudyTest, AnsweringWithABreakLabelsTheAdjustedRangeAndSavesIt)
{
    const auto session = startRunning(StudySessionMode::mixedStudy);
    const Date start = session->startDate();
    // Built by hand instead of being raised by the manager: classifyNoInputPrompt works from the
    // prompt it is given. The range, 600 s to 1500 s, lies wholly inside the inactive stretch.
    NoInputClassificationPrompt prompt {
        QUuid::createUuid(), session->id(), start.addingSeconds(600), start.addingSeconds(1500), 900.0};
    Access::setNoInputRunStart(m(), std::nullopt);
    // The start is moved from 600 s to 700 s, and a missing end stands for the prompt's own end.
    // The label therefore covers 700 s to 1500 s, which is the 800 s expected in the stored break
    // total below.
    m().classifyNoInputPrompt(prompt, State::confirmedBreak, start.addingSeconds(700), std::nullopt);

    EXPECT_FALSE(m().pendingNoInputPrompt());
    // An answer to the prompt is not published as an edit, so undoLastStudyStateEdit has nothing
    // to take back after it.
    EXPECT_FALSE(m().lastStudyStateEdit());
    EXPECT_FALSE(m().lastError());
    const auto rows = activeRows(*stored(session->id()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->startDate(), start.addingSeconds(700));
    EXPECT_EQ(rows[0]->endDate(), start.addingSeconds(1500));
    EXPECT_EQ(rows[0]->state(), State::confirmedBreak);
    EXPECT_EQ(rows[0]->source(), Source::returnPrompt);
    EXPECT_EQ(stored(session->id())->confirmedBreakDurationStorage(), 800.0);
}

TEST_F(PassiveStudyTest, LeavingTheTimeUnconfirmedOnlyClearsThePrompt)
{
    const auto session = startRunning(StudySessionMode::mixedStudy);
    // The run start pairs a wall date with a monotonic reading. Dating it at the session's start
    // while taking the present monotonic value puts the 900 s run at the beginning of the session,
    // without moving the wall clock.
    Access::setNoInputRunStart(m(), TrackingInstant {session->startDate(), h.monotonic.now()});
    h.monotonic.advance(900);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    ASSERT_TRUE(m().pendingNoInputPrompt());
    // Raising the prompt leaves the context unchanged. Checking that here means that the same
    // check after the answer speaks for the answer alone.
    ASSERT_FALSE(h.context->hasChanges());

    // No state means the time stays unconfirmed: the prompt goes, but no row is written and
    // nothing waits to be saved.
    m().classifyNoInputPrompt(*m().pendingNoInputPrompt(), std::nullopt);
    EXPECT_FALSE(m().pendingNoInputPrompt());
    EXPECT_TRUE(session->confirmedNoInputIntervals().empty());
    EXPECT_FALSE(h.context->hasChanges());
    EXPECT_FALSE(m().lastError());
}

TEST_F(PassiveStudyTest, ARunAnsweredAlreadyIsNotAskedAgain)
{
    const auto session = startRunning(StudySessionMode::mixedStudy);
    const Date start = session->startDate();
    const NoInputClassificationPrompt prompt {
        QUuid::createUuid(), session->id(), start.addingSeconds(600), start.addingSeconds(1500), 900.0};
    m().classifyNoInputPrompt(prompt, State::passiveStudy);

    // The new run goes from 1400 s to 2300 s and the answered one ended at 1500 s. The 100 s they
    // share are enough to suppress the question, although 800 s of the run carry no label.
    Access::setNoInputRunStart(m(), TrackingInstant {start.addingSeconds(1400), h.monotonic.now()});
    h.monotonic.advance(900);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    EXPECT_FALSE(m().pendingNoInputPrompt());
}

// The prompt itself is in order; it is the adjusted range, 0 s to 120 s, that lies in the focused
// minutes. The refusal reaches the user through lastError and adds no row, and the prompt is still
// cleared, so it does not come back with the same question.
TEST_F(PassiveStudyTest, ARefusedAnswerSaysWhyChangesNothingAndStillClearsThePrompt)
{
    const auto session = startRunning(StudySessionMode::mixedStudy);
    const Date start = session->startDate();
    Access::setNoInputRunStart(m(), TrackingInstant {start, h.monotonic.now()});
    h.monotonic.advance(3000);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    ASSERT_TRUE(m().pendingNoInputPrompt());

    // Only the two focused minutes: recorded activity is not relabelled.
    m().classifyNoInputPrompt(
        *m().pendingNoInputPrompt(), State::passiveStudy, start, start.addingSeconds(120));
    EXPECT_EQ(m().lastError(),
        QStringLiteral(
            "Vantorelle only relabels time when this computer recorded no keyboard or mouse input. "
            "Recorded computer activity is never rewritten."));
    EXPECT_FALSE(m().pendingNoInputPrompt());
    EXPECT_TRUE(session->confirmedNoInputIntervals().empty());
}

// ---- ending at the prompt's start ---------------------------------------------

TEST_F(PassiveStudyTest, CuttingASessionAtThePromptsStartTruncatesItsActivityAndLabels)
{
    // The timer falls back to its value at the prompt's start, held between 0 and the session's
    // present 2400 s: 1800 is kept, a missing value and -5 both give 0, and 9000 is capped at
    // 2400.
    const struct
    {
        std::optional<double> timerAtStart;
        double expectedTimer;
    } cases[] = {{1800.0, 1800.0}, {std::nullopt, 0.0}, {-5.0, 0.0}, {9000.0, 2400.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timerAtStart.value_or(-1));
        // The cut, 50 minutes before now. The session begins 60 s earlier, so exactly 60 s of it
        // should survive. It is never made the manager's active session, since the truncation gets
        // it as an argument.
        const Date d = h.wall.now().addingSeconds(-3000);
        auto session = insertRunningSession(*h.context, d.addingSeconds(-60), 0);
        session->setTimerDuration(2400);
        // One segment for each position relative to the cut: this one straddles it, the next
        // starts exactly on it and the last begins 600 s later. Only the first has a part before
        // the cut.
        const auto across = addInactiveSegment(session, d.addingSeconds(-60), 660);
        const auto after = addInactiveSegment(session, d, 600);
        const auto later = addInactiveSegment(session, d.addingSeconds(600), 2400);
        // Row 1, passive study from -10 s to 500 s around the cut, so that a label has to be
        // shortened as well as removed.
        ASSERT_TRUE(SessionStudyStateEditor::apply(session, d.addingSeconds(-10), d.addingSeconds(500),
            State::passiveStudy, Source::sessionControl, *h.context, h.wall.now()));
        // Supersedes row 1 and adds three rows: the remainder from -10 s to 100 s, the break from
        // 100 s to 200 s and the remainder from 200 s to 500 s. The session now has four.
        ASSERT_TRUE(SessionStudyStateEditor::apply(session, d.addingSeconds(100), d.addingSeconds(200),
            State::confirmedBreak, Source::replayEdit, *h.context, h.wall.now()));
        // Supersedes the remainder 200 s to 500 s: a superseded row after the cut.
        ASSERT_TRUE(SessionStudyStateEditor::apply(session, d.addingSeconds(300), d.addingSeconds(400),
            std::nullopt, Source::replayEdit, *h.context, h.wall.now()));
        // Clearing 300 s to 400 s split the last remainder into 200 s to 300 s and 400 s to 500 s,
        // which makes 4 + 2 = 6 rows, superseded ones included. If this count is off, the checks
        // after the cut test a different layout.
        ASSERT_EQ(session->confirmedNoInputIntervals().size(), 6u);
        ASSERT_TRUE(h.context->save());

        const NoInputClassificationPrompt prompt {
            QUuid::createUuid(), session->id(), d, d.addingSeconds(3000), c.timerAtStart};
        // The truncation works on the session in memory; the save that follows is what lets the
        // second connection see it.
        Access::truncateSessionAtPromptStart(m(), *session, prompt);
        ASSERT_TRUE(h.context->save());

        const auto back = stored(session->id());
        EXPECT_EQ(back->endDate(), d);
        EXPECT_EQ(back->timerDuration(), c.expectedTimer);
        // The segment that starts exactly at the cut is dropped too, instead of being kept with no
        // length. The one across it shrinks from 660 s to 60 s, in its duration as well as in its
        // end date.
        ASSERT_EQ(back->segments().size(), 1u);
        EXPECT_EQ(back->segments()[0]->id(), across->id());
        EXPECT_EQ(back->segments()[0]->endDate(), d);
        EXPECT_EQ(back->segments()[0]->duration(), 60.0);
        // Every label, superseded or not, ends by the cut; those after it are gone.
        // The first passive row (superseded by the break) and its remainder
        // before the break are left, both cut.
        const auto rows = back->confirmedNoInputIntervals();
        // Four of the six rows start at or after the cut, at 100 s, 200 s, 200 s and 400 s, and
        // are removed. The other two start at -10 s and had ended at 500 s and 100 s.
        ASSERT_EQ(rows.size(), 2u);
        for (const auto& row : rows) {
            EXPECT_EQ(row->startDate(), d.addingSeconds(-10));
            EXPECT_EQ(row->endDate(), d);
            EXPECT_EQ(row->state(), State::passiveStudy);
        }
        // Cutting a row leaves its superseded mark alone: the first row stays replaced and only
        // the remainder counts as a label.
        EXPECT_EQ(activeRows(*back).size(), 1u);
    }
}

// ---- undo ----------------------------------------------------------------------

TEST_F(PassiveStudyTest, UndoPutsBackThePreviousLabelOnce)
{
    // One session serves the three cases, so superseded rows pile up from case to case. Each case
    // first sets the range to its own previous state and therefore does not depend on what the
    // last one left.
    const auto session = startRunning(StudySessionMode::mixedStudy);
    const Date from = session->startDate().addingSeconds(600);
    const Date to = session->startDate().addingSeconds(1200);
    // The three kinds of edit: labelling unlabelled time, changing a label and clearing one.
    // Undoing the first has to leave no label, the others must bring the old one back.
    const struct
    {
        std::optional<State> previous;
        std::optional<State> next;
    } cases[] = {{std::nullopt, State::confirmedBreak}, {State::passiveStudy, State::confirmedBreak},
        {State::confirmedBreak, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next ? toRawValue(*c.next).toStdString() : "unconfirmed");
        // The period editor's way: relabel, save, publish.
        ASSERT_TRUE(SessionStudyStateEditor::apply(
            session, from, to, c.previous, Source::replayEdit, *h.context, h.wall.now()));
        ASSERT_TRUE(SessionStudyStateEditor::apply(
            session, from, to, c.next, Source::replayEdit, *h.context, h.wall.now()));
        // The edit is published only once the relabelling is saved, so an edit on offer for undo
        // always describes stored rows here.
        ASSERT_TRUE(Access::persist(m(), CheckpointWriteMode::due));
        const StudyStateEdit edit {QUuid::createUuid(), session->id(), from, to, c.previous, c.next};
        Access::publishStudyStateEdit(m(), edit);
        ASSERT_EQ(m().lastStudyStateEdit(), edit);

        // Created after the edit was published, so the single signal counted below belongs to the
        // undo.
        QSignalSpy cleared(&m(), &SessionManager::lastStudyStateEditChanged);
        m().undoLastStudyStateEdit();
        EXPECT_FALSE(m().lastStudyStateEdit());
        EXPECT_EQ(cleared.count(), 1);

        // Read from the store and not from the session in memory, so the undo must have saved its
        // own change.
        const auto rows = activeRows(*stored(session->id()));
        if (!c.previous) {
            EXPECT_TRUE(rows.empty());
        } else {
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0]->state(), *c.previous);
            EXPECT_EQ(rows[0]->startDate(), from);
            EXPECT_EQ(rows[0]->endDate(), to);
            EXPECT_EQ(rows[0]->source(), Source::replayEdit);
        }
        // The undo cannot be undone: a second one changes nothing.
        const auto count = session->confirmedNoInputIntervals().size();
        m().undoLastStudyStateEdit();
        EXPECT_EQ(session->confirmedNoInputIntervals().size(), count);
    }
}

TEST_F(PassiveStudyTest, AnUndoWhoseSessionIsGoneKeepsTheEdit)
{
    const auto session = startRunning(StudySessionMode::mixedStudy);
    // The manager finds its active session without the store, so this pointer has to be cleared
    // before removing the stored session really makes it unfindable.
    Access::setActiveSession(m(), nullptr);
    const QUuid id = session->id();
    h.context->remove(session);
    ASSERT_TRUE(h.context->save());

    // The local pointer still holds the removed session, so its start date can be read. The edit
    // refers to the session by id only, and that lookup is what fails in the undo.
    const StudyStateEdit edit {QUuid::createUuid(), id, session->startDate(),
        session->startDate().addingSeconds(60), std::nullopt, State::confirmedBreak};
    Access::publishStudyStateEdit(m(), edit);
    m().undoLastStudyStateEdit();
    // The edit is dropped only after an undo that worked. With no session to change, it stays as
    // it was and no error is reported.
    EXPECT_EQ(m().lastStudyStateEdit(), edit);
    EXPECT_FALSE(m().lastError());
}

TEST_F(PassiveStudyTest, SessionsAreFoundActiveOrStored)
{
    const auto active = startRunning(StudySessionMode::mixedStudy);
    // While the session is active, the very same object comes back. Once it is not, it is looked
    // up in the store, so the test compares ids from there on. An unknown id gives null.
    EXPECT_EQ(m().session(active->id()), active);
    Access::setActiveSession(m(), nullptr);
    ASSERT_TRUE(m().session(active->id()));
    EXPECT_EQ(m().session(active->id())->id(), active->id());
    EXPECT_FALSE(m().session(QUuid::createUuid()));
}

TEST_F(PassiveStudyTest, APeriodCoversARangeInsideItsEnds)
{
    const Date s = Date::fromReferenceSeconds(100);
    const NoInputPeriod period {s, s.addingSeconds(60), std::nullopt, std::nullopt, std::nullopt};
    // Both ends belong to the period, so the full 60 s count as covered. A range that sticks out
    // by one second on either side does not, even though most of it lies inside.
    EXPECT_TRUE(Access::noInputPeriodCovers(period, s, s.addingSeconds(60)));
    EXPECT_TRUE(Access::noInputPeriodCovers(period, s.addingSeconds(10), s.addingSeconds(20)));
    EXPECT_FALSE(Access::noInputPeriodCovers(period, s.addingSeconds(-1), s.addingSeconds(20)));
    EXPECT_FALSE(Access::noInputPeriodCovers(period, s.addingSeconds(10), s.addingSeconds(61)));
}

// ---- passive study in the running session --------------------------------------

TEST_F(PassiveStudyTest, AnOfflineBookSessionStudiesAwayFromItsStartAndShortStretchesVanish)
{
    // One second is the shortest stretch kept, and it is kept itself; 0.5 s is dropped.
    const struct
    {
        double length;
        bool kept;
    } cases[] = {{0.5, false}, {1.0, true}, {125.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        auto session = insertRunningSession(*h.context, h.wall.now(), 0);
        session->setStudyModeStorage(toRawValue(StudySessionMode::offlineBookStudy));
        Access::setActiveSession(m(), session);
        const TrackingInstant start = Access::currentInstant(m());
        // Called directly because the session was inserted and not started by the manager. For the
        // offline book mode it opens a row at once and remembers the start as the anchor, and
        // while that is open passive study cannot be started again.
        Access::startSessionModeStudy(m(), session, start);
        EXPECT_TRUE(m().isPassiveStudyActive());
        EXPECT_EQ(m().liveStudyState(), LiveStudyState::passiveStudy);
        EXPECT_FALSE(m().canStartPassiveStudy());
        EXPECT_EQ(Access::passiveStudy(m()).anchor(), start);
        // Saves the open row before it is closed. The 0.5 s case thereby also shows that dropping
        // a short row removes it from the store and not only from memory.
        ASSERT_TRUE(Access::persist(m(), CheckpointWriteMode::due));

        // The tick moves the end; the close settles it.
        h.wall.setNow(start.wall.addingSeconds(c.length / 2));
        Access::adjustOpenPassiveStudyInterval(m(), Access::currentInstant(m()));
        ASSERT_EQ(session->confirmedNoInputIntervals().size(), 1u);
        EXPECT_EQ(session->confirmedNoInputIntervals()[0]->endDate(), start.wall.addingSeconds(c.length / 2));
        h.wall.setNow(start.wall.addingSeconds(c.length));
        // Sets the final end, then keeps or removes the row by its length, and forgets the anchor
        // in both cases, which is what allows passive study to be started again.
        Access::closePassiveStudyInterval(m(), Access::currentInstant(m()));
        EXPECT_FALSE(m().isPassiveStudyActive());
        EXPECT_FALSE(Access::passiveStudy(m()).anchor());
        EXPECT_TRUE(m().canStartPassiveStudy());
        ASSERT_TRUE(Access::persist(m(), CheckpointWriteMode::due));

        const auto rows = stored(session->id())->confirmedNoInputIntervals();
        EXPECT_EQ(session->confirmedNoInputIntervals().size(), c.kept ? 1u : 0u);
        ASSERT_EQ(rows.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(rows[0]->duration(), c.length);
            EXPECT_EQ(rows[0]->source(), Source::sessionMode);
            EXPECT_EQ(rows[0]->state(), State::passiveStudy);
        }
    }
}

TEST_F(PassiveStudyTest, OtherModesDoNotStartInPassiveStudy)
{
    // The same call as for an offline book session must do nothing for these modes: no row, no
    // anchor and no live passive study.
    for (const auto mode : {StudySessionMode::computerBased, StudySessionMode::mixedStudy}) {
        auto session = insertRunningSession(*h.context, h.wall.now(), 0);
        session->setStudyModeStorage(toRawValue(mode));
        Access::setActiveSession(m(), session);
        Access::startSessionModeStudy(m(), session, Access::currentInstant(m()));
        EXPECT_FALSE(m().isPassiveStudyActive());
        EXPECT_TRUE(session->confirmedNoInputIntervals().empty());
        EXPECT_FALSE(Access::passiveStudy(m()).anchor());
    }
}

TEST_F(PassiveStudyTest, TheLiveStateFollowsTheSessionPassiveStudyAndInactivity)
{
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::computerActivity);
    auto session = startRunning(StudySessionMode::offlineBookStudy);
    // The offline book mode alone does not make the live state passive study; that takes an open
    // interval, and startRunning opens none.
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::computerActivity);
    Access::updateCurrentActivity(
        m(), QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), true);
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::unconfirmedNoInput);

    Access::startSessionModeStudy(m(), session, Access::currentInstant(m()));
    // The current activity is still marked inactive from the step above, so an open passive study
    // takes precedence over missing input.
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::passiveStudy);
    // Only the status changes, while the inactivity and the open passive study stay in place. A
    // paused session shows neither of them, and passive study cannot be started in it.
    session->setStatus(StudySessionStatus::paused);
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::computerActivity);
    EXPECT_FALSE(m().canStartPassiveStudy());
}

// ---- with the session lifecycle ---------------------------------------------------

class PassiveStudyLifecycleTest : public PassiveStudyTest
{
protected:
    // The duration is in seconds and matters for timer sessions; open-ended ones leave it at 0.
    // Returns whether the manager accepted the request.
    bool start(
        StudySessionMode mode, SessionTimingMode timing = SessionTimingMode::openEnded, double duration = 0)
    {
        StartSessionRequest request;
        request.subject = QStringLiteral("Organic chemistry");
        request.timingMode = timing;
        request.duration = duration;
        request.studyMode = mode;
        return m().startSession(request);
    }

    // Both clocks move on together.
    void advance(double seconds)
    {
        // Both are needed: elapsed time follows the monotonic clock, while the expected dates are
        // read from the wall clock.
        h.monotonic.advance(seconds);
        h.wall.setNow(h.wall.now().addingSeconds(seconds));
    }
};

TEST_F(PassiveStudyLifecycleTest, AnOfflineBookSessionStudiesAwayFromItsStartUntilItIsPaused)
{
    const Date startWall = h.wall.now();
    ASSERT_TRUE(start(StudySessionMode::offlineBookStudy));
    const auto session = m().activeSession();
    ASSERT_TRUE(m().isPassiveStudyActive());
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::passiveStudy);
    // The open row is in the store before the first tick, so it exists there from the session's
    // start.
    ASSERT_EQ(activeRows(*stored(session->id())).size(), 1u);

    advance(10);
    Access::tick(m());
    ASSERT_EQ(session->confirmedNoInputIntervals().size(), 1u);
    EXPECT_EQ(session->confirmedNoInputIntervals()[0]->endDate(), h.wall.now());

    // No tick falls between this step and the pause, so the pause itself has to bring the row's
    // end from 10 s to 15 s.
    advance(5);
    m().pause();
    EXPECT_FALSE(m().isPassiveStudyActive());
    // Resuming does not reopen it.
    advance(60);
    m().resume();
    EXPECT_FALSE(m().isPassiveStudyActive());
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::computerActivity);

    const auto rows = stored(session->id())->confirmedNoInputIntervals();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->startDate(), startWall);
    // 10 s + 5 s. The 60 s spent paused are not added, and since resuming opens no second row, the
    // session keeps exactly one.
    EXPECT_EQ(rows[0]->endDate(), startWall.addingSeconds(15));
    EXPECT_EQ(rows[0]->source(), Source::sessionMode);
}

TEST_F(PassiveStudyLifecycleTest, PassiveStudyShorterThanASecondLeavesNoRowWhenItCloses)
{
    const struct
    {
        double length;
        std::size_t rows;
    } cases[] = {{0.5, 0}, {1.0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_TRUE(start(StudySessionMode::mixedStudy));
        const auto session = m().activeSession();
        EXPECT_TRUE(m().canStartPassiveStudy());
        m().startPassiveStudy(Source::sessionControl);
        EXPECT_TRUE(m().isPassiveStudyActive());
        EXPECT_FALSE(m().canStartPassiveStudy());
        advance(c.length);
        // Closes the interval and saves, so the store is checked without a persist call from the
        // test.
        m().returnToComputerStudy();
        EXPECT_FALSE(m().isPassiveStudyActive());
        const auto rows = stored(session->id())->confirmedNoInputIntervals();
        ASSERT_EQ(rows.size(), c.rows);
        if (c.rows) {
            EXPECT_EQ(rows[0]->duration(), c.length);
            EXPECT_EQ(rows[0]->source(), Source::sessionControl);
        }
        // Each case starts a session of its own, so this one is ended first.
        m().endSession();
        ASSERT_FALSE(m().activeSession());
    }
}

TEST_F(PassiveStudyLifecycleTest, StartingPassiveStudySettlesAPendingPromptAndIsSavedAtOnce)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto session = m().activeSession();
    Access::setNoInputRunStart(m(), Access::currentInstant(m()));
    advance(600);
    Access::evaluateNoInputPrompt(m(), Access::currentInstant(m()));
    ASSERT_TRUE(m().pendingNoInputPrompt());

    m().startPassiveStudy(Source::sessionControl);
    EXPECT_FALSE(m().pendingNoInputPrompt());
    EXPECT_EQ(Access::passiveStudy(m()).anchor(), Access::currentInstant(m()));
    const auto rows = stored(session->id())->confirmedNoInputIntervals();
    ASSERT_EQ(rows.size(), 1u);
    // The new row starts now and not 600 s ago. Starting passive study settles the prompt without
    // labelling the run it asked about, so that time stays unconfirmed.
    EXPECT_EQ(rows[0]->startDate(), h.wall.now());
    // A second request while studying away changes nothing.
    m().startPassiveStudy(Source::sessionControl);
    EXPECT_EQ(session->confirmedNoInputIntervals().size(), 1u);
}

TEST_F(PassiveStudyLifecycleTest, StartingPassiveStudyPastThePlannedEndCompletesTheSessionInstead)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy, SessionTimingMode::timer, 600));
    const auto session = m().activeSession();
    // No tick runs after the planned 600 s, so startPassiveStudy has to notice by itself that the
    // session is over. It completes the session and opens no row past the end.
    advance(700);
    m().startPassiveStudy(Source::sessionControl);
    EXPECT_FALSE(m().activeSession());
    EXPECT_EQ(session->status(), StudySessionStatus::completed);
    EXPECT_TRUE(session->confirmedNoInputIntervals().empty());
}

TEST_F(PassiveStudyLifecycleTest, InputComingBackAfterALongRunRaisesThePromptAndItsAnswerLabelsTheRun)
{
    ASSERT_TRUE(start(StudySessionMode::mixedStudy));
    const auto session = m().activeSession();
    h.idle.setSeconds(0);
    advance(60);
    // A tick with no idle time marks the last input at 60 s, which is where the run begins.
    Access::tick(m());
    const Date runStart = h.wall.now();
    advance(400);
    h.idle.setSeconds(400);
    // The idle time of 400 s dates the stretch back to that last input. The live state changes
    // now, but the question waits: it is put only when input returns, since before that the run
    // has no end.
    Access::tick(m());
    EXPECT_EQ(m().liveStudyState(), LiveStudyState::unconfirmedNoInput);
    EXPECT_FALSE(m().pendingNoInputPrompt());

    advance(1);
    h.idle.setSeconds(0);
    Access::tick(m());
    ASSERT_TRUE(m().pendingNoInputPrompt());
    const auto prompt = *m().pendingNoInputPrompt();
    EXPECT_EQ(prompt.startDate, runStart);
    // The run ends when input is seen again, 400 s + 1 s after its start. That is about 6.7
    // minutes, which the message gives as 7.
    EXPECT_EQ(prompt.endDate, runStart.addingSeconds(401));
    EXPECT_EQ(prompt.message(QLocale(QLocale::English, QLocale::UnitedKingdom), QTimeZone::utc()),
        QStringLiteral("You had no computer input for 7 minutes. What were you doing?"));

    m().classifyNoInputPrompt(prompt, State::passiveStudy);
    EXPECT_FALSE(m().pendingNoInputPrompt());
    const auto rows = activeRows(*stored(session->id()));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->startDate(), runStart);
    EXPECT_EQ(rows[0]->source(), Source::returnPrompt);
    EXPECT_EQ(stored(session->id())->passiveStudyDurationStorage(), 401.0);
}

TEST_F(PassiveStudyLifecycleTest, EndingAtThePromptsStartCompletesTheSessionCutBackThere)
{
    // The timer of 14400 s is far longer than the 3601 s that pass, so the session cannot complete
    // by itself before the prompt is answered.
    ASSERT_TRUE(start(StudySessionMode::mixedStudy, SessionTimingMode::timer, 4 * 3600));
    const auto session = m().activeSession();
    h.idle.setSeconds(0);
    advance(600);
    Access::tick(m());
    const Date runStart = h.wall.now();
    advance(3000);
    h.idle.setSeconds(3000);
    Access::tick(m());
    advance(1);
    h.idle.setSeconds(0);
    Access::tick(m());
    ASSERT_TRUE(m().pendingNoInputPrompt());
    const auto prompt = *m().pendingNoInputPrompt();
    ASSERT_TRUE(prompt.offersEndingSession());

    // A shorter run, or one of another session, ends nothing.
    auto shorter = prompt;
    // A run of 2699 s is turned down while the real one of 3001 s is accepted. The check is
    // repeated when the session is to be ended, so it does not matter that this prompt was altered
    // after it was raised.
    shorter.endDate = shorter.startDate.addingSeconds(2699);
    m().endSessionAtPromptStart(shorter);
    auto other = prompt;
    other.sessionID = QUuid::createUuid();
    m().endSessionAtPromptStart(other);
    ASSERT_EQ(m().activeSession(), session);

    m().endSessionAtPromptStart(prompt);
    EXPECT_FALSE(m().activeSession());
    EXPECT_EQ(m().pendingPostSession(), session);
    const auto back = stored(session->id());
    EXPECT_EQ(back->status(), StudySessionStatus::completed);
    EXPECT_EQ(back->endDate(), runStart);
    // The timer goes back to the 600 s that had passed when input stopped, leaving out the 3001 s
    // of the run.
    EXPECT_EQ(back->timerDuration(), 600.0);
    for (const auto& segment : back->segments()) {
        EXPECT_LE(segment->endDate(), runStart);
        EXPECT_FALSE(segment->isInactive());
    }
    // The totals are those of the cut session: the run is gone from them.
    EXPECT_EQ(back->inactiveDuration(), 0.0);
    // The five totals together must make up the 600 s before the cut, however that time was
    // classified. The two optional ones count as 0 when they are not set.
    EXPECT_EQ(back->focusedDuration() + back->distractedDuration() + back->neutralDuration()
            + back->unclassifiedDurationStorage().value_or(0) + back->ignoredDurationStorage().value_or(0),
        600.0);
}

} // namespace

// The wall clock and the monotonic clock are read one after the other, so
// their readings never agree to the last fraction of a microsecond; the
// moments the session keeps follow the monotonic clock from its start. The
// run's start, where the answer to the question labels it or cuts the
// session, is the moment its inactive stretch began on that timeline, not the
// wall clock's reading minus a monotonic difference: nothing is left over
// beside it.
TEST(NoInputRunMomentsTest, TheAnswerLabelsOrCutsAtTheInactiveStretchesOwnStart)
{
    // The two uses of the run's start: as the beginning of a label, or as the point where the
    // session is cut.
    enum class Answer { label, endThere };
    const struct
    {
        const char* name;
        // Seconds added to the wall clock alone, in both directions and from below to just above
        // one microsecond.
        double wallDrift;
        // Input stopped before the open stretch began: the run starts with it.
        bool idleSinceBeforeOpenStart;
        Answer answer;
    } cases[] = {
        {"wall ahead, labelled", 0.4e-6, false, Answer::label},
        {"wall behind, labelled", -1.07e-6, true, Answer::label},
        {"wall ahead, ended there", 1.07e-6, false, Answer::endThere},
        {"wall behind, ended there", -0.4e-6, true, Answer::endThere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A harness for each case, so that the drift of one case does not carry over into the
        // next.
        EngineHarness h;
        ASSERT_TRUE(h.context);
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        SessionManager& m = h.build();
        StartSessionRequest request;
        request.subject = QStringLiteral("Organic chemistry");
        request.timingMode = SessionTimingMode::openEnded;
        request.studyMode = StudySessionMode::mixedStudy;
        ASSERT_TRUE(m.startSession(request));
        const auto session = m.activeSession();
        const Date started = h.wall.now();

        h.idle.setSeconds(0);
        advance(h, 600);
        Access::tick(m);
        // The switch opens a new stretch at 600 s. With 3100 s of idle time read at 3600 s, the
        // last input falls at 500 s, before that stretch, so the run has to start at 600 s and not
        // at 500 s. In the other cases 3600 - 3000 gives 600 s directly.
        if (c.idleSinceBeforeOpenStart)
            switchTo(h, QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"));
        // Moved after the tick at 600 s and before the long gap. A start worked out from the later
        // wall reading would be off by this amount, while one on the session's own timeline stays
        // at 600 s.
        h.wall.advance(c.wallDrift);
        advance(h, 3000);
        h.idle.setSeconds(c.idleSinceBeforeOpenStart ? 3100 : 3000);
        Access::tick(m);
        advance(h, 1);
        h.idle.setSeconds(0);
        Access::tick(m);
        ASSERT_TRUE(m.pendingNoInputPrompt());
        const auto prompt = *m.pendingNoInputPrompt();

        // The inactive stretch as the timeline dated it.
        std::shared_ptr<ActivitySegment> inactive;
        for (const auto& segment : session->segments()) {
            if (segment->isInactive())
                inactive = segment;
        }
        ASSERT_TRUE(inactive);
        // Dates are compared for equality with no tolerance given, here and below, because even a
        // difference of a microsecond would leave a sliver between the run and its segment.
        EXPECT_EQ(inactive->startDate(), started.addingSeconds(600));
        EXPECT_EQ(prompt.startDate, inactive->startDate());
        EXPECT_EQ(prompt.endDate, inactive->endDate());

        if (c.answer == Answer::label) {
            m.classifyNoInputPrompt(prompt, State::passiveStudy);
            const auto back = storedSession(h, session->id());
            const auto rows = activeRows(*back.session);
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0]->startDate(), inactive->startDate());
            EXPECT_EQ(rows[0]->endDate(), inactive->endDate());
            const auto periods = SessionStudyStateEditor::noInputPeriods(*back.session);
            // A label that began slightly beside the segment would leave an unlabelled remainder,
            // listed as a second period. One period with the confirmed state means that the two
            // match at both ends.
            ASSERT_EQ(periods.size(), 1u);
            EXPECT_EQ(periods[0].confirmedState, State::passiveStudy);
            EXPECT_EQ(periods[0].startDate, inactive->startDate());
            continue;
        }
        // Taken before the session is ended, since the cut drops segments that start at it, this
        // one included.
        const Date cut = inactive->startDate();
        m.endSessionAtPromptStart(prompt);
        ASSERT_FALSE(m.activeSession());
        const auto back = storedSession(h, session->id());
        EXPECT_EQ(back->endDate(), cut);
        for (const auto& segment : back->segments()) {
            SCOPED_TRACE(segment->applicationName().toStdString());
            EXPECT_FALSE(segment->isInactive());
            EXPECT_LE(segment->endDate(), cut);
            // Together with the end check, this rules out a leftover of a fraction of a second on
            // the near side of the cut.
            EXPECT_GE(segment->duration(), 1.0);
        }
        // Nothing of the run is left to list as time without input.
        EXPECT_TRUE(SessionStudyStateEditor::noInputPeriods(*back.session).empty());
    }
}
