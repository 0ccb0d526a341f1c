/*
 * Builds a store file of generated sessions, keeps it in a data folder for later runs, and hands
 * out its path or a copy. The first request for the path goes through findOrBuild, which takes a
 * lock, looks for a finished file and otherwise has write fill a partial one and renames it into
 * place. write adds the sessions through addSession, saves in batches and calculates the totals at
 * the end. Failures while building go to qmbench::fail, while a failed copy is reported as a null
 * string.
 */
#include "bench/support/BackupLimitStore.h"

#include "app/accounting/FocusCalculator.h"
#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "bench/support/ActivityGenerator.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/ReferenceStoreGenerator.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <cstdio>

namespace {

QString dataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("QM_BENCH_DATA_DIR");
    // An empty variable counts as unset. The fallback is the macro of the same name, which must
    // expand to a string literal.
    return fromEnvironment.isEmpty() ? QStringLiteral(QM_BENCH_DATA_DIR) : fromEnvironment;
}

void addSession(ModelContext& context, int index)
{
    qmbench::ActivityShape shape;
    shape.segments = backupLimitStore::segmentsPerSession;
    shape.labels = 2;
    shape.averageLength = 20.0;
    // Each session needs its own seed, because segment and label identifiers are derived from it
    // and would otherwise repeat in every session.
    shape.seed = 7042 + std::uint64_t(index);
    const qmbench::GeneratedActivity activity = qmbench::generateActivity(shape);
    const Date start = referenceStore::sessionStart(index);
    auto session = std::make_shared<StudySession>();
    session->setId(
        QUuid::fromString(QStringLiteral("B0000000-0000-4000-8000-%1").arg(index, 12, 10, QLatin1Char('0'))));
    session->setSubject(QStringLiteral("Subject %1").arg(index % 5));
    session->setGoal(QStringLiteral("Read chapter %1").arg(index % 30 + 1));
    session->setNotesStorage(QString::fromLatin1(""));
    session->setPlannedDuration(3600.0);
    session->setTimingModeStorage(QStringLiteral("timer"));
    session->setStartDate(start);
    session->setEndDate(start.addingSeconds(activity.span));
    // Sessions 7, 57, 107 and so on are interrupted, one in fifty.
    session->setStatus(index % 50 == 7 ? StudySessionStatus::interrupted : StudySessionStatus::completed);
    session->setTimerDuration(activity.span);
    session->setCalculationVersionStorage(3);
    session->setStudyModeStorage(QStringLiteral("computerBased"));
    session->setSchemaVersionStorage(2);
    // The segments and labels below must be linked to the object that insert returns.
    session = context.insert(session);
    for (const qmbench::GeneratedSegment& g : activity.segments) {
        auto segment = std::make_shared<ActivitySegment>();
        segment->setId(g.id);
        segment->setStartDate(start.addingSeconds(g.start));
        segment->setEndDate(start.addingSeconds(g.end));
        segment->setDuration(g.duration);
        segment->setApplicationName(g.applicationName);
        segment->setBundleIdentifier(g.bundleIdentifier);
        segment->setClassification(g.classification);
        segment->setIsInactive(g.isInactive);
        segment->setActivitySource(g.source);
        // Only website segments have a hostname; for them the generated bundle identifier is the
        // browser's.
        if (g.hostname) {
            segment->setBrowserBundleIdentifier(g.bundleIdentifier);
            segment->setHostname(g.hostname);
        }
        // Segments are not inserted one by one: this link is what ties them to the context.
        segment->setSession(session);
    }
    for (const qmbench::GeneratedLabel& g : activity.labels) {
        auto label = std::make_shared<ConfirmedNoInputInterval>();
        label->setId(g.id);
        label->setStartDate(start.addingSeconds(g.start));
        label->setEndDate(start.addingSeconds(g.end));
        label->setStateRawValue(g.state == ConfirmedStudyState::passiveStudy
                ? QStringLiteral("passiveStudy")
                : QStringLiteral("confirmedBreak"));
        label->setSourceRawValue(QStringLiteral("returnPrompt"));
        label->setCreatedAt(start.addingSeconds(g.end));
        label->setSession(session);
    }
}

void write(const QString& path)
{
    QString error;
    auto context = ModelContext::open(path, &error);
    // The context is used unchecked from here on, so this relies on fail not returning.
    if (!context)
        qmbench::fail("backup limit store: cannot create the file", error);
    for (int index = 0; index < backupLimitStore::sessionCount; ++index) {
        addSession(*context, index);
        // Saves after indexes 499, 999 and so on; sessions after the last full batch are saved
        // together with the totals below.
        if (index % 500 == 499 && !context->save())
            qmbench::fail("backup limit store: saving failed", context->lastErrorDescription());
    }
    if (!FocusCalculator::recalculateAllTotals(*context) || !context->save())
        qmbench::fail("backup limit store: saving failed", context->lastErrorDescription());
}

QString findOrBuild()
{
    const QDir folder(dataFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        qmbench::fail("backup limit store: cannot create the folder", folder.path());
    // Both versions are in the name, so raising either one leads to a new build. Changed session
    // contents need a new layoutVersion, or the existing file is reused.
    const QString path = folder.filePath(QStringLiteral("backup-limit-v%1-schema%2.store")
                                             .arg(backupLimitStore::layoutVersion)
                                             .arg(ModelContext::schemaVersion));
    QLockFile lock(folder.filePath(QStringLiteral("backup-limit.lock")));
    // Zero turns off the age limit, so a waiting process does not take over the lock during a long
    // build.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        qmbench::fail("backup limit store: cannot lock the folder", folder.path());
    // Checked under the lock, so a process that waited for another one's build finds the finished
    // file here.
    if (QFile::exists(path))
        return path;
    std::fprintf(stderr, "backup limit store: building %s...\n", qPrintable(path));
    const QString partial = path + QStringLiteral(".partial");
    // An interrupted build may have left these behind, and write would then add the same sessions
    // to a half-filled store.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(partial + suffix);
    write(partial);
    // The store file itself is renamed last, because its presence under the final name is what
    // marks the build as finished.
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFile::exists(partial + suffix))
            QFile::rename(partial + suffix, path + suffix);
    }
    if (!QFile::rename(partial, path))
        qmbench::fail("backup limit store: cannot rename the finished file", path);
    return path;
}

} // namespace

namespace qmbench {

const QString& backupLimitStorePath()
{
    // Built or found once per process. The file outlives the run, so a caller that changes data
    // should work on a copy.
    static const QString path = findOrBuild();
    return path;
}

QString copyBackupLimitStoreInto(const QString& folder)
{
    const QString copy = QDir(folder).filePath(QStringLiteral("Quellmarch.store"));
    // The write-ahead log may hold pages not yet in the store file, so it is copied too; SQLite
    // can rebuild the -shm index from it. Old files are removed first because QFile::copy does not
    // overwrite, and an old log must not stay beside a new store.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(copy + suffix);
        if (QFile::exists(backupLimitStorePath() + suffix)
            && !QFile::copy(backupLimitStorePath() + suffix, copy + suffix))
            return QString();
    }
    return copy;
}

} // namespace qmbench
