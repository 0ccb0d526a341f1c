/*
 * Finds or builds one cached store file and hands out its path, contexts on it and copies of it.
 * The first call of shared() takes a folder lock, looks for a file with the current name and, if
 * there is none, has writeReferenceStore() fill a partial file that is then renamed. Separate
 * programs therefore share one file, while callers that save work on copies and leave it
 * unchanged.
 */
#include "bench/support/ReferenceStore.h"

#include "app/model/ModelContext.h"
#include "bench/support/BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <cstdio>

namespace qmbench {

namespace {

QString dataFolder()
{
    const QString fromEnvironment = qEnvironmentVariable("QM_BENCH_DATA_DIR");
    return fromEnvironment.isEmpty() ? QStringLiteral(QM_BENCH_DATA_DIR) : fromEnvironment;
}

// Every input that shapes the file is in its name.
QString fileName()
{
    return QStringLiteral("reference-v%1-schema%2-%3.store")
        .arg(referenceStore::layoutVersion)
        .arg(ModelContext::schemaVersion, QStringLiteral(QM_REFERENCE_STORE_GENERATOR));
}

// Moves a finished store file (and a write-ahead log still beside it) to its final name.
bool moveStore(const QString& from, const QString& to)
{
    for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        // A log left at the destination would belong to an earlier file, so it goes first. The
        // store itself is renamed last, because findOrBuild() takes the presence of that name as
        // proof of a finished build.
        QFile::remove(to + suffix);
        if (QFile::exists(from + suffix) && !QFile::rename(from + suffix, to + suffix))
            return false;
    }
    return QFile::rename(from, to);
}

void removeOtherStores(QDir folder, const QString& keep)
{
    for (const QString& name : folder.entryList({QStringLiteral("reference-*")}, QDir::Files)) {
        // Names are matched by prefix, so the current store's own log and partial file stay;
        // reference.lock does not fit the pattern.
        if (!name.startsWith(keep))
            folder.remove(name);
    }
}

QString findOrBuild()
{
    const QDir folder(dataFolder());
    if (!folder.mkpath(QStringLiteral(".")))
        fail("reference store: cannot create the folder", folder.path());
    const QString path = folder.filePath(fileName());
    // One builder at a time; the others wait and then find its file.
    QLockFile lock(folder.filePath(QStringLiteral("reference.lock")));
    // Zero turns off expiry by age, since a build can outlast QLockFile's default of 30 seconds.
    lock.setStaleLockTime(0);
    if (!lock.lock())
        fail("reference store: cannot lock the folder", folder.path());
    if (QFile::exists(path))
        return path;

    removeOtherStores(folder, fileName());
    std::fprintf(stderr, "reference store: building %s (%d sessions, %d segments)...\n", qPrintable(path),
        referenceStore::sessionCount, referenceStore::segmentCount);
    QElapsedTimer timer;
    timer.start();
    // Built under another name and renamed once complete, so that an
    // interrupted build is never taken for a store.
    const QString partial = path + QStringLiteral(".partial");
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(partial + suffix);
    writeReferenceStore(partial);
    if (!moveStore(partial, path))
        fail("reference store: cannot rename the finished file", path);
    std::fprintf(stderr, "reference store: written in %.1f s\n", timer.elapsed() / 1000.0);
    return path;
}

} // namespace

const ReferenceStore& ReferenceStore::shared()
{
    static const ReferenceStore store(findOrBuild());
    return store;
}

std::unique_ptr<ModelContext> ReferenceStore::open() const
{
    QString error;
    auto context = ModelContext::open(m_path, &error);
    if (!context)
        fail("reference store: cannot open", error);
    return context;
}

QString ReferenceStore::copyInto(const QString& folder) const
{
    const QString copy = QDir(folder).filePath(QStringLiteral("Quellmarch.store"));
    // Committed rows may still sit in the log, so it travels with the store; SQLite rebuilds the
    // -shm index itself. The old target is removed first because QFile::copy() does not overwrite.
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile::remove(copy + suffix);
        if (QFile::exists(m_path + suffix) && !QFile::copy(m_path + suffix, copy + suffix))
            return QString();
    }
    return copy;
}

const QString& ReferenceStore::workingCopy() const
{
    // Declared before the copy, which needs the folder to exist.
    static const QTemporaryDir folder;
    static const QString copy = copyInto(folder.path());
    if (!folder.isValid() || copy.isEmpty())
        fail("reference store: cannot copy into", folder.path());
    return copy;
}

} // namespace qmbench
