/*
 * Answers the browser extension's requests and passes its activity events on to the app through a
 * shared store. Each message is decoded, checked for protocol version and handed to the handler
 * for its type, which replies with the app's current state and at most one pending command. The
 * state comes from the store anew for each reply and counts only while it is recent and its
 * process exists. The last browser and extension version are remembered so that the end of the
 * message loop can report the disconnect.
 */
#include "host/NativeHost.h"

#include "bridge/VersionText.h"
#include "common/values/Uuid.h"
#include "host/NativeHostRequest.h"

#include <cerrno>
#include <cmath>
#include <csignal>

namespace host {

using bridge::BrowserActivityEvent;
using bridge::BrowserBridgeState;
using bridge::SupportedBrowser;

namespace {

QString servedBrowser()
{
    return QLatin1StringView(NativeHost::servedBrowserBundleIdentifier);
}

bool isServedBrowser(const std::optional<QString>& bundleIdentifier)
{
    return bundleIdentifier && *bundleIdentifier == servedBrowser();
}

bool processExists(std::int32_t pid)
{
    // Signal 0 delivers nothing and only checks whether the process could be signalled.
    errno = 0;
    // EPERM: the process exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace

NativeHost::NativeHost(bridge::BrowserBridgeStore store, const WallClockProviding& clock, Launcher launcher)
    : m_store(std::move(store))
    , m_validator {maximumMessageBytes, 120.0, 30.0}
    , m_clock(clock)
    , m_launcher(std::move(launcher))
{ }

void NativeHost::run(const ByteReader& read, const ByteWriter& write)
{
    // Returns when the message loop ends; only then is the disconnect reported, so shutdown() must
    // stay after it.
    serveMessages(
        read, write, [this](const QByteArray& body) { return handleRequest(body); }, maximumMessageBytes);
    shutdown();
}

NativeHostResponse NativeHost::handleRequest(const QByteArray& body)
{
    // Checked again here, before decoding, so that a direct call keeps the same limit as the
    // message loop.
    if (body.size() > maximumMessageBytes)
        return errorResponse(NativeHostError::messageTooLarge, nullptr);
    const std::optional<NativeHostRequest> request = NativeHostRequest::decode(body);
    if (!request)
        return errorResponse(NativeHostError::invalidRequest, nullptr);
    // Only the exact version passes. The reply carries the version and the minimum, from which the
    // extension can tell what is spoken here.
    if (request->protocolVersion != protocolVersion)
        return errorResponse(NativeHostError::invalidProtocolVersion, nullptr);

    const QString& type = request->type;
    if (type == QLatin1StringView("readinessPing"))
        return handleReadinessPing(*request);
    if (type == QLatin1StringView("openQuellmarch") || type == QLatin1StringView("openDiagnostics"))
        return handleOpen(*request);
    if (type == QLatin1StringView("browserActivity"))
        return handleBrowserActivity(*request);
    if (type == QLatin1StringView("trackingPauseChanged"))
        return handleTrackingPauseChanged(*request);
    return errorResponse(NativeHostError::invalidRequest, nullptr);
}

NativeHostResponse NativeHost::handleReadinessPing(const NativeHostRequest& request)
{
    if (!isServedBrowser(request.browserBundleIdentifier) || !request.extensionVersion
        || !bridge::isValidVersionText(*request.extensionVersion))
        return errorResponse(NativeHostError::invalidRequest, nullptr);
    // Remembered even when the app is not running, so that a readiness record can still be written
    // at shutdown if the app has started by then.
    m_lastBrowser = SupportedBrowser::googleChrome;
    m_lastExtensionVersion = *request.extensionVersion;
    // Comes before the reply is built, because building it may take a command from the store.
    // Without a live app it does nothing, and the ping is still accepted.
    recordReadiness(SupportedBrowser::googleChrome, *request.extensionVersion, true);
    return makeResponse(true, loadLiveState(now()), servedBrowser(), std::nullopt);
}

NativeHostResponse NativeHost::handleOpen(const NativeHostRequest& request)
{
    if (!isServedBrowser(request.browserBundleIdentifier))
        return errorResponse(NativeHostError::invalidRequest, nullptr);
    // The reply says "accepted" whether or not the launch worked; the launcher's outcome is not
    // passed back.
    launchApplication();
    // Not waiting for the app: the reply usually still says it is not running.
    return makeResponse(true, loadLiveState(now()), servedBrowser(), std::nullopt);
}

NativeHostResponse NativeHost::handleBrowserActivity(const NativeHostRequest& request)
{
    // The browser is read from the event here, not from the request's own field as in the other
    // handlers.
    if (!request.event || request.event->browserBundleIdentifier != servedBrowser())
        return errorResponse(NativeHostError::invalidRequest, nullptr);
    const QString requestBrowser = request.event->browserBundleIdentifier;

    auto validated = m_validator.validate(*request.event, now());
    // A refused event changes none of the remembered values, but its reply still names the browser
    // and so can carry a command.
    if (!validated)
        return makeResponse(false, loadLiveState(now()), requestBrowser, validated.error().description());
    BrowserActivityEvent event = std::move(validated).value();

    // A label taken from a file name can reveal more than the user agreed to
    // share; it travels only when the app allows it.
    if (event.resourceType == bridge::BrowserActivityResourceType::localPDF
        && event.pdfLabelSource == bridge::BrowserPDFLabelSource::filename && !filenameLabelsEnabled()) {
        event.pdfLabel.reset();
        event.pdfLabelSource.reset();
        event.hostname.reset();
        event.temporaryTabIdentifier.reset();
    }

    m_lastBrowser = bridge::supportedBrowserForBundleIdentifier(event.browserBundleIdentifier);
    // The version is optional for an event. Without a valid one the event goes on, but no
    // readiness is written.
    if (request.extensionVersion && bridge::isValidVersionText(*request.extensionVersion) && m_lastBrowser) {
        m_lastExtensionVersion = *request.extensionVersion;
        recordReadiness(*m_lastBrowser, *request.extensionVersion, true);
    }
    // Set before any reply below is built, since makeResponse() copies it into each one. It is
    // remembered even when the event is then refused for lack of a session.
    m_lastLocalFilePermission = event.localFilePermission;

    // The checks run from the general to the specific: app, session and pause, frontmost browser,
    // session identifier. The first that fails gives the error, and nothing is queued unless all
    // hold. One state serves both the checks and the reply, so the two cannot disagree.
    const std::optional<BrowserBridgeState> live = loadLiveState(now());
    if (!live)
        return errorResponse(NativeHostError::appUnavailable, &event);
    if (!live->sessionRunning || live->browserTrackingPaused)
        return makeResponse(
            false, live, requestBrowser, errorDescription(NativeHostError::sessionUnavailable));
    if (!live->frontmostBrowserBundleIdentifier
        || *live->frontmostBrowserBundleIdentifier != event.browserBundleIdentifier)
        return makeResponse(
            false, live, requestBrowser, errorDescription(NativeHostError::browserNotFrontmost));
    // Guards the dereference in the enqueue call: a state can say that a session runs and still
    // have no identifier.
    if (!live->sessionIdentifier)
        return errorResponse(NativeHostError::sessionUnavailable, &event);

    const auto token = m_store.readToken();
    if (!token)
        return makeResponse(false, live, requestBrowser, token.error().description());
    const auto queued = m_store.enqueueEvent(event.encoded(), token.value(), *live->sessionIdentifier, now());
    if (!queued)
        return makeResponse(false, live, requestBrowser, queued.error().description());
    return makeResponse(true, live, requestBrowser, std::nullopt);
}

NativeHostResponse NativeHost::handleTrackingPauseChanged(const NativeHostRequest& request)
{
    if (!request.paused || !isServedBrowser(request.browserBundleIdentifier))
        return errorResponse(NativeHostError::invalidRequest, nullptr);
    // Only a pause queues an event. Resuming changes nothing in the store here, and the next
    // activity event simply goes through the usual checks.
    if (*request.paused)
        sendDisconnectEvent(SupportedBrowser::googleChrome);
    return makeResponse(true, loadLiveState(now()), servedBrowser(), std::nullopt);
}

NativeHostResponse NativeHost::errorResponse(NativeHostError error, const BrowserActivityEvent* event)
{
    // Without an event the browser stays unknown. The reply then reports it as not frontmost and
    // takes no command, which remains in the store for a later reply.
    std::optional<QString> requestBrowser;
    if (event)
        requestBrowser = event->browserBundleIdentifier;
    return makeResponse(false, loadLiveState(now()), requestBrowser, errorDescription(error));
}

// Call this once per reply: it takes the pending command out of the store, so a result that is
// dropped loses that command. A refused request can carry one too.
NativeHostResponse NativeHost::makeResponse(bool accepted, const std::optional<BrowserBridgeState>& liveState,
    const std::optional<QString>& requestBrowser, std::optional<QString> error)
{
    NativeHostResponse r;
    r.protocolVersion = protocolVersion;
    r.nativeHostVersion = QLatin1StringView(nativeHostVersion);
    r.minimumProtocolVersion = minimumProtocolVersion;
    r.accepted = accepted;
    r.appRunning = liveState.has_value();
    r.sessionRunning = liveState && liveState->sessionRunning;
    r.trackingPaused = liveState && liveState->browserTrackingPaused;
    r.browserFrontmost = liveState && liveState->frontmostBrowserBundleIdentifier && requestBrowser
        && *liveState->frontmostBrowserBundleIdentifier == *requestBrowser;
    // An identifier left in the state after a session has ended is not passed on.
    if (liveState && liveState->sessionRunning)
        r.sessionIdentifier = liveState->sessionIdentifier;
    r.localFilePermission = m_lastLocalFilePermission;
    r.filenameLabelsEnabled = filenameLabelsEnabled();
    r.command = pendingCommand(liveState, requestBrowser);
    r.error = std::move(error);
    return r;
}

std::optional<BrowserBridgeState> NativeHost::loadLiveState(Date now) const
{
    auto state = m_store.loadState();
    if (!state)
        return std::nullopt;
    const double age = now.secondsSince(state->updatedAt);
    // Process numbers below 1 are refused first, because kill() reads 0 and negative values as
    // groups of processes and could succeed. The finite check is needed since NaN compares false
    // with both limits. A slightly negative age is allowed for a clock that was set back a little.
    if (state->appProcessIdentifier < 1 || !std::isfinite(age) || age < -liveStateMaximumFutureSkew
        || age > liveStateMaximumAge || !processExists(state->appProcessIdentifier))
        return std::nullopt;
    return std::move(state).value();
}

void NativeHost::recordReadiness(
    SupportedBrowser browser, const QString& extensionVersion, bool connectionAvailable)
{
    // Readiness is written only for a running app, and the result of the write is ignored, so a
    // failure here never turns a request down.
    if (!loadLiveState(now()))
        return;
    const auto token = m_store.readToken();
    if (!token)
        return;
    const bridge::BrowserBridgeReadiness readiness {1, bridge::bundleIdentifier(browser), extensionVersion,
        QLatin1StringView(nativeHostVersion), protocolVersion, connectionAvailable, now()};
    (void)m_store.writeReadiness(readiness, token.value());
}

void NativeHost::launchApplication()
{
    // An empty launcher is allowed and makes this do nothing.
    if (m_launcher)
        m_launcher();
}

void NativeHost::sendDisconnectEvent(SupportedBrowser browser)
{
    const std::optional<BrowserBridgeState> live = loadLiveState(now());
    // The same conditions as for an activity event, so a disconnect is queued only where activity
    // would have been accepted. At shutdown this also avoids a second event once the app has
    // recorded the pause.
    if (!live || !live->sessionRunning || live->browserTrackingPaused || !live->sessionIdentifier)
        return;
    const QString bundle = bridge::bundleIdentifier(browser);
    if (!live->frontmostBrowserBundleIdentifier || *live->frontmostBrowserBundleIdentifier != bundle)
        return;

    BrowserActivityEvent event;
    event.id = uuid::create();
    event.browserDisplayName = bridge::displayName(browser);
    event.browserBundleIdentifier = bundle;
    event.timestamp = now();
    event.eventType = bridge::BrowserActivityEventType::extensionDisconnected;
    event.isPrivate = false;
    event.resourceType = bridge::BrowserActivityResourceType::website;
    const auto token = m_store.readToken();
    if (!token)
        return;
    (void)m_store.enqueueEvent(event.encoded(), token.value(), *live->sessionIdentifier, now());
}

std::optional<bridge::BrowserBridgeCommand> NativeHost::pendingCommand(
    const std::optional<BrowserBridgeState>& liveState, const std::optional<QString>& requestBrowser)
{
    if (!requestBrowser)
        return std::nullopt;
    const auto token = m_store.readToken();
    if (!token)
        return std::nullopt;
    // With no running session the filter stays empty instead of naming an old session.
    std::optional<QUuid> sessionFilter;
    if (liveState && liveState->sessionRunning)
        sessionFilter = liveState->sessionIdentifier;
    // One command per reply: taking every pending one and passing on only the
    // first would lose the newer ones, so those stay for the next replies.
    const QList<bridge::BrowserBridgeCommand> taken
        = m_store.takeCommands(commandMaximumAge, token.value(), *requestBrowser, sessionFilter, now(), 1);
    if (taken.isEmpty())
        return std::nullopt;
    return taken.first();
}

void NativeHost::shutdown()
{
    // Empty when no ping or event was accepted far enough to name a browser; there is then no
    // connection to report as ended.
    if (!m_lastBrowser)
        return;
    if (m_lastExtensionVersion)
        recordReadiness(*m_lastBrowser, *m_lastExtensionVersion, false);
    // Follows the readiness record, and is sent even when no extension version was ever given.
    sendDisconnectEvent(*m_lastBrowser);
}

bool NativeHost::filenameLabelsEnabled() const
{
    // A token that cannot be read counts as "not allowed", so file name labels are dropped in
    // doubt.
    const auto token = m_store.readToken();
    return token && m_store.loadFilenameLabelsEnabled(token.value());
}

} // namespace host
