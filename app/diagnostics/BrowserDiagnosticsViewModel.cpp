/*
 * Gathers a browser's readiness into one status record and acts on it. refresh() first has the
 * extension status service update itself, then reads the bridge state once and hands that reading
 * to makeStatus(), which fills the fields and picks the first issue. The connection test and the
 * copied summary work from the stored records, so they show nothing newer than the last refresh.
 * Repair and removal change the host registration and queue another refresh. The private setters
 * store a value before they emit its signal, so a slot reads the new value.
 */
#include "app/diagnostics/BrowserDiagnosticsViewModel.h"

#include "app/browser/BrowserEventReceiver.h"
#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/diagnostics/BrowserDiagnosticResourceKind.h"
#include "app/diagnostics/ClipboardWriting.h"
#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "common/time/WallClockProviding.h"

#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <signal.h>

using bridge::SupportedBrowser;

BrowserDiagnosticsViewModel::BrowserDiagnosticsViewModel(
    BrowserTrackingCoordinator& coordinator, Environment environment, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_environment(std::move(environment))
{ }

bool BrowserDiagnosticsViewModel::isProcessAlive(std::int32_t processIdentifier)
{
    // Signal 0 only asks whether the process exists; EPERM means it does but
    // belongs to someone else. 0 and negative ids name process groups.
    if (processIdentifier < 1)
        return false;
    // errno says something only after a failed call, and the || reads it only then. A failure with
    // ESRCH, no such process, gives false.
    return ::kill(processIdentifier, 0) == 0 || errno == EPERM;
}

void BrowserDiagnosticsViewModel::refresh()
{
    // Directly connected slots run inside the emits below; one that calls refresh() again returns
    // here instead of starting a nested run.
    if (m_isRefreshing)
        return;
    setRefreshing(true);
    // One clock reading serves both the extension service and the age of the bridge state, so both
    // are judged at the same moment.
    const Date now = m_environment.wallClock.now();
    // Has to come before makeStatus(), which reads the service's statuses; in the other order the
    // record would show the previous refresh.
    m_coordinator.statusService().refresh(now);
    const BrowserBridgeReading reading = bridgeReadiness(now);
    QList<BrowserDiagnosticStatus> statuses {makeStatus(SupportedBrowser::googleChrome, reading)};
    // The comparison covers all fields of the record, so a newer lastEvent alone already counts as
    // a change. An identical record emits nothing.
    if (statuses != m_statuses) {
        m_statuses = std::move(statuses);
        emit statusesChanged();
    }
    setRefreshing(false);
}

BrowserBridgeReading BrowserDiagnosticsViewModel::bridgeReadiness(Date now) const
{
    const auto loaded = m_coordinator.receiver().bridgeStore().loadState();
    // A failed load is not reported as an error: the caller gets a default reading, and
    // makeStatus() turns it into field values and an issue.
    if (!loaded.ok())
        return {};
    BrowserBridgeReading reading;
    reading.exists = true;
    reading.state = loaded.value();
    reading.pidAlive = isProcessAlive(reading.state->appProcessIdentifier);
    const double age = now.secondsSinceReferenceDate() - reading.state->updatedAt.secondsSinceReferenceDate();
    // Fresh needs a live process and an age from -2 to 10 seconds, both ends included. A state
    // written 10 seconds ago passes and one of 11 seconds does not; one dated 2 seconds ahead
    // passes, one dated 3 seconds ahead does not.
    reading.fresh = reading.pidAlive && age >= -bridgeFutureTolerance && age <= bridgeFreshnessInterval;
    return reading;
}

std::optional<QString> BrowserDiagnosticsViewModel::installedVersion(
    SupportedBrowser browser, bool* installed) const
{
    // Answers two questions with one catalogue lookup. `installed` is written on every path and
    // must not be null.
    const auto application = m_environment.catalog.application(bridge::bundleIdentifier(browser));
    *installed = application.has_value();
    // An installed application without a version still counts as installed. An empty version text
    // becomes no version, so the texts never show an empty pair of brackets or a bare separator.
    if (!application || !application->version || application->version->isEmpty())
        return std::nullopt;
    return application->version;
}

BrowserDiagnosticStatus BrowserDiagnosticsViewModel::makeStatus(
    SupportedBrowser browser, const BrowserBridgeReading& reading) const
{
    BrowserDiagnosticStatus status;
    status.browser = browser;
    status.browserVersion = installedVersion(browser, &status.browserInstalled);

    // The first entry for this browser is taken. If there is none, the extension counts as not
    // connected, its version as unknown, and the last event and PDF permission stay empty.
    std::optional<BrowserExtensionStatus> extension;
    for (const auto& candidate : m_coordinator.statusService().statuses()) {
        if (candidate.browser == browser) {
            extension = candidate;
            break;
        }
    }
    status.extensionConnected = extension && extension->state == BrowserExtensionConnectionState::connected;
    status.nativeHostRegistered = m_environment.registration.isRegistered(browser);
    status.bridgeAvailable = reading.exists;
    status.bridgeFresh = reading.fresh;
    status.sessionRunning = reading.state && reading.state->sessionRunning;
    // The pause flag in the state file is used whenever the file could be read, even if it is no
    // longer fresh; the coordinator's own flag stands in only without a file.
    status.trackingPaused
        = reading.state ? reading.state->browserTrackingPaused : m_coordinator.browserTrackingPaused();
    if (extension) {
        status.lastEvent = extension->lastResponseReceived;
        status.localPDFPermission = extension->localPDFPermission;
    }
    status.lastResource = diagnosticResource(browser, m_coordinator, extension);
    status.filenameLabelsEnabled = m_coordinator.filenameLabelsEnabledForDiagnostics();
    // With the app at protocol 1, a reported 2 asks for an app update and a reported 0 for an
    // extension update.
    status.compatibility
        = compatibilityForProtocolVersion(extension ? extension->protocolVersion : std::nullopt);
    const auto& live = m_coordinator.lastLiveDiagnostic();
    if (live && live->browser == browser)
        status.liveDiagnostic = live;

    // The first reason that stops tracking: setup before the bridge, the
    // bridge before pause and the extension, then what browser tracking said.
    using I = bridge::BrowserDiagnosticIssue;
    // Safari skips the manifest check, so its first possible issue is the bridge. For a file that
    // was read but is not fresh, the process decides: a dead one gives appPIDMismatch, a live one
    // with a state 30 seconds old gives bridgeStale.
    if (!status.nativeHostRegistered && browser != SupportedBrowser::safari)
        status.issue = I::nativeHostNotRegistered;
    else if (!reading.exists)
        status.issue = I::bridgeMissing;
    else if (!reading.fresh)
        status.issue = reading.pidAlive ? I::bridgeStale : I::appPIDMismatch;
    else if (m_coordinator.browserTrackingPaused())
        status.issue = I::trackingPaused;
    else if (!status.extensionConnected)
        status.issue = I::extensionDisconnected;
    else
        status.issue = bridge::diagnosticIssueForReason(m_coordinator.lastBridgeError());
    return status;
}

void BrowserDiagnosticsViewModel::testConnection(SupportedBrowser browser)
{
    if (m_testingBrowser)
        return;
    const auto record = std::find_if(m_statuses.cbegin(), m_statuses.cend(),
        [browser](const BrowserDiagnosticStatus& status) { return status.browser == browser; });
    if (record == m_statuses.cend())
        return;
    setTestingBrowser(browser);
    // Overwrites the browser's earlier result, so the map holds at most one result per browser.
    m_testResults[browser] = connectionTestResult(*record);
    emit testResultsChanged();
    setTestingBrowser(std::nullopt);
}

void BrowserDiagnosticsViewModel::copySummary()
{
    // Before the first refresh there are no records, and the summary consists of its four heading
    // lines alone.
    const bool copied = m_environment.clipboard.writeText(summaryText(m_statuses));
    setMessage(copied ? copiedMessage : copyFailedMessage);
}

namespace {

QString permissionText(const std::optional<bridge::BrowserLocalFilePermission>& permission)
{
    // A permission that was never reported reads "Unknown", which keeps it apart from a reported
    // "Not supported".
    if (!permission)
        return QStringLiteral("Unknown");
    switch (*permission) {
    case bridge::BrowserLocalFilePermission::enabled:
        return QStringLiteral("Enabled");
    case bridge::BrowserLocalFilePermission::permissionRequired:
        return QStringLiteral("Permission required");
    case bridge::BrowserLocalFilePermission::unsupported:
        return QStringLiteral("Not supported");
    }
    return QStringLiteral("Unknown");
}

} // namespace

QString BrowserDiagnosticsViewModel::summaryText(const QList<BrowserDiagnosticStatus>& statuses) const
{
    // Names no website, PDF, subject or path.
    QStringList lines {
        QStringLiteral("Vantorelle Browser Diagnostic Summary"),
        QStringLiteral("App version: ") + m_environment.appVersion.value_or(QStringLiteral("Unknown")),
        QStringLiteral("Linux: ") + m_environment.system.operatingSystem,
        QStringLiteral("Protocol: ") + QString::number(nativeMessagingProtocolVersion),
    };
    for (const auto& status : statuses) {
        lines << bridge::displayName(status.browser) + QLatin1Char(':');
        QString browserLine = QStringLiteral("  Browser: ")
            + (status.browserInstalled ? QStringLiteral("Installed") : QStringLiteral("Not installed"));
        if (status.browserVersion)
            browserLine += QStringLiteral(" (") + *status.browserVersion + QLatin1Char(')');
        lines << browserLine;
        lines << QStringLiteral("  Extension: ")
                + (status.extensionConnected ? QStringLiteral("Connected") : QStringLiteral("Not connected"));
        lines << QStringLiteral("  Native host: ")
                + (status.nativeHostRegistered ? QStringLiteral("Registered") : QStringLiteral("Missing"));
        lines << QStringLiteral("  Bridge: ")
                + (status.bridgeFresh ? QStringLiteral("Fresh") : QStringLiteral("Unavailable or stale"));
        lines << QStringLiteral("  Session: ")
                + (status.sessionRunning ? QStringLiteral("Recording") : QStringLiteral("Not recording"));
        lines << QStringLiteral("  Tracking: ")
                + (status.trackingPaused ? QStringLiteral("Paused") : QStringLiteral("Active"));
        lines << QStringLiteral("  Resource: ") + toRawValue(status.lastResource);
        lines << QStringLiteral("  Local PDF permission: ") + permissionText(status.localPDFPermission);
        lines << QStringLiteral("  Last issue: ")
                + (status.issue ? bridge::message(*status.issue) : QStringLiteral("None"));
    }
    // The separator goes between lines only, so the text does not end with a line feed.
    return lines.join(QLatin1Char('\n'));
}

void BrowserDiagnosticsViewModel::repairRegistration(SupportedBrowser browser)
{
    const auto registered = m_environment.registration.registerHost(browser, m_environment.bundle);
    setMessage(registered.ok() ? repairedMessage : repairFailedMessage);
    // Queued after a failure as well, so the record shows the registration as it now is whatever
    // the outcome.
    scheduleRefresh();
}

void BrowserDiagnosticsViewModel::removeRegistration(SupportedBrowser browser)
{
    const auto removed = m_environment.registration.removeRegistration(browser);
    setMessage(removed.ok() ? removedMessage : removeFailedMessage);
    scheduleRefresh();
}

void BrowserDiagnosticsViewModel::scheduleRefresh()
{
    // The queued call lets the current slot return first and needs a running event loop in this
    // object's thread. Qt discards it if the object is destroyed before its turn.
    QMetaObject::invokeMethod(this, &BrowserDiagnosticsViewModel::refresh, Qt::QueuedConnection);
}

void BrowserDiagnosticsViewModel::setRefreshing(bool refreshing)
{
    if (m_isRefreshing == refreshing)
        return;
    m_isRefreshing = refreshing;
    emit isRefreshingChanged();
}

void BrowserDiagnosticsViewModel::setTestingBrowser(std::optional<SupportedBrowser> browser)
{
    if (m_testingBrowser == browser)
        return;
    m_testingBrowser = browser;
    emit testingBrowserChanged();
}

void BrowserDiagnosticsViewModel::setMessage(const QString& message)
{
    // Emits without comparing, unlike the setters above: two failed repairs in a row give the same
    // sentence but two signals, so a view can react to the second one too.
    m_message = message;
    emit messageChanged();
}
