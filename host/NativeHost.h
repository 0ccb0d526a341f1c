#pragma once

#include "bridge/BrowserBridgeStore.h"
#include "bridge/BrowserEventValidator.h"
#include "common/browser/SupportedBrowser.h"
#include "common/time/WallClockProviding.h"
#include "common/values/Date.h"
#include "host/NativeHostError.h"
#include "host/NativeHostResponse.h"
#include "host/NativeMessaging.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace host {

struct NativeHostRequest;

// The browser host: answers the extension's requests from what the app left
// in the bridge directory, and queues browser events and readiness there for
// the app. One per process; it remembers the last browser that proved itself,
// its extension version and its local-file permission for later replies and
// for the shutdown.
class NativeHost
{
public:
    static constexpr std::int64_t protocolVersion = 1;
    static constexpr std::int64_t minimumProtocolVersion = 1;
    static constexpr char nativeHostVersion[] = "0.3.0";
    static constexpr qsizetype maximumMessageBytes = 16384;
    // The only browser served, although the event model knows eight.
    static constexpr char servedBrowserBundleIdentifier[] = "com.google.Chrome";
    // The app's state counts as live from 2 s ahead to 10 s old, bounds included.
    static constexpr double liveStateMaximumAge = 10.0;
    static constexpr double liveStateMaximumFutureSkew = 2.0;
    static constexpr double commandMaximumAge = 60.0;

    using Launcher = std::function<void()>;

    // `clock` must outlive the host.
    NativeHost(bridge::BrowserBridgeStore store, const WallClockProviding& clock, Launcher launcher);

    // Serves the input until it ends or a frame is refused, then shuts down.
    void run(const ByteReader& read, const ByteWriter& write);

    // Exactly one reply per request body; every refusal is a reply.
    NativeHostResponse handleRequest(const QByteArray& body);

    // When the input has ended: the last browser's readiness turns
    // unavailable and a running session hears that the extension is gone.
    void shutdown();

    // A refusal with the live state read now; the request's browser is the
    // event's when one is given.
    NativeHostResponse errorResponse(NativeHostError error, const bridge::BrowserActivityEvent* event);
    NativeHostResponse makeResponse(bool accepted, const std::optional<bridge::BrowserBridgeState>& liveState,
        const std::optional<QString>& requestBrowser, std::optional<QString> error);

    // The app's state when it is recent and names a process that exists.
    std::optional<bridge::BrowserBridgeState> loadLiveState(Date now) const;
    // These three fail silently.
    void recordReadiness(
        bridge::SupportedBrowser browser, const QString& extensionVersion, bool connectionAvailable);
    void launchApplication();
    void sendDisconnectEvent(bridge::SupportedBrowser browser);
    // The oldest deliverable command for the browser, its file removed; later
    // ones stay for the next replies.
    std::optional<bridge::BrowserBridgeCommand> pendingCommand(
        const std::optional<bridge::BrowserBridgeState>& liveState,
        const std::optional<QString>& requestBrowser);

    const std::optional<bridge::SupportedBrowser>& lastBrowser() const { return m_lastBrowser; }
    const std::optional<bridge::BrowserLocalFilePermission>& lastLocalFilePermission() const
    {
        return m_lastLocalFilePermission;
    }
    const std::optional<QString>& lastExtensionVersion() const { return m_lastExtensionVersion; }

private:
    NativeHostResponse handleReadinessPing(const NativeHostRequest& request);
    NativeHostResponse handleOpen(const NativeHostRequest& request);
    NativeHostResponse handleBrowserActivity(const NativeHostRequest& request);
    NativeHostResponse handleTrackingPauseChanged(const NativeHostRequest& request);
    bool filenameLabelsEnabled() const;
    Date now() const { return m_clock.now(); }

    bridge::BrowserBridgeStore m_store;
    bridge::BrowserEventValidator m_validator;
    const WallClockProviding& m_clock;
    Launcher m_launcher;
    std::optional<bridge::SupportedBrowser> m_lastBrowser;
    std::optional<bridge::BrowserLocalFilePermission> m_lastLocalFilePermission;
    std::optional<QString> m_lastExtensionVersion;
};

} // namespace host
