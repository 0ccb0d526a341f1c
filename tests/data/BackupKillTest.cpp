// A restore killed with SIGKILL inside its save: the store that is opened
// again holds the old history or the new one, never a mix, and the safety
// backup written before the save stays.

#include "app/data/QuellmarchBackupService.h"
#include "tests/data/BackupStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

using namespace backuptest;
namespace svc = QuellmarchBackupService;

namespace {

// Runs a child program that restores a backup into a store and ends by SIGKILL, then judges what
// the store file holds afterwards. storeOldHistory writes the state before the restore, newHistory
// describes the state after it, and storedHistory sorts what it finds into old, fresh or mixed.
// Both histories have the same number of sessions and segments, so they are told apart by subject,
// identifier and application name. For each delay the test needs this order: a fresh folder, the
// old store, the child, the verdict on the store, and last the safety backup.
constexpr int sessionCount = 60;
constexpr int segmentsPerSession = 40;

// Half of the new history reuses the old identifiers, so the save deletes
// and inserts the same keys.
QUuid sessionID(bool isNew, int i)
{
    // For i below 30 both histories get the same identifier. From 30 on the new one is shifted: i
    // = 30 gives 30000 in the old history and 130000 in the new. Old numbers end at 59040, so the
    // shifted ones cannot meet them.
    return fixedID((isNew && i >= sessionCount / 2 ? 100000 : 0) + i * 1000);
}

void storeOldHistory(const QString& path)
{
    auto context = ModelContext::open(path);
    ASSERT_TRUE(context);
    for (int i = 0; i < sessionCount; ++i) {
        auto s = storeSession(*context, i * 1000, i * 10000.0, segmentsPerSession * 10.0);
        s->setSubject(QStringLiteral("old"));
        // Session i owns the numbers i * 1000 + 1 to i * 1000 + 40 for its segments, which stay
        // clear of the next session's own number. Forty segments of 10 seconds lie end to end and
        // fill the 400 seconds of the session.
        for (int k = 0; k < segmentsPerSession; ++k)
            storeSegment(s, i * 1000 + k + 1, i * 10000.0 + k * 10, i * 10000.0 + k * 10 + 10);
    }
    ASSERT_TRUE(context->save());
}

QuellmarchBackupDocument newHistory()
{
    QuellmarchBackupDocument d;
    d.appVersion = QStringLiteral("test");
    d.createdAt = at(0);
    d.preferences.appearance = QStringLiteral("dark");
    d.preferences.defaultDuration = 1500;
    d.preferences.inactivityThreshold = 90;
    d.preferences.longSleep = 600;
    for (int i = 0; i < sessionCount; ++i) {
        BackupSession s;
        s.id = sessionID(true, i);
        s.subject = QStringLiteral("new");
        s.status = QStringLiteral("completed");
        s.plannedDuration = 1800;
        // Starts lie 5 seconds later than in the old history, so even a session that keeps its
        // identifier has different contents.
        s.startDate = at(i * 10000.0 + 5);
        s.endDate = at(i * 10000.0 + 5 + segmentsPerSession * 10.0);
        s.timerDuration = segmentsPerSession * 10.0;
        // The list is present but empty, which is not the same as leaving the optional unset.
        s.confirmedNoInputIntervals = std::vector<BackupConfirmedInterval> {};
        for (int k = 0; k < segmentsPerSession; ++k) {
            BackupSegment g;
            // In the first half the segment identifiers repeat those of storeOldHistory: i = 2, k
            // = 3 gives number 2004 in both. The others are random, so they are new to the store.
            g.id = i < sessionCount / 2 ? fixedID(i * 1000 + k + 1) : QUuid::createUuid();
            g.startDate = at(i * 10000.0 + 5 + k * 10);
            g.endDate = g.startDate.addingSeconds(10);
            g.duration = 10;
            g.applicationName = QStringLiteral("Pages");
            g.bundleIdentifier = QStringLiteral("com.apple.iWork.Pages");
            g.classification = QStringLiteral("distracting");
            s.segments.push_back(g);
        }
        d.sessions.push_back(s);
    }
    return d;
}

// A store that cannot be opened or read, or that has the wrong counts, is also reported as mixed,
// so the test needs no separate failure value.
enum class Outcome { old, fresh, mixed };

Outcome storedHistory(const QString& path)
{
    auto context = ModelContext::open(path);
    if (!context)
        return Outcome::mixed;
    const auto sessions = context->fetchSessions();
    const auto segments = context->fetchAll<ActivitySegment>();
    // Both histories hold 60 sessions and 2400 segments, so a half-done deletion or insertion
    // already shows in the counts.
    if (!sessions || !segments || sessions->size() != std::size_t(sessionCount)
        || segments->size() != std::size_t(sessionCount * segmentsPerSession))
        return Outcome::mixed;
    QSet<QString> subjects;
    QSet<QString> applications;
    // Sessions are compared by position, in the order of their starts, which rise with i in both
    // histories. The first 30 fit both flags; only the later ones can rule one out.
    bool oldIDs = true;
    bool newIDs = true;
    for (int i = 0; i < sessionCount; ++i) {
        const auto& s = (*sessions)[std::size_t(i)];
        subjects.insert(s->subject());
        oldIDs = oldIDs && s->id() == sessionID(false, i);
        newIDs = newIDs && s->id() == sessionID(true, i);
        if (s->segments().size() != std::size_t(segmentsPerSession))
            return Outcome::mixed;
    }
    for (const auto& g : *segments)
        applications.insert(g->applicationName());
    // Each set must hold exactly one name. A single record left from the other history adds a
    // second name, and neither comparison matches.
    if (subjects == QSet<QString> {QStringLiteral("old")} && oldIDs
        && applications == QSet<QString> {QStringLiteral("Notes")})
        return Outcome::old;
    if (subjects == QSet<QString> {QStringLiteral("new")} && newIDs
        && applications == QSet<QString> {QStringLiteral("Pages")})
        return Outcome::fresh;
    return Outcome::mixed;
}

} // namespace

TEST(BackupKill, ARestoreKilledInsideItsSaveLeavesTheOldOrTheNewHistory)
{
    qmtest::TemporaryFolder home;
    const QString backup = home.filePath(QStringLiteral("new.quellmarchbackup"));
    {
        auto bytes = svc::encodeVerified(newHistory());
        ASSERT_TRUE(bytes.ok()) << bytes.error().description().toStdString();
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(*bytes);
    }
    int killedBeforeCommit = 0;
    int killedAfterCommit = 0;
    for (long delay : {0L, 500L, 2000L, 5000L, 10000L, 20000L, 50000L, -1L}) {
        // Each delay has its own folder, such as run-500, so no store or safety backup carries
        // over from the run before.
        const QString run = home.filePath(QStringLiteral("run-%1").arg(delay));
        ASSERT_TRUE(QDir().mkpath(run));
        const QString store = run + QStringLiteral("/Quellmarch.store");
        const QString safety = run + QStringLiteral("/Backups");
        storeOldHistory(store);
        ASSERT_EQ(storedHistory(store), Outcome::old);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The child inherits the environment except for its data home, which points into the
        // folder of this run.
        env.insert(QStringLiteral("XDG_DATA_HOME"), run);
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(QM_BACKUP_RESTORE_CHILD), {store, backup, safety, QString::number(delay)});
        ASSERT_TRUE(child.waitForFinished(60000)) << delay;
        const QByteArray said = child.readAllStandardOutput();
        // Every run ends by SIGKILL, finished or not.
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << delay;
        EXPECT_EQ(child.exitCode(), SIGKILL) << delay;
        // The child must have announced its save. Without this check, one that died earlier would
        // leave the old history and count as a kill inside the save.
        ASSERT_TRUE(said.startsWith("saving\n")) << delay << " said: " << said.toStdString();

        const Outcome outcome = storedHistory(store);
        EXPECT_NE(outcome, Outcome::mixed) << "delay " << delay;
        if (outcome == Outcome::old)
            ++killedBeforeCommit;
        if (outcome == Outcome::fresh)
            ++killedAfterCommit;
        // The safety backup was written before the save and stays.
        const auto files
            = QDir(safety).entryList({QStringLiteral("Pre-Restore-*.quellmarchbackup")}, QDir::Files);
        ASSERT_EQ(files.size(), 1) << delay;
        // Reading the file in full shows that it is a complete backup, and the subject "old" that
        // it was taken from the history before the restore.
        auto kept = svc::readBackup(QDir(safety).filePath(files[0]));
        ASSERT_TRUE(kept.ok()) << delay;
        EXPECT_EQ(kept->document.sessions.size(), std::size_t(sessionCount));
        EXPECT_EQ(kept->document.sessions[0].subject, QStringLiteral("old"));
    }
    // Both ends were reached: a kill inside the save kept the old history,
    // one after the restore (delay -1) found the new history committed.
    EXPECT_GT(killedBeforeCommit, 0);
    EXPECT_GT(killedAfterCommit, 0);
}
