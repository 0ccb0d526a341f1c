/*
 * Keeps the tracking context the session engine reports, resolves it together with the queued
 * browser events into the current activity, and mirrors it to the host through the receiver.
 * Context changes go through reresolve(), while the regular poll goes through
 * processBridgeEvents(), which drains, validates and resolves events in turn. Both end in
 * applyResolution(), which sets the properties the screens show. Events are accepted only while
 * there is a session identifier, tracking runs and the user's pause is off. The receiver and the
 * status service are held by reference and must outlive this object.
 */
#include "app/browser/BrowserTrackingCoordinator.h"

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "bridge/BrowserDiagnosticIssue.h"
#include "common/time/WallClockProviding.h"

#include <algorithm>

using bridge::BrowserDiagnosticResource;
using bridge::BrowserLiveDiagnostic;
using bridge::SupportedBrowser;

BrowserTrackingCoordinator::BrowserTrackingCoordinator(bridge::BrowserEventValidator validator,
    BrowserEventReceiver& receiver, BrowserActivityResolver resolver,
    BrowserExtensionStatusService& statusService, const WallClockProviding& wallClock, QObject* parent)
    : QObject(parent)
    , m_validator(validator)
    , m_receiver(receiver)
    , m_resolver(std::move(resolver))
    , m_statusService(statusService)
    , m_wallClock(wallClock)
    , m_lastBridgeError(receiver.setupError())
{
    // Gives the receiver the state without a session right away, and picks up an error which that
    // attempt may raise.
    publishState();
}

BrowserActivityContext BrowserTrackingCoordinator::context() const
{
    // Neither kind of pause is part of the context: a paused session still counts as a session
    // here. The resolver learns of a pause only through its pause().
    return BrowserActivityContext {
        m_sessionIdentifier.has_value(), m_frontmostBundleIdentifier, m_isInactive};
}

BrowserResolutionUpdate BrowserTrackingCoordinator::reresolve(Date time)
{
    // The resolution is returned even when it is unchanged, so a caller must be ready for that
    // kind; processBridgeEvents() filters it out instead.
    const BrowserActivityResolution resolution = m_resolver.reresolve(context(), time);
    applyResolution(resolution);
    publishState();
    return BrowserResolutionUpdate {resolution, time};
}

// Compares the wanted state with what the receiver last published. The time comes from the wall
// clock and not from the engine, because stopTracking() and pauseTracking() are given no moment.
void BrowserTrackingCoordinator::publishState(bool onlyWhenChanged)
{
    // During a pause the session identifier is still published, but with sessionRunning false.
    const bool sessionRunning = m_sessionIdentifier && m_isTrackingRunning && !m_browserTrackingPaused;
    std::optional<QString> frontmostBrowser;
    if (m_frontmostBundleIdentifier) {
        // Mapped to the browser and back, so the host sees the canonical identifier; an
        // application that is not a supported browser is published as none.
        if (const auto browser = bridge::supportedBrowserForBundleIdentifier(*m_frontmostBundleIdentifier))
            frontmostBrowser = bridge::bundleIdentifier(*browser);
    }
    const auto& published = m_receiver.publishedState();
    // An outstanding setup error counts as a change, so each poll tries again until the receiver
    // reports none.
    const bool unchanged = published.sessionRunning == sessionRunning
        && published.sessionIdentifier == m_sessionIdentifier
        && published.browserTrackingPaused == m_browserTrackingPaused
        && published.frontmostBrowserBundleIdentifier == frontmostBrowser && !m_receiver.setupError();
    // Once the receiver is shut down its state file has been withdrawn and must stay so, hence no
    // further update.
    if (!m_receiver.isShutDown() && !(onlyWhenChanged && unchanged)) {
        m_receiver.updatePublishedState(sessionRunning, m_sessionIdentifier, m_browserTrackingPaused,
            frontmostBrowser, m_wallClock.now());
    }
    // The coordinator never clears the error: a later one replaces it.
    if (m_receiver.setupError())
        publish(
            m_lastBridgeError, m_receiver.setupError(), &BrowserTrackingCoordinator::lastBridgeErrorChanged);
}

void BrowserTrackingCoordinator::applyResolution(const BrowserActivityResolution& resolution)
{
    using Kind = BrowserActivityResolution::Kind;
    // Unchanged means that the values shown still hold, so they must not be cleared.
    if (resolution.kind() == Kind::unchanged)
        return;
    publish(m_currentResolution, resolution, &BrowserTrackingCoordinator::currentResolutionChanged);
    // The five values start out empty and are all published below, so nothing lingers from the
    // former activity: going from a website to a local PDF clears the host name and sets the
    // identifier and label.
    std::optional<QString> hostname;
    std::optional<QString> browserName;
    std::optional<QUuid> pdfIdentifier;
    std::optional<QString> pdfLabel;
    bool isPrivate = false;
    if (const auto* website = resolution.websiteActivity()) {
        hostname = website->hostname;
        browserName = website->browserDisplayName;
    } else if (const auto* pdf = resolution.localPDFActivity()) {
        browserName = pdf->browserDisplayName;
        pdfIdentifier = pdf->pdfIdentifier;
        pdfLabel = pdf->displayLabel;
    } else if (const auto* fallback = resolution.fallbackActivity()) {
        browserName = fallback->browserDisplayName;
        isPrivate = fallback->isPrivate;
    }
    publish(m_currentHostname, hostname, &BrowserTrackingCoordinator::currentHostnameChanged);
    publish(m_currentBrowserName, browserName, &BrowserTrackingCoordinator::currentBrowserNameChanged);
    publish(m_currentPDFIdentifier, pdfIdentifier, &BrowserTrackingCoordinator::currentPDFIdentifierChanged);
    publish(m_currentPDFLabel, pdfLabel, &BrowserTrackingCoordinator::currentPDFLabelChanged);
    publish(m_isPrivateActivity, isPrivate, &BrowserTrackingCoordinator::isPrivateActivityChanged);
}

// Blanks the displayed details but leaves m_currentResolution as it was. pauseTracking() has no
// update to return and so resolves nothing; setBrowserTrackingPaused() resolves again straight
// afterwards.
void BrowserTrackingCoordinator::clearCurrentActivity()
{
    publish(m_currentHostname, std::optional<QString>(), &BrowserTrackingCoordinator::currentHostnameChanged);
    publish(m_currentBrowserName, std::optional<QString>(),
        &BrowserTrackingCoordinator::currentBrowserNameChanged);
    publish(m_currentPDFIdentifier, std::optional<QUuid>(),
        &BrowserTrackingCoordinator::currentPDFIdentifierChanged);
    publish(m_currentPDFLabel, std::optional<QString>(), &BrowserTrackingCoordinator::currentPDFLabelChanged);
    publish(m_isPrivateActivity, false, &BrowserTrackingCoordinator::isPrivateActivityChanged);
}

void BrowserTrackingCoordinator::emptyInbox() const
{
    m_receiver.discardEvents();
}

void BrowserTrackingCoordinator::setBrowserTrackingPausedFlag(bool paused)
{
    publish(m_browserTrackingPaused, paused, &BrowserTrackingCoordinator::browserTrackingPausedChanged);
}

BrowserResolutionUpdate BrowserTrackingCoordinator::startTracking(const QUuid& sessionIdentifier,
    const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now)
{
    // The resolver and the inbox are emptied before the new identifier is set, so nothing from an
    // earlier session can shape the first resolution. The state reaches the host at the end,
    // through reresolve(), once every field is in place.
    m_resolver.reset();
    emptyInbox();
    m_sessionIdentifier = sessionIdentifier;
    m_isTrackingRunning = true;
    m_frontmostBundleIdentifier = frontmostBundleIdentifier;
    m_isInactive = isInactive;
    setBrowserTrackingPausedFlag(false);
    return reresolve(now);
}

void BrowserTrackingCoordinator::stopTracking()
{
    m_sessionIdentifier.reset();
    m_isTrackingRunning = false;
    m_isInactive = false;
    setBrowserTrackingPausedFlag(false);
    // The host is told first and the inbox emptied second, so that events queued up to the change
    // of state are swept away too. Pausing keeps the same order.
    publishState();
    emptyInbox();
    m_resolver.reset();
    // This method returns no update, so the final resolution is applied here directly.
    applyResolution(BrowserActivityResolution::sessionNotRunning());
}

void BrowserTrackingCoordinator::pauseTracking()
{
    // The session identifier and the user's own pause switch are kept, so resuming continues the
    // same session with the switch as the user left it.
    m_isTrackingRunning = false;
    publishState();
    emptyInbox();
    m_resolver.pause();
    clearCurrentActivity();
}

BrowserResolutionUpdate BrowserTrackingCoordinator::resumeTracking(
    const std::optional<QString>& frontmostBundleIdentifier, bool isInactive, Date now)
{
    // Whatever was queued during the pause is dropped before tracking counts as running again;
    // otherwise the next poll would report it as activity.
    emptyInbox();
    m_isTrackingRunning = true;
    m_frontmostBundleIdentifier = frontmostBundleIdentifier;
    m_isInactive = isInactive;
    return reresolve(now);
}

BrowserResolutionUpdate BrowserTrackingCoordinator::setBrowserTrackingPaused(bool paused, Date now)
{
    setBrowserTrackingPausedFlag(paused);
    if (paused) {
        // Published before the inbox is emptied, as in pauseTracking(), although reresolve()
        // publishes again below. While the switch stays on, each poll goes on emptying the inbox.
        publishState();
        emptyInbox();
        m_resolver.pause();
        clearCurrentActivity();
    }
    return reresolve(now);
}

BrowserResolutionUpdate BrowserTrackingCoordinator::updateInactivity(bool isInactive, Date time)
{
    m_isInactive = isInactive;
    return reresolve(time);
}

BrowserResolutionUpdate BrowserTrackingCoordinator::updateFrontmostApplication(
    const std::optional<QString>& bundleIdentifier, bool isInactive, Date time)
{
    // Kept as given, even when it is no supported browser; the mapping to a browser happens where
    // the value is used.
    m_frontmostBundleIdentifier = bundleIdentifier;
    m_isInactive = isInactive;
    return reresolve(time);
}

// One poll, which may yield several updates: one for each event that changed the resolution, in
// the order drained, and perhaps a last one for the passing of time.
std::vector<BrowserResolutionUpdate> BrowserTrackingCoordinator::processBridgeEvents(Date now)
{
    std::vector<BrowserResolutionUpdate> updates;
    // Every change already rewrote the state file and the presence loop keeps
    // it fresh well within the host's limit, so the poll of every second
    // rewrites it only when something is out of date: replacing a file costs
    // a journal flush on common file systems.
    publishState(true);
    // Comes before the early return, so the extension status keeps ageing when no session is
    // tracked.
    m_statusService.refresh(now);
    if (!m_sessionIdentifier || !m_isTrackingRunning || m_browserTrackingPaused) {
        // Events are consumed here as well, so they do not pile up and surface when tracking
        // starts again.
        emptyInbox();
        return updates;
    }

    const std::optional<SupportedBrowser> frontmost = m_frontmostBundleIdentifier
        ? bridge::supportedBrowserForBundleIdentifier(*m_frontmostBundleIdentifier)
        : std::nullopt;
    const auto payloads = m_receiver.drainEvents(*m_sessionIdentifier);
    for (const auto& payload : payloads) {
        auto validated = m_validator.validate(payload.eventData, now);
        // A rejected event is reported and skipped, and the remaining ones are still processed.
        if (!validated) {
            const QString description = validated.error().description();
            publish(m_lastBridgeError, std::optional<QString>(description),
                &BrowserTrackingCoordinator::lastBridgeErrorChanged);
            BrowserLiveDiagnostic rejected;
            rejected.receivedAt = now;
            rejected.resource = BrowserDiagnosticResource::unavailable;
            rejected.accepted = false;
            rejected.issue = bridge::diagnosticIssueForReason(description);
            // The receiver hands out only events of the running session, so the match holds even
            // for an event that failed validation. Its browser is not known, so browserFrontmost
            // says merely that some supported browser is in front.
            rejected.sessionMatched = true;
            rejected.browserFrontmost = frontmost.has_value();
            rejected.eventFresh = false;
            publish(m_lastLiveDiagnostic, std::optional<BrowserLiveDiagnostic>(rejected),
                &BrowserTrackingCoordinator::lastLiveDiagnosticChanged);
            continue;
        }
        const bridge::BrowserActivityEvent& event = validated.value();
        const std::optional<SupportedBrowser> browser
            = bridge::supportedBrowserForBundleIdentifier(event.browserBundleIdentifier);

        BrowserLiveDiagnostic accepted;
        accepted.receivedAt = payload.receivedAt;
        accepted.browser = browser;
        accepted.resource = event.resourceType == bridge::BrowserActivityResourceType::localPDF
            ? BrowserDiagnosticResource::localPDF
            : BrowserDiagnosticResource::website;
        // Accepted means that the event passed validation; the resolver may still find that it
        // changes nothing.
        accepted.accepted = true;
        accepted.sessionMatched = true;
        accepted.browserFrontmost = frontmost == browser;
        // A timestamp after now counts as fresh.
        accepted.eventFresh = now.secondsSince(event.timestamp) <= eventFreshnessInterval;
        publish(m_lastLiveDiagnostic, std::optional<BrowserLiveDiagnostic>(accepted),
            &BrowserTrackingCoordinator::lastLiveDiagnosticChanged);
        if (browser) {
            // Recorded before the refresh, which would otherwise miss this event until the next
            // poll.
            m_statusService.recordEvent(*browser, payload.receivedAt, event.localFilePermission);
            m_statusService.refresh(payload.receivedAt);
        }

        // A late poll must not date activity far back, nor a skewed receipt
        // date it into the future.
        Date effective = payload.receivedAt;
        // Holds the moment between now less the interval and now. With an interval of 10 seconds
        // and now at 100, a receipt at 70 becomes 90, one at 95 stays, and one at 130 becomes 100.
        // A time that is not finite becomes 90, even an infinitely late one.
        const Date earliest = now.addingSeconds(-receiptClampInterval);
        if (isEarlierNaNLast(effective, earliest) || !effective.isFinite())
            effective = earliest;
        if (effective > now)
            effective = now;

        const BrowserActivityResolution resolution = m_resolver.resolve(event, context(), effective);
        if (resolution.kind() != BrowserActivityResolution::Kind::unchanged) {
            applyResolution(resolution);
            updates.push_back(BrowserResolutionUpdate {resolution, effective});
        }
    }

    // Staleness and context changes reach the session without a new event.
    const BrowserActivityResolution resolution = m_resolver.reresolve(context(), now);
    // Dated now, which is not before any clamped moment above, so this update belongs at the end
    // of the list.
    if (resolution.kind() != BrowserActivityResolution::Kind::unchanged) {
        applyResolution(resolution);
        updates.push_back(BrowserResolutionUpdate {resolution, now});
    }
    return updates;
}

void BrowserTrackingCoordinator::setFilenameLabelsEnabled(bool enabled)
{
    publish(m_filenameLabelsEnabledForDiagnostics, enabled,
        &BrowserTrackingCoordinator::filenameLabelsEnabledForDiagnosticsChanged);
    // This call returns no result: a failure ends in the receiver's setupError() and reaches
    // m_lastBridgeError with the next publishState().
    m_receiver.setFilenameLabelsEnabled(enabled);
}

void BrowserTrackingCoordinator::shutdown()
{
    // The session fields here stay as they are; publishState() checks isShutDown() and leaves the
    // receiver alone from then on.
    m_receiver.shutdown();
}

void BrowserTrackingCoordinator::resetExtensionStatus(Date now)
{
    // Cleared first, since the refresh would otherwise count the old events. Readiness files are
    // untouched, so a browser with a fresh, valid record can still show as connected.
    m_statusService.clearRecordedEvents();
    m_statusService.refresh(now);
}

// Returns true once the command is written, which does not mean that the host has taken it. On
// failure the reason is left in m_lastBridgeError.
bool BrowserTrackingCoordinator::requestShowLocalPDF(
    const QUuid& pdfIdentifier, const QString& browserBundleIdentifier, const QUuid& sessionIdentifier)
{
    // The host hands a session's command only to a request made while that
    // session is tracked and deletes it at any other request, so a command
    // written now would be reported as sent and then silently dropped.
    const bool deliverable
        = m_sessionIdentifier == sessionIdentifier && m_isTrackingRunning && !m_browserTrackingPaused;
    // Without a bridge token the request goes on to sendCommand(), so that its error is reported
    // and not the message about an untracked session.
    if (!deliverable && m_receiver.bridgeToken()) {
        publish(m_lastBridgeError, std::optional<QString>(showLocalPDFUndeliverableDescription),
            &BrowserTrackingCoordinator::lastBridgeErrorChanged);
        return false;
    }
    const auto written = m_receiver.sendCommand(bridge::BrowserBridgeCommandType::showLocalPDF,
        browserBundleIdentifier, sessionIdentifier, pdfIdentifier, std::nullopt);
    if (!written) {
        publish(m_lastBridgeError, std::optional<QString>(written.error().description()),
            &BrowserTrackingCoordinator::lastBridgeErrorChanged);
        return false;
    }
    return true;
}
