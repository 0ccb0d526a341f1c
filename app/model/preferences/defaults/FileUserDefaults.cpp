/*
 * Keeps keyed JSON values in memory and mirrors them in one JSON file. The constructor loads that
 * file once, and the resulting state decides whether later changes reach the disk: a refused file
 * or one of another format version is left untouched, while changes still apply in memory. A file
 * that cannot be understood is renamed out of the way so that a fresh one can take its place. Each
 * change rewrites the whole file through a temporary file and a rename.
 */
#include "app/model/preferences/defaults/FileUserDefaults.h"

#include "app/model/values/Uuid.h"
#include "app/platform/paths/AppPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

// The difference matters later: after missing, a new file may be written, while after refused
// nothing is written.
enum class ReadOutcome { missing, data, refused };

// Reads a regular file of at most `limit` bytes without following a link and
// without blocking on a special file.
ReadOutcome readRegularFile(const QByteArray& path, qint64 limit, QByteArray& data)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // Only ENOENT counts as missing. A link at the path or a denied permission gives refused, so
    // that entry is not replaced later.
    if (fd < 0)
        return errno == ENOENT ? ReadOutcome::missing : ReadOutcome::refused;
    struct stat st
    { };
    // Checked on the open descriptor, so type and size belong to the very file that is read below.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > limit) {
        ::close(fd);
        return ReadOutcome::refused;
    }
    // One byte more than allowed, to notice a file that grew after the size check: with a limit of
    // 10, reading 11 bytes makes the total exceed it and the file is refused.
    data.resize(limit + 1);
    qint64 total = 0;
    while (total < data.size()) {
        const ssize_t n = ::read(fd, data.data() + total, static_cast<size_t>(data.size() - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return ReadOutcome::refused;
        }
        if (n == 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total > limit)
        return ReadOutcome::refused;
    data.resize(total);
    return ReadOutcome::data;
}

// Loops because write() may take only part of the data; a call interrupted by a signal is repeated
// from the same position.
bool writeAll(int fd, const std::string& data)
{
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

struct FileUserDefaults::Private
{
    QString folder;
    LoadState state = LoadState::missing;
    std::map<QString, nlohmann::json> values;

    QString path() const { return folder + QLatin1Char('/') + QLatin1String(fileName); }

    // The states missing, loaded and movedAside allow writing.
    bool readOnly() const { return state == LoadState::unsupportedVersion || state == LoadState::refused; }

    void load()
    {
        QByteArray data;
        switch (readRegularFile(nativePath(path()), maximumFileSize, data)) {
        case ReadOutcome::missing:
            state = LoadState::missing;
            return;
        case ReadOutcome::refused:
            state = LoadState::refused;
            return;
        case ReadOutcome::data:
            break;
        }

        // With exceptions turned off, malformed text gives a discarded value instead of throwing.
        const auto document = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
        if (document.is_discarded() || !document.is_object()) {
            moveAside();
            return;
        }
        // The version decides how the rest is read, so it is looked at first.
        const auto version = document.find("formatVersion");
        if (version == document.end() || !version->is_number_integer()) {
            moveAside();
            return;
        }
        // Any other version, older or newer, stays in place unread, unlike a damaged file, which
        // is moved aside.
        if (version->get<std::int64_t>() != currentFormatVersion) {
            state = LoadState::unsupportedVersion;
            return;
        }
        const auto stored = document.find("values");
        if (stored == document.end() || !stored->is_object()) {
            moveAside();
            return;
        }
        for (auto it = stored->begin(); it != stored->end(); ++it)
            values[QString::fromStdString(it.key())] = it.value();
        state = LoadState::loaded;
    }

    void moveAside()
    {
        values.clear();
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        QString target
            = folder + QLatin1Char('/') + QLatin1String(corruptPrefix) + stamp + QStringLiteral(".json");
        struct stat st
        { };
        // rename() would silently replace an existing file, so a name already taken, for example
        // within the same millisecond, gets a unique suffix. lstat() also sees a dangling link.
        if (::lstat(nativePath(target).constData(), &st) == 0) {
            target = folder + QLatin1Char('/') + QLatin1String(corruptPrefix) + stamp + QLatin1Char('-')
                + uuid::createText() + QStringLiteral(".json");
        }
        if (::rename(nativePath(path()).constData(), nativePath(target).constData()) != 0) {
            // Still in the way: leave it as it is and keep changes in memory.
            state = LoadState::refused;
            return;
        }
        // This state is not read-only, so the next change creates a new file at the usual path.
        state = LoadState::movedAside;
    }

    void persist() const
    {
        if (readOnly() || !paths::ensurePrivateDirectory(folder))
            return;

        nlohmann::json stored = nlohmann::json::object();
        for (const auto& [key, value] : values)
            stored[key.toStdString()] = value;
        nlohmann::json document = nlohmann::json::object();
        document["formatVersion"] = currentFormatVersion;
        document["values"] = std::move(stored);
        // Invalid UTF-8 cannot come from a QString, but never let a dump throw.
        const std::string data
            = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';

        // Placed in the same folder because rename() cannot cross file systems; the unique name
        // with O_EXCL keeps it from reusing an existing file.
        const QByteArray temporary = nativePath(
            folder + QStringLiteral("/.user-defaults-") + uuid::createText() + QStringLiteral(".tmp"));
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
            static_cast<mode_t>(filePermissions));
        if (fd < 0)
            return;
        // The umask can reduce the mode given to open(), so it is set again here. The data is
        // synced before the rename, so that the final name does not come to stand for unwritten
        // content after a crash.
        const bool written = writeAll(fd, data) && ::fchmod(fd, static_cast<mode_t>(filePermissions)) == 0
            && ::fsync(fd) == 0;
        // Kept apart from the line above so that the descriptor is closed even when writing
        // failed.
        const bool closed = ::close(fd) == 0;
        // rename() replaces a link at the path as an entry, never its target.
        if (!written || !closed || ::rename(temporary.constData(), nativePath(path()).constData()) != 0)
            ::unlink(temporary.constData());
    }
};

FileUserDefaults::FileUserDefaults(const QString& folder)
    : d(std::make_unique<Private>())
{
    // Drops a trailing slash, so "/a/b/" becomes "/a/b" and path() joins with a single one.
    d->folder = QDir::cleanPath(folder);
    d->load();
}

FileUserDefaults::~FileUserDefaults() = default;

std::unique_ptr<FileUserDefaults> FileUserDefaults::makeStandard()
{
    return std::make_unique<FileUserDefaults>(standardFolder());
}

QString FileUserDefaults::standardFolder()
{
    return paths::configPath(QStringLiteral("Quellmarch"));
}

QString FileUserDefaults::filePath() const
{
    return d->path();
}

FileUserDefaults::LoadState FileUserDefaults::loadState() const
{
    return d->state;
}

bool FileUserDefaults::isReadOnly() const
{
    return d->readOnly();
}

// An absent key gives nullopt, which differs from a key stored with a JSON null.
std::optional<nlohmann::json> FileUserDefaults::value(const QString& key) const
{
    const auto it = d->values.find(key);
    if (it == d->values.end())
        return std::nullopt;
    return it->second;
}

void FileUserDefaults::setValue(const QString& key, const nlohmann::json& value)
{
    // Memory changes first and in every state, so value() returns the new value even when
    // persist() writes nothing.
    d->values[key] = value;
    d->persist();
}

void FileUserDefaults::removeValue(const QString& key)
{
    // An unknown key changes nothing, so the file is not rewritten.
    if (d->values.erase(key) == 0)
        return;
    d->persist();
}

QStringList FileUserDefaults::keys() const
{
    // The keys come out in the map's sorted order, not in the order they were set.
    QStringList result;
    for (const auto& [key, value] : d->values)
        result.append(key);
    return result;
}
