/*
 * Checks a session manager from launch to save point: what it publishes when built, how it stores
 * changes, when it writes recovery checkpoints and how it looks up classification rules. The
 * harness supplies the store, clocks, browser tracking, frontmost application and checkpoint
 * storage, and its build() constructs the manager, so whatever a launch is to find has to be
 * prepared before that call. Steps that are not public are reached through Access. Results are
 * read from the manager's own state, from the store reopened on disk and from the checkpoint,
 * because a value staged in the shared context does not show that it was stored.
 */
#include "app/accounting/FocusCalculator.h"
#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"
#include "app/model/AppClassification.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/WebsiteClassification.h"
#include "app/records/DerivedMetricsRevision.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace enginetest;

namespace {

using AC = ActivityClassification;
using Access = SessionManagerTestAccess;

// Defaults key for the revision of the stored session totals. A launch that refreshes the totals
// sets it to 1, and a launch that ends up with an error leaves it as it was.
const QString revisionKey(derivedMetrics::revisionKey);

// Runs SQL on the store file through a connection of its own, as another
// program could.
bool runSql(const QString& path, const QString& sql)
{
    // A random name keeps this connection apart from the others in the process: Qt replaces an
    // existing connection when a name is used twice, which would cut off the store under test.
    const QString name = QStringLiteral("engine-test-") + QUuid::createUuid().toString();
    // Stays false when the file cannot be opened or the statement fails, so callers wrap the call
    // in ASSERT_TRUE to stop before testing against an unprepared store.
    bool ok = false;
    {
        // The database handle and the query live in this inner block because Qt wants both
        // destroyed before removeDatabase; otherwise it warns that the connection is still in use.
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

// Returns the first row with exactly this bundle identifier, or nullptr. A failed fetch is read as
// an empty list, so nullptr does not tell a missing rule from an unreadable table.
std::shared_ptr<AppClassification> storedAppRule(ModelContext& context, const QString& bundleIdentifier)
{
    for (const auto& row :
        context.fetchAll<AppClassification>().value_or(std::vector<std::shared_ptr<AppClassification>> {})) {
        if (row->bundleIdentifier() == bundleIdentifier)
            return row;
    }
    return nullptr;
}

// Picks the segment with the latest start, which in a running session is the open one. Order in
// segments() does not matter; of two equal starts the first met wins, and a session without
// segments gives nullptr.
std::shared_ptr<ActivitySegment> latestSegment(const StudySession& session)
{
    std::shared_ptr<ActivitySegment> latest;
    for (const auto& s : session.segments()) {
        if (!latest || s->startDate() > latest->startDate())
            latest = s;
    }
    return latest;
}

// Decodes the checkpoint file itself and not the manager's memory of it. A missing or unreadable
// file records a failure and yields a default checkpoint, so the caller's comparison still runs
// without touching an empty optional.
ActiveSessionCheckpoint checkpointOnDisk(const EngineHarness& h)
{
    const auto decoded = checkpointCodec::decode(qmtest::readAll(h.fileCheckpoints.filePath()));
    EXPECT_TRUE(decoded);
    return decoded.value_or(ActiveSessionCheckpoint {});
}

// ---- construction and published state -------------------------------------

TEST(SessionManagerConstructionTest, PublishesItsInitialStateWithTheFrontmostApplication)
{
    EngineHarness h;
    ASSERT_TRUE(h.context);
    auto& m = h.build();
    EXPECT_EQ(m.activeSession(), nullptr);
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Pages"));
    EXPECT_EQ(m.currentBundleIdentifier(), QStringLiteral("com.apple.iWork.Pages"));
    // Nothing is stored for Pages here, since a first launch adds just the app's own rule, so
    // focused comes from a default and not from a row.
    EXPECT_EQ(m.currentClassification(), AC::focused);
    EXPECT_FALSE(m.currentIsInactive());
    EXPECT_EQ(m.currentPauseDuration(), 0.0);
    EXPECT_EQ(m.lastError(), std::nullopt);
    EXPECT_FALSE(m.canUndoSessionDeletion());
    EXPECT_EQ(m.sessionDeletionUndoDescription(), std::nullopt);
    EXPECT_FALSE(m.localPDFFilenameLabelsEnabled());
    EXPECT_EQ(m.pendingRecoverySession(), nullptr);
    EXPECT_EQ(m.pendingRecoverySummary(), std::nullopt);
    EXPECT_EQ(m.pendingPostSession(), nullptr);
    EXPECT_FALSE(m.pendingPostSessionAllowsCelebration());
    EXPECT_TRUE(m.pendingPostSessionPersonalBests().empty());
    EXPECT_EQ(m.pendingNoInputPrompt(), std::nullopt);
    EXPECT_EQ(m.lastStudyStateEdit(), std::nullopt);
    EXPECT_EQ(m.ownBundleIdentifier(), QStringLiteral("com.quellmarch.Quellmarch"));

    // Browser tracking heard the file-label switch and the frontmost
    // application; with no session it reports nothing.
    EXPECT_EQ(h.browser.calls(),
        (QStringList {
            QStringLiteral("setFilenameLabelsEnabled"), QStringLiteral("updateFrontmostApplication")}));
    EXPECT_EQ(h.browser.frontmostBundleIdentifier(), QStringLiteral("com.apple.iWork.Pages"));
    EXPECT_FALSE(h.browser.isInactive());
    EXPECT_EQ(h.browser.filenameLabelsEnabled(), false);
    EXPECT_EQ(h.browser.currentResolution(), BrowserActivityResolution::sessionNotRunning());

    // No session is active, so the launch save wrote no checkpoint.
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    // The rows staged during launch, the app's own rule and the PDF preferences, have been saved
    // by the time the constructor returns.
    EXPECT_FALSE(h.context->hasChanges());
}

// A missing name is replaced by a placeholder text, while a missing bundle identifier stays empty
// in the published state and in what browser tracking hears. With no rule to match, the three rows
// come out unclassified.
TEST(SessionManagerConstructionTest, TheFrontmostApplicationWhenTheSystemNamesNone)
{
    struct Row
    {
        const char* name;
        std::optional<platform::FrontmostApplication> frontmost;
        QString expectedName;
        QString expectedBundle;
    };
    const Row rows[] = {
        {"no frontmost application", std::nullopt, QStringLiteral("Unknown application"), QString()},
        {"one without a name",
            platform::FrontmostApplication {QString(), QStringLiteral("org.example.Tool"), QString(), 0},
            QStringLiteral("Unknown application"), QStringLiteral("org.example.Tool")},
        {"one without a bundle identifier",
            platform::FrontmostApplication {QStringLiteral("Tool"), QString(), QString(), 0},
            QStringLiteral("Tool"), QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        // The harness starts with Pages in front, so it is cleared first; otherwise the row
        // without an application would still report Pages.
        h.frontmost.clear();
        if (row.frontmost)
            h.frontmost.activate(*row.frontmost);
        auto& m = h.build();
        EXPECT_EQ(m.currentApplicationName(), row.expectedName);
        EXPECT_EQ(m.currentBundleIdentifier(), row.expectedBundle);
        EXPECT_EQ(m.currentClassification(), AC::unclassified);
        EXPECT_EQ(h.browser.frontmostBundleIdentifier(), row.expectedBundle);
    }
}

// A frontmost-application provider that says when it is read.
class RecordingFrontmost final : public platform::FrontmostApplicationProviding
{
public:
    bool isAvailable() const override { return true; }
    std::optional<platform::FrontmostApplication> frontmostApplication() const override
    {
        // Runs before the value is handed back, so the checks in the callback see the state at the
        // very moment the manager asks. An unset callback is skipped.
        if (onRead)
            onRead();
        return platform::FrontmostApplication {
            QStringLiteral("Xcode"), QStringLiteral("com.apple.dt.Xcode"), QString(), 0};
    }
    std::function<void()> onRead;
};

// The order is observed from two hooks, the save and the reading of the frontmost application.
// Each logs its name and checks which side effects exist so far: at the save the revision key is
// still missing, at the reading it is 1.
TEST(SessionManagerConstructionTest, RunsItsStartUpStepsInOrder)
{
    EngineHarness h;
    // A stored session whose totals are out of date, for the totals refresh.
    auto session = insertRunningSession(*h.context, wallAt(0), 4);
    session->setStatus(StudySessionStatus::completed);
    session->setEndDate(wallAt(40));
    // Deliberately wrong: the four segments of 10 s add up to 40 s, so a stored 40 at the end can
    // only come from the recalculation.
    session->setFocusedDuration(0);
    // Saved directly through the context before saveOperation is set, so this save does not appear
    // in the log.
    ASSERT_TRUE(h.context->save());

    QStringList log;
    h.saveOperation = [&](ModelContext& context) {
        log << QStringLiteral("save");
        // The rules were loaded and the app's own rule and the PDF
        // preferences are staged; nothing later has run yet.
        EXPECT_TRUE(context.hasChanges());
        EXPECT_EQ(h.browser.calls(), QStringList {QStringLiteral("setFilenameLabelsEnabled")});
        EXPECT_FALSE(h.defaults.contains(revisionKey));
        return saveModelContext(context);
    };
    RecordingFrontmost frontmost;
    frontmost.onRead = [&] {
        log << QStringLiteral("frontmost");
        // After the totals refresh, before browser tracking hears of it.
        EXPECT_EQ(h.defaults.integerValue(revisionKey), 1);
        EXPECT_EQ(h.browser.calls(), QStringList {QStringLiteral("setFilenameLabelsEnabled")});
    };
    // Has to be set before build(), because the manager reads the frontmost application while it
    // is being constructed.
    h.frontmostOverride = &frontmost;
    auto& m = h.build();

    // One save, although the totals were rewritten too: the refresh does not go through
    // saveOperation, so counting calls there says nothing about it.
    EXPECT_EQ(log, (QStringList {QStringLiteral("save"), QStringLiteral("frontmost")}));
    EXPECT_EQ(h.browser.calls(),
        (QStringList {
            QStringLiteral("setFilenameLabelsEnabled"), QStringLiteral("updateFrontmostApplication")}));
    EXPECT_EQ(h.browser.frontmostBundleIdentifier(), QStringLiteral("com.apple.dt.Xcode"));
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Xcode"));
    EXPECT_TRUE(m.isOnboardingPresented());
    // The refresh stored the totals the calculation gives.
    auto stored = h.reopen()->session(session->id());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->focusedDuration(), 40.0);
    EXPECT_EQ(m.lastError(), std::nullopt);
}

// The table is dropped after the harness opened the store and before the manager is built, so the
// load of the website rules fails while the app rules, the preferences and the launch save still
// have their tables.
TEST(SessionManagerConstructionTest, AFailingStepLeavesItsSentenceAndTheOthersStillRun)
{
    EngineHarness h;
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("DROP TABLE WebsiteClassification")));
    auto& m = h.build();
    EXPECT_EQ(m.lastError(), QStringLiteral("Saved website classifications could not be loaded."));
    // The later steps ran all the same, and the sentence holds the totals'
    // revision back for the next launch.
    EXPECT_TRUE(storedAppRule(*h.reopen(), QStringLiteral("com.quellmarch.Quellmarch")));
    EXPECT_FALSE(h.defaults.contains(revisionKey));
    EXPECT_EQ(m.currentApplicationName(), QStringLiteral("Pages"));
    EXPECT_EQ(h.browser.frontmostBundleIdentifier(), QStringLiteral("com.apple.iWork.Pages"));
    EXPECT_TRUE(m.isOnboardingPresented());
}

// Completed versions from 1 upwards count as done: 0 asks for the assistant, while 1 and the
// higher 3 do not. A harness per round gives each version a launch of its own.
TEST(SessionManagerConstructionTest, TheSetupAssistantIsRequestedUntilItWasCompleted)
{
    for (const qint64 version : {0, 1, 3}) {
        EngineHarness h;
        h.preferences.setOnboardingCompletedVersion(version);
        EXPECT_EQ(h.build().isOnboardingPresented(), version < 1) << version;
    }
}

TEST(SessionManagerConstructionTest, AFirstLaunchStoresThePDFPreferencesAndTheAppsOwnRule)
{
    EngineHarness h;
    // Fixes the wall clock before the launch, so that the update time written to the new rule can
    // be compared exactly.
    h.wall.setNow(wallAt(120));
    h.build();
    auto stored = h.reopen();
    const auto preferences = stored->fetchAll<LocalPDFPreferences>();
    ASSERT_TRUE(preferences);
    ASSERT_EQ(preferences->size(), 1u);
    EXPECT_EQ(preferences->front()->id(), QStringLiteral("default"));
    EXPECT_FALSE(preferences->front()->filenameLabelsEnabled());
    EXPECT_EQ(preferences->front()->defaultClassification(), AC::unclassified);
    const auto own = storedAppRule(*stored, QStringLiteral("com.quellmarch.Quellmarch"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->applicationName(), QStringLiteral("Vantorelle"));
    EXPECT_EQ(own->classification(), AC::ignored);
    EXPECT_EQ(own->updatedAt(), wallAt(120));

    // A second launch adds nothing.
    h.manager.reset();
    h.build();
    EXPECT_EQ(h.reopen()->fetchAll<LocalPDFPreferences>()->size(), 1u);
    EXPECT_EQ(h.reopen()->fetchAll<AppClassification>()->size(), 1u);
}

// The launch adds its own rule just when no row exists for that identifier, so a row the user
// wrote keeps its classification and name. The lookup answers ignored regardless, because the
// manager's own identifier outranks the stored rules.
TEST(SessionManagerConstructionTest, TheUsersRuleForTheAppItselfSurvivesEveryLaunch)
{
    EngineHarness h;
    h.context->insert(std::make_shared<AppClassification>(
        QStringLiteral("com.quellmarch.Quellmarch"), QStringLiteral("My tracker"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    const auto own = storedAppRule(*h.reopen(), QStringLiteral("com.quellmarch.Quellmarch"));
    ASSERT_TRUE(own);
    EXPECT_EQ(own->classification(), AC::focused);
    EXPECT_EQ(own->applicationName(), QStringLiteral("My tracker"));
    // The app is ignored all the same.
    EXPECT_EQ(Access::classificationForApplication(m, QStringLiteral("com.quellmarch.Quellmarch"), QString()),
        AC::ignored);
}

// A program whose desktop entry gives it another identifier than its window
// does: the student's rule written under the entry's keeps applying to it.
TEST(SessionManagerConstructionTest, ARuleUnderTheEntrysIdentifierClassifiesTheProgramInFront)
{
    EngineHarness h;
    h.context->insert(std::make_shared<AppClassification>(
        QStringLiteral("pocketcalc"), QStringLiteral("Pocket Calculator"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    platform::FrontmostApplication calculator;
    // The window reports xcalc and the desktop entry pocketcalc; the stored rule uses the second.
    // If both identifiers were equal, the test could not tell the fallback from a direct match.
    calculator.name = QStringLiteral("Pocket Calculator");
    calculator.bundleIdentifier = QStringLiteral("xcalc");
    calculator.desktopEntryId = QStringLiteral("pocketcalc");
    calculator.entryBundleIdentifier = QStringLiteral("pocketcalc");
    h.frontmost.activate(calculator);
    auto& m = h.build();
    // The call passes just the window's identifier and name. The link to pocketcalc was learnt
    // from the frontmost application during launch.
    EXPECT_EQ(Access::classificationForApplication(m, QStringLiteral("xcalc"), calculator.name), AC::focused);
    // Only the program that answers to it.
    EXPECT_EQ(Access::classificationForApplication(m, QStringLiteral("xterm"), QStringLiteral("XTerm")),
        AC::unclassified);
    // A rule under its own identifier comes first.
    Access::setApplicationClassification(m, QStringLiteral("xcalc"), calculator.name, AC::distracting, false);
    // Two rules fit now, focused under pocketcalc and distracting under xcalc; the entry's rule is
    // a fallback and gives way to the direct one.
    EXPECT_EQ(
        Access::classificationForApplication(m, QStringLiteral("xcalc"), calculator.name), AC::distracting);
}

TEST(SessionManagerConstructionTest, AGivenOwnBundleIdentifierIsTheOneClassifiedAsTheApp)
{
    EngineHarness h;
    h.ownBundleIdentifier = QStringLiteral("org.example.QuellmarchDevelopment");
    auto& m = h.build();
    EXPECT_EQ(m.ownBundleIdentifier(), QStringLiteral("org.example.QuellmarchDevelopment"));
    // The launch writes its rule under the identifier it was given and leaves none under the
    // default one, which would otherwise stay behind as a rule for a different program.
    EXPECT_TRUE(storedAppRule(*h.reopen(), QStringLiteral("org.example.QuellmarchDevelopment")));
    EXPECT_FALSE(storedAppRule(*h.reopen(), QStringLiteral("com.quellmarch.Quellmarch")));
}

TEST(SessionManagerConstructionTest, WithSeveralPDFPreferencesRowsTheFirstIsUsedAndNoneRemoved)
{
    EngineHarness h;
    h.context->insert(std::make_shared<LocalPDFPreferences>(QStringLiteral("default"), true, AC::focused));
    // The rows disagree on the label switch, so a published true shows that the one with the id
    // default was taken.
    h.context->insert(std::make_shared<LocalPDFPreferences>(QStringLiteral("other"), false, AC::neutral));
    ASSERT_TRUE(h.context->save());
    auto& m = h.build();
    EXPECT_TRUE(m.localPDFFilenameLabelsEnabled());
    EXPECT_EQ(h.browser.filenameLabelsEnabled(), true);
    ASSERT_TRUE(Access::localPDFPreferences(m));
    EXPECT_EQ(Access::localPDFPreferences(m)->id(), QStringLiteral("default"));
    EXPECT_EQ(h.reopen()->fetchAll<LocalPDFPreferences>()->size(), 2u);
}

// ---- the derived totals' revision -----------------------------------------

TEST(SessionManagerConstructionTest, StoredTotalsAreRefreshedOnceWhenTheirRevisionIsOld)
{
    struct Row
    {
        // Each row gives the revision before launch, whether the launch save fails, and what is
        // expected of the totals and of the key afterwards. An empty optional means that the key
        // is absent.
        const char* name;
        std::optional<qint64> revision;
        bool failingLaunchSave;
        bool recalculated;
        std::optional<qint64> revisionAfter;
    };
    // A missing revision or one below 1 leads to a refresh and is then raised to 1. From 1 upwards
    // the totals are left alone, and a newer 2 is not lowered.
    const Row rows[] = {
        {"missing", std::nullopt, false, true, 1},
        {"zero", 0, false, true, 1},
        {"current", 1, false, false, 1},
        {"newer", 2, false, false, 2},
        // An error from an earlier step keeps the key for the next launch.
        {"zero after a failed launch save", 0, true, true, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EngineHarness h;
        auto session = insertRunningSession(*h.context, wallAt(0), 3);
        session->setStatus(StudySessionStatus::completed);
        session->setEndDate(wallAt(30));
        // The three segments give 30 s, so 5 cannot be a calculated result: finding 5 afterwards
        // means the totals were left alone, finding 30 means they were recalculated.
        session->setFocusedDuration(5);
        ASSERT_TRUE(h.context->save());
        if (row.revision)
            h.defaults.setInteger(revisionKey, *row.revision);
        // The launch save fails here, yet the refresh still writes 30 to the store, because it
        // does not use this operation. Just the key is held back at 0, so the next launch repeats
        // the work.
        if (row.failingLaunchSave) {
            h.saveOperation = [](ModelContext&) {
                return Result<void, StoreSaveFailure>(
                    StoreSaveFailure {QStringLiteral("disk I/O error"), false});
            };
        }
        h.build();
        EXPECT_EQ(h.defaults.integerValue(revisionKey), row.revisionAfter);
        EXPECT_EQ(h.reopen()->session(session->id())->focusedDuration(), row.recalculated ? 30.0 : 5.0);
    }
}

// An empty store must still get its revision recorded, or later launches would go on treating its
// totals as out of date.
TEST(SessionManagerConstructionTest, WithNoSessionsTheRevisionIsRecordedAndNothingElseSaved)
{
    EngineHarness h;
    int saves = 0;
    h.saveOperation = [&](ModelContext& context) {
        ++saves;
        return saveModelContext(context);
    };
    auto& m = h.build();
    EXPECT_EQ(h.defaults.integerValue(revisionKey), 1);
    // The one save stores the rows staged by the launch itself, the app's own rule and the PDF
    // preferences.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(m.lastError(), std::nullopt);
}

// ---- the save point -------------------------------------------------------

class SessionManagerPersistTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.context);
        // Switched on by a test; building the manager again over the running
        // session would recover it as a launch does.
        h.saveOperation = [this](ModelContext& context) {
            // A locked database is a passing condition: a failure of this kind leaves the changes
            // staged for the next attempt, unlike a trigger's refusal in the tests below, after
            // which the refused change is dropped.
            if (failSaves)
                return Result<void, StoreSaveFailure>(
                    StoreSaveFailure {QStringLiteral("database is locked"), false});
            return saveModelContext(context);
        };
        // Built while the store holds no session. The running one is inserted, saved through the
        // context and handed over afterwards, which gives a live session without a recovery.
        h.build();
        session = insertRunningSession(*h.context, wallAt(0), 3);
        ASSERT_TRUE(h.context->save());
        Access::setActiveSession(m(), session);
    }
    SessionManager& m() { return *h.manager; }

    EngineHarness h;
    std::shared_ptr<StudySession> session;
    // Read by the save operation at the time of each save, so a test can switch failures on and
    // off without building the manager again.
    bool failSaves = false;
};

// The checkpoint must not run ahead of the store, so even a forced write is skipped when the save
// fails. The boundary flag and the staged timer survive, which lets the next save catch up.
TEST_F(SessionManagerPersistTest, AFailedSaveSetsTheSentenceWritesNoCheckpointAndKeepsTheChanges)
{
    failSaves = true;
    session->setTimerDuration(75);
    Access::checkpoint(m()).setBoundaryPending(true);

    EXPECT_FALSE(Access::persist(m(), CheckpointWriteMode::force));
    EXPECT_EQ(m().lastError(), QStringLiteral("Study activity could not be saved: database is locked"));
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    EXPECT_TRUE(h.context->hasChanges());
    EXPECT_TRUE(Access::checkpoint(m()).boundaryPending());
    // The reopened store still has the timer from SetUp, 3 segments of 10 s, and not the 75 that
    // is staged in memory.
    EXPECT_EQ(h.reopen()->session(session->id())->timerDuration(), 30.0);

    // The next save that works writes what was staged, and the checkpoint;
    // the earlier sentence stays for the banner.
    failSaves = false;
    // Asking for a write when due is enough here: no checkpoint has been written yet and a
    // boundary is still pending.
    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::due));
    EXPECT_EQ(h.reopen()->session(session->id())->timerDuration(), 75.0);
    EXPECT_EQ(checkpointOnDisk(h).confirmedDuration, 75.0);
    EXPECT_EQ(m().lastError(), QStringLiteral("Study activity could not be saved: database is locked"));
}

// One staged row can never be stored while the trigger exists, so keeping it would block later
// saves together with the activity. persist gives up that row, stores the recorded activity and
// returns true, while the sentence still tells the user that something was lost.
TEST_F(SessionManagerPersistTest, AChangeTheStoreRefusesForGoodIsDroppedAndTheRecordedActivityKept)
{
    // A trigger belongs to the database file, so it also applies to the store's own connection.
    // Limiting it to one hostname leaves other website rules storable.
    ASSERT_TRUE(runSql(h.storePath(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON WebsiteClassification "
                       "WHEN NEW.hostname = 'refused.example' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END")));
    // Activity recorded since the last save: the open segment grew, the
    // next one opened, an old one was removed, the timer moved on.
    auto open = latestSegment(*session);
    // The segments run 0 to 10, 10 to 20 and 20 to 30 s. The last one now reaches 20 + 25 = 45 s,
    // and its end and duration are set together so that they agree.
    open->setEndDate(open->startDate().addingSeconds(25));
    open->setDuration(25);
    ActivitySegment::Fields next;
    next.id = QUuid::createUuid();
    // Starts where the open segment ends, at 45 s, and lasts 3 s. The timeline then reaches 48 s,
    // the value the timer is given below.
    next.startDate = open->endDate();
    next.endDate = next.startDate.addingSeconds(3);
    next.duration = 3;
    next.applicationName = QStringLiteral("Mail");
    next.bundleIdentifier = QStringLiteral("com.apple.mail");
    next.classificationRawValue = QStringLiteral("neutral");
    auto added = std::make_shared<ActivitySegment>(next);
    // Linking the segment to the session is enough to have it stored; it is not inserted into the
    // context by itself.
    added->setSession(session);
    std::shared_ptr<ActivitySegment> removed;
    // Takes one of the two older closed segments. The open one and the new one are skipped because
    // the later checks need them.
    for (const auto& s : session->segments()) {
        if (s != open && s != added) {
            removed = s;
            break;
        }
    }
    h.context->remove(removed);
    session->setTimerDuration(48);
    QSet<QUuid> recorded;
    for (const auto& s : session->segments())
        recorded.insert(s->id());
    // Three from SetUp, plus the new one, minus the removed one. This guards the setup: without it
    // the comparison of ids below could pass on a set that lacks a change.
    ASSERT_EQ(recorded.size(), 3);
    ASSERT_TRUE(recorded.contains(added->id()));
    // ... and, staged with it, a change the store refuses.
    Access::setWebsiteClassification(m(), QStringLiteral("refused.example"), AC::distracting);
    // The rule is in the cache before it is stored, so the unclassified answer after the save
    // shows that it was taken out again and not merely never added.
    EXPECT_EQ(Access::classificationForWebsite(m(), QStringLiteral("refused.example"), std::nullopt),
        AC::distracting);

    // True means that the activity reached the store, not that everything staged did; the loss of
    // the rule shows in lastError alone.
    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::due));
    ASSERT_TRUE(m().lastError());
    EXPECT_TRUE(m().lastError()->startsWith(QStringLiteral("Study activity could not be saved: ")));
    EXPECT_TRUE(m().lastError()->contains(QStringLiteral("refused by the store")))
        << m().lastError()->toStdString();
    EXPECT_FALSE(h.context->hasChanges());

    // The activity is in the store; the refused rule is neither stored nor cached.
    auto stored = h.reopen();
    auto again = stored->session(session->id());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->timerDuration(), 48.0);
    QSet<QUuid> ids;
    for (const auto& s : again->segments()) {
        ids.insert(s->id());
        if (s->id() == open->id()) {
            EXPECT_EQ(s->duration(), 25.0);
        }
    }
    // Equal sets prove several things at once: the new segment was inserted, the removed one is
    // gone, and the open one was found, so the duration check inside the loop really ran.
    EXPECT_EQ(ids, recorded);
    EXPECT_EQ(stored->fetchAll<WebsiteClassification>()->size(), 0u);
    EXPECT_EQ(Access::classificationForWebsite(m(), QStringLiteral("refused.example"), std::nullopt),
        AC::unclassified);
    // The store holds the activity, so the checkpoint follows it.
    EXPECT_EQ(checkpointOnDisk(h).confirmedDuration, 48.0);

    // Later saves are not held up by the dropped change.
    const QString sentence = *m().lastError();
    session->setTimerDuration(60);
    // The trigger is still in place. This save works because the refused rule is no longer staged,
    // and the earlier sentence is not cleared by the success.
    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::due));
    EXPECT_EQ(h.reopen()->session(session->id())->timerDuration(), 60.0);
    EXPECT_EQ(m().lastError(), sentence);
}

// Here the session and its segments are themselves new rows, so dropping the refused change must
// not drop unsaved insertions belonging to the active session.
TEST_F(SessionManagerPersistTest, ANewSessionIsKeptWhenAChangeBesideItIsRefused)
{
    // The trigger watches updates, because the app's own rule was already inserted by the launch
    // in SetUp and changing it rewrites that row.
    ASSERT_TRUE(runSql(h.storePath(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON AppClassification "
                       "WHEN NEW.classificationRawValue = 'distracting' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END")));
    // A session that has never been saved, as at the start of a session.
    auto fresh = insertRunningSession(*h.context, wallAt(500), 2);
    Access::setActiveSession(m(), fresh);
    Access::setApplicationClassification(m(), QStringLiteral("com.quellmarch.Quellmarch"),
        QStringLiteral("Vantorelle"), AC::distracting, false);

    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::force));
    auto stored = h.reopen();
    auto again = stored->session(fresh->id());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->segments().size(), 2u);
    // The row still has the value the launch gave it, so the refused edit left no trace in the
    // store.
    EXPECT_EQ(
        storedAppRule(*stored, QStringLiteral("com.quellmarch.Quellmarch"))->classification(), AC::ignored);
    // The cache is read directly because the normal lookup answers ignored for the app's own
    // identifier whatever the cache holds, and would hide a leftover distracting.
    EXPECT_EQ(Access::rules(m()).applicationRules().value(QStringLiteral("com.quellmarch.Quellmarch")),
        AC::ignored);
    EXPECT_EQ(checkpointOnDisk(h).sessionID, fresh->id());
}

// With no active session there is no activity to rescue, so persist returns false, unlike the case
// with a running session. The refused row is dropped all the same, and the next rule can be
// stored.
TEST_F(SessionManagerPersistTest, WithoutAnActiveSessionARefusedChangeIsDroppedSoLaterSavesWork)
{
    Access::setActiveSession(m(), nullptr);
    ASSERT_TRUE(runSql(h.storePath(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON WebsiteClassification "
                       "WHEN NEW.hostname = 'refused.example' "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END")));
    Access::setWebsiteClassification(m(), QStringLiteral("refused.example"), AC::distracting);
    EXPECT_FALSE(Access::persist(m(), CheckpointWriteMode::due));
    EXPECT_TRUE(m().lastError()->contains(QStringLiteral("refused by the store")));
    EXPECT_FALSE(h.context->hasChanges());

    Access::setWebsiteClassification(m(), QStringLiteral("example.org"), AC::focused);
    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::due));
    // One row: the later example.org rule. The refused one did not come back with the second save.
    EXPECT_EQ(h.reopen()->fetchAll<WebsiteClassification>()->size(), 1u);
}

// Dropping a change is acceptable for a rule but would lose study time here. When the session row
// itself is refused, the changes stay staged, the value in memory is kept and no checkpoint is
// written.
TEST_F(SessionManagerPersistTest, WhenTheActivityItselfIsRefusedItStaysStaged)
{
    ASSERT_TRUE(runSql(h.storePath(),
        QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON StudySession WHEN NEW.timerDuration > 1000 "
                       "BEGIN SELECT RAISE(ABORT, 'refused by the store'); END")));
    // Above the trigger's limit of 1000, so the update is refused; the 30 stored by SetUp came
    // before the trigger existed.
    session->setTimerDuration(2000);
    EXPECT_FALSE(Access::persist(m(), CheckpointWriteMode::force));
    EXPECT_TRUE(m().lastError()->contains(QStringLiteral("refused by the store")));
    EXPECT_TRUE(h.context->hasChanges());
    EXPECT_EQ(session->timerDuration(), 2000.0);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
}

// ---- checkpoint save points -------------------------------------------------

class SessionManagerCheckpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Chosen before build(), which hands the manager its checkpoint storage. The memory
        // version counts writes and can be told to fail.
        h.useMemoryCheckpoints = true;
        h.build();
        session = insertRunningSession(*h.context, wallAt(0), 3);
        ASSERT_TRUE(h.context->save());
        Access::setActiveSession(m(), session);
    }
    SessionManager& m() { return *h.manager; }
    // Number of checkpoints that were stored. A failed write is not counted, as the test with
    // failing writes shows: its count goes from 1 to 2 across one failure and one success.
    int writes() const { return h.memoryCheckpoints.saveCount; }

    EngineHarness h;
    std::shared_ptr<StudySession> session;
};

// A due checkpoint is written when none exists, when 20 s have passed since the last one or when a
// boundary is pending. Mode force ignores the interval, and mode none writes nothing whatever is
// due.
TEST_F(SessionManagerCheckpointTest, WritesWhenDueAtOnceWhenForcedAndNeverWithNone)
{
    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::due)); // none written yet
    EXPECT_EQ(writes(), 1);
    h.monotonic.advance(19.9);
    Access::persist(m(), CheckpointWriteMode::due);
    EXPECT_EQ(writes(), 1);
    // 19.9 + 0.1 s brings the wait to the full interval, and reaching it exactly is enough.
    h.monotonic.advance(0.1);
    Access::persist(m(), CheckpointWriteMode::due);
    EXPECT_EQ(writes(), 2);
    h.monotonic.advance(1);
    Access::persist(m(), CheckpointWriteMode::force);
    EXPECT_EQ(writes(), 3);
    // Writing with none must leave this flag alone, so that the following due write still sees the
    // boundary.
    Access::checkpoint(m()).setBoundaryPending(true);
    Access::persist(m(), CheckpointWriteMode::none);
    EXPECT_EQ(writes(), 3);
    h.monotonic.advance(1);
    Access::persist(m(), CheckpointWriteMode::due); // a boundary is pending
    // Just 1 s has passed since the forced write, far less than the interval, so this write comes
    // from the pending boundary.
    EXPECT_EQ(writes(), 4);
    // A successful write settles the boundary, restarts the interval from the current monotonic
    // time and leaves the manager's known copy equal to the stored one.
    EXPECT_FALSE(Access::checkpoint(m()).boundaryPending());
    EXPECT_EQ(Access::checkpoint(m()).lastWriteMonotonic(), h.monotonic.now());
    EXPECT_EQ(Access::checkpoint(m()).knownCheckpoint(), h.memoryCheckpoints.checkpoint);
}

// A checkpoint describes a session that could be resumed. Paused still qualifies; a completed or
// interrupted session does not, even when the write is forced.
TEST_F(SessionManagerCheckpointTest, APausedSessionIsCheckpointedAsPausedAndAnInactiveOneNotAtAll)
{
    session->setStatus(StudySessionStatus::paused);
    Access::persist(m(), CheckpointWriteMode::force);
    ASSERT_TRUE(h.memoryCheckpoints.checkpoint);
    EXPECT_EQ(h.memoryCheckpoints.checkpoint->state, ActiveSessionCheckpointState::paused);

    for (const auto status : {StudySessionStatus::completed, StudySessionStatus::interrupted}) {
        session->setStatus(status);
        Access::persist(m(), CheckpointWriteMode::force);
        // The count stays at the single write made for the paused session, so neither ended status
        // added one.
        EXPECT_EQ(writes(), 1);
    }
    Access::setActiveSession(m(), nullptr);
    Access::persist(m(), CheckpointWriteMode::force);
    EXPECT_EQ(writes(), 1);
}

TEST_F(SessionManagerCheckpointTest, AFailedWriteStaysDueAndSaysSo)
{
    Access::persist(m(), CheckpointWriteMode::force);
    ASSERT_EQ(writes(), 1);
    // Kept from before the failure, to show that a failed attempt does not restart the interval.
    const double lastWrite = *Access::checkpoint(m()).lastWriteMonotonic();
    h.memoryCheckpoints.failWrites = true;
    Access::checkpoint(m()).setBoundaryPending(true);
    // Well inside the 20 s interval, so the attempt is caused by the boundary flag alone.
    h.monotonic.advance(2);
    // The store was saved: the save point succeeds whatever the checkpoint does.
    EXPECT_TRUE(Access::persist(m(), CheckpointWriteMode::due));
    EXPECT_EQ(m().lastError(),
        QStringLiteral(
            "The recovery checkpoint could not be saved. Persisted study activity remains available."));
    // Flag and time both stay as they were. Clearing the flag on failure would leave the boundary
    // unprotected until the interval ran out.
    EXPECT_TRUE(Access::checkpoint(m()).boundaryPending());
    EXPECT_EQ(Access::checkpoint(m()).lastWriteMonotonic(), lastWrite);

    h.memoryCheckpoints.failWrites = false;
    h.monotonic.advance(1);
    // Only 3 s after the last good write, this succeeds because the boundary is still pending.
    Access::persist(m(), CheckpointWriteMode::due);
    EXPECT_EQ(writes(), 2);
}

// Checks the checkpoint calculation apart from the timing of writes: makeCheckpoint is called
// directly with a session and a saving moment, so neither the clocks nor the checkpoint storage
// influence the figures.
TEST_F(SessionManagerCheckpointTest, TheCheckpointsFiguresAsATable)
{
    const Date start = session->startDate();
    struct Row
    {
        const char* name;
        std::function<void(StudySession&)> change;
        // Seconds from the session's start to the saving moment. A negative value places the
        // saving before the start, as after the wall clock was set back.
        double savingAfterStart;
        std::function<void(const ActiveSessionCheckpoint&)> check;
    };
    // Two sums recur in the rows. The expected end is the saving moment plus planned time less
    // timer, with nothing added when that is negative. The pause is the time since the start less
    // the timer, not below 0.
    const Row rows[] = {
        {"a timer session with planned time left",
            [](StudySession& s) {
                s.setPlannedDuration(1500);
                s.setTimerDuration(580);
            },
            600,
            [&](const ActiveSessionCheckpoint& c) {
                EXPECT_EQ(c.savedAt, start.addingSeconds(600));
                // Planned 1500 less 580 on the timer leaves 920 s, counted from the saving moment
                // at 600 s, which gives 1520 s after the start.
                EXPECT_EQ(c.expectedEndAt, start.addingSeconds(600 + 920));
                // 600 s have passed and the timer ran for 580 of them, so 20 s were pause.
                EXPECT_EQ(c.accumulatedPauseDuration, 20.0);
                EXPECT_EQ(c.confirmedDuration, 580.0);
                // The end of the third 10 s segment, not the saving moment: the timer does not
                // count as evidence of activity.
                EXPECT_EQ(c.lastConfirmedActivityAt, start.addingSeconds(30));
                EXPECT_EQ(c.lastPersistedSegmentBoundaryAt, start.addingSeconds(30));
            }},
        {"an open-ended session",
            [](StudySession& s) {
                s.setTimingModeStorage(QStringLiteral("open_ended"));
                // Without planned time there is nothing left to add, so the end falls on the
                // saving moment.
                s.setPlannedDuration(0);
            },
            600, [&](const ActiveSessionCheckpoint& c) { EXPECT_EQ(c.expectedEndAt, c.savedAt); }},
        {"a timer session past its planned time",
            [](StudySession& s) {
                // 20 planned less 30 on the timer would be -10 s. It counts as 0, so the expected
                // end never lies before the saving moment.
                s.setPlannedDuration(20);
                s.setTimerDuration(30);
            },
            600, [&](const ActiveSessionCheckpoint& c) { EXPECT_EQ(c.expectedEndAt, c.savedAt); }},
        {"activity stored after the saving moment is cut there", [](StudySession&) {}, 12,
            [&](const ActiveSessionCheckpoint& c) {
                // The stored segments reach 30 s, but activity cannot be confirmed later than the
                // checkpoint is saved, so 12 s is used.
                EXPECT_EQ(c.lastConfirmedActivityAt, start.addingSeconds(12));
                // 12 s passed less 30 s on the timer gives -18, which is held at 0.
                EXPECT_EQ(c.accumulatedPauseDuration, 0.0);
            }},
        {"a saving moment before the start", [](StudySession&) {}, -30,
            [&](const ActiveSessionCheckpoint& c) {
                // A saving moment 30 s before the start is raised to the start, and so is the last
                // activity, which keeps the checkpoint's dates in order.
                EXPECT_EQ(c.savedAt, start);
                EXPECT_EQ(c.lastConfirmedActivityAt, start);
                // The saving moment plus the planned time left (4 h less 30 s).
                EXPECT_EQ(c.expectedEndAt, start.addingSeconds(-30 + 4 * 3600 - 30));
            }},
        {"a version that cannot be resolved is written as 3",
            [](StudySession& s) { s.setCalculationVersionStorage(7); }, 600,
            [&](const ActiveSessionCheckpoint& c) { EXPECT_EQ(c.calculationVersion, 3); }},
        {"no stored version is version 1",
            [](StudySession& s) { s.setCalculationVersionStorage(std::nullopt); }, 600,
            [&](const ActiveSessionCheckpoint& c) { EXPECT_EQ(c.calculationVersion, 1); }},
        {"a template is named",
            [](StudySession& s) {
                s.setOriginatingTemplateIDStorage(
                    QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}")));
            },
            600,
            [&](const ActiveSessionCheckpoint& c) {
                EXPECT_EQ(c.templateID,
                    QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9}")));
            }},
        {"a non-finite timer counts as nothing", [](StudySession& s) { s.setTimerDuration(-5); }, 600,
            [&](const ActiveSessionCheckpoint& c) {
                // The timer is set to -5 here. It counts as 0, so the whole 600 s since the start
                // becomes pause and does not grow to 605.
                EXPECT_EQ(c.confirmedDuration, 0.0);
                EXPECT_EQ(c.accumulatedPauseDuration, 600.0);
            }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh session for each row, so that the changes of one row do not leak into the next.
        // The shared start lets the expectations be written as offsets.
        auto s = insertRunningSession(*h.context, start, 3);
        row.change(*s);
        const auto c = Access::makeCheckpoint(m(), *s, ActiveSessionCheckpointState::recording,
            TrackingInstant {start.addingSeconds(row.savingAfterStart), 5000});
        EXPECT_EQ(c.sessionID, s->id());
        EXPECT_EQ(c.startedAt, start);
        // Checked for every row: odd input such as a negative timer or an early saving moment must
        // still give a checkpoint that passes validation.
        EXPECT_TRUE(c.isValid());
        row.check(c);
    }
}

// With no segment to take a date from, both activity dates fall back to the session's start and
// not to the saving moment 300 s later, which would claim activity nobody recorded.
TEST_F(SessionManagerCheckpointTest, ASessionWithoutSegmentsWasLastActiveAtItsStart)
{
    auto empty = insertRunningSession(*h.context, wallAt(100), 0);
    const auto c = Access::makeCheckpoint(
        m(), *empty, ActiveSessionCheckpointState::recording, TrackingInstant {wallAt(400), 5000});
    EXPECT_EQ(c.lastConfirmedActivityAt, wallAt(100));
    EXPECT_EQ(c.lastPersistedSegmentBoundaryAt, wallAt(100));
}

// Removal by id compares it with the checkpoint's session, so finishing one session cannot delete
// the recovery data of another. Runs with the real file storage to see the file come and go.
TEST(SessionManagerCheckpointFileTest, RemovalLeavesAnotherSessionsCheckpoint)
{
    EngineHarness h;
    auto& m = h.build();
    auto session = insertRunningSession(*h.context, wallAt(0), 2);
    ASSERT_TRUE(h.context->save());
    Access::setActiveSession(m, session);
    ASSERT_TRUE(Access::persist(m, CheckpointWriteMode::force));
    ASSERT_TRUE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    // Readable and writable by the owner alone, since the checkpoint describes private activity;
    // the mask drops the bits for the file type.
    EXPECT_EQ(qmtest::modeOf(h.fileCheckpoints.filePath()) & 0777, 0600);

    Access::removeRecoveryCheckpoint(m, QUuid::createUuid());
    EXPECT_TRUE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    Access::removeRecoveryCheckpoint(m, session->id());
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
    // After the removal the manager forgets the copy and the write time too. Otherwise the next
    // due write would wait out an interval for a file that no longer exists.
    EXPECT_EQ(Access::checkpoint(m).knownCheckpoint(), std::nullopt);
    EXPECT_EQ(Access::checkpoint(m).lastWriteMonotonic(), std::nullopt);

    // Without an id whatever is stored goes.
    ASSERT_TRUE(Access::persist(m, CheckpointWriteMode::force));
    // Gives the manager a known checkpoint for another session while the file stays as it is, so a
    // comparison of ids could not match the active session.
    auto foreign = *Access::checkpoint(m).knownCheckpoint();
    foreign.sessionID = QUuid::createUuid();
    Access::checkpoint(m).adopt(foreign);
    Access::removeRecoveryCheckpoint(m, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(h.fileCheckpoints.filePath()));
}

// build() comes first and, having no session, writes no checkpoint, so the folder's path is still
// free to be taken by a plain file.
TEST(SessionManagerCheckpointFileTest, AFailedRemovalSaysItWillBeReconciledAtTheNextLaunch)
{
    EngineHarness h;
    auto& m = h.build();
    // A file where the folder should be: the path cannot even be looked at.
    ASSERT_TRUE(qmtest::writeAll(h.fileCheckpoints.rootPath(), "not a folder"));
    Access::removeRecoveryCheckpoint(m, std::nullopt);
    EXPECT_EQ(m.lastError(),
        QStringLiteral("The completed recovery checkpoint could not be removed. "
                       "It will be reconciled safely on the next launch."));
    // The failed removal leaves the obstacle as it was and does not clear the path by deleting
    // something that is not a checkpoint.
    EXPECT_EQ(qmtest::readAll(h.fileCheckpoints.rootPath()), QByteArray("not a folder"));
}

// ---- rules: caches, lookups and writers ----------------------------------

// Writing and loading the rules and their rows is tested with
// ClassificationRules itself (tests/records); here, what the manager does
// with them at launch and with their failures.

TEST(SessionManagerRulesTest, LoadsFillTheCachesFromTheStoredRows)
{
    // The rows are stored before the launch. Pages is given distracting, the opposite of its
    // default focused, so the result shows that the loaded rule is used and that it is loaded
    // before the frontmost application is classified.
    EngineHarness h;
    h.context->insert(std::make_shared<AppClassification>(
        QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("Pages"), AC::distracting, wallAt(0)));
    h.context->insert(
        std::make_shared<WebsiteClassification>(QStringLiteral("github.com"), AC::neutral, wallAt(0)));
    h.context->insert(std::make_shared<AppClassification>(
        QStringLiteral("org.example.Odd"), QStringLiteral("Odd"), AC::focused, wallAt(0)));
    ASSERT_TRUE(h.context->save());
    // The row is first saved with a valid value and then altered by SQL, because the typed
    // constructor offers no way to store an unknown text.
    ASSERT_TRUE(runSql(h.storePath(),
        QStringLiteral("UPDATE AppClassification SET classificationRawValue = 'brilliant' "
                       "WHERE bundleIdentifier = 'org.example.Odd'")));
    auto& m = h.build();
    // The current activity was classified by the loaded rule.
    EXPECT_EQ(m.currentClassification(), AC::distracting);
    EXPECT_EQ(Access::classificationForWebsite(m, QStringLiteral("github.com"), std::nullopt), AC::neutral);
    // An unknown stored text reads as unclassified.
    EXPECT_EQ(Access::classificationForApplication(m, QStringLiteral("org.example.Odd"), QString()),
        AC::unclassified);
}

// The caches are filled and saved first, then the tables disappear. Loads and writers that fail
// must leave the last known rules in force, as emptying the cache would suddenly turn classified
// activity into unclassified.
TEST(SessionManagerRulesTest, FailedFetchesLeaveTheCachesAndSayWhich)
{
    EngineHarness h;
    auto& m = h.build();
    Access::setApplicationClassification(
        m, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), AC::focused, false);
    Access::setWebsiteClassification(m, QStringLiteral("example.org"), AC::focused);
    // Stores both rules before the tables go, so that the caches hold saved values and no change
    // is left staged.
    ASSERT_TRUE(Access::persist(m, CheckpointWriteMode::due));
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("DROP TABLE AppClassification")));
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("DROP TABLE WebsiteClassification")));
    ASSERT_TRUE(runSql(h.storePath(), QStringLiteral("DROP TABLE LocalPDFPreferences")));

    Access::loadApplicationClassifications(m);
    EXPECT_EQ(m.lastError(), QStringLiteral("Saved app classifications could not be loaded."));
    // Still focused: a failed load does not replace the cache with an empty one.
    EXPECT_EQ(Access::classificationForApplication(m, QStringLiteral("org.example.Editor"), QString()),
        AC::focused);
    Access::loadWebsiteClassifications(m);
    EXPECT_EQ(m.lastError(), QStringLiteral("Saved website classifications could not be loaded."));
    EXPECT_EQ(Access::classificationForWebsite(m, QStringLiteral("example.org"), std::nullopt), AC::focused);

    Access::setApplicationClassification(
        m, QStringLiteral("org.example.Editor"), QStringLiteral("Editor"), AC::distracting, false);
    // The name stands between Unicode's left-to-right isolate and its closing mark, so a name in a
    // right-to-left script cannot rearrange the sentence around it.
    EXPECT_EQ(m.lastError(), QStringLiteral("The classification for \u2066Editor\u2069 could not be saved."));
    // The cache keeps the former value. Showing distracting here would promise a rule that the
    // store does not have.
    EXPECT_EQ(Access::classificationForApplication(m, QStringLiteral("org.example.Editor"), QString()),
        AC::focused);
    Access::setWebsiteClassification(m, QStringLiteral("example.org"), AC::distracting);
    EXPECT_EQ(
        m.lastError(), QStringLiteral("The classification for \u2066example.org\u2069 could not be saved."));
    EXPECT_EQ(Access::classificationForWebsite(m, QStringLiteral("example.org"), std::nullopt), AC::focused);

    // Forgets the calls made during launch, so the empty list below speaks for the failed load
    // alone.
    h.browser.clearCalls();
    Access::loadLocalPDFPreferences(m);
    EXPECT_EQ(m.lastError(), QStringLiteral("Local PDF preferences could not be loaded."));
    EXPECT_FALSE(m.localPDFFilenameLabelsEnabled());
    // Browser tracking is not told about the label switch after a failed load and keeps its
    // earlier setting.
    EXPECT_TRUE(h.browser.calls().isEmpty());
    // Preferences are still there for readers after the failure, but the object belongs to no
    // context, so a later save does not try to store it.
    ASSERT_TRUE(Access::localPDFPreferences(m));
    EXPECT_EQ(Access::localPDFPreferences(m)->modelContext(), nullptr);
}

// The answer depends on three things in turn: an open website or PDF activity is not the
// application, even in the same browser; otherwise the bundle identifiers must match; names are
// compared just when both identifiers are empty.
TEST(SessionManagerRulesTest, WhetherTheCurrentActivityIsAnApplicationAsATable)
{
    EngineHarness h;
    auto& m = h.build();
    ActivityState website;
    website.applicationName = QStringLiteral("Google Chrome");
    website.bundleIdentifier = QStringLiteral("com.google.Chrome");
    website.activitySource = ActivitySourceType::website;
    website.hostname = QStringLiteral("github.com");
    // Copies of the website state with another source. Browser, bundle identifier and hostname
    // stay equal, so the source alone decides these rows.
    ActivityState pdf = website;
    pdf.activitySource = ActivitySourceType::localPDF;
    ActivityState fallback = website;
    fallback.activitySource = ActivitySourceType::browserFallback;

    struct Row
    {
        const char* name;
        // The activity open on the timeline; with no value the timeline stays empty and the
        // published name and identifier decide.
        std::optional<ActivityState> open;
        QString currentName;
        QString currentBundle;
        QString askedBundle;
        QString askedName;
        bool expected;
    };
    const Row rows[] = {
        {"the same bundle identifier", std::nullopt, QStringLiteral("Pages"),
            QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("com.apple.iWork.Pages"),
            QStringLiteral("X"), true},
        {"another bundle identifier", std::nullopt, QStringLiteral("Pages"),
            QStringLiteral("com.apple.iWork.Pages"), QStringLiteral("com.apple.Notes"),
            QStringLiteral("Pages"), false},
        {"a website in the browser asked for", website, QStringLiteral("Google Chrome"),
            QStringLiteral("com.google.Chrome"), QStringLiteral("com.google.Chrome"),
            QStringLiteral("Google Chrome"), false},
        {"a PDF in the browser asked for", pdf, QStringLiteral("Google Chrome"),
            QStringLiteral("com.google.Chrome"), QStringLiteral("com.google.Chrome"),
            QStringLiteral("Google Chrome"), false},
        {"the browser itself", fallback, QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome"),
            QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"), true},
        {"names compared when neither has a bundle identifier", std::nullopt, QStringLiteral("Tool"),
            QString(), QString(), QStringLiteral("Tool"), true},
        {"another name", std::nullopt, QStringLiteral("Tool"), QString(), QString(), QStringLiteral("Other"),
            false},
        {"no name comparison when the current one has a bundle identifier", std::nullopt,
            QStringLiteral("Tool"), QStringLiteral("org.example.Tool"), QString(), QStringLiteral("Tool"),
            false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto& timeline = Access::timeline(m);
        // The manager is shared by the rows, so the activity opened by the previous row has to go
        // first.
        timeline.reset();
        if (row.open)
            timeline.begin(*row.open, TrackingInstant {wallAt(0), 1000});
        Access::updateCurrentActivity(m, row.currentName, row.currentBundle, false);
        EXPECT_EQ(Access::isCurrentApplicationActivity(m, row.askedBundle, row.askedName), row.expected);
    }
}

// The signals are sent without comparing old and new values. Observers must therefore expect
// repeats, and must not take a signal as proof that something changed.
TEST(SessionManagerRulesTest, PublishingTheCurrentActivityTellsObserversEveryTime)
{
    EngineHarness h;
    auto& m = h.build();
    int names = 0, bundles = 0, classes = 0, inactive = 0;
    // Connected after the launch, so the signals sent during construction are not counted.
    QObject::connect(&m, &SessionManager::currentApplicationNameChanged, [&] { ++names; });
    QObject::connect(&m, &SessionManager::currentBundleIdentifierChanged, [&] { ++bundles; });
    QObject::connect(&m, &SessionManager::currentClassificationChanged, [&] { ++classes; });
    QObject::connect(&m, &SessionManager::currentIsInactiveChanged, [&] { ++inactive; });
    Access::updateCurrentActivity(m, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), false);
    Access::updateCurrentActivity(m, QStringLiteral("Pages"), QStringLiteral("com.apple.iWork.Pages"), true);
    EXPECT_EQ(names, 2);
    EXPECT_EQ(bundles, 2);
    EXPECT_EQ(classes, 2);
    // The first call repeats the inactive state false and the second changes it to true; both are
    // announced.
    EXPECT_EQ(inactive, 2);
    EXPECT_TRUE(m.currentIsInactive());
}

} // namespace
