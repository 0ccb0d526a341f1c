#pragma once

#include "bridge/BridgeError.h"
#include "bridge/BridgeFileStamp.h"
#include "bridge/BrowserBridgeCommand.h"
#include "bridge/BrowserBridgeEnvelope.h"
#include "bridge/BrowserBridgeState.h"
#include "bridge/BrowserBridgeStore.h"
#include "common/Result.h"
#include "common/values/Date.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>
#include <optional>

class WallClockProviding;

namespace platform {
class DeadlineTimer;
class MonotonicTimeProviding;
} // namespace platform

// The app's end of the bridge directory. At creation it prepares the
// directory for this launch (new token, empty folders) and publishes the
// app's live state in "state.json", which it rewrites every period on the
// clock that keeps counting during suspend: the host judges whether the app
// runs only by that file's age and the process it names. It also writes the
// file-label preference and commands for the host, drains the events the
// host queued, and removes the state file when the app ends.
//
// One per process, main thread only. Apart from sendCommand nothing reports
// a failure to its caller: failures end in setupError().
class BrowserEventReceiver final : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        // The app's default store when absent.
        std::optional<bridge::BrowserBridgeStore> bridgeStore;
        std::int32_t applicationProcessIdentifier = 0;
        double presenceRefreshInterval = 3.0;
        bool startsPresenceRefresh = true;
        // Shut down when the application is about to quit.
        bool observesTermination = true;
    };

    BrowserEventReceiver(const Options& options, const WallClockProviding& wallClock,
        const platform::MonotonicTimeProviding& monotonicClock, QObject* parent = nullptr);
    ~BrowserEventReceiver() override;

    const bridge::BrowserBridgeStore& bridgeStore() const { return m_bridgeStore; }
    const std::optional<QString>& bridgeToken() const { return m_bridgeToken; }
    const std::optional<QString>& setupError() const { return m_setupError; }
    std::int32_t applicationProcessIdentifier() const { return m_applicationProcessIdentifier; }
    const bridge::BrowserBridgeState& publishedState() const { return m_publishedState; }
    bool localPDFFilenameLabelsEnabled() const { return m_localPDFFilenameLabelsEnabled; }
    bool isShutDown() const { return m_isShutDown; }
    bool isPresenceRefreshRunning() const;

    // Publishes a change of session, pause or frontmost browser at once.
    void updatePublishedState(bool sessionRunning, const std::optional<QUuid>& sessionIdentifier,
        bool browserTrackingPaused, const std::optional<QString>& frontmostBrowserBundleIdentifier, Date now);
    // Rewrites "state.json" with a fresh time, renewing the directory first
    // when the token on disk is not ours.
    void refreshPresence(Date now);
    // The queued events of the running session, oldest receipt first; the
    // inbox files are consumed.
    QList<bridge::BrowserBridgeQueuedPayload> drainEvents(const QUuid& sessionIdentifier) const;
    // Removes the queued events unread.
    void discardEvents() const;
    // Hands the file-label preference to the host, with one command per
    // supported browser.
    void setFilenameLabelsEnabled(bool enabled);
    // Writes one command for the host.
    Result<void, bridge::BridgeError> sendCommand(bridge::BrowserBridgeCommandType type,
        const QString& browserBundleIdentifier, const std::optional<QUuid>& sessionIdentifier,
        const std::optional<QUuid>& pdfIdentifier, std::optional<bool> filenameLabelsEnabled);

    // Starts (or restarts) the presence loop; creation calls it when asked to.
    void startPresenceRefresh();
    // Ends the receiver's work for good: no loop, no "state.json", no token.
    void shutdown();

private:
    Result<void, bridge::BridgeError> renew();
    Result<void, bridge::BridgeError> writePublishedState();
    void presenceDue();
    std::optional<QString> readTokenFile() const;
    const std::optional<QString>& tokenOnDisk() const;
    void noteInboxLooked(const bridge::FileStamp& before, bool foundNothing) const;

    bridge::BrowserBridgeStore m_bridgeStore;
    const WallClockProviding& m_wallClock;
    const platform::MonotonicTimeProviding& m_monotonicClock;
    std::optional<QString> m_bridgeToken;
    std::optional<QString> m_setupError;
    std::int32_t m_applicationProcessIdentifier;
    double m_presenceRefreshInterval;
    // How late a refresh may come to share a wake-up with the session ticker.
    static constexpr double presenceSlack = 1.5;
    bridge::BrowserBridgeState m_publishedState;
    bool m_localPDFFilenameLabelsEnabled = false;
    // A renewal changed the token since "preferences.json" was last written.
    bool m_preferencesNeedRewrite = false;
    std::unique_ptr<platform::DeadlineTimer> m_presenceTimer;
    QMetaObject::Connection m_terminationObserver;
    bool m_isShutDown = false;
    // The token file as last read, and the stamp of the inbox when it was
    // last seen empty: the polls skip the disk while these still hold.
    mutable bridge::StampedRead<std::optional<QString>> m_tokenOnDisk;
    mutable std::optional<bridge::FileStamp> m_emptyInbox;
};
