/*
 * Keeps the bridge's files under one root folder: token, state and preferences as single files,
 * and events, commands and readiness in folders of their own. resetForLaunch prepares the folders
 * and issues a new token; later writes carry that token in an envelope, except the state, and
 * readers drop whatever does not match it. The object itself holds only the root path, so what the
 * two sides share is on disk. Reads are bounded by a size limit for each kind of file.
 */
#include "bridge/BrowserBridgeStore.h"

#include "bridge/VersionText.h"
#include "bridge/detail/PosixFiles.h"
#include "common/browser/SupportedBrowser.h"
#include "common/files/AppPaths.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

namespace bridge {

namespace {

constexpr char tokenFileName[] = "bridge-token";
constexpr char stateFileName[] = "state.json";
constexpr char preferencesFileName[] = "preferences.json";
constexpr char inboxFolderName[] = "Inbox";
constexpr char commandsFolderName[] = "Commands";
constexpr char readinessFolderName[] = "Readiness";

// Accepts both cases, although resetForLaunch writes lower case only.
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

BrowserBridgeStore::BrowserBridgeStore()
    : m_root(defaultRootPath())
{ }

// Only stores the path; folders are created by the operations that write.
BrowserBridgeStore::BrowserBridgeStore(QString rootPath)
    : m_root(std::move(rootPath))
{ }

// The environment variable wins, and an empty value counts as unset. It is read when a store is
// constructed, so a later change does not move an existing store.
QString BrowserBridgeStore::defaultRootPath()
{
    const QByteArray overridden = qgetenv("QUELLMARCH_BRIDGE_DIR");
    if (!overridden.isEmpty())
        return QFile::decodeName(overridden);
    return paths::dataPath(QStringLiteral("Quellmarch/BrowserBridge"));
}

BrowserBridgeStore BrowserBridgeStore::appDefault()
{
    return BrowserBridgeStore(defaultRootPath());
}

QString BrowserBridgeStore::path(const char* name) const
{
    return m_root + QLatin1Char('/') + QLatin1StringView(name);
}

QString BrowserBridgeStore::tokenPath() const
{
    return path(tokenFileName);
}

QString BrowserBridgeStore::statePath() const
{
    return path(stateFileName);
}

QString BrowserBridgeStore::preferencesPath() const
{
    return path(preferencesFileName);
}

QString BrowserBridgeStore::inboxPath() const
{
    return path(inboxFolderName);
}

QString BrowserBridgeStore::commandsPath() const
{
    return path(commandsFolderName);
}

QString BrowserBridgeStore::readinessPath() const
{
    return path(readinessFolderName);
}

// MARK: Primitives

Result<QString, BridgeError> BrowserBridgeStore::resetForLaunch() const
{
    // A failure here returns before anything is removed, and the previous token stays in place.
    for (const QString& folder : {m_root, inboxPath(), commandsPath(), readinessPath()}) {
        if (auto made = ensureDirectory(folder); !made)
            return made.error();
    }
    // The removals report no failure. A file that survives still carries an old token, so the
    // readers refuse it.
    removeEvents();
    removeCommands();
    removeReadiness();

    // The token is replaced last. Whatever the host queues under the old one in the meantime fails
    // the token comparison in drainEvents.
    const std::optional<QByteArray> random = detail::secureRandomBytes(32);
    if (!random)
        return BridgeError::system(EIO); // never fall back to a guessable token
    // 32 bytes become 64 characters, the exact length readToken demands.
    const QByteArray token = random->toHex(); // lower case, two digits per byte
    if (auto written = writeAtomically(token, tokenPath()); !written)
        return written.error();
    return QString::fromLatin1(token);
}

Result<void, BridgeError> BrowserBridgeStore::ensureDirectory(const QString& path)
{
    return detail::ensureDirectory(path);
}

Result<void, BridgeError> BrowserBridgeStore::writeAtomically(const QByteArray& bytes, const QString& path)
{
    return detail::writeAtomically(bytes, path);
}

Result<QByteArray, BridgeError> BrowserBridgeStore::readBoundedFile(const QString& path, std::int64_t limit)
{
    // AT_FDCWD lets a full path go through the same bounded reader that the folder loops use with
    // a directory descriptor.
    return detail::readBoundedAt(AT_FDCWD, detail::nativePath(path).constData(), limit);
}

// Every cause, from a missing file to a wrong length, is reported as the same tokenUnavailable
// error, so callers cannot tell them apart.
Result<QString, BridgeError> BrowserBridgeStore::readToken() const
{
    const BridgeError unavailable = BridgeError::store(BrowserBridgeStoreError::tokenUnavailable);
    const auto bytes = readBoundedFile(tokenPath(), tokenFileLimit);
    if (!bytes)
        return unavailable;
    // 64 hexadecimal characters are 64 ASCII bytes; any other byte, a line
    // end included, fails the character test.
    const QByteArray& b = bytes.value();
    if (b.size() != 64 || !std::all_of(b.begin(), b.end(), isHexDigit))
        return unavailable;
    return QString::fromLatin1(b);
}

// Removes only the files with the given extension and leaves others alone. A folder that cannot be
// opened is treated as having nothing to remove.
void BrowserBridgeStore::removeEntries(const QString& folder, const QByteArray& extension) const
{
    auto listing = detail::DirectoryListing::open(folder, false);
    if (!listing)
        return;
    for (const auto& entry : listing->entries()) {
        if (detail::pathExtension(entry.name) == extension)
            listing->remove(entry.name);
    }
}

void BrowserBridgeStore::removeEvents() const
{
    removeEntries(inboxPath(), QByteArrayLiteral("event"));
}

void BrowserBridgeStore::removeCommands() const
{
    removeEntries(commandsPath(), QByteArrayLiteral("command"));
}

void BrowserBridgeStore::removeReadiness() const
{
    removeEntries(readinessPath(), QByteArrayLiteral("readiness"));
}

// MARK: Files written by the app

Result<void, BridgeError> BrowserBridgeStore::writeState(const BrowserBridgeState& state) const
{
    // Creates the root if needed, so the state can be written without a preceding resetForLaunch.
    if (auto made = ensureDirectory(m_root); !made)
        return made;
    return writeAtomically(state.encoded(), statePath());
}

// The file is bound to the token passed in. After resetForLaunch has issued a new one it must be
// written again, or the host reads the preference as false.
Result<void, BridgeError> BrowserBridgeStore::writePreferences(
    const QString& token, bool filenameLabelsEnabled) const
{
    if (auto made = ensureDirectory(m_root); !made)
        return made;
    const BrowserBridgePreferencesEnvelope envelope {formatVersion, token, filenameLabelsEnabled};
    return writeAtomically(envelope.encoded(), preferencesPath());
}

// The size is checked here because takeCommands deletes a file above the same limit unread; the
// caller gets an error instead of a command that silently disappears.
Result<void, BridgeError> BrowserBridgeStore::writeCommand(
    const BrowserBridgeCommand& command, const QString& token) const
{
    const BrowserBridgeCommandEnvelope envelope {formatVersion, token, command};
    const QByteArray bytes = envelope.encoded();
    if (bytes.size() > commandFileLimit)
        return BridgeError::store(BrowserBridgeStoreError::payloadTooLarge);
    if (auto made = ensureDirectory(commandsPath()); !made)
        return made;
    return writeAtomically(bytes, commandsPath() + QLatin1Char('/') + command.fileName());
}

// Read errors are passed on as they are, while bad content becomes a decoding error and another
// version malformedEnvelope. The age is not judged here, so the caller has to look at updatedAt.
Result<BrowserBridgeState, BridgeError> BrowserBridgeStore::loadState() const
{
    const auto bytes = readBoundedFile(statePath(), stateFileLimit);
    if (!bytes)
        return bytes.error();
    auto state = BrowserBridgeState::decode(bytes.value());
    if (!state)
        return BridgeError::decoding(state.error());
    if (state->version != formatVersion)
        return BridgeError::store(BrowserBridgeStoreError::malformedEnvelope);
    // Moving the Result selects its rvalue overload, so the state is moved out rather than copied.
    return std::move(state).value();
}

// The outcome of unlink is ignored, so calling this without a state file does no harm.
void BrowserBridgeStore::removeState() const
{
    ::unlink(detail::nativePath(statePath()).constData());
}

// MARK: Reading what the host wrote

QList<BrowserBridgeQueuedPayload> BrowserBridgeStore::drainEvents(
    const QString& token, const QUuid& sessionIdentifier) const
{
    QList<BrowserBridgeQueuedPayload> payloads;
    // An inbox that cannot be opened yields an empty list, the same answer as an inbox without
    // events.
    auto listing = detail::DirectoryListing::open(inboxPath(), true);
    if (!listing)
        return payloads;
    auto& entries = listing->entries();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    // Unlike removeEntries, this loop removes every listed entry, whatever its extension, so
    // nothing else should be kept in the inbox.
    for (const auto& entry : entries) {
        // Sizes come from the listing, so an oversized file is removed unread.
        if (detail::pathExtension(entry.name) == "event" && entry.statusKnown && entry.isRegularFile
            && entry.size <= inboxFileLimit) {
            const auto bytes = detail::readBoundedAt(listing->fd(), entry.name.constData(), inboxFileLimit);
            if (bytes) {
                auto envelope = BrowserBridgeEnvelope::decode(bytes.value());
                // A well-formed event of another launch or another session is dropped here and
                // then removed like an invalid one.
                if (envelope && envelope->version == formatVersion && envelope->token == token
                    && envelope->sessionIdentifier == sessionIdentifier
                    && envelope->eventData.size() <= eventDataLimit) {
                    BrowserBridgeEnvelope& kept = envelope.value();
                    payloads.append({std::move(kept.eventData), kept.receivedAt});
                }
            }
        }
        // Valid or not, what was looked at is consumed; a failed removal is
        // met again by the next drain.
        listing->remove(entry.name);
    }

    // The final order follows the receipt time inside the envelope, not the file name. Equal times
    // keep the name order from the first sort because this one is stable. NaN needs a fixed place
    // at the end, since a plain less-than on NaN would not be a valid ordering.
    std::stable_sort(payloads.begin(), payloads.end(),
        [](const auto& a, const auto& b) { return isEarlierNaNLast(a.receivedAt, b.receivedAt); });
    return payloads;
}

// Returns nothing alike for an unsupported browser, a missing file and a stale or foreign record.
std::optional<BrowserBridgeReadiness> BrowserBridgeStore::loadReadiness(
    const QString& browserBundleIdentifier, const QString& token, Date now, double maximumAge) const
{
    const std::optional<QString> file = readinessFilePath(browserBundleIdentifier);
    if (!file)
        return std::nullopt;
    const auto bytes = readBoundedFile(*file, readinessFileLimit);
    if (!bytes)
        return std::nullopt;
    return readinessFromBytes(bytes.value(), browserBundleIdentifier, token, now, maximumAge);
}

// Must build the same name as writeReadiness, or the reader looks for a file the host never wrote.
std::optional<QString> BrowserBridgeStore::readinessFilePath(const QString& browserBundleIdentifier) const
{
    const std::optional<SupportedBrowser> browser
        = supportedBrowserForBundleIdentifier(browserBundleIdentifier);
    if (!browser)
        return std::nullopt;
    return readinessPath() + QLatin1Char('/') + toRawValue(*browser) + QStringLiteral(".readiness");
}

// Judges the bytes without touching the disk, with the current time passed in by the caller.
std::optional<BrowserBridgeReadiness> BrowserBridgeStore::readinessFromBytes(const QByteArray& bytes,
    const QString& browserBundleIdentifier, const QString& token, Date now, double maximumAge)
{
    const auto envelope = BrowserBridgeReadinessEnvelope::decode(bytes);
    if (!envelope || envelope->version != formatVersion || envelope->token != token)
        return std::nullopt;
    const BrowserBridgeReadiness& record = envelope->readiness;
    // The file name only identifies the supported browser, so the record itself must repeat the
    // exact identifier asked for.
    if (record.version != formatVersion || record.browserBundleIdentifier != browserBundleIdentifier)
        return std::nullopt;
    if (!isValidVersionText(record.extensionVersion) || !isValidVersionText(record.nativeHostVersion))
        return std::nullopt;
    if (record.protocolVersion != 1)
        return std::nullopt;
    const double age = now.secondsSince(record.updatedAt);
    // With a maximumAge of 10, an age of 10 or -1.5 passes while 10.1 and -2.5 fail. The negated
    // form also refuses a NaN age.
    if (!(age >= -2.0 && age <= maximumAge))
        return std::nullopt;
    // connectionAvailable is not tested, so a returned record may still say that there is no
    // connection.
    return record;
}

} // namespace bridge
