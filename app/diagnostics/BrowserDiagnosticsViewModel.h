#pragma once

#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/diagnostics/BrowserBridgeReading.h"
#include "app/diagnostics/BrowserConnectionTestResult.h"
#include "app/diagnostics/BrowserDiagnosticStatus.h"
#include "app/diagnostics/SystemDescription.h"
#include "app/platform/system/ApplicationBundle.h"
#include "common/values/Date.h"

#include <QList>
#include <QObject>
#include <QString>
#include <map>
#include <optional>

class BrowserTrackingCoordinator;
class ClipboardWriting;
class WallClockProviding;

namespace platform {
class ApplicationCatalogProviding;
}

// The state behind the browser diagnostics screen: on request it gathers
// Google Chrome's readiness (installed application, extension status, host
// manifest, bridge state file, the live verdict of browser tracking), runs
// the connection test on that record, copies a plain-text summary, and
// repairs or removes the host manifest. Of browser tracking it only reads,
// apart from asking the extension status service to refresh.
//
// Main thread only; nothing here fails: every read failure becomes a field
// value, and the outcome of an action is its sentence in message().
class BrowserDiagnosticsViewModel final : public QObject
{
    Q_OBJECT

public:
    // How long a bridge state stays fresh, and how far ahead it may be dated.
    static constexpr double bridgeFreshnessInterval = 10.0;
    static constexpr double bridgeFutureTolerance = 2.0;

    static inline const QString repairedMessage = QStringLiteral("Native host registration repaired");
    static inline const QString repairFailedMessage
        = QStringLiteral("The bundled native host is unavailable");
    static inline const QString removedMessage = QStringLiteral("Native host registration removed");
    static inline const QString removeFailedMessage
        = QStringLiteral("Could not remove native host registration");
    static inline const QString copiedMessage = QStringLiteral("Diagnostic summary copied");
    static inline const QString copyFailedMessage = QStringLiteral("Could not copy diagnostic summary");

    // What the model reads besides browser tracking; all must outlive it.
    struct Environment
    {
        platform::ApplicationCatalogProviding& catalog;
        const WallClockProviding& wallClock;
        ClipboardWriting& clipboard;
        // The app whose host program a repair registers.
        platform::ApplicationBundle bundle;
        // The app's own short version; "Unknown" in the summary when absent.
        std::optional<QString> appVersion;
        SystemDescription system;
        // The real user's home folder unless a test gives another.
        NativeHostRegistrationChecker registration;
    };

    // The bridge state file is read from the folder browser tracking's
    // receiver publishes it in.
    BrowserDiagnosticsViewModel(
        BrowserTrackingCoordinator& coordinator, Environment environment, QObject* parent = nullptr);

    const QList<BrowserDiagnosticStatus>& statuses() const { return m_statuses; }
    bool isRefreshing() const { return m_isRefreshing; }
    std::optional<bridge::SupportedBrowser> testingBrowser() const { return m_testingBrowser; }
    const std::map<bridge::SupportedBrowser, BrowserConnectionTestResult>& testResults() const
    {
        return m_testResults;
    }
    const std::optional<QString>& message() const { return m_message; }

    BrowserTrackingCoordinator& coordinator() const { return m_coordinator; }
    const NativeHostRegistrationChecker& registration() const { return m_environment.registration; }
    const WallClockProviding& wallClock() const { return m_environment.wallClock; }
    platform::ApplicationCatalogProviding& catalog() const { return m_environment.catalog; }

    // Rebuilds statuses (Google Chrome's record only) in one go; ignored
    // while a refresh runs.
    void refresh();
    BrowserBridgeReading bridgeReadiness(Date now) const;
    BrowserDiagnosticStatus makeStatus(
        bridge::SupportedBrowser browser, const BrowserBridgeReading& reading) const;
    // Judges the browser's record of the last refresh; reads nothing anew.
    // Ignored while a test runs or without a record.
    void testConnection(bridge::SupportedBrowser browser);
    void copySummary();
    QString summaryText(const QList<BrowserDiagnosticStatus>& statuses) const;

    // Write or delete the host manifest, set the sentence, then refresh on
    // the next turn of the event loop.
    void repairRegistration(bridge::SupportedBrowser browser);
    void removeRegistration(bridge::SupportedBrowser browser);

    // Whether a process with this id exists (also one of another user).
    static bool isProcessAlive(std::int32_t processIdentifier);

signals:
    void statusesChanged();
    void isRefreshingChanged();
    void testingBrowserChanged();
    void testResultsChanged();
    void messageChanged();

private:
    void setRefreshing(bool refreshing);
    void setTestingBrowser(std::optional<bridge::SupportedBrowser> browser);
    void setMessage(const QString& message);
    void scheduleRefresh();
    std::optional<QString> installedVersion(bridge::SupportedBrowser browser, bool* installed) const;

    BrowserTrackingCoordinator& m_coordinator;
    Environment m_environment;
    QList<BrowserDiagnosticStatus> m_statuses;
    bool m_isRefreshing = false;
    std::optional<bridge::SupportedBrowser> m_testingBrowser;
    std::map<bridge::SupportedBrowser, BrowserConnectionTestResult> m_testResults;
    std::optional<QString> m_message;
};
