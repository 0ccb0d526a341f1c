// The files of the backup service: the backup folder, the careful reading of
// a chosen file and the safety backup written before a replacement.

#include "app/data/QuellmarchBackupService.h"
#include "common/files/AppPaths.h"
#include "common/files/SafeFile.h"
#include "common/values/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace {

BackupFailure fileFailure(const QString& head, int error)
{
    return BackupFailure(BackupFailure::Kind::file,
        head + QString::fromLocal8Bit(std::strerror(error)) + QStringLiteral("."), error);
}

} // namespace

namespace QuellmarchBackupService {

Result<QString, BackupFailure> backupDirectory()
{
    const QString folder = paths::dataPath(QStringLiteral("Quellmarch/Backups"));
    // Creates what is missing with 0700, sets 0700 again on an existing
    // folder and refuses one that is a symbolic link.
    if (!paths::ensurePrivateDirectory(folder))
        return BackupFailure(BackupFailure::Kind::file,
            QStringLiteral("The backup folder could not be created or made private: ") + folder
                + QStringLiteral("."),
            errno);
    return folder;
}

} // namespace QuellmarchBackupService

namespace {

// The bytes of the file at `path` as readBackup takes them in, before any
// decoding: the file gate of a chosen backup.
Result<QByteArray, BackupFailure> readBackupBytes(
    const QString& path, std::int64_t maximumBytes, const DataProgressReporting& progress)
{
    using namespace QuellmarchBackupService;
    if (QFileInfo(path).suffix().compare(fileExtension, Qt::CaseInsensitive) != 0)
        return QuellmarchBackupError::invalidFileType();
    if (maximumBytes < 1)
        return QuellmarchBackupError::fileTooLarge(0);
    const std::int64_t mebibytes = maximumBytes >= 1048576 ? maximumBytes >> 20 : 1;
    // No link is followed and nothing but a regular file is opened; one byte
    // past the cap is read to tell a file that grew meanwhile.
    reportProgress(progress, DataOperationPhase::readingBackupFile, 0);
    const auto read = safefile::readRegularFile(path, maximumBytes);
    switch (read.status) {
    case safefile::ReadStatus::data:
        break;
    case safefile::ReadStatus::notRegular:
        return QuellmarchBackupError::unsafeFile();
    case safefile::ReadStatus::tooLarge:
        return QuellmarchBackupError::fileTooLarge(mebibytes);
    case safefile::ReadStatus::missing:
    case safefile::ReadStatus::unreadable:
        return fileFailure(
            QStringLiteral("The backup could not be opened: "), read.error ? read.error : ENOENT);
    }
    if (read.data.isEmpty())
        return QuellmarchBackupError::emptyFile();
    return read.data;
}

} // namespace

namespace QuellmarchBackupService {

Result<BackupValidationReport, BackupFailure> readBackup(
    const QString& path, std::int64_t maximumBytes, const DataProgressReporting& progress)
{
    auto bytes = readBackupBytes(path, maximumBytes, progress);
    if (!bytes)
        return bytes.error();
    return decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits(), progress);
}

QString preRestoreBackupFileName(Date time, const QUuid& id)
{
    const QDateTime utc
        = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(time.unixSeconds())), Qt::UTC);
    // Built from numbers, not through a locale, so the digits are always Western.
    const QDate d = utc.date();
    const QTime t = utc.time();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString stamp = QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + u'-' + two(d.month())
        + u'-' + two(d.day()) + u'-' + two(t.hour()) + two(t.minute()) + two(t.second());
    return QStringLiteral("Pre-Restore-") + stamp + u'-' + uuid::toText(id).toLower()
        + QStringLiteral(".quellmarchbackup");
}

Result<QString, BackupFailure> writePreRestoreBackup(
    const QuellmarchBackupDocument& document, const std::optional<QString>& folder, Date time)
{
    auto bytes = encodeVerified(document);
    if (!bytes)
        return bytes.error();
    QString directory;
    if (folder) {
        directory = *folder;
        if (!paths::ensurePrivateDirectory(directory))
            return BackupFailure(BackupFailure::Kind::file,
                QStringLiteral("The backup folder could not be created or made private: ") + directory
                    + QStringLiteral("."),
                errno);
    } else {
        auto found = backupDirectory();
        if (!found)
            return found.error();
        directory = *found;
    }
    const QString name = preRestoreBackupFileName(time, QUuid::createUuid());
    safefile::AtomicWriteOptions options;
    options.mode = 0600;
    if (const auto written = safefile::writeAtomically(directory, name, *bytes, options); !written.ok())
        return fileFailure(QStringLiteral("The pre-restore backup could not be written: "), written.error);
    // Read back through the gate of a chosen file. Bytes identical to those
    // just verified validate as they did (validation depends on the bytes
    // alone), so only different bytes are decoded again: a large history's
    // safety backup is then checked once, not twice.
    const QString path = QDir(directory).filePath(name);
    auto back = readBackupBytes(path, backupReadCap, {});
    if (!back)
        return back.error();
    if (*back != *bytes) {
        if (auto check = decodeAndValidate(*back, BackupValidationLimits::defaultLimits()); !check)
            return check.error();
    }
    return path;
}

} // namespace QuellmarchBackupService
