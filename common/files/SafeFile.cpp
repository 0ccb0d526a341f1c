#include "common/files/SafeFile.h"

#include "common/values/Uuid.h"

#include <QFile>
#include <QThreadPool>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

FdCloser::~FdCloser()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

ReadResult failed(ReadStatus status, int error)
{
    ReadResult result;
    result.status = status;
    result.error = error;
    return result;
}

ReadResult judge(const struct stat& st, qint64 limit)
{
    if (S_ISLNK(st.st_mode))
        return failed(ReadStatus::notRegular, ELOOP);
    if (S_ISDIR(st.st_mode))
        return failed(ReadStatus::notRegular, EISDIR);
    if (!S_ISREG(st.st_mode))
        return failed(ReadStatus::notRegular, EINVAL);
    if (st.st_size > limit)
        return failed(ReadStatus::tooLarge, EFBIG);
    ReadResult ok;
    ok.status = ReadStatus::data;
    return ok;
}

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString joined(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

void syncFolder(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

ReadResult readRegularFile(const QString& path, qint64 limit)
{
    return readRegularFileAt(AT_FDCWD, QFile::encodeName(path).constData(), limit);
}

ReadResult readRegularFileAt(int directoryFd, const char* name, qint64 limit)
{
    // One byte past the cap must still fit in a QByteArray.
    limit = std::clamp<qint64>(limit, 0, std::numeric_limits<qsizetype>::max() - 1);

    // Look before opening: opening a device can have effects of its own.
    struct stat st
    { };
    if (::fstatat(directoryFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(errno == ENOENT ? ReadStatus::missing : ReadStatus::unreadable, errno);
    if (ReadResult verdict = judge(st, limit); !verdict.hasData())
        return verdict;

    const int fd = ::openat(directoryFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP) // swapped for a link since the look
            return failed(ReadStatus::notRegular, ELOOP);
        return failed(error == ENOENT ? ReadStatus::missing : ReadStatus::unreadable, error);
    }
    FdCloser closer(fd);
    // Judge what was actually opened, not what the name showed a moment ago.
    if (::fstat(fd, &st) != 0)
        return failed(ReadStatus::unreadable, errno);
    if (ReadResult verdict = judge(st, limit); !verdict.hasData())
        return verdict;

    // Room for the size seen plus one byte; grows up to one byte past the cap
    // only for a file that is growing.
    ReadResult result;
    result.data.resize(static_cast<qsizetype>(std::min<qint64>(st.st_size, limit) + 1));
    qint64 total = 0;
    for (;;) {
        if (total == result.data.size()) {
            if (total > limit)
                break;
            result.data.resize(static_cast<qsizetype>(std::min<qint64>(limit + 1, total * 2)));
        }
        const ssize_t n
            = ::read(fd, result.data.data() + total, static_cast<std::size_t>(result.data.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(ReadStatus::unreadable, errno);
        }
        if (n == 0)
            break;
        total += n;
    }
    if (total > limit)
        return failed(ReadStatus::tooLarge, EFBIG);
    result.data.truncate(static_cast<qsizetype>(total));
    result.status = ReadStatus::data;
    return result;
}

int writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO; // no progress and no error: do not spin
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int writeAll(int fd, const QByteArray& data)
{
    return writeAll(fd, data.constData(), static_cast<std::size_t>(data.size()));
}

namespace {

// True when `temporary` took the place of the regular file at `target` and
// the old file is gone; false with both entries as they were otherwise.
bool exchangeWithExistingFile(const QByteArray& temporary, const QByteArray& target)
{
    struct stat existing
    { };
    if (::lstat(target.constData(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return false;
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) != 0)
        return false;
    if (::unlink(temporary.constData()) == 0 || errno == ENOENT)
        return true;
    // Whatever was swapped out is not a file after all (it changed since
    // the look above): put it back and let the rename decide.
    ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE);
    return false;
}

} // namespace

AtomicWriteResult writeAtomically(const QString& folder, const QString& finalName, const QByteArray& bytes,
    const AtomicWriteOptions& options)
{
    const auto failure = [](WriteStep step, int error) { return AtomicWriteResult {step, error}; };

    QString prefix = options.temporaryPrefix.isNull() ? QLatin1Char('.') + finalName + QLatin1Char('.')
                                                      : options.temporaryPrefix;
    if (!prefix.startsWith(QLatin1Char('.')))
        prefix.prepend(QLatin1Char('.'));
    const QString temporaryName = prefix + uuid::createText() + options.temporarySuffix;
    if (!isPlainName(finalName) || !isPlainName(temporaryName))
        return failure(WriteStep::name, EINVAL);

    const QByteArray temporary = QFile::encodeName(joined(folder, temporaryName));
    const QByteArray target = QFile::encodeName(joined(folder, finalName));

    // Created with the final mode, so it is never readable by others even
    // for a moment; the chmod below undoes what the umask took away.
    const int fd
        = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.mode);
    if (fd < 0)
        return failure(WriteStep::create, errno);

    const auto discard = [&](WriteStep step, int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failure(step, error);
    };
    if (const int error = writeAll(fd, bytes); error != 0)
        return discard(WriteStep::write, error);
    // Through the descriptor: the path could have been replaced meanwhile.
    // Done before the rename so nothing can fail once the new file is visible.
    if (::fchmod(fd, options.mode) != 0)
        return discard(WriteStep::permissions, errno);
    if (options.flush && ::fsync(fd) != 0)
        return discard(WriteStep::flush, errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(WriteStep::close, error);
    }

    if (options.exchangeWithExistingFile && exchangeWithExistingFile(temporary, target)) {
        if (options.syncFolder)
            syncFolder(folder);
        return {};
    }
    // Held open across the rename, the replaced file is freed when this
    // descriptor closes, on the pool's thread. Only a regular file is held:
    // O_NONBLOCK keeps a FIFO from blocking the open, O_NOFOLLOW a link from
    // being followed (a link or anything else is replaced as it would be).
    int replaced = -1;
    if (options.releaseReplacedFileInBackground) {
        replaced = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat held
        { };
        if (replaced >= 0 && (::fstat(replaced, &held) != 0 || !S_ISREG(held.st_mode))) {
            ::close(replaced);
            replaced = -1;
        }
    }
    // One step whether or not a file exists; a link at the target is
    // replaced as an entry, not followed.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        if (replaced >= 0)
            ::close(replaced);
        return failure(WriteStep::replace, error);
    }
    if (replaced >= 0)
        QThreadPool::globalInstance()->start([replaced] { ::close(replaced); });
    if (options.syncFolder)
        syncFolder(folder);
    return {};
}

mode_t documentMode()
{
    // umask can only be read by setting it; set it straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

QString describeWriteFailure(const AtomicWriteResult& result, const QString& finalName)
{
    const int error = result.error != 0 ? result.error : EIO;
    return QStringLiteral("Could not save \u201C%1\u201D: %2.")
        .arg(finalName, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace safefile
