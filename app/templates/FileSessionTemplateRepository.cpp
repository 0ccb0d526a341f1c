#include "app/templates/FileSessionTemplateRepository.h"

#include "app/templates/SessionTemplateDocumentCodec.h"
#include "common/files/AppPaths.h"
#include "common/files/SafeFile.h"
#include "common/values/Uuid.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SessionTemplateRepositoryError failure(SessionTemplateRepositoryError::Kind kind, const QString& description)
{
    return SessionTemplateRepositoryError {kind, description};
}

SessionTemplateRepositoryError ioFailure(const char* step, int error)
{
    return failure(SessionTemplateRepositoryError::Kind::ioFailure,
        QString::fromLatin1(step) + QStringLiteral(": ") + errnoText(error));
}

} // namespace

FileSessionTemplateRepository::FileSessionTemplateRepository(QString rootURL, const WallClockProviding& clock)
    : m_rootURL(QDir::cleanPath(rootURL))
    , m_clock(clock)
{ }

std::shared_ptr<FileSessionTemplateRepository> FileSessionTemplateRepository::makeDefault(
    const WallClockProviding& clock)
{
    return std::make_shared<FileSessionTemplateRepository>(
        paths::dataPath(QStringLiteral("Vantorelle/Templates")), clock);
}

QString FileSessionTemplateRepository::fileURL() const
{
    return m_rootURL + QLatin1Char('/') + QLatin1String(fileName);
}

bool FileSessionTemplateRepository::ensureDirectory() const
{
    return paths::ensurePrivateDirectory(m_rootURL);
}

SessionTemplateRepositoryLoadResult FileSessionTemplateRepository::load()
{
    const safefile::ReadResult read = safefile::readRegularFile(fileURL(), maximumFileSize);
    // Nothing there, or a file where a folder on the way should be: nothing
    // was saved yet. Anything else that does not read is corrupt.
    if (read.status == safefile::ReadStatus::missing
        || (read.status == safefile::ReadStatus::unreadable && read.error == ENOTDIR))
        return SessionTemplateRepositoryLoadResult::missing();

    const auto decoded = [&]() -> std::optional<SessionTemplateRepositoryLoadResult> {
        // A link, a folder, a special file, an unreadable or oversized file.
        if (!read.hasData() || read.data.isEmpty())
            return std::nullopt;
        const auto envelope = SessionTemplateDocumentCodec::decodeEnvelope(read.data);
        if (!envelope)
            return std::nullopt;
        if (envelope->formatVersion != SessionTemplateDocument::currentFormatVersion)
            return SessionTemplateRepositoryLoadResult::fromUnsupportedVersion(envelope->formatVersion);
        auto document = SessionTemplateDocumentCodec::decodeDocument(read.data);
        if (!document)
            return std::nullopt;
        return SessionTemplateRepositoryLoadResult::fromDocument(std::move(*document));
    }();
    if (decoded)
        return *decoded;

    switch (quarantine()) {
    case QuarantineOutcome::kept:
        return SessionTemplateRepositoryLoadResult::corruptKept();
    case QuarantineOutcome::moved:
    case QuarantineOutcome::nothingThere:
        break;
    }
    return SessionTemplateRepositoryLoadResult::corruptQuarantined();
}

FileSessionTemplateRepository::QuarantineOutcome FileSessionTemplateRepository::quarantine() const
{
    const QByteArray path = nativePath(fileURL());
    struct stat st
    { };
    if (::lstat(path.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return QuarantineOutcome::nothingThere;
    if (!ensureDirectory())
        return QuarantineOutcome::kept;

    const double seconds = m_clock.now().unixSeconds();
    const qint64 wholeSeconds = std::isfinite(seconds) ? static_cast<qint64>(std::trunc(seconds)) : 0;
    const QString name = QLatin1String(quarantinePrefix) + QString::number(wholeSeconds) + QLatin1Char('-')
        + uuid::createText() + QLatin1String(quarantineSuffix);
    const QByteArray target = nativePath(m_rootURL + QLatin1Char('/') + name);

    // rename() moves a link or a folder as the entry itself, never its target.
    if (::rename(path.constData(), target.constData()) != 0)
        return QuarantineOutcome::kept;

    // Only a regular file gets the file mode: chmod would follow a link, and
    // 0600 would lock the user out of a folder that was moved aside.
    struct stat moved
    { };
    if (::lstat(target.constData(), &moved) == 0 && S_ISREG(moved.st_mode))
        ::chmod(target.constData(), filePermissions);
    return QuarantineOutcome::moved;
}

std::optional<SessionTemplateRepositoryError> FileSessionTemplateRepository::save(
    const SessionTemplateDocument& document)
{
    using Kind = SessionTemplateRepositoryError::Kind;
    if (document.formatVersion != SessionTemplateDocument::currentFormatVersion)
        return failure(Kind::invalidFile, QStringLiteral("unsupported format version"));
    if (!ensureDirectory())
        return ioFailure("templates folder", errno);

    const auto data = SessionTemplateDocumentCodec::encode(document);
    if (!data)
        return failure(Kind::ioFailure, QStringLiteral("the document could not be encoded"));
    if (data->isEmpty() || data->size() > maximumFileSize)
        return failure(Kind::oversized, QStringLiteral("the document exceeds the size limit"));

    // The mode goes onto the temporary file before the rename carries it into
    // place, so nothing can fail once the new content is visible and the
    // store's list never disagrees with the disk. A link at the path is
    // replaced as an entry, not followed; the folder is synced afterwards.
    safefile::AtomicWriteOptions options;
    options.mode = static_cast<mode_t>(filePermissions);
    options.temporaryPrefix = QLatin1String(temporaryPrefix);
    options.temporarySuffix = QLatin1String(temporarySuffix);
    const safefile::AtomicWriteResult written
        = safefile::writeAtomically(m_rootURL, QLatin1String(fileName), *data, options);
    switch (written.step) {
    case safefile::WriteStep::none:
        return std::nullopt;
    case safefile::WriteStep::name:
    case safefile::WriteStep::create:
        return failure(Kind::invalidFile, QStringLiteral("temporary file: ") + errnoText(written.error));
    case safefile::WriteStep::write:
        return ioFailure("write", written.error);
    case safefile::WriteStep::permissions:
        return ioFailure("permissions", written.error);
    case safefile::WriteStep::flush:
        return ioFailure("flush", written.error);
    case safefile::WriteStep::close:
        return ioFailure("close", written.error);
    case safefile::WriteStep::replace:
        return ioFailure("replace", written.error);
    }
    return ioFailure("replace", written.error);
}
