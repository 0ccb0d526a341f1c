#pragma once

#include "bridge/BridgeError.h"
#include "bridge/BrowserBridgeCommand.h"
#include "bridge/BrowserBridgeEnvelope.h"
#include "bridge/BrowserBridgeReadiness.h"
#include "bridge/BrowserBridgeState.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace bridge {

// The bridge directory that the app and the browser host share, and the only
// way either program reaches it. A plain value over the root folder: it keeps
// no state and no open files, and every call works on the disk afresh.
//
// Layout under the root: "bridge-token", "state.json", "preferences.json",
// and the folders "Inbox" (*.event from the host), "Commands" (*.command from
// the app) and "Readiness" (<browser>.readiness from the host). Folders are
// 0700, files 0600; hidden entries are never listed.
class BrowserBridgeStore
{
public:
    static constexpr std::int64_t tokenFileLimit = 128;
    static constexpr std::int64_t stateFileLimit = 4096;
    static constexpr std::int64_t preferencesFileLimit = 4096;
    static constexpr std::int64_t readinessFileLimit = 4096;
    static constexpr std::int64_t inboxFileLimit = 32768;
    static constexpr std::int64_t eventDataLimit = 16384;
    static constexpr std::int64_t commandFileLimit = 16384;
    static constexpr int formatVersion = 1;

    // Over the default root (defaultRootPath()). Creates nothing on disk.
    BrowserBridgeStore();
    explicit BrowserBridgeStore(QString rootPath);

    // The root both programs use: $QUELLMARCH_BRIDGE_DIR when set and not
    // empty (taken as it stands), else "Quellmarch/BrowserBridge" in the real
    // user's data folder.
    static QString defaultRootPath();
    // The app's store: the same root.
    static BrowserBridgeStore appDefault();

    const QString& rootPath() const { return m_root; }
    QString tokenPath() const;
    QString statePath() const;
    QString preferencesPath() const;
    QString inboxPath() const;
    QString commandsPath() const;
    QString readinessPath() const;

    // MARK: Primitives (both programs)

    // Creates the folders, empties "Inbox", "Commands" and "Readiness" and
    // writes a new token (64 lower-case hex digits from 32 secure random
    // bytes), which it returns. Leaves "state.json" and "preferences.json".
    Result<QString, BridgeError> resetForLaunch() const;

    // The folder exists with mode 0700 afterwards; a link or file in its
    // place is refused.
    static Result<void, BridgeError> ensureDirectory(const QString& path);

    // Replaces the file in one step through a hidden temporary file beside it
    // and rename(2); the result has mode 0600. The folder must exist.
    static Result<void, BridgeError> writeAtomically(const QByteArray& bytes, const QString& path);

    // The bytes of a regular file of at most `limit` bytes, opened without
    // following a link. malformedEnvelope for anything but a regular file,
    // payloadTooLarge above the limit, else the system's error.
    static Result<QByteArray, BridgeError> readBoundedFile(const QString& path, std::int64_t limit);

    // The token on disk as it stands; tokenUnavailable on any failure.
    Result<QString, BridgeError> readToken() const;

    // Remove the *.event, *.command and *.readiness entries respectively
    // (folders so named with their contents). Never fail.
    void removeEvents() const;
    void removeCommands() const;
    void removeReadiness() const;

    // MARK: Files written by the app

    // "state.json", after making sure the root exists.
    Result<void, BridgeError> writeState(const BrowserBridgeState& state) const;
    Result<void, BridgeError> writePreferences(const QString& token, bool filenameLabelsEnabled) const;
    // One new file in "Commands" named after the command's time and id;
    // payloadTooLarge above 16384 bytes, before anything is written.
    Result<void, BridgeError> writeCommand(const BrowserBridgeCommand& command, const QString& token) const;
    // "state.json" as stored; malformedEnvelope for a version other than 1.
    // Freshness is the caller's judgement.
    Result<BrowserBridgeState, BridgeError> loadState() const;
    void removeState() const;

    // MARK: Reading what the host wrote (app)

    // Consumes the inbox: every visible entry is removed, and the payloads of
    // the valid envelopes (right name, size, version, token and session) come
    // back ordered by receipt time, ties in name order.
    QList<BrowserBridgeQueuedPayload> drainEvents(const QString& token, const QUuid& sessionIdentifier) const;

    // The readiness record of a supported browser when it is well-formed,
    // carries this token and is between 2 seconds ahead and `maximumAge`
    // seconds old. Removes nothing.
    std::optional<BrowserBridgeReadiness> loadReadiness(
        const QString& browserBundleIdentifier, const QString& token, Date now, double maximumAge) const;
    // Where that record lies; nothing for a browser that is not supported.
    std::optional<QString> readinessFilePath(const QString& browserBundleIdentifier) const;
    // loadReadiness's judgement of the bytes of that file, read before.
    static std::optional<BrowserBridgeReadiness> readinessFromBytes(const QByteArray& bytes,
        const QString& browserBundleIdentifier, const QString& token, Date now, double maximumAge);

    // MARK: Host operations

    // Queues one event for the app as "<microseconds>-<UUID>.event".
    Result<void, BridgeError> enqueueEvent(const QByteArray& eventJson, const QString& token,
        const QUuid& sessionIdentifier, Date receivedAt) const;
    // The app's file-label preference for this token; false on any problem.
    bool loadFilenameLabelsEnabled(const QString& token) const;
    // Takes the commands for one browser, in file-name order, removing their
    // files. Unreadable, foreign (version, token) and out-of-time command
    // files are removed too, and so are this browser's commands for another
    // session; other browsers' commands and other names stay. With
    // `maximumCount`, only that many are taken, oldest first; later deliverable
    // commands stay for the next call while rejected files are still removed.
    QList<BrowserBridgeCommand> takeCommands(double maximumAge, const QString& token,
        const QString& browserBundleIdentifier, const std::optional<QUuid>& sessionFilter, Date now,
        std::optional<qsizetype> maximumCount = std::nullopt) const;
    // Replaces "<browser>.readiness"; malformedEnvelope when the record breaks
    // a rule, payloadTooLarge above 4096 bytes.
    Result<void, BridgeError> writeReadiness(
        const BrowserBridgeReadiness& readiness, const QString& token) const;

private:
    QString path(const char* name) const;
    void removeEntries(const QString& folder, const QByteArray& extension) const;

    QString m_root;
};

} // namespace bridge
