/*
 * Keeps settings in a map in memory and mirrors them to one JSON file. Construction loads the file
 * once and settles a load state, which later decides whether changes may reach the disk. Reads are
 * answered from the map alone, while a set, or a removal that finds its key, rewrites the whole
 * file from the map.
 */
#include "app/preferences/defaults/FileUserDefaults.h"

#include "common/files/AppPaths.h"
#include "common/files/SafeFile.h"
#include "common/values/Uuid.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

namespace {

// The C calls below need the path as bytes in the file system's encoding. The result must outlive
// the pointer taken from it, which a temporary does until the call returns.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(path);
}

} // namespace

struct FileUserDefaults::Private
{
    QString folder;
    // Settled by load() and unchanged by later writes, so a store that began as missing still
    // reports missing after its first save.
    LoadState state = LoadState::missing;
    std::map<QString, nlohmann::json> values;

    QString path() const { return folder + QLatin1Char('/') + QLatin1String(fileName); }

    // The two states in which something not ours to replace still sits at the path. After missing
    // or movedAside the path is free, so writing may go on.
    bool readOnly() const { return state == LoadState::unsupportedVersion || state == LoadState::refused; }

    void load()
    {
        // Anything there that is not a readable regular file within the size
        // limit (a link, a folder, a FIFO, a system error, too many bytes) is
        // left alone, and changes stay in memory.
        const safefile::ReadResult read = safefile::readRegularFile(path(), maximumFileSize);
        // Kept apart from the other failures so that a first run stays writable.
        if (read.status == safefile::ReadStatus::missing) {
            state = LoadState::missing;
            return;
        }
        if (!read.hasData()) {
            state = LoadState::refused;
            return;
        }
        const QByteArray& data = read.data;

        // The last argument turns exceptions off: broken JSON comes back as a discarded value,
        // tested next.
        const auto document = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
        if (document.is_discarded() || !document.is_object()) {
            moveAside();
            return;
        }
        // The version decides how the rest is read, so it is looked at first.
        const auto version = document.find("formatVersion");
        // The type matters: "1" or 1.0 sends the file aside as undecodable, while the integer 2
        // leaves it in place as another version.
        if (version == document.end() || !version->is_number_integer()) {
            moveAside();
            return;
        }
        if (version->get<std::int64_t>() != currentFormatVersion) {
            state = LoadState::unsupportedVersion;
            return;
        }
        const auto stored = document.find("values");
        if (stored == document.end() || !stored->is_object()) {
            moveAside();
            return;
        }
        // Reached only after every check has passed, so a rejected file never leaves some of its
        // values behind.
        for (auto it = stored->begin(); it != stored->end(); ++it)
            values[QString::fromStdString(it.key())] = it.value();
        state = LoadState::loaded;
    }

    // Frees the path by renaming the file within its folder, which keeps its content and lets the
    // next save create a new one.
    void moveAside()
    {
        values.clear();
        const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
        QString target
            = folder + QLatin1Char('/') + QLatin1String(corruptPrefix) + stamp + QStringLiteral(".json");
        struct stat st
        { };
        // A rename would silently replace an existing target, so a taken name gets a UUID added.
        // lstat also notices a dangling link, which stat would report as missing.
        if (::lstat(nativePath(target).constData(), &st) == 0) {
            target = folder + QLatin1Char('/') + QLatin1String(corruptPrefix) + stamp + QLatin1Char('-')
                + uuid::createText() + QStringLiteral(".json");
        }
        if (::rename(nativePath(path()).constData(), nativePath(target).constData()) != 0) {
            // Still in the way: leave it as it is and keep changes in memory.
            state = LoadState::refused;
            return;
        }
        state = LoadState::movedAside;
    }

    // Writes the complete map each time. Nothing is returned, so the setters cannot tell a save
    // from a skipped one.
    void persist() const
    {
        if (readOnly() || !paths::ensurePrivateDirectory(folder))
            return;

        // Starts as an object, because a default JSON value is null: with an empty map, "values"
        // would be null and the next load would move the file aside.
        nlohmann::json stored = nlohmann::json::object();
        for (const auto& [key, value] : values)
            stored[key.toStdString()] = value;
        nlohmann::json document = nlohmann::json::object();
        document["formatVersion"] = currentFormatVersion;
        document["values"] = std::move(stored);
        // Invalid UTF-8 cannot come from a QString, but never let a dump throw.
        const std::string data
            = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';

        // The byte array passed below borrows the memory of the dumped text, which must therefore
        // live until the write returns.
        safefile::AtomicWriteOptions options;
        options.mode = static_cast<mode_t>(filePermissions);
        options.temporaryPrefix = QStringLiteral(".user-defaults-");
        options.temporarySuffix = QStringLiteral(".tmp");
        options.syncFolder = false;
        // A failed save keeps the file as it was; the values stay in memory.
        safefile::writeAtomically(folder, QLatin1String(fileName),
            QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())), options);
    }
};

FileUserDefaults::FileUserDefaults(const QString& folder)
    : d(std::make_unique<Private>())
{
    // Must come before load(), which builds its path from the folder. Cleaning turns "a/b/" into
    // "a/b", so the joined path has no double slash.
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

std::optional<nlohmann::json> FileUserDefaults::value(const QString& key) const
{
    const auto it = d->values.find(key);
    if (it == d->values.end())
        return std::nullopt;
    return it->second;
}

// The map changes first because persist() writes what it holds. Setting an equal value still
// rewrites the file.
void FileUserDefaults::setValue(const QString& key, const nlohmann::json& value)
{
    d->values[key] = value;
    d->persist();
}

void FileUserDefaults::removeValue(const QString& key)
{
    // erase() returns how many entries went; 0 means the file needs no rewrite.
    if (d->values.erase(key) == 0)
        return;
    d->persist();
}

// The map is sorted by key, which gives the ascending order the interface promises.
QStringList FileUserDefaults::keys() const
{
    QStringList result;
    for (const auto& [key, value] : d->values)
        result.append(key);
    return result;
}
