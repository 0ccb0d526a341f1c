#pragma once

#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/diagnostics/SetupTestReport.h"
#include "app/diagnostics/SystemDescription.h"

#include <QObject>
#include <QString>
#include <optional>

class BrowserTrackingCoordinator;
class ClipboardWriting;
class ModelContext;
class PreferencesStore;
class QuellmarchNotificationService;
class WallClockProviding;

namespace platform {
class ApplicationCatalogProviding;
class FrontmostApplicationProviding;
} // namespace platform

// Runs the setup test for the diagnostics screen: gathers the facts from the
// running app (probes of the activity pipeline and the store, Google Chrome,
// its host manifest and extension status, notifications, versions), makes the
// report and publishes it; copies the report's text for support. Nothing is
// written but the clipboard.
//
// Main thread only. A run waits once, for the notification state, without
// blocking the event loop; a run asked for meanwhile changes nothing.
class SetupDiagnosticsViewModel final : public QObject
{
    Q_OBJECT

public:
    static inline const QString copiedMessage = QStringLiteral("Diagnostic report copied");
    static inline const QString copyFailedMessage = QStringLiteral("Could not copy the diagnostic report");

    // Where the facts come from; all must outlive the model.
    struct Environment
    {
        platform::ApplicationCatalogProviding& catalog;
        const platform::FrontmostApplicationProviding& frontmost;
        QuellmarchNotificationService& notifications;
        const PreferencesStore& preferences;
        // Only counted.
        ModelContext& modelContext;
        ClipboardWriting& clipboard;
        const WallClockProviding& wallClock;
        // The real user's home folder unless a test gives another.
        NativeHostRegistrationChecker registration;
        // The Info dictionary's short version and build; "Development" when absent.
        std::optional<QString> appVersion;
        std::optional<QString> appBuild;
        SystemDescription system;
    };

    SetupDiagnosticsViewModel(
        BrowserTrackingCoordinator& coordinator, Environment environment, QObject* parent = nullptr);

    // The last finished report; none until the first run ends.
    const std::optional<SetupTestReport>& report() const { return m_report; }
    bool isRunning() const { return m_isRunning; }
    const std::optional<QString>& message() const { return m_message; }

    // Starts a run and returns; ignored while one runs. The previous report
    // stays until the new one is published.
    void run();
    // The facts as of now; the notification state as last read.
    SetupTestInput gatherInput();
    // Puts the report's text on the clipboard; nothing without a report.
    void copyReport();

    QuellmarchNotificationService& notificationService() const { return m_environment.notifications; }

signals:
    void reportChanged();
    void isRunningChanged();
    void messageChanged();

private:
    void finishRun();
    void setMessage(const std::optional<QString>& message);

    BrowserTrackingCoordinator& m_coordinator;
    Environment m_environment;
    std::optional<SetupTestReport> m_report;
    bool m_isRunning = false;
    std::optional<QString> m_message;
};
