/*
 * Wraps the POSIX calls the bridge needs: bounded reads, private folders, whole-file replacement,
 * folder listings with removal, and random bytes. Failed system calls are reported as a
 * BridgeError built from errno, while an entry of the wrong kind or size becomes a store error.
 * Reading and replacing file contents is handed to safefile, whose outcome is translated here. A
 * DirectoryListing holds its folder open for its lifetime, so entries are examined and removed
 * relative to that descriptor, even if the folder is renamed meanwhile.
 */
#include "bridge/detail/PosixFiles.h"

#include "common/files/SafeFile.h"

#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bridge::detail {

using safefile::FdCloser;

namespace {

// The default argument is evaluated at each call, so a bare systemError() must directly follow the
// failed call, before anything else can change errno.
BridgeError systemError(int code = errno)
{
    return BridgeError::system(code);
}

BridgeError storeError(BrowserBridgeStoreError e)
{
    return BridgeError::store(e);
}

// Stops at one character, so "/" stays "/" while "/a//" becomes "/a".
QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// mkdir -p with mode 0700 for every folder it creates.
int makeDirectories(const QByteArray& path, int depth = 0)
{
    // EEXIST also covers a file or a link of that name; ensureDirectory sorts those out afterwards
    // with lstat.
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    // ENOENT means a parent is missing. For "/a/b/c" with just "/a" present, the recursion makes
    // "/a/b" and the second mkdir below makes "/a/b/c".
    if (errno != ENOENT || depth > 256)
        return errno;
    const qsizetype slash = path.lastIndexOf('/');
    if (slash <= 0)
        return ENOENT;
    // With doubled slashes, as in "/a//b", the text before the last slash is "/a/", which is
    // trimmed to "/a".
    const QByteArray parent = withoutTrailingSlashes(path.left(slash));
    if (const int e = makeDirectories(parent, depth + 1); e != 0)
        return e;
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST)
        return 0;
    return errno;
}

bool removeAt(int directoryFd, const char* name, int depth)
{
    // An entry that is already gone counts as removed. A link is unlinked itself, leaving its
    // target alone.
    if (::unlinkat(directoryFd, name, 0) == 0 || errno == ENOENT)
        return true;
    // unlink on a folder fails with EISDIR on Linux and EPERM under POSIX; other errors are final.
    // The depth limit bounds the recursion and the descriptors it holds open.
    if ((errno != EISDIR && errno != EPERM) || depth > 64)
        return false;
    const int sub = ::openat(directoryFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0)
        return false;
    bool all = true;
    {
        // closedir closes the descriptor it was given, so the listing runs on a duplicate and sub
        // stays usable for the removals.
        const int listFd = ::dup(sub);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            ::close(sub);
            return false;
        }
        // Names are collected before anything is deleted, because readdir gives no firm promise
        // about entries that change during the scan.
        std::vector<QByteArray> names;
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray n(e->d_name);
            if (n != "." && n != "..")
                names.push_back(n);
        }
        ::closedir(dir);
        // The recursive call stands left of &&, so the remaining entries are still tried after one
        // has failed.
        for (const QByteArray& n : names)
            all = removeAt(sub, n.constData(), depth + 1) && all;
    }
    ::close(sub);
    return ::unlinkat(directoryFd, name, AT_REMOVEDIR) == 0 && all;
}

// Neither program changes its user while it runs.
uid_t effectiveUser()
{
    static const uid_t user = ::geteuid();
    return user;
}

} // namespace

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

Result<QByteArray, BridgeError> readBoundedAt(int directoryFd, const char* name, std::int64_t limit)
{
    // The status decides the result: notRegular and tooLarge become store errors, while missing
    // and unreadable leave the switch and report the saved errno.
    safefile::ReadResult read = safefile::readRegularFileAt(directoryFd, name, limit);
    switch (read.status) {
    case safefile::ReadStatus::data:
        return std::move(read.data);
    case safefile::ReadStatus::notRegular:
        return storeError(BrowserBridgeStoreError::malformedEnvelope);
    case safefile::ReadStatus::tooLarge:
        return storeError(BrowserBridgeStoreError::payloadTooLarge);
    case safefile::ReadStatus::missing:
    case safefile::ReadStatus::unreadable:
        break;
    }
    return systemError(read.error);
}

Result<void, BridgeError> ensureDirectory(const QString& path)
{
    // With a trailing slash, lstat would follow a link at the end of the path and the link test
    // below would miss it.
    const QByteArray native = withoutTrailingSlashes(nativePath(path));
    if (native.isEmpty())
        return systemError(ENOENT);
    // Already a folder of ours with mode 0700 (the usual case, since the
    // state file is written every few seconds): nothing to create or change.
    struct stat existing
    { };
    if (::lstat(native.constData(), &existing) == 0 && S_ISDIR(existing.st_mode)
        && (existing.st_mode & 07777) == 0700 && existing.st_uid == effectiveUser())
        return {};
    if (const int e = makeDirectories(native); e != 0)
        return systemError(e);

    struct stat st
    { };
    if (::lstat(native.constData(), &st) != 0)
        return systemError();
    if (!S_ISDIR(st.st_mode))
        return systemError(ENOTDIR); // a file, or a link we will not change through
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return systemError(errno == ELOOP ? ENOTDIR : errno);
    FdCloser closer(fd);
    // Works on the opened folder rather than the path, so a swap after the open cannot redirect
    // the change.
    if (::fchmod(fd, 0700) != 0)
        return systemError();
    return {};
}

Result<void, BridgeError> writeAtomically(const QByteArray& bytes, const QString& target)
{
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString name = slash >= 0 ? target.mid(slash + 1) : target;
    // These targets name a folder or nothing at all: "/a/b/" leaves an empty name after its last
    // slash.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return systemError(EISDIR);
    // Keeps the slash, so "/x" gives the folder "/" rather than an empty text.
    const QString folder = slash >= 0 ? target.left(slash + 1) : QString();

    // Hidden, so the folder listings that skip dot entries never pick up a
    // half-written event or command. No fsync: these files are rewritten
    // often, drained soon after, and the token is made anew at each launch.
    safefile::AtomicWriteOptions options;
    options.mode = 0600;
    options.temporaryPrefix = QLatin1Char('.') + name + QLatin1Char('.');
    options.temporarySuffix = QStringLiteral(".temporary");
    options.flush = false;
    options.syncFolder = false;
    options.exchangeWithExistingFile = true;
    if (const auto written = safefile::writeAtomically(folder, name, bytes, options); !written.ok())
        return systemError(written.error);
    return {};
}

std::optional<DirectoryListing> DirectoryListing::open(const QString& path, bool withStatus)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // From here the listing owns fd, and the early return below closes it through the destructor.
    DirectoryListing listing(fd);
    const int listFd = ::dup(fd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0)
            ::close(listFd);
        return std::nullopt;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue; // hidden entries, "." and ".." included
        Entry entry;
        entry.name = QByteArray(e->d_name);
        if (withStatus) {
            struct stat st
            { };
            // A failed status call, for instance on an entry that has just vanished, keeps the
            // entry with statusKnown false.
            if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.statusKnown = true;
                entry.isRegularFile = S_ISREG(st.st_mode);
                entry.size = st.st_size;
            }
        }
        listing.m_entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return listing;
}

DirectoryListing::DirectoryListing(DirectoryListing&& other) noexcept
    : m_fd(other.m_fd)
    , m_entries(std::move(other.m_entries))
{
    // Leaves the moved-from listing without a descriptor, so that its destructor does not close
    // the one handed over.
    other.m_fd = -1;
}

DirectoryListing::~DirectoryListing()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool DirectoryListing::remove(const QByteArray& name) const
{
    return removeAt(m_fd, name.constData(), 0);
}

QByteArray pathExtension(const QByteArray& name)
{
    // "a.b.event" gives "event"; ".event" has its only dot at 0 and gives nothing, as does "a."
    // with no text after the dot.
    const qsizetype dot = name.lastIndexOf('.');
    if (dot <= 0)
        return QByteArray();
    return name.mid(dot + 1);
}

std::optional<QByteArray> secureRandomBytes(std::size_t count)
{
    QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
    std::size_t filled = 0;
    while (filled < count) {
        // May deliver fewer bytes than asked or be interrupted by a signal, so the loop continues
        // from what is already filled.
        const ssize_t n = ::getrandom(bytes.data() + filled, count - filled, 0);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        filled += static_cast<std::size_t>(n);
    }
    if (filled == count)
        return bytes;

    // Kernels without getrandom(2): the same pool through its device.
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    FdCloser closer(fd);
    // Starts over, overwriting whatever getrandom delivered before it failed.
    filled = 0;
    while (filled < count) {
        const ssize_t n = ::read(fd, bytes.data() + filled, count - filled);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file counts as failure too; a partly filled buffer is not returned.
        if (n <= 0)
            return std::nullopt;
        filled += static_cast<std::size_t>(n);
    }
    return bytes;
}

} // namespace bridge::detail
