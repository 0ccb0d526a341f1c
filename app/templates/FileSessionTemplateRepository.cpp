#include "app/templates/FileSessionTemplateRepository.h"

#include "app/model/values/Uuid.h"
#include "app/platform/paths/AppPaths.h"
#include "app/templates/SessionTemplateDocumentCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Reads at most `limit + 1` bytes of a regular file without following a link
// and without blocking on a special file swapped in after the check.
std::optional<QByteArray> readRegularFile(const QByteArray& path, qint64 limit)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    { };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray data;
    data.resize(limit + 1);
    qint64 total = 0;
    while (total < data.size()) {
        const ssize_t n = ::read(fd, data.data() + total, static_cast<size_t>(data.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    data.resize(total);
    return data;
}

bool writeAll(int fd, const QByteArray& data, int& error)
{
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        written += n;
    }
    return true;
}

// Makes a finished rename durable; a failure changes nothing about the
// outcome, since the new file is already in place.
void syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileSessionTemplateRepository::FileSessionTemplateRepository(QString rootURL, std::function<Date()> now)
    : m_rootURL(QDir::cleanPath(rootURL))
    , m_now(std::move(now))
{
    if (!m_now)
        m_now = [] { return Date::fromQDateTime(QDateTime::currentDateTimeUtc()); };
}

std::shared_ptr<FileSessionTemplateRepository> FileSessionTemplateRepository::makeDefault()
{
    return std::make_shared<FileSessionTemplateRepository>(
        paths::dataPath(QStringLiteral("Vantorelle/Templates")));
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
    const QByteArray path = nativePath(fileURL());
    struct stat st
    { };
    const bool haveAttributes = ::lstat(path.constData(), &st) == 0;
    if (!haveAttributes && (errno == ENOENT || errno == ENOTDIR))
        return SessionTemplateRepositoryLoadResult::missing();

    const auto decoded = [&]() -> std::optional<SessionTemplateRepositoryLoadResult> {
        if (!haveAttributes || !S_ISREG(st.st_mode) || st.st_size > maximumFileSize)
            return std::nullopt;
        const auto data = readRegularFile(path, maximumFileSize);
        if (!data || data->isEmpty() || data->size() > maximumFileSize)
            return std::nullopt;
        const auto envelope = SessionTemplateDocumentCodec::decodeEnvelope(*data);
        if (!envelope)
            return std::nullopt;
        if (envelope->formatVersion != SessionTemplateDocument::currentFormatVersion)
            return SessionTemplateRepositoryLoadResult::fromUnsupportedVersion(envelope->formatVersion);
        auto document = SessionTemplateDocumentCodec::decodeDocument(*data);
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

    const double seconds = m_now().unixSeconds();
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

    const QByteArray temporary = nativePath(m_rootURL + QLatin1Char('/') + QLatin1String(temporaryPrefix)
        + uuid::createText() + QLatin1String(temporarySuffix));
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
        static_cast<mode_t>(filePermissions));
    if (fd < 0)
        return failure(Kind::invalidFile, QStringLiteral("temporary file: ") + errnoText(errno));

    const auto discard = [&](SessionTemplateRepositoryError error) {
        ::unlink(temporary.constData());
        return error;
    };

    // The mode goes onto the temporary file before the rename carries it into
    // place, so nothing can fail once the new content is visible and the
    // store's list never disagrees with the disk.
    int error = 0;
    if (!writeAll(fd, *data, error)) {
        ::close(fd);
        return discard(ioFailure("write", error));
    }
    if (::fchmod(fd, static_cast<mode_t>(filePermissions)) != 0) {
        error = errno;
        ::close(fd);
        return discard(ioFailure("permissions", error));
    }
    if (::fsync(fd) != 0) {
        error = errno;
        ::close(fd);
        return discard(ioFailure("flush", error));
    }
    if (::close(fd) != 0)
        return discard(ioFailure("close", errno));

    // One step whether or not a file exists; a link at the path is replaced
    // as an entry, not followed.
    if (::rename(temporary.constData(), nativePath(fileURL()).constData()) != 0)
        return discard(ioFailure("replace", errno));

    syncFolder(nativePath(m_rootURL));
    return std::nullopt;
}
