/*
 * Carries a setup test from request to published report. run() raises the running flag and asks
 * for the notification state; the callback enters finishRun(), which gathers the facts, builds the
 * report and only then lowers the flag. Copying works on the last published report and tells its
 * outcome through the message, which the next run clears.
 */
#include "app/diagnostics/SetupDiagnosticsViewModel.h"

#include "app/browser/BrowserExtensionStatusService.h"
#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/diagnostics/ClipboardWriting.h"
#include "app/diagnostics/SetupDiagnostics.h"
#include "app/platform/interfaces/ApplicationCatalogProviding.h"
#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "common/time/WallClockProviding.h"

#include <QPointer>

using bridge::BrowserDiagnosticIssue;

SetupDiagnosticsViewModel::SetupDiagnosticsViewModel(
    BrowserTrackingCoordinator& coordinator, Environment environment, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_environment(std::move(environment))
{ }

void SetupDiagnosticsViewModel::run()
{
    if (m_isRunning)
        return;
    // Set before the signal goes out, so a slot that calls run() again returns at once. Only
    // finishRun() clears it, so a further run has to wait for the callback below.
    m_isRunning = true;
    emit isRunningChanged();
    setMessage(std::nullopt);
    // The only wait: the notification state is read from the desktop. The
    // rest of the run happens in one go when it has come.
    m_environment.notifications.refreshAuthorization([model = QPointer(this)] {
        if (model)
            model->finishRun();
    });
}

void SetupDiagnosticsViewModel::finishRun()
{
    const SetupTestInput input = gatherInput();
    // The report is stored and announced before the running flag falls, so whoever reacts to the
    // end of a run already finds the new report.
    m_report = SetupTestReport::make(input, m_environment.wallClock.now());
    emit reportChanged();
    m_isRunning = false;
    emit isRunningChanged();
}

SetupTestInput SetupDiagnosticsViewModel::gatherInput()
{
    auto& env = m_environment;
    auto& statusService = m_coordinator.statusService();
    // Must come before statuses() is read below, so that the statuses are judged at the present
    // time.
    statusService.refresh(env.wallClock.now());

    SetupTestInput input;
    const auto chrome = env.catalog.application(SetupDiagnostics::chromeBundleIdentifier);
    input.chromeInstalled = chrome.has_value();

    // Stays empty when the service lists no Google Chrome; the input then keeps its defaults, with
    // the extension as notInstalled.
    std::optional<BrowserExtensionStatus> status;
    for (const auto& candidate : statusService.statuses()) {
        if (candidate.browser == bridge::SupportedBrowser::googleChrome) {
            status = candidate;
            break;
        }
    }

    // Used twice, to judge the manifest and to derive the identifier the report shows, so both
    // refer to the same origin.
    const QString allowedOrigin = NativeHostRegistrationChecker::allowedOrigin();
    input.nativeHost = SetupDiagnostics::inspectNativeHostManifest(
        env.registration.manifestPath(bridge::SupportedBrowser::googleChrome), allowedOrigin);

    // Problems that say nothing about the setup are not reported.
    if (const auto issue = bridge::diagnosticIssueForReason(m_coordinator.lastBridgeError()); issue
        && *issue != BrowserDiagnosticIssue::noActiveSession
        && *issue != BrowserDiagnosticIssue::browserNotFrontmost)
        input.recentIssues << *issue;
    // A missing manifest is an issue only when there is a Google Chrome to use it.
    if (input.chromeInstalled && !input.nativeHost.manifestPresent)
        input.recentIssues << BrowserDiagnosticIssue::nativeHostNotRegistered;

    // Without a window manager nothing can be observed; with one the
    // frontmost window can be read even when none is active at the moment.
    input.applicationObservationAvailable
        = env.frontmost.isAvailable() || env.frontmost.frontmostApplication().has_value();
    input.samplingPipelinePassed = SetupDiagnostics::runSamplingProbe();
    input.persistenceReadable = SetupDiagnostics::probeSessionStore(env.modelContext);
    // The version is passed on unchecked and stays empty without an installed browser.
    if (chrome)
        input.chromeVersion = chrome->version;
    input.browserTrackingEnabled = env.preferences.browserTrackingEnabled();
    if (status) {
        input.extensionState = status->state;
        input.extensionVersion = status->extensionVersion;
        input.nativeHostVersion = status->nativeHostVersion;
        input.protocolVersion = status->protocolVersion;
        input.lastReadinessAt = status->lastResponseReceived;
    }
    input.notificationPreferenceEnabled = env.preferences.notificationsEnabled();
    input.notificationState = env.notifications.authorizationState();
    input.appVersion = env.appVersion.value_or(SetupDiagnostics::developmentText);
    input.appBuild = env.appBuild.value_or(SetupDiagnostics::developmentText);
    input.macOSVersion = env.system.operatingSystem;
    input.architecture = env.system.architecture;
    // An origin that isn't of the form extensionIdentifier() accepts shows as "Unavailable".
    input.configuredExtensionIdentifier
        = SetupDiagnostics::extensionIdentifier(allowedOrigin).value_or(SetupDiagnostics::unavailableText);
    return input;
}

void SetupDiagnosticsViewModel::copyReport()
{
    if (!m_report)
        return;
    // Success and failure both end in a message; only a missing report leaves the old one in
    // place.
    setMessage(
        m_environment.clipboard.writeText(m_report->diagnosticText) ? copiedMessage : copyFailedMessage);
}

void SetupDiagnosticsViewModel::setMessage(const std::optional<QString>& message)
{
    // An equal message emits nothing, so copying twice with the same outcome signals once. After a
    // run has cleared the message, the same text is announced again.
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}
