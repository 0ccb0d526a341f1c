// The session records' operations beside a session that the engine started
// and records, driven by the fake clocks: what is refused while it runs, and
// that a failed deletion, restore or reset keeps its unsaved activity.

#include "tests/engine/SessionDriving.h"
#include "tests/records/StoredSessionsFixture.h"

using namespace enginetest;
using namespace recordstest;

namespace {

using Access = SessionManagerTestAccess;

// Both fields stay at zero when the store has no such session, so a test that expects a segment
// also shows that the session was found.
struct Recorded
{
    int segments = 0;
    double timer = 0;
};

// Reads through a store opened anew, so it sees what was saved and not the changes still waiting
// in the harness's context. Comparing it with the manager's own session tells recorded activity
// from saved activity.
Recorded storedActivity(EngineHarness& h, const QUuid& id)
{
    auto stored = h.reopen();
    auto session = stored->session(id);
    if (!session)
        return {};
    // The cast is needed: brace initialisation refuses the narrowing from the container's unsigned
    // size to int.
    return {int(session->segments().size()), session->timerDuration()};
}

TEST(RunningSessionRecordsTest, TheStartedSessionIsRefusedAndBlocksDeletingAllAndTheReset)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    auto finished = addSession(*h.context, -9000);
    // Saved before the manager is built, so the finished session is already stored history when
    // the new one starts.
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    runSeconds(h, 3);
    const auto active = m.activeSession();

    // One active session in the list refuses the whole request: the finished one beside it is not
    // deleted either, as the count of two below shows.
    EXPECT_FALSE(m.deleteSessions({finished, active}));
    EXPECT_EQ(m.lastError(), QStringLiteral("End the active session before deleting session history."));
    // Pausing does not lift the refusals; a paused session still counts as active for all the
    // operations that follow.
    m.pause();
    EXPECT_FALSE(m.deleteSessions({active}));
    EXPECT_FALSE(m.deleteAllSessions());
    EXPECT_EQ(m.lastError(), QStringLiteral("End the active session before deleting all sessions."));
    EXPECT_FALSE(m.resetAllData());
    EXPECT_EQ(m.lastError(), QStringLiteral("End the active session before resetting Vantorelle."));
    // Read from the store, not from the manager: none of the four refused calls has removed a row.
    EXPECT_EQ(sessions(*h.reopen()).size(), 2u);

    // Finished sessions can go while it is paused.
    EXPECT_TRUE(m.deleteSessions({finished}));
    m.resume();
    m.endSession();
    EXPECT_TRUE(m.deleteAllSessions());
    // The session that was active a moment ago is gone as well, since ending it made it ordinary
    // history.
    EXPECT_TRUE(sessions(*h.reopen()).empty());
}

// A refusal that asks to end the active session goes when it ends, from the
// banner, the setup form and the sidebar alike; a failure of another kind
// stays until dismissed.
TEST(RunningSessionRecordsTest, ARefusalToEndTheSessionGoesWhenItEnds)
{
    struct Case
    {
        const char* name;
        // The finished session is passed in because each run builds its own harness; no session
        // exists yet when the table is written.
        std::function<bool(SessionManager&, const std::shared_ptr<StudySession>& finished)> refused;
        QString refusal;
    };
    const std::vector<Case> cases {
        {"reset", [](SessionManager& m, const auto&) { return m.resetAllData(); },
            QStringLiteral("End the active session before resetting Vantorelle.")},
        {"delete all", [](SessionManager& m, const auto&) { return m.deleteAllSessions(); },
            QStringLiteral("End the active session before deleting all sessions.")},
        {"delete the active one",
            [](SessionManager& m, const auto& finished) {
                // The active session is looked up when the call is made, so it belongs to the
                // manager of the current run.
                return m.deleteSessions({finished, m.activeSession()});
            },
            QStringLiteral("End the active session before deleting session history.")},
    };
    for (const Case& c : cases) {
        // Each refusal is tried on a running and on a paused session, as ending takes the message
        // away from either state.
        for (const bool paused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (paused ? ", paused" : ""));
            EngineHarness h;
            h.preferences.setOnboardingCompletedVersion(1);
            auto finished = addSession(*h.context, -9000);
            ASSERT_TRUE(h.context->save());
            auto& m = h.build();
            ASSERT_TRUE(m.startSession(timerRequest(1500)));
            runSeconds(h, 2);
            if (paused)
                m.pause();
            EXPECT_FALSE(c.refused(m, finished));
            // Must stop the run if it fails: without the refusal in place, the check for no error
            // after the end would prove nothing.
            ASSERT_EQ(m.lastError(), c.refusal);
            int changes = 0;
            // Connected after the refusal, so the counter sees changes caused by ending the
            // session and not the one that set the message.
            QObject::connect(&m, &SessionManager::lastErrorChanged, [&] { ++changes; });
            m.endSession();
            EXPECT_FALSE(m.lastError()) << m.lastError()->toStdString();
            // At least one signal is asked for, not exactly one, which leaves the manager free to
            // report intermediate changes.
            EXPECT_GE(changes, 1);
        }
    }

    // A failed save after the refusal is another matter: it stays.
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    auto finished = addSession(*h.context, -9000);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    EXPECT_FALSE(m.resetAllData());
    // From here the store turns down deleting a StudySession row. The list below holds just the
    // finished session, so the call passes the check for an active session and fails in the store.
    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "StudySession"));
    EXPECT_FALSE(m.deleteSessions({finished}));
    const auto failure = m.lastError();
    ASSERT_TRUE(failure);
    // Makes sure that the failure has replaced the earlier refusal; otherwise the last check would
    // be looking at a message of the wrong kind.
    ASSERT_NE(*failure, QStringLiteral("End the active session before resetting Vantorelle."));
    m.endSession();
    // Compares the whole optional, so both a cleared and a reworded message would fail here.
    EXPECT_EQ(m.lastError(), failure);
}

TEST(RunningSessionRecordsTest, AFailedDeletionAndRestoreKeepTheActivityRecordedSinceTheLastSave)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    // This session has three segments and at least one ConfirmedNoInputInterval; the second is
    // what lets the test make its restoration fail further down.
    auto finished = addRichSession(*h.context, -9000);
    auto other = addSession(*h.context, -20000);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    const QUuid id = m.activeSession()->id();
    ASSERT_TRUE(m.deleteSessions({other}));

    // Three ticks and a switch of application: recorded, not saved yet (the
    // ticker saves every fifth tick).
    runSeconds(h, 3);
    switchTo(h, QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"));
    // The fourth tick, one short of the fifth that would save. The second segment therefore exists
    // in memory alone.
    runSeconds(h, 1);
    const Recorded before = storedActivity(h, id);
    // The starting point the test depends on: the store has one segment while the session has two.
    // If the switch had been saved already, finding two after the failed deletion would say
    // nothing about that deletion.
    ASSERT_EQ(before.segments, 1);

    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "StudySession"));
    EXPECT_FALSE(m.deleteSessions({finished}));
    EXPECT_TRUE(
        m.lastError()->startsWith(QStringLiteral("Vantorelle could not delete the selected session(s): ")));
    Recorded kept = storedActivity(h, id);
    // The deletion was turned down, yet the running session's pending activity reached the store:
    // the second segment and 3 + 1 = 4 seconds of timer.
    EXPECT_EQ(kept.segments, 2);
    EXPECT_DOUBLE_EQ(kept.timer, 4.0);
    EXPECT_EQ(m.activeSession()->segments().size(), 2u);
    ASSERT_TRUE(allow(h.storePath(), "DELETE", "StudySession"));

    // Now succeeds, which gives the manager a deletion to undo.
    ASSERT_TRUE(m.deleteSessions({finished}));
    runSeconds(h, 2);
    switchTo(h, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"));
    // Putting the rich session back needs an insert into this table, so the undo fails in the
    // store while the running session has a third, newly opened segment.
    ASSERT_TRUE(refuse(h.storePath(), "INSERT", "ConfirmedNoInputInterval"));
    EXPECT_FALSE(m.undoSessionDeletion());
    // A failed undo must not use up the deletion it was undoing, or the finished session would be
    // lost.
    EXPECT_TRUE(m.canUndoSessionDeletion());
    kept = storedActivity(h, id);
    EXPECT_EQ(kept.segments, 3);
    ASSERT_TRUE(allow(h.storePath(), "INSERT", "ConfirmedNoInputInterval"));

    // Recording goes on, and the deletion can still be undone.
    EXPECT_TRUE(m.undoSessionDeletion());
    runSeconds(h, 5);
    m.endSession();
    auto stored = h.reopen();
    // One segment each for the first application, Xcode and Pages. The failed operations neither
    // dropped a stretch nor split one.
    EXPECT_EQ(stored->session(id)->segments().size(), 3u);
    // The restored session comes back with all its segments, not just its own row.
    EXPECT_EQ(stored->session(finished->id())->segments().size(), 3u);
    EXPECT_EQ(stored->session(id)->statusRawValue(), QStringLiteral("completed"));
}

TEST(RunningSessionRecordsTest, TheSummaryOfACompletedSessionDropsTheGroups)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    h.frontmost.activate(QStringLiteral("Scratchpad"), QStringLiteral("org.example.Scratchpad"));
    auto& m = h.build();
    // Asked once before the start so that an empty list is already held. The last call then shows
    // that completing the session made the manager drop it.
    EXPECT_TRUE(m.unclassifiedActivityGroups().empty());
    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    runSeconds(h, 30);
    // Still the list from before: a running session's time is not listed.
    EXPECT_TRUE(m.unclassifiedActivityGroups().empty());
    m.endSession();
    ASSERT_NE(m.pendingPostSession(), nullptr);
    const auto groups = m.unclassifiedActivityGroups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].title, QStringLiteral("Scratchpad"));
    // Thirty ticks of one second in a single application give one group of 30 s.
    EXPECT_DOUBLE_EQ(groups[0].totalDuration, 30.0);
}

TEST(RunningSessionRecordsTest, UnsavedActivityOfTheRunningSessionLeavesTheGroupsAsStored)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    h.frontmost.activate(QStringLiteral("Scratchpad"), QStringLiteral("org.example.Scratchpad"));
    // Stored in another order than they started: the earlier session's
    // label names the PDF.
    const QUuid pdf = QUuid::createUuid();
    auto later = addSession(*h.context, -9000);
    addSegment(later,
        {.length = 30,
            .source = QStringLiteral("localPDF"),
            .pdf = pdf,
            .pdfLabel = QStringLiteral("Later")});
    addSegment(later, {.from = 30, .length = 15});
    ASSERT_TRUE(h.context->save());
    auto earlier = addSession(*h.context, -20000);
    addSegment(earlier,
        {.length = 5,
            .source = QStringLiteral("localPDF"),
            .pdf = pdf,
            .pdfLabel = QStringLiteral("Earlier")});
    addSegment(earlier, {.from = 5, .length = 7, .classification = QStringLiteral("focused")});
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    const auto stored = m.unclassifiedActivityGroups();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].title, QStringLiteral("Earlier"));
    // 30 s from the later session and 5 s from the earlier one.
    EXPECT_DOUBLE_EQ(stored[0].totalDuration, 35.0);
    EXPECT_EQ(stored[0].sessionCount, 2);
    EXPECT_EQ(stored[1].title, QStringLiteral("Notes"));

    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    // Three ticks are fewer than the five after which the ticker saves, so the running session's
    // growth is still unsaved, as the next line confirms.
    runSeconds(h, 3);
    ASSERT_TRUE(h.context->hasChanges());
    // Without dropping the held list, the next call could return it unchanged and the comparison
    // would pass without a new calculation.
    Access::records(m).unclassifiedActivityGroupsCache.reset();
    EXPECT_EQ(m.unclassifiedActivityGroups(), stored);
    // Working out the groups must neither save the pending activity nor throw it away.
    EXPECT_TRUE(h.context->hasChanges());
}

} // namespace

namespace {

// A program whose desktop entry appears while the session runs: its stretches
// recorded before under the window's own name take the entry's name, so the
// session lists it once, as the student now sees it; another program keeps
// its own name.
TEST(RunningSessionRecordsTest, AProgramWhoseEntryAppearedIsListedOnceUnderItsNameNow)
{
    EngineHarness h;
    h.preferences.setOnboardingCompletedVersion(1);
    auto& m = h.build();
    ASSERT_TRUE(m.startSession(timerRequest(1500)));
    const QString calculator = QStringLiteral("xcalc");
    h.events.activate(QStringLiteral("XCalc"), calculator);
    runSeconds(h, 2);
    h.events.activate(QStringLiteral("XTerm"), QStringLiteral("xterm"));
    runSeconds(h, 2);
    // An earlier build recorded it under its entry's identifier.
    h.identity.join({QStringLiteral("pocketcalc"), calculator}, QStringLiteral("Pocket Calculator"));
    // The same program under its other identifier, which gives it a segment of its own there.
    h.events.activate(QStringLiteral("Pocket Calculator"), QStringLiteral("pocketcalc"));
    runSeconds(h, 2);
    h.events.activate(QStringLiteral("Pocket Calculator"), calculator);
    runSeconds(h, 2);
    h.events.activate(QStringLiteral("XTerm"), QStringLiteral("xterm"));
    runSeconds(h, 1);

    // Keeps one entry for each segment, repeats included, so the checks below cover the number of
    // stretches as well as their names.
    const auto namesOf = [&](const QString& bundleIdentifier) {
        QStringList names;
        for (const auto& segment : m.activeSession()->segments()) {
            if (segment->bundleIdentifier() == bundleIdentifier)
                names << segment->applicationName();
        }
        return names;
    };
    const QString entryName = QStringLiteral("Pocket Calculator");
    // The first stretch was recorded as XCalc and has been renamed; the second was recorded after
    // the entry appeared.
    EXPECT_EQ(namesOf(calculator), QStringList(2, entryName));
    EXPECT_EQ(namesOf(QStringLiteral("pocketcalc")), QStringList(1, entryName));
    // XTerm is not among the joined identifiers, so both of its stretches are left alone.
    EXPECT_EQ(namesOf(QStringLiteral("xterm")), QStringList(2, QStringLiteral("XTerm")));

    // The entry goes, and comes back: each time the program goes by one name.
    h.identity.clear();
    h.events.activate(QStringLiteral("XCalc"), calculator);
    runSeconds(h, 1);
    // Renaming works in the other direction too: the two older stretches lose the entry's name and
    // match the new third one.
    EXPECT_EQ(namesOf(calculator), QStringList(3, QStringLiteral("XCalc")));
    // Another program in between ends the calculator's stretch, so the next activation opens a
    // fourth one.
    h.events.activate(QStringLiteral("XTerm"), QStringLiteral("xterm"));
    runSeconds(h, 1);
    h.identity.join({QStringLiteral("pocketcalc"), calculator}, entryName);
    h.events.activate(entryName, calculator);
    runSeconds(h, 1);
    EXPECT_EQ(namesOf(calculator), QStringList(4, entryName));
    EXPECT_EQ(namesOf(QStringLiteral("pocketcalc")), QStringList(1, entryName));
}

} // namespace
