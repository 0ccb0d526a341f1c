// Deleting stored sessions with a timed undo, over a real store and the fake
// clock that counts while the machine sleeps; no session manager.

#include "app/records/SessionDeletion.h"

#include "app/platform/system/SystemMonotonicTimeProvider.h"
#include "tests/records/SessionDeletionTestAccess.h"
#include "tests/records/StoredSessionsFixture.h"

#include <QEventLoop>
#include <QTimer>

using namespace enginetest;
using namespace recordstest;

namespace {

using Access = SessionDeletionTestAccess;

// A store in a temporary data folder with its fake boot-time clock (the
// harness's; no session manager is built) and the deletion over them.
struct DeletionHarness
{
    // Declared before deletion because members initialise in this order and deletion's initialiser
    // reads h.context and h.monotonic. Destruction runs the other way, so the deletion goes while
    // the context and clock it was given still exist.
    EngineHarness h;
    SessionDeletion deletion {*h.context, saveModelContext, h.monotonic};
};

// The picks are indexes into three stored sessions, and a repeated index passes the same session
// twice. For {2, 0, 2, 1} four pointers go in but three distinct sessions count, so the text, the
// returned count and the number of snapshots must all say three.
TEST(SessionDeletionTest, TheBannerTextCountsDistinctSessions)
{
    struct Row
    {
        const char* name;
        std::vector<int> picks;
        QString text;
    };
    const Row table[] = {
        {"one", {0}, QStringLiteral("Session deleted")},
        {"one named twice", {1, 1}, QStringLiteral("Session deleted")},
        {"three", {0, 1, 2}, QStringLiteral("3 sessions deleted")},
        {"three and a repeat", {2, 0, 2, 1}, QStringLiteral("3 sessions deleted")},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        DeletionHarness d;
        auto& h = d.h;
        std::vector<std::shared_ptr<StudySession>> stored;
        for (int i = 0; i < 3; ++i)
            stored.push_back(addSession(*h.context, i * 1000));
        ASSERT_TRUE(h.context->save());
        std::vector<std::shared_ptr<StudySession>> picked;
        for (int i : row.picks)
            picked.push_back(stored[i]);
        const auto deleted = d.deletion.deleteSessions(picked);
        ASSERT_TRUE(deleted.ok());
        EXPECT_EQ(d.deletion.undoDescription(), row.text);
        // The expected count is read off the expected text: "3 sessions deleted" gives 3, anything
        // else gives 1. A new row with another plural number would need this line changed too.
        const std::size_t count = row.text.startsWith(u'3') ? 3 : 1;
        EXPECT_EQ(deleted.value(), count);
        EXPECT_EQ(d.deletion.pending()->snapshots.size(), count);
    }
}

// Stored copies taken before the deletion are compared with copies read after the undo. The
// sessions differ on purpose: full children, empty optional fields, and timing modes that are
// open-ended, absent or unknown, so a field dropped on the way through a snapshot shows up in at
// least one of them.
TEST(SessionDeletionTest, UndoBringsBackEveryStoredFieldAndChild)
{
    DeletionHarness d;
    auto& h = d.h;
    auto rich = addRichSession(*h.context, 0, QStringLiteral("archived"));
    auto interrupted = addRichSession(*h.context, 1000, QStringLiteral("interrupted"));
    interrupted->setTimingModeStorage(QStringLiteral("open_ended"));
    interrupted->setNotesStorage(std::nullopt);
    interrupted->setFocusScore(std::nullopt);
    interrupted->setOriginatingTemplateIDStorage(std::nullopt);
    auto absentTiming = addSession(*h.context, 2000);
    absentTiming->setTimingModeStorage(std::nullopt);
    auto oddTiming = addSession(*h.context, 3000);
    oddTiming->setTimingModeStorage(QStringLiteral("stopwatch"));
    auto kept = addSession(*h.context, 4000);
    ASSERT_TRUE(h.context->save());
    std::vector<StoredCopy> before;
    // The copy comes from a reopened store rather than from the objects in hand, so both sides of
    // the later comparison are what was really written to disk.
    for (const auto& s : {rich, interrupted, absentTiming, oddTiming})
        before.push_back(copyOf(*h.reopen()->session(s->id())));

    // Collects the signals in the order they arrive. Comparing the whole list checks that each one
    // is sent once per deletion, however many sessions are in it, and that sessionsDeleted comes
    // before the two undo properties change.
    QStringList published;
    QObject::connect(
        &d.deletion, &SessionDeletion::sessionsDeleted, [&] { published << QStringLiteral("deleted"); });
    QObject::connect(
        &d.deletion, &SessionDeletion::canUndoChanged, [&] { published << QStringLiteral("can"); });
    QObject::connect(
        &d.deletion, &SessionDeletion::undoDescriptionChanged, [&] { published << QStringLiteral("text"); });
    ASSERT_TRUE(d.deletion.deleteSessions({rich, interrupted, absentTiming, oddTiming}).ok());
    EXPECT_EQ(
        published, (QStringList {QStringLiteral("deleted"), QStringLiteral("can"), QStringLiteral("text")}));
    EXPECT_EQ(d.deletion.undoDescription(), QStringLiteral("4 sessions deleted"));
    {
        // Five sessions were stored and four deleted, which leaves the one called kept. It has no
        // children, so any row still found in the child tables would be an orphan of a deleted
        // session.
        auto stored = h.reopen();
        EXPECT_EQ(sessions(*stored).size(), 1u);
        EXPECT_TRUE(stored->fetchAll<ActivitySegment>()->empty());
        EXPECT_TRUE(stored->fetchAll<ConfirmedNoInputInterval>()->empty());
        EXPECT_TRUE(stored->fetchAll<LocalPDFIdentity>()->empty());
    }

    h.monotonic.advance(8.9);
    const auto undone = d.deletion.undo();
    ASSERT_TRUE(undone.ok());
    // The result has two layers: ok() tells that nothing failed, and the value tells whether
    // anything was restored. An undo with nothing pending is ok with the value false, as the last
    // check of this test shows.
    EXPECT_TRUE(undone.value());
    EXPECT_FALSE(d.deletion.canUndo());
    EXPECT_EQ(d.deletion.undoDescription(), std::nullopt);
    EXPECT_FALSE(d.deletion.pending().has_value());

    auto stored = h.reopen();
    EXPECT_EQ(sessions(*stored).size(), 5u);
    // Taken by non-const reference because the expected timing mode is rewritten below: the absent
    // one and "stopwatch" are both expected back as "timer", while the interrupted session keeps
    // "open_ended".
    for (auto& copy : before) {
        SCOPED_TRACE(copy.session.subject.toStdString());
        auto after = copyOf(*stored->session(copy.session.id));
        // Only the timing mode is read, not copied: what does not read as
        // open-ended is stored as a timer.
        if (copy.session.timingModeStorage != QStringLiteral("open_ended"))
            copy.session.timingModeStorage = QStringLiteral("timer");
        expectSameStored(after, copy);
    }
    EXPECT_NE(stored->session(kept->id()), nullptr);
    // The window stays closed after the undo.
    h.monotonic.advance(10);
    EXPECT_FALSE(d.deletion.undo().value());
}

// Each child list's identifiers in the order the session gives them.
QStringList listOrder(const StudySession& s)
{
    // The identifiers are left unsorted, so two lists with the same children in a different order
    // compare as unequal. The prefix keeps the three kinds apart within one list.
    QStringList out;
    for (const auto& c : s.segments())
        out << QStringLiteral("segment ") + c->id().toString();
    for (const auto& c : s.confirmedNoInputIntervals())
        out << QStringLiteral("interval ") + c->id().toString();
    for (const auto& c : s.localPDFIdentities())
        out << QStringLiteral("pdf ") + c->id().toString();
    return out;
}

// Sessions whose children were never read in the app (a selection in the
// history list) are copied straight from the store, which must give the
// same fields and the same order as the records: two segments that start
// together keep theirs.
TEST(SessionDeletionTest, UndoBringsBackSessionsWhoseChildrenWereNeverRead)
{
    EngineHarness h;
    QList<QUuid> ids;
    {
        // The block ends before the deletion is built, so from then on the test holds only the
        // identifiers and no pointer to the sessions or children it created.
        auto rich = addRichSession(*h.context, 0, QStringLiteral("archived"));
        addSegment(rich, {.applicationName = QStringLiteral("Twin"), .pdfLabel = QStringLiteral("Twin.pdf")});
        auto other = addRichSession(*h.context, 1000);
        other->setNotesStorage(std::nullopt);
        other->setFocusScore(std::nullopt);
        ids = {rich->id(), other->id()};
        ASSERT_TRUE(h.context->save());
    }
    SessionDeletion deletion(*h.context, saveModelContext, h.monotonic);
    std::vector<StoredCopy> before;
    std::vector<QStringList> orderBefore;
    {
        // The expected values are read through a separately reopened store. Asking the sessions of
        // h.context for their lists here would read the children in the app and undo the condition
        // this test is about.
        auto stored = h.reopen();
        for (const auto& id : ids) {
            before.push_back(copyOf(*stored->session(id)));
            orderBefore.push_back(listOrder(*stored->session(id)));
        }
    }
    {
        std::vector<std::shared_ptr<StudySession>> chosen;
        // The sessions are fetched by identifier and handed over without touching their child
        // lists.
        for (const auto& id : ids)
            chosen.push_back(h.context->session(id));
        ASSERT_TRUE(deletion.deleteSessions(chosen).ok());
    }
    EXPECT_TRUE(h.reopen()->fetchAll<ActivitySegment>()->empty());
    const auto undone = deletion.undo();
    ASSERT_TRUE(undone.ok()) << undone.error().toStdString();

    auto stored = h.reopen();
    for (qsizetype i = 0; i < ids.size(); ++i) {
        auto after = stored->session(ids[i]);
        ASSERT_TRUE(after);
        expectSameStored(copyOf(*after), before[std::size_t(i)]);
        // Order is compared on its own, against the list taken before the deletion.
        EXPECT_EQ(listOrder(*after), orderBefore[std::size_t(i)]);
    }
}

// A deleted segment's identifier stored again before the undo (a backup
// merged in, say) does not make the undo fail: as with any insert, the
// stored row takes the restored values and joins the restored session.
TEST(SessionDeletionTest, AnUndoTakesBackASegmentWhoseIdentifierWasStoredAgain)
{
    DeletionHarness d;
    auto& h = d.h;
    const QUuid id = addRichSession(*h.context, 0)->id();
    ASSERT_TRUE(h.context->save());
    const StoredCopy before = copyOf(*h.reopen()->session(id));
    ASSERT_TRUE(d.deletion.deleteSessions({h.context->session(id)}).ok());
    auto elsewhere = addSession(*h.context, 5000, QStringLiteral("completed"), QStringLiteral("Elsewhere"));
    auto reused = addSegment(elsewhere, {.applicationName = QStringLiteral("Reused")});
    // The identifier is set before the save, so the row is stored under the identifier of the
    // deleted session's second segment. The segment added next keeps its own and shows that only
    // the shared one moves.
    reused->setId(before.segments.at(1).id);
    addSegment(elsewhere, {.from = 20});
    ASSERT_TRUE(h.context->save());

    const auto undone = d.deletion.undo();
    ASSERT_TRUE(undone.ok()) << undone.error().toStdString();
    EXPECT_FALSE(d.deletion.canUndo());
    auto stored = h.reopen();
    expectSameStored(copyOf(*stored->session(id)), before);
    // Elsewhere had two segments and loses the reused one to the restored session. In total that
    // makes the three restored segments plus the one left here, four rows and no duplicate.
    EXPECT_EQ(stored->session(elsewhere->id())->segments().size(), 1u);
    EXPECT_EQ(stored->fetchAll<ActivitySegment>()->size(), 4u);
}

// A deletion whose copies cannot be read deletes nothing: without the copy
// of a child, its undo would have lost it for good.
TEST(SessionDeletionTest, ADeletionThatCannotCopyTheChildrenDeletesNothing)
{
    DeletionHarness d;
    auto& h = d.h;
    auto& deletion = d.deletion;
    const QUuid id = addRichSession(*h.context, 0)->id();
    ASSERT_TRUE(h.context->save());
    auto chosen = h.context->session(id);
    // Renaming the table in the store file, after the save, makes reading the PDF rows fail while
    // the session and segment rows stay readable.
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("ALTER TABLE LocalPDFIdentity RENAME TO Gone")));

    const auto deleted = deletion.deleteSessions({chosen});
    ASSERT_FALSE(deleted.ok());
    EXPECT_TRUE(
        deleted.error().startsWith(QStringLiteral("Vantorelle could not delete the selected session(s): ")));
    EXPECT_FALSE(deletion.canUndo());
    // The object in the app must not be left marked as deleted either, since its row is still
    // stored.
    EXPECT_FALSE(chosen->isDeleted());
    // The table gets its name back before the checks, which read the PDF rows themselves.
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("ALTER TABLE Gone RENAME TO LocalPDFIdentity")));
    auto stored = h.reopen();
    ASSERT_NE(stored->session(id), nullptr);
    EXPECT_EQ(stored->session(id)->localPDFIdentities().size(), 1u);
    EXPECT_EQ(stored->session(id)->segments().size(), 3u);
}

TEST(SessionDeletionTest, TheWindowLastsNineSecondsOnTheClockThatCountsDuringSleep)
{
    DeletionHarness d;
    auto& h = d.h;
    auto first = addSession(*h.context, 0);
    auto second = addSession(*h.context, 1000);
    ASSERT_TRUE(h.context->save());

    ASSERT_TRUE(d.deletion.deleteSessions({first}).ok());
    h.monotonic.advance(8.999);
    EXPECT_TRUE(d.deletion.canUndo());
    // Time asleep counts: the fake clock jumps as the boot-time clock does.
    h.monotonic.advance(0.001);
    // The window is already closed when its full length has been reached, not only after it. The
    // test starts no event loop, so the answer has to follow the clock without waiting for a timer
    // event.
    EXPECT_FALSE(d.deletion.canUndo());
    EXPECT_EQ(d.deletion.undoDescription(), std::nullopt);
    const auto late = d.deletion.undo();
    // Coming too late is not an error: the undo is ok, restores nothing and says so with false.
    ASSERT_TRUE(late.ok());
    EXPECT_FALSE(late.value());
    EXPECT_EQ(h.reopen()->session(first->id()), nullptr);

    // A second deletion makes the first final and gets its own nine seconds.
    auto third = addSession(*h.context, 2000);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(d.deletion.deleteSessions({second}).ok());
    h.monotonic.advance(5);
    ASSERT_TRUE(d.deletion.deleteSessions({third}).ok());
    h.monotonic.advance(5); // the first batch's expiry has passed
    EXPECT_TRUE(d.deletion.canUndo());
    EXPECT_EQ(d.deletion.pending()->snapshots.at(0).session.id, third->id());
    // Now 8.9 seconds after the third session's deletion but 13.9 after the second's, so the undo
    // brings back the third alone.
    h.monotonic.advance(3.9);
    ASSERT_TRUE(d.deletion.undo().value());
    auto stored = h.reopen();
    EXPECT_NE(stored->session(third->id()), nullptr);
    EXPECT_EQ(stored->session(second->id()), nullptr);
}

TEST(SessionDeletionTest, DismissingEndsTheWindow)
{
    DeletionHarness d;
    auto session = addSession(*d.h.context, 0);
    ASSERT_TRUE(d.h.context->save());
    ASSERT_TRUE(d.deletion.deleteSessions({session}).ok());
    d.deletion.clear();
    EXPECT_FALSE(d.deletion.canUndo());
    EXPECT_FALSE(d.deletion.undo().value());
    // Dismissing must also stop the expiry, not just drop the batch.
    EXPECT_FALSE(Access::expiry(d.deletion)->isActive());
}

TEST(SessionDeletionTest, AnActiveSessionAmongThemRefusesTheWholeDeletion)
{
    for (const char* status : {"running", "paused"}) {
        SCOPED_TRACE(status);
        DeletionHarness d;
        auto& h = d.h;
        // Deleted first so that a batch is pending when the refusal comes. The refusal has to
        // happen before that batch is given up, unlike a deletion that fails in the store, which
        // makes the earlier one final.
        auto earlier = addSession(*h.context, 0);
        auto finished = addSession(*h.context, 1000);
        auto active = addSession(*h.context, 2000, QString::fromLatin1(status));
        ASSERT_TRUE(h.context->save());
        ASSERT_TRUE(d.deletion.deleteSessions({earlier}).ok());
        const auto refused = d.deletion.deleteSessions({finished, active});
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error(), QStringLiteral("End the active session before deleting session history."));
        // The two left are finished and active: one active session keeps the finished one beside
        // it from being deleted.
        EXPECT_EQ(sessions(*h.reopen()).size(), 2u);
        // The earlier deletion can still be undone.
        EXPECT_TRUE(d.deletion.undo().value());
    }
}

TEST(SessionDeletionTest, AnUndoThatMeetsTheSessionStoredAgainRestoresNothing)
{
    DeletionHarness d;
    auto& h = d.h;
    auto first = addSession(*h.context, 0);
    auto second = addSession(*h.context, 1000);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(d.deletion.deleteSessions({first, second}).ok());
    // Something stores the second session again (a restored backup).
    auto again = std::make_shared<StudySession>(d.deletion.pending()->snapshots.at(1).session);
    // It carries the identifier of the deleted second session, so the undo meets a row that
    // already exists.
    h.context->insert(again);
    ASSERT_TRUE(h.context->save());

    const auto undone = d.deletion.undo();
    ASSERT_FALSE(undone.ok());
    EXPECT_EQ(undone.error(),
        QStringLiteral("Vantorelle could not restore the deleted session(s): ")
            + sessionAlreadyStoredDescription);
    // The first session has no conflict of its own, yet it stays deleted: a batch is restored
    // whole or not at all.
    EXPECT_EQ(h.reopen()->session(first->id()), nullptr);
    // The failed undo keeps the batch but does not lengthen the window, which still ends nine
    // seconds after the deletion.
    EXPECT_TRUE(d.deletion.canUndo());
    h.monotonic.advance(9);
    EXPECT_FALSE(d.deletion.canUndo());
}

// The running session's activity that is not saved yet: one more segment.
std::shared_ptr<ActivitySegment> recordUnsavedActivity(const std::shared_ptr<StudySession>& running)
{
    return addSegment(running,
        {.from = 600,
            .length = 7,
            .applicationName = QStringLiteral("Xcode"),
            .bundleIdentifier = QStringLiteral("com.apple.dt.Xcode"),
            .classification = QStringLiteral("focused")});
}

TEST(SessionDeletionTest, AFailedDeletionLosesNothingOfTheRunningSession)
{
    DeletionHarness d;
    auto& h = d.h;
    auto earlier = addSession(*h.context, 0);
    auto finished = addRichSession(*h.context, 1000);
    auto running = insertRunningSession(*h.context, wallAt(5000), 2);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(d.deletion.deleteSessions({earlier}).ok());
    // Added after the last save and after the earlier deletion, so it is still unsaved when the
    // failing deletion starts.
    auto unsaved = recordUnsavedActivity(running);
    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "StudySession"));

    const auto deleted = d.deletion.deleteSessions({finished});
    ASSERT_FALSE(deleted.ok());
    EXPECT_TRUE(
        deleted.error().startsWith(QStringLiteral("Vantorelle could not delete the selected session(s): ")));
    EXPECT_TRUE(deleted.error().contains(QStringLiteral("refused by test")));
    // The session is still stored, the earlier deletion is final, and the
    // running session's activity was kept.
    EXPECT_FALSE(d.deletion.canUndo());
    EXPECT_FALSE(finished->isDeleted());
    EXPECT_EQ(running->segments().size(), 3u);
    auto stored = h.reopen();
    EXPECT_EQ(stored->session(finished->id())->segments().size(), 3u);
    // Two segments were saved at the start, so a stored count of three means the unsaved one
    // reached the store although the deletion failed.
    EXPECT_EQ(stored->session(running->id())->segments().size(), 3u);
    EXPECT_EQ(stored->session(earlier->id()), nullptr);
    // Nothing may stay pending in the context, or a later save could carry out the deletion that
    // was reported as failed.
    EXPECT_FALSE(h.context->hasChanges());

    ASSERT_TRUE(allow(h.storePath(), "DELETE", "StudySession"));
    EXPECT_TRUE(d.deletion.deleteSessions({finished}).ok());
    EXPECT_EQ(unsaved->session(), running);
}

TEST(SessionDeletionTest, AFailedRestoreKeepsTheBatchAndTheRunningSession)
{
    DeletionHarness d;
    auto& h = d.h;
    auto finished = addRichSession(*h.context, 1000);
    auto running = insertRunningSession(*h.context, wallAt(5000), 2);
    ASSERT_TRUE(h.context->save());
    ASSERT_TRUE(d.deletion.deleteSessions({finished}).ok());
    recordUnsavedActivity(running);
    // The refusal hits a child table, not the session's own, so the checks below can show that no
    // session is left stored without its children.
    ASSERT_TRUE(refuse(h.storePath(), "INSERT", "LocalPDFIdentity"));

    const auto undone = d.deletion.undo();
    ASSERT_FALSE(undone.ok());
    EXPECT_TRUE(
        undone.error().startsWith(QStringLiteral("Vantorelle could not restore the deleted session(s): ")));
    EXPECT_TRUE(d.deletion.canUndo());
    EXPECT_EQ(running->segments().size(), 3u);
    {
        auto stored = h.reopen();
        EXPECT_EQ(stored->session(finished->id()), nullptr);
        EXPECT_EQ(stored->session(running->id())->segments().size(), 3u);
    }
    EXPECT_FALSE(h.context->hasChanges());

    // Undo can be tried again within the window.
    ASSERT_TRUE(allow(h.storePath(), "INSERT", "LocalPDFIdentity"));
    EXPECT_TRUE(d.deletion.undo().value());
    EXPECT_EQ(h.reopen()->session(finished->id())->segments().size(), 3u);
}

TEST(SessionDeletionTest, TheUndoWindowEndsOnTheRealClock)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    ASSERT_TRUE(h.context->save());
    // Declared before the deletion that is given it, and so destroyed after it.
    platform::SystemMonotonicTimeProvider bootTime;
    SessionDeletion deletion(*h.context, saveModelContext, bootTime);
    // The one thing shortened for this test: the length of the window.
    deletion.setUndoWindow(0.05);
    ASSERT_TRUE(deletion.deleteSessions({session}).ok());
    EXPECT_TRUE(deletion.canUndo());
    QEventLoop loop;
    // Connected after the deletion, so the change that opened the window cannot end the loop; the
    // next one, when the window closes, does.
    QObject::connect(&deletion, &SessionDeletion::canUndoChanged, &loop, &QEventLoop::quit);
    // A limit of ten times the 50 ms window, so the test cannot hang if the signal does not come.
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(deletion.canUndo());
    EXPECT_FALSE(deletion.undo().value());
}

} // namespace
