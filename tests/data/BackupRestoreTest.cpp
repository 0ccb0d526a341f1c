// Backups of a real store and restores into it: replacement after a safety
// backup, merge, and that a failure anywhere leaves the old history.

#include "app/data/QuellmarchBackupService.h"
#include "common/values/Uuid.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionDriving.h"
#include "tests/engine/SessionManagerTestAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace backuptest;
namespace svc = QuellmarchBackupService;

namespace {

// Drives backups and restores through a real store and session manager, and compares what is
// stored before and after. The usual path is storeHistory, then document, then throughFile, which
// gives a backup as a file would carry it; a test alters that backup and hands it to
// restoreReplacing or restoreMerging. The save operation and the writer of the safety backup are
// passed in, so a test can count them or make them fail. Results are checked both through the
// manager and through a reopened store, since memory and disk could differ after a failure.
class BackupRestore : public ::testing::Test
{
protected:
    enginetest::EngineHarness h;

    // Built on first use, so a test can store its history before the manager starts. Later calls
    // return the same manager, and with it the state of a running session or a pending undo.
    SessionManager& manager()
    {
        if (!h.manager)
            h.build();
        return *h.manager;
    }

    // The creation date is fixed, so two documents of the same history can be compared. A failure
    // is recorded and an empty document returned, because a fatal assertion cannot be used in a
    // function that returns a value.
    QuellmarchBackupDocument document()
    {
        auto d = svc::makeDocument(manager(), at(86400));
        EXPECT_TRUE(d.ok()) << (d ? "" : d.error().description().toStdString());
        return d ? *d : QuellmarchBackupDocument {};
    }

    // What a file holds once written and read back.
    QuellmarchBackupDocument throughFile(const QuellmarchBackupDocument& d)
    {
        // If encoding fails the error is recorded and empty bytes are decoded instead, so the
        // failed result is not dereferenced.
        auto bytes = svc::encodeVerified(d);
        EXPECT_TRUE(bytes.ok()) << (bytes ? "" : bytes.error().description().toStdString());
        auto read = svc::decode(bytes ? *bytes : QByteArray());
        return read ? *read : QuellmarchBackupDocument {};
    }

    // The folder is captured by value, since the returned function outlives the argument, which is
    // often a temporary. Its date matches the one the tests pass as the time of the restore.
    svc::PreRestoreBackupWriter writerInto(const QString& folder)
    {
        return [folder](const QuellmarchBackupDocument& d) {
            return svc::writePreRestoreBackup(d, folder, at(90000));
        };
    }

    // Hidden files are listed too, so a leftover with a leading dot and this extension would also
    // be counted.
    QStringList backupsIn(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.quellmarchbackup")}, QDir::Files | QDir::Hidden);
    }

    // Reads through a newly opened context, so changes that are only pending in the harness's own
    // context do not appear. A failed fetch makes value() throw, which fails the test.
    std::vector<QUuid> storedSessionIDs()
    {
        std::vector<QUuid> ids;
        auto reopened = h.reopen();
        const auto sessions = reopened->fetchSessions();
        for (const auto& s : sessions.value())
            ids.push_back(s->id());
        return ids;
    }

    // Two sessions with children of each kind and two rules, saved.
    void storeHistory(int firstID = 1)
    {
        // With firstID 1 the sessions are 1 and 11, the segments 2, 3 and 12, and the interval 4.
        // Both sessions refer to the same PDF identity, 999. Tests rely on these numbers, for
        // example when they expect a collision on 4.
        auto& c = *h.context;
        auto a = storeSession(c, firstID, 0, 600);
        storeSegment(a, firstID + 1, 0, 300);
        storeSegment(a, firstID + 2, 300, 600, QStringLiteral("unclassified"));
        storeInterval(a, firstID + 3, 100, 200);
        storeIdentity(a, fixedID(999), 10);
        auto b = storeSession(c, firstID + 10, 3600, 900, QStringLiteral("interrupted"));
        storeSegment(b, firstID + 11, 3600, 4500, QStringLiteral("distracting"));
        storeIdentity(b, fixedID(999), 3700);
        c.insert(std::make_shared<AppClassification>(QStringLiteral("com.apple.Notes"),
            QStringLiteral("Notes"), ActivityClassification::focused, at(0)));
        c.insert(std::make_shared<WebsiteClassification>(
            QStringLiteral("Example.org."), ActivityClassification::distracting, at(0)));
        ASSERT_TRUE(c.save());
    }
};

// Reports a failure without touching the context, so whatever the restore has changed there is
// still pending and has to be undone by the restore itself.
PersistenceSaveOperation failingSave()
{
    return [](ModelContext&) -> Result<void, StoreSaveFailure> {
        return StoreSaveFailure {QStringLiteral("disk full"), false};
    };
}

} // namespace

TEST_F(BackupRestore, ReplacingWithABackupOfTheSameHistoryReinsertsEveryIdentifierInOneSave)
{
    storeHistory();
    const auto before = document();
    qmtest::TemporaryFolder safety;
    int saves = 0;
    // Performs the real save and counts it. Deletions and insertions of the same identifiers have
    // to share one save, or a failure between two saves could leave the store without its history.
    const PersistenceSaveOperation countingSave = [&](ModelContext& c) {
        ++saves;
        return saveModelContext(c);
    };
    auto result = svc::restoreReplacing(
        throughFile(before), manager(), at(90000), countingSave, writerInto(safety.path()));
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    EXPECT_EQ(saves, 1);
    // The manager stored a rule for the app itself at start-up: three rules.
    EXPECT_EQ(*result, (BackupRestoreResult {2, 0, 3, 0}));
    EXPECT_EQ(backupsIn(safety.path()).size(), 1);
    auto after = document();
    // The creation date belongs to the backup and not to the history, so it is levelled before the
    // documents are compared.
    after.createdAt = before.createdAt;
    EXPECT_EQ(after, before);
    // Totals come from the restored activity, not zeros.
    auto stored = h.reopen()->session(fixedID(1));
    ASSERT_TRUE(stored);
    // The first session has a focused segment from 0 to 300 and an unclassified one from 300 to
    // 600, so only 300 seconds count as focused.
    EXPECT_DOUBLE_EQ(stored->focusedDuration(), 300.0);
}

TEST_F(BackupRestore, ReplacementStoresTheBackupsHistoryWithItsConversions)
{
    storeHistory();
    QuellmarchBackupDocument d = throughFile(document());
    // A session backed up while running, without an end and a timing mode.
    BackupSession running = d.sessions.at(0);
    running.id = fixedID(500);
    running.status = QStringLiteral("paused");
    running.endDate.reset();
    running.timingMode.reset();
    // Sixty seconds is less than the kept segment reaches, so the end expected below, 600, cannot
    // come from adding the timer duration to the start.
    running.timerDuration = 60;
    // Only the second segment is kept, the one from 300 to 600. It gets a new identifier and loses
    // its source, which must come back as "application".
    running.segments = {d.sessions.at(0).segments.at(1)};
    running.segments[0].id = fixedID(501);
    running.segments[0].activitySource.reset();
    running.confirmedNoInputIntervals = std::vector<BackupConfirmedInterval> {};
    running.localPDFIdentities.clear();
    d.sessions = {running};
    d.applicationRules.clear();
    d.preferences.appearance = QStringLiteral("dark");
    d.preferences.longSleep = 1800;
    // Set to true first, so that the false in the backup is a visible change.
    h.preferences.setRememberLastGoal(true);
    d.preferences.rememberGoal = false;

    qmtest::TemporaryFolder safety;
    auto result = svc::restoreReplacing(d, manager(), at(90000), saveModelContext, writerInto(safety.path()));
    ASSERT_TRUE(result.ok()) << result.error().description().toStdString();
    // One session is added, and one rule: the application rules were cleared, which leaves the
    // website rule.
    EXPECT_EQ(*result, (BackupRestoreResult {1, 0, 1, 0}));
    EXPECT_EQ(storedSessionIDs(), std::vector<QUuid> {fixedID(500)});
    auto reopened = h.reopen();
    auto s = reopened->session(fixedID(500));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->statusRawValue(), QStringLiteral("interrupted"));
    EXPECT_EQ(s->timingModeStorage(), QStringLiteral("timer"));
    // The end of a session that was running is where its record ends.
    EXPECT_EQ(s->endDate(), at(600));
    ASSERT_EQ(s->segments().size(), 1u);
    EXPECT_EQ(s->segments()[0]->activitySourceRawValue(), QStringLiteral("application"));
    // An empty and a null QString compare equal, so this accepts either form of having no notes.
    EXPECT_EQ(s->notesStorage(), QString());
    EXPECT_FALSE(s->originatingTemplateIDStorage());
    EXPECT_EQ(h.preferences.appearance(), QuellmarchAppearance::dark);
    EXPECT_EQ(h.preferences.longSleep(), LongSleepPreference::thirtyMinutes);
    EXPECT_FALSE(h.preferences.rememberLastGoal());
    // Replacing also removes the rule the manager stored for the app itself, as the backup has no
    // application rules.
    EXPECT_TRUE(reopened->fetchAll<AppClassification>()->empty());
    // Asks the running manager rather than the store, so the rules it answers from must have been
    // brought up to date by the restore.
    EXPECT_EQ(SessionManagerTestAccess::classificationForWebsite(
                  manager(), QStringLiteral("Example.org."), std::nullopt),
        ActivityClassification::distracting);
}

TEST_F(BackupRestore, AFailingSaveLeavesTheOldHistoryTheOldSettingsAndTheSafetyBackup)
{
    storeHistory();
    const auto before = document();
    QuellmarchBackupDocument other = throughFile(before);
    // The backup differs from the store in its sessions and in its appearance, so either one
    // slipping through the failed save would be noticed below.
    other.sessions.erase(other.sessions.begin());
    other.preferences.appearance = QStringLiteral("light");
    qmtest::TemporaryFolder safety;
    auto result
        = svc::restoreReplacing(other, manager(), at(90000), failingSave(), writerInto(safety.path()));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(
        result.error().description(), QStringLiteral("The study history could not be saved: disk full"));
    EXPECT_EQ(h.preferences.appearance(), QuellmarchAppearance::system);
    auto after = document();
    after.createdAt = before.createdAt;
    EXPECT_EQ(after, before);
    // The document above came through the running manager; this count comes from the store on
    // disk. Both must still show the old history.
    EXPECT_EQ(storedSessionIDs().size(), 2u);
    // The safety backup of this attempt stays, and restores the old history.
    const auto files = backupsIn(safety.path());
    ASSERT_EQ(files.size(), 1);
    auto report = svc::readBackup(QDir(safety.path()).filePath(files[0]));
    ASSERT_TRUE(report.ok());
    EXPECT_EQ(report->document.sessions.size(), 2u);
}

TEST_F(BackupRestore, AFailedSafetyBackupChangesNothing)
{
    storeHistory();
    const auto before = document();
    QuellmarchBackupDocument empty = throughFile(before);
    // With no sessions in the backup, a restore that went ahead would empty the store. The two
    // sessions found at the end show that it stopped before deleting.
    empty.sessions.clear();
    // A folder below a regular file cannot be created.
    qmtest::TemporaryFolder home;
    QFile blocker(home.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto result = svc::restoreReplacing(empty, manager(), at(90000), saveModelContext,
        writerInto(home.filePath(QStringLiteral("file/Backups"))));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().description(),
        QStringLiteral("Vantorelle could not create and verify the required pre-restore backup."));
    EXPECT_EQ(storedSessionIDs().size(), 2u);
}

TEST_F(BackupRestore, BothRestoresAndTheBackupAreRefusedDuringASession)
{
    storeHistory();
    // Taken before the session starts, because making a document is itself refused while one is
    // running.
    const auto d = throughFile(document());
    ASSERT_TRUE(manager().startSession(enginetest::timerRequest(1800)));
    const QString refusal
        = QStringLiteral("Finish the active session before creating or restoring a backup.");
    qmtest::TemporaryFolder safety;
    auto replaced
        = svc::restoreReplacing(d, manager(), at(90000), saveModelContext, writerInto(safety.path()));
    ASSERT_FALSE(replaced.ok());
    EXPECT_EQ(replaced.error().description(), refusal);
    // The refusal comes before the safety backup is written, so no file is left behind by a
    // restore that did not begin.
    EXPECT_TRUE(backupsIn(safety.path()).isEmpty());
    auto merged = svc::restoreMerging(d, manager());
    ASSERT_FALSE(merged.ok());
    EXPECT_EQ(merged.error().description(), refusal);
    auto made = svc::makeDocument(manager(), at(0));
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().description(), refusal);
}

TEST_F(BackupRestore, ARestoreEndsThePendingUndoAndForgetsTheUnclassifiedGroups)
{
    storeHistory();
    // Made before the extra session is stored, so session 100 is not part of the backup and must
    // be gone after the restore.
    const auto d = throughFile(document());
    // Sessions deleted just before the restore could otherwise be revived by
    // undo, and the groups would list activity of sessions that are gone.
    auto extra = storeSession(*h.context, 100, 10000, 600);
    storeSegment(extra, 101, 10000, 10600, QStringLiteral("unclassified"));
    ASSERT_TRUE(h.context->save());
    manager();
    // Deleting session 1 creates the pending undo. The backup holds that session, so it returns
    // through the restore and not through the undo.
    ASSERT_TRUE(manager().deleteSessions({h.context->session(fixedID(1))}));
    ASSERT_TRUE(manager().canUndoSessionDeletion());
    ASSERT_FALSE(manager().unclassifiedActivityGroups().empty());
    // Counting starts only now, after the deletion has sent its own notices. The whole restore
    // must be announced once.
    int changes = 0;
    QObject::connect(&manager(), &SessionManager::objectWillChange, [&] { ++changes; });

    qmtest::TemporaryFolder safety;
    QuellmarchBackupDocument withoutUnclassified = d;
    withoutUnclassified.sessions.resize(1);
    // Keeps the focused segment and drops the unclassified one, so a group found afterwards could
    // only be left over from the old history.
    withoutUnclassified.sessions[0].segments.resize(1);
    ASSERT_TRUE(svc::restoreReplacing(
        withoutUnclassified, manager(), at(90000), saveModelContext, writerInto(safety.path()))
                    .ok());
    EXPECT_FALSE(manager().canUndoSessionDeletion());
    EXPECT_FALSE(manager().undoSessionDeletion());
    EXPECT_TRUE(manager().unclassifiedActivityGroups().empty());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(storedSessionIDs(), std::vector<QUuid> {fixedID(1)});
}

TEST_F(BackupRestore, MergingAddsWhatIsNewCountsConflictsAndIsIdempotent)
{
    storeHistory(1);
    const auto first = throughFile(document());
    // Another store's history with a shared PDF, a rule in conflict, an equal rule and a new one.
    QuellmarchBackupDocument other = first;
    // New identifiers for sessions, segments and intervals make these count as unknown records.
    // The PDF identities keep theirs, so the added sessions share them with the stored ones.
    for (auto& s : other.sessions) {
        s.id = QUuid::createUuid();
        for (auto& g : s.segments)
            g.id = QUuid::createUuid();
        for (auto& c : *s.confirmedNoInputIntervals)
            c.id = QUuid::createUuid();
    }
    other.sessions.push_back(first.sessions.at(0)); // already stored: skipped with its records
    other.applicationRules.at(0).classification = QStringLiteral("distracting");
    // This identifier differs from the stored one only in case and is still a rule of its own, the
    // one rule this merge adds.
    other.applicationRules.push_back(
        {QStringLiteral("com.apple.notes"), QStringLiteral("notes"), QStringLiteral("neutral"), at(5)});
    other.preferences.appearance = QStringLiteral("dark");

    auto merged = svc::restoreMerging(other, manager());
    ASSERT_TRUE(merged.ok()) << merged.error().description().toStdString();
    // The numbers are sessions added, duplicates skipped, rules added and rule conflicts. Two
    // sessions have new identifiers, one is already stored, one rule is new and one disagrees with
    // the store.
    EXPECT_EQ(*merged, (BackupRestoreResult {2, 1, 1, 1}));
    EXPECT_EQ(storedSessionIDs().size(), 4u);
    EXPECT_EQ(h.preferences.appearance(), QuellmarchAppearance::dark);
    auto reopened = h.reopen();
    const auto rules = reopened->fetchAll<AppClassification>();
    for (const auto& r : rules.value()) {
        // The stored rule keeps its classification and its name; a merge does not let the backup
        // overrule it.
        if (r->bundleIdentifier() == u"com.apple.Notes") {
            EXPECT_EQ(r->classificationRawValue(), QStringLiteral("focused"));
            EXPECT_EQ(r->applicationName(), QStringLiteral("Notes"));
        }
    }
    const auto afterFirst = document();

    auto again = svc::restoreMerging(other, manager());
    ASSERT_TRUE(again.ok());
    // Now the three sessions are all stored and no rule is new. The conflict is counted again,
    // because the backup still disagrees with the rule that was kept.
    EXPECT_EQ(*again, (BackupRestoreResult {0, 3, 0, 1}));
    auto afterSecond = document();
    afterSecond.createdAt = afterFirst.createdAt;
    EXPECT_EQ(afterSecond, afterFirst);
}

TEST_F(BackupRestore, AMergeWhoseRecordCollidesWithAStoredOneAddsNothing)
{
    storeHistory(1);
    const auto first = throughFile(document());
    QuellmarchBackupDocument other = first;
    other.sessions.resize(1);
    other.sessions[0].id = QUuid::createUuid(); // a new session, but its segments are stored ones
    // The new rule and the dark appearance would be acceptable by themselves. They show whether a
    // merge that fails on its records still lets other parts through.
    other.applicationRules.push_back(
        {QStringLiteral("org.example.New"), QStringLiteral("New"), QStringLiteral("neutral"), at(5)});
    other.preferences.appearance = QStringLiteral("dark");
    auto merged = svc::restoreMerging(other, manager());
    ASSERT_FALSE(merged.ok());
    // Confirmed intervals are compared before segments.
    EXPECT_EQ(merged.error().description(),
        QStringLiteral("The backup contains a duplicate identifier: ") + uuid::toText(fixedID(4)) + u'.');
    EXPECT_EQ(storedSessionIDs().size(), 2u);
    EXPECT_EQ(h.reopen()->fetchAll<AppClassification>()->size(), first.applicationRules.size());
    EXPECT_EQ(h.preferences.appearance(), QuellmarchAppearance::system);

    // A failing save likewise leaves everything as it was.
    other.sessions[0].segments.clear();
    // Without segments and intervals nothing collides any more, so this merge gets as far as the
    // save and fails there.
    other.sessions[0].confirmedNoInputIntervals->clear();
    auto failed = svc::restoreMerging(other, manager(), failingSave());
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(storedSessionIDs().size(), 2u);
    EXPECT_EQ(h.preferences.appearance(), QuellmarchAppearance::system);
}

TEST_F(BackupRestore, MergingIntoAnEmptyStoreEqualsReplacing)
{
    storeHistory(1);
    const auto d = throughFile(document());
    // A second harness with its own store, in which the manager has saved only the rule for the
    // app itself. The backup holds an equal rule, so it causes no conflict.
    enginetest::EngineHarness other;
    other.build();
    auto merged = svc::restoreMerging(d, *other.manager);
    ASSERT_TRUE(merged.ok());
    EXPECT_EQ(merged->sessionsAdded, 2);
    EXPECT_EQ(merged->duplicatesSkipped, 0);
    EXPECT_EQ(merged->ruleConflicts, 0);
    // Uses the creation date of the backup, so the two documents can be compared whole.
    auto copy = svc::makeDocument(*other.manager, d.createdAt);
    ASSERT_TRUE(copy.ok());
    EXPECT_EQ(*copy, document());
}

// A program is one program under its window's identifier and its desktop
// entry's: a merge keeps the stored rule of the program whichever identifier
// the backup names it by, and counts a rule it leaves out for another
// classification as a conflict.
TEST_F(BackupRestore, MergingKeepsOneApplicationRuleForEachProgram)
{
    struct Row
    {
        const char* name;
        const char* backupIdentifier;
        const char* backupClassification;
        // Counts only the conflict of this row's own rule. The second pair of rules below adds one
        // more in every row.
        std::int64_t conflicts;
    };
    const Row rows[] = {
        {"the entry's identifier, another classification", "pocketcalc", "distracting", 1},
        {"the entry's identifier, the same classification", "pocketcalc", "focused", 0},
        {"the stored identifier itself, another classification", "XCalc", "neutral", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        enginetest::EngineHarness harness;
        // Tells the harness that the two identifiers name one program. The store then holds the
        // rule under XCalc only, while two of the rows name the program as pocketcalc.
        harness.identity.join(
            {QStringLiteral("pocketcalc"), QStringLiteral("XCalc")}, QStringLiteral("Pocket Calculator"));
        harness.build();
        harness.context->insert(std::make_shared<AppClassification>(QStringLiteral("XCalc"),
            QStringLiteral("Pocket Calculator"), ActivityClassification::focused, at(0)));
        ASSERT_TRUE(harness.context->save());

        // The fixture's own empty store only supplies a valid document with preferences; its rules
        // are cleared, so the backup holds just the three added here.
        QuellmarchBackupDocument backup = throughFile(document());
        backup.applicationRules.clear();
        backup.websiteRules.clear();
        backup.applicationRules.push_back({QString::fromLatin1(row.backupIdentifier),
            QStringLiteral("Pocket Calculator"), QString::fromLatin1(row.backupClassification), at(5)});
        // Another program of the backup, and the same program once more under
        // its other identifier: the first rule of a program in the backup is
        // the one added where the store has none.
        backup.applicationRules.push_back(
            {QStringLiteral("org.example.Notes"), QStringLiteral("Notes"), QStringLiteral("neutral"), at(5)});
        backup.applicationRules.push_back(
            {QStringLiteral("notes"), QStringLiteral("Notes"), QStringLiteral("distracting"), at(5)});
        harness.identity.join(
            {QStringLiteral("org.example.Notes"), QStringLiteral("notes")}, QStringLiteral("Notes"));

        auto merged = svc::restoreMerging(backup, *harness.manager);
        ASSERT_TRUE(merged.ok()) << merged.error().description().toStdString();
        EXPECT_EQ(merged->rulesAdded, 1);
        // The rule for "notes" comes after the one for the same program under org.example.Notes
        // and has another classification, so it is left out as a conflict. The first row therefore
        // gives 1 + 1 = 2, the second 0 + 1 = 1.
        EXPECT_EQ(merged->ruleConflicts, row.conflicts + 1);

        QHash<QString, QString> stored;
        const auto reopened = harness.reopen();
        const auto rules = reopened->fetchAll<AppClassification>();
        ASSERT_TRUE(rules);
        for (const auto& r : *rules)
            stored.insert(r->bundleIdentifier(), r->classificationRawValue());
        stored.remove(harness.manager->ownBundleIdentifier()); // the app's own, stored at launch
        // Comparing the whole table also shows that nothing was stored under pocketcalc or notes,
        // the other identifiers of these programs.
        EXPECT_EQ(stored,
            (QHash<QString, QString> {{QStringLiteral("XCalc"), QStringLiteral("focused")},
                {QStringLiteral("org.example.Notes"), QStringLiteral("neutral")}}));
        // Asked by the identifier that has no rule of its own, the manager must find the one
        // stored under XCalc.
        EXPECT_EQ(SessionManagerTestAccess::classificationForApplication(
                      *harness.manager, QStringLiteral("pocketcalc"), {}),
            ActivityClassification::focused);
    }
}
