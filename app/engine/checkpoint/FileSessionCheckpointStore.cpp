#include "app/engine/checkpoint/FileSessionCheckpointStore.h"

#include "app/engine/checkpoint/ActiveSessionCheckpointCodec.h"
#include "common/files/AppPaths.h"
#include "common/files/SafeFile.h"
#include "common/time/WallClockProviding.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Deletes the entry itself: a link as a link, a folder with what it holds
// (links inside are removed, never followed).
bool removeEntry(const QString& path)
{
    const QByteArray p = native(path);
    struct stat st
    { };
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode))
        return QDir(path).removeRecursively();
    return ::unlink(p.constData()) == 0 || errno == ENOENT;
}

} // namespace

FileSessionCheckpointStore::FileSessionCheckpointStore(
    const QString& rootPath, const WallClockProviding& clock)
    : m_root(QDir::cleanPath(rootPath))
    , m_clock(clock)
{ }

QString FileSessionCheckpointStore::defaultRootPath()
{
    return paths::dataPath(QStringLiteral("Vantorelle/Recovery"));
}

QString FileSessionCheckpointStore::filePath() const
{
    return m_root + QLatin1Char('/') + fileName;
}

SessionCheckpointLoadResult FileSessionCheckpointStore::load()
{
    const auto read = safefile::readRegularFile(filePath(), sizeCap);
    if (read.status == safefile::ReadStatus::missing)
        return SessionCheckpointLoadResult::missing();
    if (read.hasData()) {
        if (const auto checkpoint = checkpointCodec::decode(read.data); checkpoint && checkpoint->isValid())
            return SessionCheckpointLoadResult::loaded(*checkpoint);
    }
    // A link, a folder or device, an oversized or unreadable file, bytes that
    // do not decode, or a checkpoint that fails validation.
    quarantine();
    return SessionCheckpointLoadResult::corruptQuarantined();
}

Result<void, SessionCheckpointStoreFailure> FileSessionCheckpointStore::save(
    const ActiveSessionCheckpoint& checkpoint)
{
    if (!checkpoint.isValid())
        return SessionCheckpointStoreFailure {SessionCheckpointStoreError::invalidFile};
    if (const int error = ensureDirectory())
        return SessionCheckpointStoreFailure {std::nullopt, error};
    const QByteArray bytes = checkpointCodec::encode(checkpoint);
    if (bytes.size() > sizeCap)
        return SessionCheckpointStoreFailure {SessionCheckpointStoreError::oversized};
    safefile::AtomicWriteOptions options;
    options.mode = 0600;
    // Atomic, not synced: the file is replaced at most every 20 seconds plus
    // at segment boundaries, and the store it describes is itself durable
    // against a crash of the app but not against a power cut (WAL with
    // synchronous=NORMAL), so a flush here would buy nothing recovery can use.
    // A crash of the app never loses the rename.
    options.flush = false;
    options.syncFolder = false;
    // Written at every change of activity: freeing the last file's blocks
    // is no reason to keep the tick waiting.
    options.releaseReplacedFileInBackground = true;
    const auto written = safefile::writeAtomically(m_root, fileName, bytes, options);
    if (!written.ok())
        return SessionCheckpointStoreFailure {std::nullopt, written.error};
    return {};
}

Result<void, SessionCheckpointStoreFailure> FileSessionCheckpointStore::remove()
{
    const QString path = filePath();
    struct stat st
    { };
    if (::lstat(native(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return {};
        return SessionCheckpointStoreFailure {std::nullopt, errno};
    }
    if (!removeEntry(path))
        return SessionCheckpointStoreFailure {std::nullopt, errno ? errno : EIO};
    return {};
}

int FileSessionCheckpointStore::ensureDirectory() const
{
    errno = 0;
    if (paths::ensurePrivateDirectory(m_root))
        return 0;
    return errno ? errno : EACCES;
}

void FileSessionCheckpointStore::quarantine() const
{
    const QString path = filePath();
    const QByteArray from = native(path);
    struct stat st
    { };
    if (::lstat(from.constData(), &st) != 0)
        return;

    bool moved = false;
    if (ensureDirectory() == 0) {
        const double seconds = std::trunc(m_clock.now().unixSeconds());
        const QString name
            = quarantinePrefix + QString::number(static_cast<qint64>(seconds)) + quarantineSuffix;
        const QByteArray to = native(m_root + QLatin1Char('/') + name);
        // RENAME_NOREPLACE: a file quarantined earlier in the same second is
        // kept; this one is then deleted instead.
        moved = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0;
        if (moved) {
            // AT_SYMLINK_NOFOLLOW: a quarantined link keeps the mode of what
            // it points to; the call fails for it and the link stays as it is.
            ::fchmodat(AT_FDCWD, to.constData(), 0600, AT_SYMLINK_NOFOLLOW);
        }
    }
    if (!moved)
        removeEntry(path);
}
