#include "app/insights/dismissals/FileInsightDismissalRepository.h"

#include "app/insights/facts/LocalInsightJson.h"
#include "common/files/AppPaths.h"
#include "common/files/SafeFile.h"
#include "common/time/WallClockProviding.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

namespace {

using insightJson::Json;
using Error = InsightDismissalPersistenceError;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Error systemError(const QString& what, int error)
{
    return Error::system(what + QStringLiteral(": ") + errnoText(error));
}

// What the bytes of the file turned out to be.
struct UnsupportedVersion
{
    std::int64_t version;
};
struct Undecodable
{ };
using Decoded = std::variant<std::vector<InsightDismissalRecord>, UnsupportedVersion, Undecodable>;

std::optional<InsightDismissalRecord> decodeRecord(const Json& json)
{
    const Json* keyJson = insightJson::member(json, "key");
    const auto key = keyJson ? insightJson::fromJson<InsightDismissalKey>(*keyJson) : std::nullopt;
    const auto dismissedAt = insightJson::dateValue(insightJson::member(json, "dismissedAt"));
    if (!key || !dismissedAt)
        return std::nullopt;
    return InsightDismissalRecord {*key, *dismissedAt};
}

Decoded decode(const QByteArray& bytes)
{
    // No exceptions: a parse error gives a discarded value.
    const Json root = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (root.is_discarded())
        return Undecodable {};
    // The version decides before anything else is looked at.
    const auto version = insightJson::integerValue(insightJson::member(root, "formatVersion"));
    if (!version)
        return Undecodable {};
    if (*version != FileInsightDismissalRepository::currentFormatVersion)
        return UnsupportedVersion {*version};

    const Json* records = insightJson::member(root, "records");
    if (!records || !records->is_array())
        return Undecodable {};
    std::vector<InsightDismissalRecord> decoded;
    decoded.reserve(records->size());
    for (const Json& json : *records) {
        auto record = decodeRecord(json);
        // A record that breaks the rules spoils the file like one that does not decode.
        if (!record || !FileInsightDismissalRepository::isValidRecord(*record))
            return Undecodable {};
        decoded.push_back(std::move(*record));
    }
    return decoded;
}

QByteArray encode(const std::vector<InsightDismissalRecord>& records)
{
    // Built straight into the plain JSON type, whose objects are sorted maps:
    // sorted keys at every level without a second pass over the document.
    nlohmann::json list = nlohmann::json::array();
    list.get_ref<nlohmann::json::array_t&>().reserve(records.size());
    for (const InsightDismissalRecord& record : records) {
        list.push_back(
            {{"dismissedAt", insightJson::dateText(record.dismissedAt).value_or(QString()).toStdString()},
                {"key",
                    {{"evidenceRevision", record.key.evidenceRevision.toStdString()},
                        {"insightID", record.key.insightID.toStdString()}}}});
    }
    const nlohmann::json document = {{"formatVersion", FileInsightDismissalRepository::currentFormatVersion},
        {"records", std::move(list)}};
    const std::string text = document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

bool isIdentifierScalar(char32_t c)
{
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-' || c == U'_' || c == U'.';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Moves `source` to `target` unless something is already there. Returns 0 or
// the errno value of the failure.
int moveWithoutReplacing(const QByteArray& source, const QByteArray& target)
{
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS)
        return error;
    // A file system that cannot refuse to replace in rename: a second hard
    // link cannot be made over an existing entry either. Folders cannot be
    // linked; they stay where they are.
    if (::linkat(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), 0) != 0)
        return errno;
    if (::unlink(source.constData()) != 0) {
        const int unlinkError = errno;
        ::unlink(target.constData());
        return unlinkError;
    }
    return 0;
}

} // namespace

FileInsightDismissalRepository::FileInsightDismissalRepository(
    const WallClockProviding& clock, std::optional<QString> fileURL)
    : m_clock(clock)
    , m_fileURL(fileURL ? std::move(*fileURL) : defaultFileURL())
{ }

QString FileInsightDismissalRepository::defaultFileURL()
{
    return paths::dataPath(QLatin1String(folderName)) + QLatin1Char('/') + QLatin1String(fileName);
}

QString FileInsightDismissalRepository::folder() const
{
    return QFileInfo(m_fileURL).path();
}

InsightDismissalPersisting::LoadResult FileInsightDismissalRepository::load()
{
    const safefile::ReadResult read = safefile::readRegularFile(m_fileURL, maximumFileSize);
    // Nothing there, or a file where a folder on the way should be: nothing
    // was saved yet.
    if (read.status == safefile::ReadStatus::missing
        || (read.status == safefile::ReadStatus::unreadable && read.error == ENOTDIR))
        return std::vector<InsightDismissalRecord> {};

    // A link, a folder, a FIFO or device, an oversized or unreadable file is
    // set aside like one that does not decode.
    if (read.hasData()) {
        Decoded decoded = decode(read.data);
        if (auto* records = std::get_if<std::vector<InsightDismissalRecord>>(&decoded))
            return normalizedRecords(std::move(*records));
        if (const auto* unsupported = std::get_if<UnsupportedVersion>(&decoded))
            return InsightDismissalRepositoryError::unsupportedFormat(unsupported->version);
    }

    const SaveResult moved = quarantineCorruptFile();
    if (!moved)
        return moved.error();
    return std::vector<InsightDismissalRecord> {};
}

InsightDismissalPersisting::SaveResult FileInsightDismissalRepository::save(
    const std::vector<InsightDismissalRecord>& records)
{
    for (const InsightDismissalRecord& record : records) {
        if (!isValidRecord(record))
            return InsightDismissalRepositoryError::invalidRecord();
    }
    errno = 0;
    if (!paths::ensurePrivateDirectory(folder())) {
        return systemError(
            QStringLiteral("The folder \"") + folder() + QStringLiteral("\" could not be created"),
            errno != 0 ? errno : EEXIST);
    }

    const QByteArray bytes = encode(normalizedRecords(records));
    safefile::AtomicWriteOptions options;
    options.mode = static_cast<mode_t>(filePermissions);
    const safefile::AtomicWriteResult written
        = safefile::writeAtomically(folder(), QFileInfo(m_fileURL).fileName(), bytes, options);
    if (!written.ok()) {
        return systemError(QStringLiteral("The file \"") + QFileInfo(m_fileURL).fileName()
                + QStringLiteral("\" could not be written"),
            written.error);
    }
    return SaveResult::success();
}

std::vector<InsightDismissalRecord> FileInsightDismissalRepository::normalizedRecords(
    std::vector<InsightDismissalRecord> records)
{
    std::vector<InsightDismissalRecord> kept;
    kept.reserve(records.size());
    QHash<InsightDismissalKey, std::size_t> indexByKey;
    indexByKey.reserve(static_cast<qsizetype>(records.size()));
    for (InsightDismissalRecord& record : records) {
        const auto found = indexByKey.constFind(record.key);
        if (found == indexByKey.constEnd()) {
            indexByKey.insert(record.key, kept.size());
            kept.push_back(std::move(record));
        } else if (record.dismissedAt > kept[*found].dismissedAt) {
            kept[*found] = std::move(record);
        }
    }
    std::stable_sort(
        kept.begin(), kept.end(), [](const InsightDismissalRecord& a, const InsightDismissalRecord& b) {
            return isEarlierNaNLast(a.dismissedAt, b.dismissedAt);
        });
    if (kept.size() > maximumRecordCount)
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(maximumRecordCount));
    return kept;
}

bool FileInsightDismissalRepository::isValidRecord(const InsightDismissalRecord& record)
{
    const QString& id = record.key.insightID;
    // Identifiers are ASCII in practice, where every allowed character is a
    // character of its own: no need to find grapheme boundaries.
    const bool ascii = std::all_of(id.begin(), id.end(), [](QChar c) { return c.unicode() < 0x80; });
    const qsizetype characters = ascii ? id.size() : text::graphemeCount(id);
    if (characters < 1 || characters > maximumInsightIDLength)
        return false;
    if (ascii) {
        if (!std::all_of(id.begin(), id.end(), [](QChar c) { return isIdentifierScalar(c.unicode()); }))
            return false;
    } else {
        // toUcs4 turns an unpaired surrogate into U+FFFD, which is no letter.
        const QList<uint> scalars = id.toUcs4();
        if (!std::all_of(
                scalars.begin(), scalars.end(), [](uint c) { return isIdentifierScalar(char32_t(c)); }))
            return false;
    }

    const QString& revision = record.key.evidenceRevision;
    if (revision.size() != evidenceRevisionLength
        || !std::all_of(revision.begin(), revision.end(), isHexDigit))
        return false;

    return insightJson::dateText(record.dismissedAt).has_value();
}

QString FileInsightDismissalRepository::quarantineName(Date now) const
{
    // A clock that cannot be written as a date still gets a unique name.
    const QString time = insightJson::dateText(now).value_or(QStringLiteral("0000-00-00T00:00:00Z"));
    return QFileInfo(m_fileURL).completeBaseName() + QStringLiteral(".corrupt-")
        + QString(time).replace(u':', u'-') + u'-' + uuid::createText() + QStringLiteral(".json");
}

InsightDismissalPersisting::SaveResult FileInsightDismissalRepository::quarantineCorruptFile()
{
    const QByteArray source = QFile::encodeName(m_fileURL);
    struct stat st
    { };
    if (::lstat(source.constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return SaveResult::success();
        return systemError(QStringLiteral("The insight dismissal file could not be examined"), errno);
    }
    // A fresh UUID makes a clash practically impossible; should one happen,
    // the existing entry is kept and another name is tried.
    constexpr int attempts = 4;
    int error = EEXIST;
    for (int attempt = 0; attempt < attempts && error == EEXIST; ++attempt) {
        const QByteArray target
            = QFile::encodeName(folder() + QLatin1Char('/') + quarantineName(m_clock.now()));
        error = moveWithoutReplacing(source, target);
    }
    // Gone in the meantime: nothing is left to set aside.
    if (error == 0 || error == ENOENT)
        return SaveResult::success();
    return systemError(QStringLiteral("The insight dismissal file could not be moved aside"), error);
}
