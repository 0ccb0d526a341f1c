// The store's operations that only the browser host uses: queuing events,
// reading the file-label preference, taking commands and writing readiness.
#include "bridge/BridgeTime.h"
#include "bridge/BrowserBridgeStore.h"
#include "bridge/VersionText.h"
#include "bridge/detail/PosixFiles.h"
#include "common/browser/SupportedBrowser.h"
#include "common/values/Uuid.h"

#include <algorithm>

namespace bridge {

// Wraps the event bytes in an envelope and writes them as a new inbox file. The bytes are not
// decoded here, so a malformed event is queued like any other. Both size checks come before the
// disk is touched, and they use the limits that drainEvents applies when it reads.
Result<void, BridgeError> BrowserBridgeStore::enqueueEvent(
    const QByteArray& eventJson, const QString& token, const QUuid& sessionIdentifier, Date receivedAt) const
{
    const BridgeError tooLarge = BridgeError::store(BrowserBridgeStoreError::payloadTooLarge);
    if (eventJson.size() > eventDataLimit)
        return tooLarge;
    const BrowserBridgeEnvelope envelope {formatVersion, token, sessionIdentifier, receivedAt, eventJson};
    // The encoded size needs its own check because Base64 turns every 3 bytes into 4 characters,
    // so 300 bytes of event take 400, and the token and other fields come on top.
    const QByteArray bytes = envelope.encoded();
    if (bytes.size() > inboxFileLimit)
        return tooLarge;
    if (auto made = ensureDirectory(inboxPath()); !made)
        return made;
    // The fresh UUID keeps two events received in the same microsecond from sharing a name.
    const QString name
        = fileNameTimePrefix(receivedAt) + QLatin1Char('-') + uuid::createText() + QStringLiteral(".event");
    return writeAtomically(bytes, inboxPath() + QLatin1Char('/') + name);
}

// Any doubt means false: a missing, oversized or undecodable file, another format version or
// another token. resetForLaunch does not delete this file, so the token comparison is what retires
// a preference from an earlier launch.
bool BrowserBridgeStore::loadFilenameLabelsEnabled(const QString& token) const
{
    const auto bytes = readBoundedFile(preferencesPath(), preferencesFileLimit);
    if (!bytes)
        return false;
    const auto envelope = BrowserBridgePreferencesEnvelope::decode(bytes.value());
    if (!envelope || envelope->version != formatVersion || envelope->token != token)
        return false;
    return envelope->filenameLabelsEnabled;
}

// Goes through the command files in name order and either delivers and removes each one, discards
// it, or leaves it for later. Token and age are judged before the browser, so any browser's host
// clears out stale commands, even those addressed to another browser.
QList<BrowserBridgeCommand> BrowserBridgeStore::takeCommands(double maximumAge, const QString& token,
    const QString& browserBundleIdentifier, const std::optional<QUuid>& sessionFilter, Date now,
    std::optional<qsizetype> maximumCount) const
{
    QList<BrowserBridgeCommand> taken;
    auto listing = detail::DirectoryListing::open(commandsPath(), false);
    if (!listing)
        return taken;
    auto& entries = listing->entries();
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    for (const auto& entry : entries) {
        if (detail::pathExtension(entry.name) != "command")
            continue;
        const auto bytes = detail::readBoundedAt(listing->fd(), entry.name.constData(), commandFileLimit);
        // A file that cannot be read within the limit is discarded, or it would be met again on
        // every call.
        if (!bytes) {
            listing->remove(entry.name);
            continue;
        }
        auto envelope = BrowserBridgeCommandEnvelope::decode(bytes.value());
        if (!envelope || envelope->version != formatVersion || envelope->token != token) {
            listing->remove(entry.name);
            continue;
        }
        const BrowserBridgeCommand& command = envelope->command;
        const double age = now.secondsSince(command.createdAt);
        // Written as a negated range so that a NaN age is discarded too. With a maximumAge of 30,
        // ages from -2 to 30 pass; the two seconds below zero allow for a creation time slightly
        // ahead of now.
        if (!(age >= -2.0 && age <= maximumAge)) {
            listing->remove(entry.name);
            continue;
        }
        if (command.browserBundleIdentifier != browserBundleIdentifier)
            continue; // another browser's host takes it
        // A command without a session suits any caller. One that names a session is discarded
        // unless the filter holds the same session, and so also when there is no filter.
        if (command.sessionIdentifier && (!sessionFilter || *command.sessionIdentifier != *sessionFilter)) {
            listing->remove(entry.name);
            continue;
        }
        // The loop goes on after the limit is reached so that later files that are invalid or
        // expired are still removed.
        if (maximumCount && taken.size() >= *maximumCount)
            continue; // deliverable, but kept for a later call
        taken.append(command);
        listing->remove(entry.name);
    }
    return taken;
}

// Applies the tests that readinessFromBytes makes on the record's versions and browser, so a
// record the reader would refuse for these is not written. Token and age can only be judged on
// reading.
Result<void, BridgeError> BrowserBridgeStore::writeReadiness(
    const BrowserBridgeReadiness& readiness, const QString& token) const
{
    const BridgeError malformed = BridgeError::store(BrowserBridgeStoreError::malformedEnvelope);
    if (readiness.version != formatVersion)
        return malformed;
    // The lookup also supplies the file name below, so the path is built from a known browser's
    // raw value and not from the caller's text.
    const std::optional<SupportedBrowser> browser
        = supportedBrowserForBundleIdentifier(readiness.browserBundleIdentifier);
    if (!browser || !isValidVersionText(readiness.extensionVersion)
        || !isValidVersionText(readiness.nativeHostVersion) || readiness.protocolVersion != 1)
        return malformed;

    const BrowserBridgeReadinessEnvelope envelope {formatVersion, token, readiness};
    const QByteArray bytes = envelope.encoded();
    if (bytes.size() > readinessFileLimit)
        return BridgeError::store(BrowserBridgeStoreError::payloadTooLarge);
    if (auto made = ensureDirectory(readinessPath()); !made)
        return made;
    return writeAtomically(
        bytes, readinessPath() + QLatin1Char('/') + toRawValue(*browser) + QStringLiteral(".readiness"));
}

} // namespace bridge
