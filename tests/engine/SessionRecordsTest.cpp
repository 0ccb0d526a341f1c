/*
 * Runs a SessionManager over a real store and checks what its operations on stored records leave
 * behind: listing and classifying unclassified activity, editing session details, deleting
 * sessions with undo, clearing rules and resetting all data. A test typically fills the harness's
 * context, saves it, builds the manager, calls an operation and compares three places: the
 * manager's state in memory, the records the test still holds, and a second context from
 * h.reopen() that shows what reached the store. Where h.build() stands matters, because launch
 * recovers stored running or paused sessions. Failures come from CountingSave or from a store told
 * to refuse one kind of statement on one table.
 */
#include "app/model/AppClassification.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/WebsiteClassification.h"
#include "bridge/BrowserBridgeStore.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/records/ClassificationRulesTestAccess.h"
#include "tests/records/StoredSessionsFixture.h"

#include <QDir>

using namespace enginetest;
using namespace recordstest;

namespace {

using AC = ActivityClassification;
using Kind = UnclassifiedActivityGroup::Kind;
using Access = SessionManagerTestAccess;

// Serves both as the bundle identifier of a segment and as its browser, so that web pages, local
// PDFs and the browser itself share one application and differ by source and host.
const QString chrome = QStringLiteral("com.google.Chrome");

// A failed fetch reads as an empty list here, so a check for a count above zero also proves that
// the fetch worked.
std::vector<std::shared_ptr<AppClassification>> appRules(ModelContext& context)
{
    return context.fetchAll<AppClassification>().value_or(std::vector<std::shared_ptr<AppClassification>> {});
}

std::vector<std::shared_ptr<WebsiteClassification>> websiteRules(ModelContext& context)
{
    return context.fetchAll<WebsiteClassification>().value_or(
        std::vector<std::shared_ptr<WebsiteClassification>> {});
}

// Returns raw values rather than the enum, so that a stored text the app does not recognise, such
// as "sideways", stays visible to the test instead of reading as unclassified.
QStringList classesOf(const StudySession& session)
{
    QStringList out;
    // A copy, so sorting it leaves the session's own list as it was.
    auto segments = session.segments();
    // The expected lists are written in time order. std::sort does not keep the order of equal
    // elements, so segments compared through this helper need different start dates; the tests
    // give them different values of from.
    std::sort(segments.begin(), segments.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a->startDate(), b->startDate()); });
    for (const auto& s : segments)
        out << s->classificationRawValue();
    return out;
}

// A save operation that counts its calls and fails while told to.
struct CountingSave
{
    int calls = 0;
    bool failing = false;
    // The returned function holds a pointer to this object, so a test can read calls and switch
    // failing after the harness has taken the operation. The object has to be alive whenever the
    // operation runs.
    PersistenceSaveOperation operation()
    {
        return [this](ModelContext& context) -> Result<void, StoreSaveFailure> {
            // Counted before the failure check, so a refused save counts as an attempt too.
            ++calls;
            // Returns without touching the context: the changes stay in memory while the store
            // keeps its old rows.
            if (failing)
                return StoreSaveFailure {QStringLiteral("disk I/O error"), false};
            return saveModelContext(context);
        };
    }
};

// ---- unclassified activity groups -----------------------------------------

TEST(UnclassifiedGroupsTest, GroupsTheFinishedSessionsOnlyAndKeepsTheListUntilCleared)
{
    EngineHarness h;
    // Built first: a launch over sessions stored as running or paused would
    // recover them as interrupted.
    auto& m = h.build();
    auto done = addSession(*h.context, 0);
    // No application is given, so the segment takes the fixture's default, Notes, which the first
    // group's id shows below.
    addSegment(done, {.length = 30});
    // Time without input: its 5 must be missing from the total of the Notes group.
    addSegment(done, {.from = 30, .length = 5, .inactive = true});
    addSegment(done,
        {.from = 40,
            .length = 20,
            .applicationName = QStringLiteral("Google Chrome"),
            .bundleIdentifier = chrome,
            .source = QStringLiteral("website"),
            .hostname = QStringLiteral("news.example")});
    // A status the app has no name for counts as finished here: this session's 12 go into the
    // Notes group and its id into that group's sessions.
    auto oddStatus = addSession(*h.context, 1000, QStringLiteral("archived"));
    addSegment(oddStatus, {.length = 12});
    // These two would add 200 to the Notes group if sessions still in progress were counted.
    for (const char* active : {"running", "paused"}) {
        auto session = addSession(*h.context, 2000, QString::fromLatin1(active));
        addSegment(session, {.length = 100});
    }
    ASSERT_TRUE(h.context->save());

    const auto groups = m.unclassifiedActivityGroups();
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].id, QStringLiteral("application|com.apple.Notes|Notes"));
    // 30 from the finished session plus 12 from the one with the odd status. The 5 without input
    // and the two stretches of 100 are left out.
    EXPECT_EQ(groups[0].totalDuration, 42.0);
    // One group spans both sessions, so activity is joined by what was used and not by session.
    EXPECT_EQ(groups[0].sessionIDs, (QSet<QUuid> {done->id(), oddStatus->id()}));
    // The second part is the bundle identifier for both kinds; the third is the application's name
    // for an application and the host for a website.
    EXPECT_EQ(groups[1].id, QStringLiteral("website|com.google.Chrome|news.example"));

    // Kept: a change of the stored sessions does not show until the list is dropped.
    addSegment(done, {.from = 60, .length = 500});
    ASSERT_TRUE(h.context->save());
    EXPECT_EQ(m.unclassifiedActivityGroups(), groups);
    // Dropping the list makes the next call read the sessions again: the 42 from before plus the
    // new 500 gives 542.
    Access::records(m).unclassifiedActivityGroupsCache.reset();
    EXPECT_EQ(m.unclassifiedActivityGroups().at(0).totalDuration, 542.0);
}

TEST(UnclassifiedGroupsTest, AnEmptyStoreGivesNoGroups)
{
    EngineHarness h;
    auto& m = h.build();
    EXPECT_TRUE(m.unclassifiedActivityGroups().empty());
    // An empty result is kept as well. The optional tells "listed, nothing found" apart from "not
    // listed yet", so code that reads it must test has_value() and not whether the list is empty.
    EXPECT_TRUE(Access::records(m).unclassifiedActivityGroupsCache.has_value());
}

// Each row of the table puts the same activity into the store in several states, classifies its
// group as focused and checks two separate effects: which segments are relabelled, and which of
// the three places for a lasting rule (application rules, website rules, PDF preferences) is
// written.
TEST(UnclassifiedGroupsTest, ClassifyingRelabelsEverySessionAndKeepsTheRuleByKind)
{
    // Shared by the PDF row's segments and the identity added to the session below, so that the
    // segments refer to an identity that exists.
    const QUuid pdf = QUuid::createUuid();
    // The segment is a template that the loop copies and varies; remember is handed on as the last
    // argument of classifyUnclassifiedGroup.
    struct Row
    {
        const char* name;
        SegmentValues segment;
        bool remember;
    };
    const Row table[] = {
        {"an application, remembered", {}, true},
        {"an application, this time only", {}, false},
        {"a website, remembered",
            {.applicationName = QStringLiteral("Google Chrome"),
                .bundleIdentifier = chrome,
                .source = QStringLiteral("website"),
                .browser = chrome,
                .hostname = QStringLiteral("news.example")},
            true},
        {"a local PDF, remembered as the default of later PDFs",
            {.applicationName = QStringLiteral("Google Chrome"),
                .bundleIdentifier = chrome,
                .source = QStringLiteral("localPDF"),
                .browser = chrome,
                .pdf = pdf},
            true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto finished = addSession(*h.context, 0);
        // The copies start at 0, 10, 20 and 30 and differ in class and input. Together with the
        // page at 40 they give the five entries that classesOf returns below, in that order.
        SegmentValues v = row.segment;
        addSegment(finished, v);
        v.from = 10;
        v.classification = QStringLiteral("sideways"); // reads as unclassified
        addSegment(finished, v);
        v.from = 20;
        // Still "sideways", but now without input, so it is outside the group and must keep its
        // odd class.
        v.inactive = true;
        addSegment(finished, v);
        v.from = 30;
        v.inactive = false;
        // A class that was already chosen must survive, although the activity is the same as the
        // group's.
        v.classification = QStringLiteral("neutral");
        addSegment(finished, v);
        // The same application seen as a page is not the application.
        addSegment(finished,
            {.from = 40,
                .applicationName = QStringLiteral("Google Chrome"),
                .bundleIdentifier = chrome,
                .source = QStringLiteral("website"),
                .hostname = QStringLiteral("other.example")});
        addIdentity(finished, pdf, std::nullopt, std::nullopt);
        // Stored before h.build(), so launch recovers it as interrupted. Its one segment must then
        // be relabelled with the rest.
        auto running = insertRunningSession(*h.context, wallAt(5000), 0);
        SegmentValues w = row.segment;
        addSegment(running, w);
        // Holds nothing of the chosen group, and so shows whether sessions outside it are left
        // alone.
        auto untouched = addSession(*h.context, 9000);
        addSegment(untouched,
            {.applicationName = QStringLiteral("Other"), .bundleIdentifier = QStringLiteral("x.y")});
        ASSERT_TRUE(h.context->save());
        auto& m = h.build();

        const auto groups = m.unclassifiedActivityGroups();
        // The fixture also yields groups for the other page and the other application. Picking by
        // exclusion finds the row's own group whatever its kind or title.
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) {
            return g.title != QStringLiteral("other.example") && g.title != QStringLiteral("Other");
        });
        ASSERT_NE(group, groups.end());
        // Read before the classification, so that a needless recalculation that changed the value
        // would show.
        const double untouchedFocus = untouched->focusedDuration();
        m.classifyUnclassifiedGroup(*group, AC::focused, row.remember);

        // Read back through a fresh context, which shows what was saved and not just what the held
        // objects say.
        auto stored = h.reopen();
        // (The one without input keeps its unrecognised class.)
        EXPECT_EQ(classesOf(*stored->session(finished->id())),
            (QStringList {QStringLiteral("focused"), QStringLiteral("focused"), QStringLiteral("sideways"),
                QStringLiteral("neutral"), QStringLiteral("unclassified")}));
        EXPECT_EQ(classesOf(*stored->session(running->id())), QStringList {QStringLiteral("focused")});
        // Only sessions that changed are recalculated.
        EXPECT_GT(stored->session(finished->id())->focusedDuration(), 0.0);
        EXPECT_EQ(stored->session(untouched->id())->focusedDuration(), untouchedFocus);
        // The list was dropped, so the classified group is gone.
        EXPECT_FALSE(Access::records(m).unclassifiedActivityGroupsCache.has_value());
        // Builds the list again from the relabelled sessions, so the missing group comes from
        // their new classes and not from an entry struck off the old list.
        const auto after = m.unclassifiedActivityGroups();
        EXPECT_TRUE(
            std::none_of(after.begin(), after.end(), [&](const auto& g) { return g.id == group->id; }));

        const auto rules = appRules(*stored);
        // Looks for one matching rule instead of counting, because the store also holds the app's
        // own rule.
        const bool appRule = std::any_of(rules.begin(), rules.end(), [](const auto& r) {
            return r->bundleIdentifier() == u"com.apple.Notes" && r->classification() == AC::focused
                && r->applicationName() == u"Notes";
        });
        // True for the first row alone. The second classifies the same application without
        // remembering it, and the other two are of another kind.
        EXPECT_EQ(appRule, row.remember && group->kind == Kind::application);
        const auto sites = websiteRules(*stored);
        // Both sides are conditions: the row for the remembered website must give exactly one site
        // rule, and in the other rows that must not hold.
        EXPECT_EQ(sites.size() == 1 && sites[0]->hostname() == u"news.example",
            row.remember && group->kind == Kind::website);
        // The preferences row exists in each case, even when nothing was remembered; what differs
        // is its default class.
        const auto preferences = stored->localPDFPreferences(LocalPDFPreferences::defaultID);
        ASSERT_NE(preferences, nullptr);
        EXPECT_EQ(preferences->defaultClassification(),
            row.remember && group->kind == Kind::localPDF ? AC::focused : AC::unclassified);
        EXPECT_EQ(stored->session(finished->id())->localPDFIdentities().at(0)->classificationRawValue(),
            QStringLiteral("focused"));
    }
}

TEST(UnclassifiedGroupsTest, ClassifyingAsUnclassifiedChangesAndSavesNothing)
{
    EngineHarness h;
    CountingSave save;
    h.saveOperation = save.operation();
    addSegment(addSession(*h.context, 0), {});
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    const auto groups = m.unclassifiedActivityGroups();
    ASSERT_EQ(groups.size(), 1u);
    // Launch may already have saved through the same operation, so the test compares with the
    // count so far and not with zero.
    const int saves = save.calls;
    // Remember is true on purpose: even then no rule may be written for a choice that changes
    // nothing.
    m.classifyUnclassifiedGroup(groups[0], AC::unclassified, true);
    EXPECT_EQ(save.calls, saves);
    // The list is still valid because no segment changed, so it is not dropped.
    EXPECT_TRUE(Access::records(m).unclassifiedActivityGroupsCache.has_value());
    EXPECT_TRUE(appRules(*h.reopen()).size() == 1); // the app's own rule only
}

// ---- session detail edits ---------------------------------------------------

// The checks themselves are SessionDetailsEdit's (SessionDetailsEditTest.cpp);
// here, what the manager stores and says.

TEST(SessionDetailsTest, ClearedNotesStayAnEmptyTextAndASuccessClearsAnEarlierMessage)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    // The empty subject is what gets refused; an empty goal passes, as the next test shows.
    // Several tests below use this call simply to leave an error message standing.
    ASSERT_FALSE(m.updateSessionDetails(*session, QString(), QString(), QString()));
    ASSERT_TRUE(m.lastError());
    // Surrounding white space is trimmed before storing: " Optics\n" becomes "Optics", and notes
    // of nothing but white space become an empty text.
    EXPECT_TRUE(m.updateSessionDetails(
        *session, QStringLiteral(" Physics "), QStringLiteral(" Optics\n"), QStringLiteral(" \n ")));
    EXPECT_EQ(m.lastError(), std::nullopt);
    const auto saved = h.reopen()->session(session->id());
    EXPECT_EQ(saved->subject(), QStringLiteral("Physics"));
    EXPECT_EQ(saved->goal(), QStringLiteral("Optics"));
    // The optional must hold a value: cleared notes are an empty text and not an absent one. Qt
    // treats a null and an empty QString as equal, so the comparison does not depend on which of
    // the two comes back.
    EXPECT_EQ(saved->notesStorage(), std::optional<QString>(QString()));
}

// After a failed save, memory and store differ: the session object shows the new subject while a
// fresh context still reads the old one. What the user typed is therefore not lost and can go out
// with a later save.
TEST(SessionDetailsTest, AFailedSaveKeepsTheTextsInMemoryAndSaysSo)
{
    EngineHarness h;
    CountingSave save;
    h.saveOperation = save.operation();
    auto session = addSession(*h.context, 0);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    // Switched on after h.build(), so that launch itself can still save.
    save.failing = true;
    EXPECT_FALSE(m.updateSessionDetails(*session, QStringLiteral("Physics"), QString(), QString()));
    // The manager puts its own sentence in front of the text carried by the save failure.
    EXPECT_EQ(m.lastError(), QStringLiteral("Study activity could not be saved: disk I/O error"));
    EXPECT_EQ(session->subject(), QStringLiteral("Physics"));
    // "Biology" is the subject that addSession gives a session.
    EXPECT_EQ(h.reopen()->session(session->id())->subject(), QStringLiteral("Biology"));
}

// ---- deletion with undo -----------------------------------------------------

TEST(SessionDeletionTest, AnEmptyListChangesNothing)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    // Opens the undo window that the empty deletion below must leave open.
    ASSERT_TRUE(m.deleteSessions({session}));
    // The message has to be set after the deletion, because a successful deletion clears it. The
    // empty list must then leave both the message and the undo as they are.
    ASSERT_FALSE(m.updateSessionDetails(*addSession(*h.context, 10), QString(), QString(), QString()));
    const auto error = m.lastError();
    EXPECT_TRUE(m.deleteSessions({}));
    EXPECT_EQ(m.lastError(), error);
    EXPECT_TRUE(m.canUndoSessionDeletion());

    // A record whose deletion became final counts as no session at all.
    m.clearPendingSessionDeletion();
    // Reports success, since the record is already gone, but opens no new undo window: there is
    // nothing left that could be brought back.
    EXPECT_TRUE(m.deleteSessions({session}));
    EXPECT_FALSE(m.canUndoSessionDeletion());
    EXPECT_FALSE(m.undoSessionDeletion());
    EXPECT_EQ(h.reopen()->session(session->id()), nullptr);
}

// A deletion has side effects beyond the session itself: it empties the choices made for
// applications and tabs and drops the list of groups, even when the deleted session is not the
// active one.
TEST(SessionDeletionTest, DeletingEmptiesTheSessionChoicesAndTheGroups)
{
    EngineHarness h;
    auto finished = addSession(*h.context, 0);
    addSegment(finished, {});
    auto running = insertRunningSession(*h.context, wallAt(5000), 2);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    // Set by hand after the launch. The deletion below names the finished session alone, so an
    // active one does not block it.
    Access::setActiveSession(m, running);
    auto& rules = Access::rules(m);
    // Planted straight into the rules, past the manager, so that there is something to lose.
    ClassificationRulesTestAccess::sessionApplicationChoices(rules).insert(
        QStringLiteral("com.apple.Notes"), AC::focused);
    ClassificationRulesTestAccess::tabChoices(rules).insert(QUuid::createUuid(), AC::neutral);
    // Also fills the kept list; without this call, the check below that it was dropped would hold
    // trivially.
    ASSERT_EQ(m.unclassifiedActivityGroups().size(), 1u);

    ASSERT_TRUE(m.deleteSessions({finished}));
    EXPECT_TRUE(rules.sessionApplicationChoices().isEmpty());
    EXPECT_TRUE(rules.tabChoices().isEmpty());
    EXPECT_FALSE(Access::records(m).unclassifiedActivityGroupsCache.has_value());
    EXPECT_NE(h.reopen()->session(running->id()), nullptr);

    // Groups listed while the session was gone do not outlive its undo.
    EXPECT_TRUE(m.unclassifiedActivityGroups().empty());
    ASSERT_TRUE(m.undoSessionDeletion());
    EXPECT_EQ(m.unclassifiedActivityGroups().size(), 1u);
    // The session's choices are not brought back.
    EXPECT_TRUE(rules.sessionApplicationChoices().isEmpty());
}

// The deletion itself is tested in SessionDeletionTest.cpp; the manager
// publishes its undo as its own and its failures as the error banner.
TEST(SessionDeletionTest, TheManagerPublishesTheUndoAndTheFailuresAsItsOwn)
{
    EngineHarness h;
    // Built first, so that launch recovery does not close the running one.
    auto& m = h.build();
    auto finished = addSession(*h.context, 0);
    // The manager is not told of an active session here, so the refusal below rests on the status
    // of the record itself.
    auto running = addSession(*h.context, 1000, QStringLiteral("running"));
    ASSERT_TRUE(h.context->save());
    // Collects the change signals in the order they arrive, so the comparisons check order and
    // number as well as presence.
    QStringList published;
    QObject::connect(
        &m, &SessionManager::canUndoSessionDeletionChanged, [&] { published << QStringLiteral("can"); });
    QObject::connect(&m, &SessionManager::sessionDeletionUndoDescriptionChanged,
        [&] { published << QStringLiteral("text"); });
    QObject::connect(&m, &SessionManager::lastErrorChanged, [&] { published << QStringLiteral("error"); });

    // One running session refuses the whole list. The finished one is not deleted either, which
    // shows in the absence of any undo signal.
    EXPECT_FALSE(m.deleteSessions({finished, running}));
    EXPECT_EQ(m.lastError(), QStringLiteral("End the active session before deleting session history."));
    EXPECT_EQ(published, (QStringList {QStringLiteral("error")}));

    published.clear();
    ASSERT_TRUE(m.deleteSessions({finished}));
    // The undo is published before the message is cleared. "error" appears because the sentence
    // from the refusal goes away; the deletion itself did not fail.
    EXPECT_EQ(
        published, (QStringList {QStringLiteral("can"), QStringLiteral("text"), QStringLiteral("error")}));
    EXPECT_EQ(m.lastError(), std::nullopt);
    EXPECT_TRUE(m.canUndoSessionDeletion());
    EXPECT_EQ(m.sessionDeletionUndoDescription(), QStringLiteral("Session deleted"));

    published.clear();
    // Moves the harness's clock past the undo window without waiting. The window then closes by
    // itself, which publishes both undo properties but touches no message.
    h.monotonic.advance(9);
    EXPECT_EQ(published, (QStringList {QStringLiteral("can"), QStringLiteral("text")}));
    EXPECT_FALSE(m.canUndoSessionDeletion());
    EXPECT_EQ(m.sessionDeletionUndoDescription(), std::nullopt);
    EXPECT_FALSE(m.undoSessionDeletion());
    EXPECT_EQ(h.reopen()->session(finished->id()), nullptr);
}

// ---- deleting all, clearing and resetting ----------------------------------

// A bridge folder with what the host and the app left in it.
struct BridgeFolder
{
    // Has to be declared before the two members below: members are initialised in the order of
    // declaration, and both need its path. The variable points the app at this folder, so the
    // tests create the object before h.build().
    qmtest::TemporaryFolder folder;
    qmtest::ScopedEnv env {"QUELLMARCH_BRIDGE_DIR", folder.path()};
    bridge::BrowserBridgeStore store {folder.path()};

    BridgeFolder()
    {
        // The folders must exist before the files below can be written into them.
        for (const auto& sub : {store.inboxPath(), store.commandsPath(), store.readinessPath()})
            QDir().mkpath(sub);
        // One file for each kind of content: an event, a command and a readiness file in their own
        // folders, and two files directly in the bridge folder. Tests that expect one entry in the
        // inbox count on this.
        for (const auto& [dir, name] :
            {std::pair {store.inboxPath(), "1-A.event"}, std::pair {store.commandsPath(), "1-B.command"},
                std::pair {store.readinessPath(), "googleChrome.readiness"},
                std::pair {folder.path(), "bridge-token"}, std::pair {folder.path(), "state.json"}})
            qmtest::writeAll(dir + u'/' + QString::fromLatin1(name), QByteArray("{}"));
    }
    // Lists files only, so the three subfolders do not show up in the listing of the bridge folder
    // itself. A folder that does not exist gives an empty list.
    QStringList entries(const QString& dir) const { return QDir(dir).entryList(QDir::Files); }
};

// Run for both statuses, because a paused session is as active as a running one. The two
// operations that would remove the session are refused with sentences of their own, while clearing
// rules and labels leaves sessions in place and goes ahead.
TEST(ClearingTest, AnActiveSessionBlocksDeletingAllAndTheResetButNotTheClearing)
{
    for (const char* status : {"running", "paused"}) {
        SCOPED_TRACE(status);
        EngineHarness h;
        BridgeFolder bridgeFolder;
        auto finished = addSession(*h.context, 0);
        auto active = addSession(*h.context, 1000, QString::fromLatin1(status));
        h.context->insert(
            std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));
        ASSERT_TRUE(h.context->save());
        auto& m = h.build();
        // Launch has just recovered the stored session, so the test makes it the active one again.
        Access::setActiveSession(m, active);
        ASSERT_TRUE(m.deleteSessions({finished}));

        EXPECT_FALSE(m.deleteAllSessions());
        EXPECT_EQ(m.lastError(), QStringLiteral("End the active session before deleting all sessions."));
        EXPECT_FALSE(m.resetAllData());
        EXPECT_EQ(m.lastError(), QStringLiteral("End the active session before resetting Vantorelle."));
        // Refusals change nothing, not even the undo window.
        EXPECT_TRUE(m.canUndoSessionDeletion());
        // The one left is the active session; the finished one was deleted above and is still in
        // its undo window.
        EXPECT_EQ(sessions(*h.reopen()).size(), 1u);
        // The event is still there, so the refused reset stopped before it reached the bridge
        // folder.
        EXPECT_EQ(bridgeFolder.entries(bridgeFolder.store.inboxPath()).size(), 1);

        // The clearing still runs (its result is false only because the
        // refusal's sentence is still shown).
        EXPECT_FALSE(m.clearWebsiteClassifications());
        EXPECT_TRUE(websiteRules(*h.reopen()).empty());
        // True although the refusal's sentence was still standing when it was called: this result
        // speaks for its own write, unlike that of the clearing above.
        EXPECT_TRUE(m.resetLocalPDFLabels());
        EXPECT_TRUE(m.canUndoSessionDeletion());
    }
}

// Starts with one session already deleted but still undoable and one still stored, so the
// operation has to end the pending undo as well as empty the store.
TEST(ClearingTest, DeletingAllSessionsEndsTheUndoWindowAndKeepsTheRules)
{
    EngineHarness h;
    auto first = addRichSession(*h.context, 0);
    auto second = addRichSession(*h.context, 1000);
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ASSERT_TRUE(m.deleteSessions({first}));
    ClassificationRulesTestAccess::tabChoices(Access::rules(m)).insert(QUuid::createUuid(), AC::focused);
    // Called for its effect: it fills the kept list that the deletion must drop.
    m.unclassifiedActivityGroups();

    EXPECT_TRUE(m.deleteAllSessions());
    EXPECT_FALSE(m.canUndoSessionDeletion());
    EXPECT_FALSE(m.undoSessionDeletion());
    EXPECT_TRUE(Access::rules(m).tabChoices().isEmpty());
    EXPECT_FALSE(Access::records(m).unclassifiedActivityGroupsCache.has_value());
    auto stored = h.reopen();
    EXPECT_TRUE(sessions(*stored).empty());
    // The segments must go with their sessions and not stay behind as rows without an owner.
    EXPECT_TRUE(stored->fetchAll<ActivitySegment>()->empty());
    EXPECT_EQ(websiteRules(*stored).size(), 1u);
    // This one is the app's own rule; the test added none for applications.
    EXPECT_EQ(appRules(*stored).size(), 1u);

    // With nothing stored it clears an earlier message.
    ASSERT_FALSE(m.updateSessionDetails(*second, QString(), QString(), QString()));
    EXPECT_TRUE(m.deleteAllSessions());
    EXPECT_EQ(m.lastError(), std::nullopt);
}

// The deletion is all or nothing: when the store refuses the segments, both sessions remain in the
// store and in the context, and the choices are kept because they are emptied on success alone.
TEST(ClearingTest, AFailedDeletionOfAllSessionsKeepsThem)
{
    EngineHarness h;
    addRichSession(*h.context, 0);
    addRichSession(*h.context, 1000);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ClassificationRulesTestAccess::sessionApplicationChoices(Access::rules(m))
        .insert(QStringLiteral("a.b"), AC::focused);
    // Set up after h.build(), so that launch runs against a store that still accepts everything.
    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "ActivitySegment"));
    EXPECT_FALSE(m.deleteAllSessions());
    EXPECT_TRUE(m.lastError()->startsWith(QStringLiteral("Vantorelle could not delete all sessions: ")));
    EXPECT_EQ(sessions(*h.context).size(), 2u);
    EXPECT_EQ(sessions(*h.reopen()).size(), 2u);
    EXPECT_FALSE(Access::rules(m).sessionApplicationChoices().isEmpty());
}

// Clearing works backwards from the rules: a segment loses its class when a removed rule could
// have given it. Pages with a host and PDFs are classified by other means, the app's own rule is
// not removed, and an application without a rule has nothing to lose.
TEST(ClearingTest, ClearingApplicationRulesUnclassifiesTheirApplicationsButNotPagesPDFsOrTheAppItself)
{
    EngineHarness h;
    const QString own = QStringLiteral("com.quellmarch.Quellmarch");
    const QString pages = QStringLiteral("com.apple.iWork.Pages");
    for (const auto& [bundle, c] : {std::pair {chrome, AC::distracting}, std::pair {pages, AC::focused}})
        h.context->insert(std::make_shared<AppClassification>(bundle, QStringLiteral("App"), c, wallAt(0)));
    auto session = addSession(*h.context, 0);
    auto running = insertRunningSession(*h.context, wallAt(5000), 2); // Xcode, then Pages
    // Base values for the two browser segments below that differ in source: one falls back to the
    // browser, the other is a PDF.
    const SegmentValues browser {.from = 10,
        .applicationName = QStringLiteral("Google Chrome"),
        .bundleIdentifier = chrome,
        .classification = QStringLiteral("distracting")};
    // Has a host, so it belongs to the website and not to the browser's rule, and keeps its class.
    auto page = addSegment(session,
        {.applicationName = QStringLiteral("Google Chrome"),
            .bundleIdentifier = chrome,
            .classification = QStringLiteral("focused"),
            .source = QStringLiteral("website"),
            .hostname = QStringLiteral("news.example")});
    SegmentValues fallbackValues = browser;
    fallbackValues.source = QStringLiteral("website"); // a page without a host is the browser itself
    auto fallback = addSegment(session, fallbackValues);
    SegmentValues pdfValues = browser;
    pdfValues.from = 20;
    pdfValues.source = QStringLiteral("localPDF");
    pdfValues.pdf = QUuid::createUuid();
    pdfValues.classification = QStringLiteral("focused");
    // A PDF shown in the browser carries the browser's bundle identifier too; its source is what
    // keeps it out of the clearing.
    auto pdf = addSegment(session, pdfValues);
    auto pagesSegment = addSegment(session,
        {.from = 30,
            .applicationName = QStringLiteral("Pages"),
            .bundleIdentifier = pages,
            .classification = QStringLiteral("focused")});
    auto ownSegment = addSegment(session,
        {.from = 40,
            .applicationName = QStringLiteral("Vantorelle"),
            .bundleIdentifier = own,
            .classification = QStringLiteral("ignored")});
    // Notes has no stored rule, so this class cannot have come from one and stays.
    auto noRule = addSegment(session, {.from = 50, .classification = QStringLiteral("neutral")});
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    Access::setActiveSession(m, running);
    // Differs from the stored rule for the same application, so that the test can tell the
    // session's own choice from the rule that is cleared.
    ClassificationRulesTestAccess::sessionApplicationChoices(Access::rules(m)).insert(pages, AC::neutral);
    // Two segments of the default length of 10, the browser without a host and Pages, become
    // unclassified, so the total must rise by 20 from here. An absent value counts as 0.
    const double unclassifiedBefore = session->unclassifiedDurationStorage().value_or(0);

    EXPECT_TRUE(m.clearApplicationClassifications());
    EXPECT_EQ(page->classificationRawValue(), QStringLiteral("focused"));
    EXPECT_EQ(fallback->classificationRawValue(), QStringLiteral("unclassified"));
    EXPECT_EQ(pdf->classificationRawValue(), QStringLiteral("focused"));
    EXPECT_EQ(pagesSegment->classificationRawValue(), QStringLiteral("unclassified"));
    EXPECT_EQ(ownSegment->classificationRawValue(), QStringLiteral("ignored"));
    EXPECT_EQ(noRule->classificationRawValue(), QStringLiteral("neutral"));
    // The running session's stored segments too, but not its own choices.
    EXPECT_EQ(classesOf(*running), (QStringList {QStringLiteral("focused"), QStringLiteral("unclassified")}));
    EXPECT_EQ(Access::rules(m).sessionApplicationChoices().value(pages), AC::neutral);
    // Recalculated: the fallback and Pages stretches count as unclassified now.
    EXPECT_EQ(session->unclassifiedDurationStorage().value_or(0), unclassifiedBefore + 20);

    auto stored = h.reopen();
    const auto rules = appRules(*stored);
    // Both planted rules are gone from the store and the app's own is left; the rules held in
    // memory must agree with that.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->bundleIdentifier(), own);
    EXPECT_EQ(rules[0]->applicationName(), QStringLiteral("Vantorelle"));
    EXPECT_EQ(rules[0]->classification(), AC::ignored);
    EXPECT_EQ(Access::rules(m).applicationRules(), (QHash<QString, AC> {{own, AC::ignored}}));
    // Pages is focused by the built-in table again for new activity only.
    EXPECT_EQ(classesOf(*stored->session(session->id())).count(QStringLiteral("unclassified")), 2);
}

// A program whose desktop entry gives it another identifier than its
// window: the operations that find what its rule classified reach its
// activity under both, through the manager's own view of the desktop.
TEST(ClearingTest, TheManagerTreatsAProgramsIdentifiersAsOneProgram)
{
    // The rule will be stored under the entry's identifier alone, so whatever reaches the window's
    // activity must have come through the link between the two.
    const QString window = QStringLiteral("xcalc");
    const QString entry = QStringLiteral("pocketcalc");
    EngineHarness h;
    // Makes the harness's view of the desktop treat both identifiers as one program with this
    // name. Without it they would be two unrelated applications.
    h.identity.join({entry, window}, QStringLiteral("Pocket Calculator"));
    h.context->insert(std::make_shared<AppClassification>(
        entry, QStringLiteral("Pocket Calculator"), AC::focused, wallAt(0)));
    auto session = addSession(*h.context, 0);
    // Starts as focused, as if the rule had classified it, so that the clearing has something to
    // take back.
    const SegmentValues byWindow {.applicationName = QStringLiteral("XCalc"),
        .bundleIdentifier = window,
        .classification = QStringLiteral("focused")};
    SegmentValues byEntry = byWindow;
    byEntry.from = 10;
    byEntry.applicationName = QStringLiteral("Pocket Calculator");
    byEntry.bundleIdentifier = entry;
    addSegment(session, byWindow);
    addSegment(session, byEntry);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();

    // While tracking, the rule under the entry's identifier reaches the window's.
    EXPECT_EQ(Access::classificationForApplication(m, window, QStringLiteral("XCalc")), AC::focused);

    // Clearing takes both back to Unclassified.
    ASSERT_TRUE(m.clearApplicationClassifications());
    // The first segment has no rule under its own identifier and is cleared all the same, because
    // the removed rule belongs to the same program.
    EXPECT_EQ(
        classesOf(*session), (QStringList {QStringLiteral("unclassified"), QStringLiteral("unclassified")}));

    // Review Unclassified offers the program once, under its name now, and
    // classifying it reaches both.
    Access::records(m).unclassifiedActivityGroupsCache.reset();
    const auto groups = m.unclassifiedActivityGroups();
    ASSERT_EQ(groups.size(), 1u);
    // The segment recorded as "XCalc" is listed under the program's present name, not the one it
    // was stored with.
    EXPECT_EQ(groups[0].title, QStringLiteral("Pocket Calculator"));
    EXPECT_EQ(groups[0].segmentCount, 2);
    // Not remembered, so the change comes from relabelling both segments and not from a new rule.
    m.classifyUnclassifiedGroup(groups[0], AC::distracting, false);
    EXPECT_EQ(
        classesOf(*session), (QStringList {QStringLiteral("distracting"), QStringLiteral("distracting")}));

    // Classifying the program in one session does so under both identifiers.
    m.applyApplicationClassification(
        entry, QStringLiteral("Pocket Calculator"), *session, AC::neutral, false);
    EXPECT_EQ(classesOf(*session), (QStringList {QStringLiteral("neutral"), QStringLiteral("neutral")}));
}

// A clearing takes its result from whether a message is showing at the end, and it does not clear
// one that it finds. A caller can therefore get false although the rules were cleared.
TEST(ClearingTest, AMessageLeftFromEarlierMakesAClearingReportFailure)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ASSERT_FALSE(m.updateSessionDetails(*session, QString(), QString(), QString()));
    EXPECT_FALSE(m.clearApplicationClassifications());
    EXPECT_FALSE(m.clearWebsiteClassifications());
    EXPECT_EQ(websiteRules(*h.reopen()).size(), 0u);
}

// Segments are matched by host alone, so one with no source at all is reached as well, while a
// host without a rule keeps its class.
TEST(ClearingTest, ClearingWebsiteRulesUnclassifiesTheirHostsWhateverTheSource)
{
    EngineHarness h;
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::distracting, wallAt(0)));
    auto session = addSession(*h.context, 0);
    auto page = addSegment(session,
        {.classification = QStringLiteral("distracting"),
            .source = QStringLiteral("website"),
            .hostname = QStringLiteral("news.example")});
    auto oddSource = addSegment(session,
        {.classification = QStringLiteral("focused"),
            .source = std::nullopt,
            .hostname = QStringLiteral("news.example")});
    auto other = addSegment(session,
        {.classification = QStringLiteral("focused"),
            .source = QStringLiteral("website"),
            .hostname = QStringLiteral("other.example")});
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    const QUuid tab = QUuid::createUuid();
    // A choice for a single tab is no website rule, so it must outlive the clearing.
    ClassificationRulesTestAccess::tabChoices(Access::rules(m)).insert(tab, AC::focused);

    EXPECT_TRUE(m.clearWebsiteClassifications());
    EXPECT_EQ(page->classificationRawValue(), QStringLiteral("unclassified"));
    EXPECT_EQ(oddSource->classificationRawValue(), QStringLiteral("unclassified"));
    EXPECT_EQ(other->classificationRawValue(), QStringLiteral("focused"));
    EXPECT_TRUE(Access::rules(m).websiteRules().isEmpty());
    EXPECT_EQ(Access::rules(m).tabChoices().value(tab), AC::focused);
    EXPECT_TRUE(websiteRules(*h.reopen()).empty());
}

// A label is judged by its own source, not by that of its counterpart. The fixture crosses them:
// the segment with a manual label points to an identity with a file name, and the segment with a
// file name points to an identity with a manual label.
TEST(ClearingTest, ResettingPDFLabelsRemovesManualOnesAndSaysWhetherItWorked)
{
    EngineHarness h;
    CountingSave save;
    h.saveOperation = save.operation();
    auto session = addSession(*h.context, 0);
    const QUuid pdf = QUuid::createUuid();
    auto manual = addIdentity(session, pdf, QStringLiteral("My notes"), QStringLiteral("manual"));
    auto fromFile
        = addIdentity(session, QUuid::createUuid(), QStringLiteral("scan.pdf"), QStringLiteral("filename"));
    // The segment's own manual label goes although its PDF's identity holds a file name.
    auto segment = addSegment(session,
        {.source = QStringLiteral("localPDF"),
            .pdf = fromFile->id(),
            .pdfLabel = QStringLiteral("Mine"),
            .pdfLabelSource = QStringLiteral("manual")});
    // The reverse case: its identity loses its label, but this one came from the file name and
    // stays.
    auto fileSegment = addSegment(session,
        {.source = QStringLiteral("localPDF"),
            .pdf = pdf,
            .pdfLabel = QStringLiteral("scan.pdf"),
            .pdfLabelSource = QStringLiteral("filename")});
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();

    // Fails once and is then repeated. The second call must still finish the work, so a failed
    // attempt may not make the labels look as if they were already reset in the store.
    save.failing = true;
    EXPECT_FALSE(m.resetLocalPDFLabels());
    save.failing = false;
    EXPECT_TRUE(m.resetLocalPDFLabels());
    auto stored = h.reopen()->session(session->id());
    for (const auto& identity : stored->localPDFIdentities()) {
        if (identity->id() == pdf) {
            // Label and source are removed together; a source without a label would have nothing
            // to describe.
            EXPECT_EQ(identity->displayLabelStorage(), std::nullopt);
            EXPECT_EQ(identity->labelSourceRawValue(), std::nullopt);
        } else {
            EXPECT_EQ(identity->displayLabelStorage(), QStringLiteral("scan.pdf"));
        }
    }
    for (const auto& s : stored->segments()) {
        if (s->id() == segment->id()) {
            EXPECT_EQ(s->pdfDisplayLabelStorage(), std::nullopt);
            EXPECT_EQ(s->pdfLabelSourceRawValue(), std::nullopt);
        } else if (s->id() == fileSegment->id()) {
            EXPECT_EQ(s->pdfDisplayLabelStorage(), QStringLiteral("scan.pdf"));
        }
    }
    Q_UNUSED(manual);
}

// Here the store itself refuses the update, where the test before makes the save operation fail.
// The call must report false and the stored label must be unchanged.
TEST(ClearingTest, ResettingPDFLabelsThatTheStoreRefusesIsNotReportedAsDone)
{
    EngineHarness h;
    auto session = addSession(*h.context, 0);
    addIdentity(session, QUuid::createUuid(), QStringLiteral("My notes"), QStringLiteral("manual"));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    ASSERT_TRUE(refuse(h.storePath(), "UPDATE", "LocalPDFIdentity"));
    EXPECT_FALSE(m.resetLocalPDFLabels());
    EXPECT_EQ(h.reopen()->session(session->id())->localPDFIdentities().at(0)->displayLabelStorage(),
        QStringLiteral("My notes"));
}

// Fills each place that holds user data, resets, and compares the result with a first launch:
// store, rules in memory, preferences, saved defaults, browser state and bridge folder. It also
// plants values that look similar but must survive.
TEST(ResetTest, LeavesExactlyAFirstLaunch)
{
    EngineHarness h;
    BridgeFolder bridgeFolder;
    auto first = addRichSession(*h.context, 0);
    addRichSession(*h.context, 1000);
    h.context->insert(
        std::make_shared<AppClassification>(chrome, QStringLiteral("Chrome"), AC::focused, wallAt(0)));
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    Access::localPDFPreferences(m)->setFilenameLabelsEnabled(true);
    Access::localPDFPreferences(m)->setDefaultClassification(AC::focused);
    // Gets the changed preferences row into the store, so that the reset has a stored row to
    // remove and not just values in memory.
    ASSERT_TRUE(Access::persist(m, CheckpointWriteMode::due));
    h.preferences.setInactivityThreshold(600);
    h.preferences.setBrowserTrackingEnabled(false);
    h.defaults.setString(QStringLiteral("receipt.style"), QStringLiteral("dark"));
    h.defaults.setBool(QStringLiteral("receipt.showSubject"), true);
    // Begins almost like the receipt settings, but lacks the dot after "receipt". It must stay,
    // which shows that the match is on "receipt." and not on the bare word.
    h.defaults.setString(QStringLiteral("receipts.other"), QStringLiteral("stays"));
    h.defaults.setString(QStringLiteral("unrelated.key"), QStringLiteral("stays"));
    h.defaults.setString(QStringLiteral("settings.lastExportFolder"), QStringLiteral("/home/u/Exports"));
    // Describes the state of the stored figures and is not a user setting, so the reset must leave
    // it at the same value. The assertion makes sure there is a value to compare.
    const auto revision = h.defaults.integerValue(QStringLiteral("metrics.derivedRevision"));
    ASSERT_TRUE(revision);
    ASSERT_TRUE(m.deleteSessions({first}));
    m.unclassifiedActivityGroups();
    // Forgets what launch and the earlier steps asked of the browser, so that the calls found
    // later belong to the reset.
    h.browser.clearCalls();
    // Leaves a message for the reset to clear, and a session in the context for which no save was
    // called.
    ASSERT_FALSE(m.updateSessionDetails(*addSession(*h.context, 10), QString(), QString(), QString()));

    EXPECT_TRUE(m.resetAllData());
    EXPECT_EQ(m.lastError(), std::nullopt);
    EXPECT_FALSE(m.canUndoSessionDeletion());
    EXPECT_FALSE(m.undoSessionDeletion());

    auto stored = h.reopen();
    EXPECT_TRUE(sessions(*stored).empty());
    // Segments, intervals and identities are checked in their own tables, because rows left behind
    // there would not show through an empty list of sessions.
    EXPECT_TRUE(stored->fetchAll<ActivitySegment>()->empty());
    EXPECT_TRUE(stored->fetchAll<ConfirmedNoInputInterval>()->empty());
    EXPECT_TRUE(stored->fetchAll<LocalPDFIdentity>()->empty());
    EXPECT_TRUE(websiteRules(*stored).empty());
    const auto rules = appRules(*stored);
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->bundleIdentifier(), m.ownBundleIdentifier());
    EXPECT_EQ(rules[0]->applicationName(), QStringLiteral("Vantorelle"));
    EXPECT_EQ(rules[0]->classificationRawValue(), QStringLiteral("ignored"));
    // The time is the present one, so the rule was written anew by the reset.
    EXPECT_EQ(rules[0]->updatedAt(), h.wall.now());
    // A fresh preferences row, stored by the next save.
    EXPECT_TRUE(stored->fetchAll<LocalPDFPreferences>()->empty());
    ASSERT_NE(Access::localPDFPreferences(m), nullptr);
    // The new row waits in the context as an insertion, which is why the store has none yet. Code
    // that runs after a reset can use the preferences at once without a save in between.
    EXPECT_TRUE(Access::localPDFPreferences(m)->isInserted());
    EXPECT_FALSE(Access::localPDFPreferences(m)->filenameLabelsEnabled());
    EXPECT_EQ(Access::localPDFPreferences(m)->defaultClassification(), AC::unclassified);
    EXPECT_FALSE(m.localPDFFilenameLabelsEnabled());
    // The browser side keeps its own copy of this setting and has to be told of the change.
    EXPECT_EQ(h.browser.filenameLabelsEnabled(), false);

    EXPECT_EQ(
        Access::rules(m).applicationRules(), (QHash<QString, AC> {{m.ownBundleIdentifier(), AC::ignored}}));
    EXPECT_TRUE(Access::rules(m).websiteRules().isEmpty());
    EXPECT_FALSE(Access::records(m).unclassifiedActivityGroupsCache.has_value());

    EXPECT_EQ(h.preferences.inactivityThreshold(), PreferencesStore::inactivityThresholdDefault);
    EXPECT_TRUE(h.preferences.browserTrackingEnabled());
    EXPECT_FALSE(h.defaults.contains(QStringLiteral("receipt.style")));
    EXPECT_FALSE(h.defaults.contains(QStringLiteral("receipt.showSubject")));
    EXPECT_TRUE(h.defaults.contains(QStringLiteral("receipts.other")));
    EXPECT_TRUE(h.defaults.contains(QStringLiteral("unrelated.key")));
    // "Last Export" has no folder of the old history to open.
    EXPECT_FALSE(h.defaults.contains(QStringLiteral("settings.lastExportFolder")));
    EXPECT_EQ(h.defaults.integerValue(QStringLiteral("metrics.derivedRevision")), revision);

    EXPECT_TRUE(h.browser.calls().contains(QStringLiteral("resetExtensionStatus")));
    EXPECT_EQ(h.browser.extensionStatusResetAt(), h.wall.now());
    // Waiting events and commands belong to the old history and are removed. The readiness file,
    // the token and the state file stay, so the reset does not empty the folder as a whole.
    EXPECT_TRUE(bridgeFolder.entries(bridgeFolder.store.inboxPath()).isEmpty());
    EXPECT_TRUE(bridgeFolder.entries(bridgeFolder.store.commandsPath()).isEmpty());
    EXPECT_EQ(bridgeFolder.entries(bridgeFolder.store.readinessPath()),
        QStringList {QStringLiteral("googleChrome.readiness")});
    EXPECT_EQ(bridgeFolder.entries(bridgeFolder.folder.path()),
        (QStringList {QStringLiteral("bridge-token"), QStringLiteral("state.json")}));

    // The next save stores the preferences row.
    ASSERT_TRUE(Access::persist(m, CheckpointWriteMode::due));
    EXPECT_EQ(h.reopen()->fetchAll<LocalPDFPreferences>()->size(), 1u);
}

// With no sessions and no website rules to remove, the reset must still succeed and leave the same
// single rule behind.
TEST(ResetTest, OnAnEmptyStoreItLeavesTheAppsOwnRule)
{
    EngineHarness h;
    BridgeFolder bridgeFolder;
    auto& m = h.build();
    EXPECT_TRUE(m.resetAllData());
    const auto rules = appRules(*h.reopen());
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0]->bundleIdentifier(), m.ownBundleIdentifier());
}

// The reset touches the store first and the rest only after that has worked. A refusal in the
// middle of the store's part must therefore leave settings, browser and bridge folder as they
// were. The undo window is the exception: it is closed before the outcome is known.
TEST(ResetTest, AFailureChangesNothingButTheUndoWindow)
{
    EngineHarness h;
    BridgeFolder bridgeFolder;
    auto first = addRichSession(*h.context, 0);
    addRichSession(*h.context, 1000);
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("news.example"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    h.defaults.setString(QStringLiteral("receipt.style"), QStringLiteral("dark"));
    h.defaults.setString(QStringLiteral("settings.lastExportFolder"), QStringLiteral("/home/u/Exports"));
    h.preferences.setInactivityThreshold(600);
    ASSERT_TRUE(m.deleteSessions({first}));
    m.unclassifiedActivityGroups();
    // A rule set but not saved yet goes to the store before the reset starts.
    Access::setWebsiteClassification(m, QStringLiteral("docs.example"), AC::focused);
    // Refuses deletions from this table alone, so the unsaved rule above can still be inserted
    // before the reset meets the failure.
    ASSERT_TRUE(refuse(h.storePath(), "DELETE", "WebsiteClassification"));
    h.browser.clearCalls();

    EXPECT_FALSE(m.resetAllData());
    EXPECT_TRUE(m.lastError()->startsWith(QStringLiteral("Could not reset Vantorelle data: ")));
    EXPECT_FALSE(m.canUndoSessionDeletion());
    // The failed deletions must not stay pending in the context, or the next ordinary save would
    // carry them out after all.
    EXPECT_FALSE(h.context->hasChanges());
    auto stored = h.reopen();
    // The session deleted before the reset stays deleted, since its undo is gone; the other one is
    // kept.
    EXPECT_EQ(sessions(*stored).size(), 1u);
    // The rule from the fixture and the one that had not been saved when the reset began. Memory
    // must hold the same two.
    EXPECT_EQ(websiteRules(*stored).size(), 2u);
    EXPECT_EQ(Access::rules(m).websiteRules().size(), 2);
    // The list is still valid because the stored sessions did not change.
    EXPECT_TRUE(Access::records(m).unclassifiedActivityGroupsCache.has_value());
    EXPECT_EQ(h.preferences.inactivityThreshold(), 600);
    EXPECT_TRUE(h.defaults.contains(QStringLiteral("receipt.style")));
    EXPECT_TRUE(h.defaults.contains(QStringLiteral("settings.lastExportFolder")));
    // No call at all, not even a request to reset the status, may reach the browser when the store
    // has refused.
    EXPECT_TRUE(h.browser.calls().isEmpty());
    EXPECT_EQ(bridgeFolder.entries(bridgeFolder.store.inboxPath()).size(), 1);
}

} // namespace
