#pragma once

#include "app/diagnostics/BrowserDiagnosticsViewModel.h"
#include "app/diagnostics/DiagnosticReport.h"
#include "app/diagnostics/SetupDiagnosticsViewModel.h"
#include "app/model/StudyRecordEnums.h"
#include "app/services/loginitem/LoginItemService.h"
#include "app/settings/SettingsDataActions.h"
#include "app/settings/SettingsMessage.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

class PreferencesStore;
class BrowserTrackingCoordinator;
class QuellmarchNotificationService;
class QWidget;
class SessionManager;
class VantorelleUpdateController;

namespace platform {
class FileManagerShowing;
class LoginItemRegistering;
} // namespace platform

// What one copy of the settings shares among its panes, without widgets: the
// notice, the disclosure flags, the delete-all flow, its own login-item
// service, and the rules by which the panes' controls read and write the
// preferences and call the services. It lives as long as the settings view
// that made it; every copy of the settings has its own. Main thread only.
class SettingsSectionsState final : public QObject
{
    Q_OBJECT
public:
    struct Services
    {
        SessionManager& sessionManager;
        PreferencesStore& preferences;
        QuellmarchNotificationService& notifications;
        VantorelleUpdateController& updateController;
        // The system's launch-at-login registration; the state's own
        // LoginItemService is made over it.
        platform::LoginItemRegistering& loginItem;

        // Browser tracking's coordinator; without it the Tracking category
        // shows no browsers pane and clearing browser diagnostics only
        // sets its notice.
        BrowserTrackingCoordinator* browserCoordinator = nullptr;
        // What the browser diagnostics screen and the diagnostic report read
        // of the machine: the application catalog, the clipboard, the host
        // registration, the version and the system.
        std::optional<BrowserDiagnosticsViewModel::Environment> diagnostics = std::nullopt;
        // What the diagnostics screen's setup test reads; without it "Run
        // Setup Test" opens no sheet.
        std::optional<SetupDiagnosticsViewModel::Environment> setupTest = std::nullopt;
        std::optional<QString> buildVersion = std::nullopt;
        // Export, backup, restore and the report's save and preview; the
        // Data and Privacy actions that need them do nothing without.
        SettingsDataActions* dataActions = nullptr;
        platform::FileManagerShowing* fileManager = nullptr;
        // Opens the prefilled feedback mail and tells `answered` whether a
        // mail program took it, later and more than once as the file
        // manager's answers come (FileManagerShowing).
        std::function<void(std::function<void(bool opened)> answered)> openFeedbackMail = {};
        // Whether the desktop shows the app's tray item; the panes say what
        // the app does instead where it does not. Unset: a tray is there.
        std::function<bool()> trayAvailable = {};
        // The maker's tip page that the About category's Support row opens;
        // empty: no Support row.
        QUrl tipPage = {};
    };

    explicit SettingsSectionsState(Services services, QObject* parent = nullptr);
    ~SettingsSectionsState() override;

    SessionManager& sessionManager() const { return m_sessionManager; }
    PreferencesStore& preferences() const { return m_preferences; }
    QuellmarchNotificationService& notifications() const { return m_notifications; }
    VantorelleUpdateController& updateController() const { return m_updateController; }
    LoginItemService& loginItem() { return m_loginItem; }
    BrowserTrackingCoordinator* browserCoordinator() const { return m_services.browserCoordinator; }
    const std::optional<BrowserDiagnosticsViewModel::Environment>& diagnosticsEnvironment() const
    {
        return m_services.diagnostics;
    }
    const std::optional<SetupDiagnosticsViewModel::Environment>& setupTestEnvironment() const
    {
        return m_services.setupTest;
    }
    SettingsDataActions* dataActions() const { return m_services.dataActions; }
    const QUrl& tipPage() const { return m_services.tipPage; }
    bool trayAvailable() const { return !m_services.trayAvailable || m_services.trayAvailable(); }
    // Where panels and sheets of the data actions belong; the settings view.
    QWidget* anchor() const { return m_anchor; }
    void setAnchor(QWidget* anchor) { m_anchor = anchor; }

    // ---- shared view state ------------------------------------------------
    const std::optional<SettingsMessage>& message() const { return m_message; }
    void setMessage(const std::optional<SettingsMessage>& message);
    bool showsTrackingAdvanced() const { return m_showsTrackingAdvanced; }
    void setShowsTrackingAdvanced(bool value);
    bool showsStarterApplications() const { return m_showsStarterApplications; }
    void setShowsStarterApplications(bool value);
    bool showsStarterWebsites() const { return m_showsStarterWebsites; }
    void setShowsStarterWebsites(bool value);
    bool showsDiagnosticsDetail() const { return m_showsDiagnosticsDetail; }
    void setShowsDiagnosticsDetail(bool value);
    // Presents the delete-all confirmation while true.
    bool showsDeleteAllConfirmation() const { return m_showsDeleteAllConfirmation; }
    void setShowsDeleteAllConfirmation(bool value);
    // Presents the failure alert while set.
    const std::optional<QString>& deleteAllError() const { return m_deleteAllError; }
    void setDeleteAllError(const std::optional<QString>& value);

    // ---- actions ------------------------------------------------------------
    // The stored step back to the first, and the setup assistant presented;
    // also during a session, and nothing else is reset.
    void runSetupAssistantAgain();
    // "Delete All Sessions" in the confirmation: closes it and asks the
    // engine; a refusal or failure becomes deleteAllError with the engine's
    // own sentence.
    void deleteAllSessions();

    // ---- General ------------------------------------------------------------
    void refreshLoginItem();
    // The switch shows the preference; a write keeps it whatever the
    // registration reports, which shows only in loginItemNotice().
    void setLaunchAtLogin(bool enabled);
    std::optional<QString> loginItemNotice() const;
    static std::optional<QString> loginItemNotice(
        LoginItemState state, const std::optional<QString>& message);

    // The goal picker's tag: "0", "30", "45", "60", "90" or "custom".
    QString dailyGoalSelection() const;
    void setDailyGoalSelection(const QString& tag);
    static bool isPresetGoal(qint64 minutes);
    static QString dailyGoalTag(qint64 minutes);
    // The Custom goal field: the goal in minutes; a write rounds half away
    // from zero and saturates before it becomes a whole number, so that any
    // typed number reaches the store's range; NaN writes nothing.
    double customDailyGoalMinutes() const;
    void setCustomDailyGoalMinutes(double minutes);
    static std::optional<qint64> roundedGoalMinutes(double minutes);

    // The Custom length field: the default duration in minutes, written
    // unrounded as seconds (the store normalises).
    double customDefaultLengthMinutes() const;
    void setCustomDefaultLengthMinutes(double minutes);

    // ---- Notifications ------------------------------------------------------
    // Reads the permission again; switches notifications off when the
    // system does not allow them, never on.
    void refreshNotificationPermission();
    // Asks for permission and stores the answer as the switch.
    void enableNotifications();
    // Nothing to open on this desktop; the state is read again when the
    // app becomes active.
    void openSystemNotificationSettings();

    // ---- Shortcuts ----------------------------------------------------------
    // Each keeps the other half of the stored binding.
    void setGlobalHotkeyModifiers(std::uint32_t modifiers);
    void setGlobalHotkeyKeyCode(std::uint32_t keyCode);

    // ---- About --------------------------------------------------------------
    // Written to the updater only while it is available, then re-read.
    void setAutomaticallyChecksForUpdates(bool enabled);
    void setAutomaticallyDownloadsUpdates(bool enabled);

    // ---- Tracking: the browser-detail group's observers ----------------------
    // While `scope` lives, a change of any of the four browser switches calls
    // SessionManager::applyBrowserTrackingPreferences once. The store tells
    // observers of every assignment, also of an unchanged value; those, and
    // the values present when the observation starts, call nothing.
    void observeBrowserDetailPreferences(QObject* scope);

    // ---- Tracking (SettingsSectionsTracking.cpp) ------------------------------
    // The coordinator's pause flag; a write pauses for this session only.
    bool pauseForThisSession() const;
    void setPauseForThisSession(bool paused);
    bool filenameLabels() const;
    void setFilenameLabels(bool enabled);
    ActivityClassification newPDFClassification() const;
    void setNewPDFClassification(ActivityClassification classification);
    // "Record website names": the first focused site of the built-in table.
    static QString exampleDomain();

    // ---- Classifications ------------------------------------------------------
    void clearApplicationRules();
    void clearWebsiteRules();
    void clearManualPDFLabels();
    void clearFilenamePDFLabels();

    // ---- Privacy ----------------------------------------------------------------
    // A fresh report of now; nothing is kept.
    DiagnosticReport makeDiagnosticReport() const;
    // Presents the preview while set.
    const std::optional<DiagnosticReport>& diagnosticReport() const { return m_diagnosticReport; }
    void setDiagnosticReport(const std::optional<DiagnosticReport>& report);
    void previewDiagnosticReport();
    void copyDiagnosticSummary();
    void saveDiagnosticReport();
    void sendFeedback();
    void clearBrowserDiagnostics();

    // ---- Data ---------------------------------------------------------------------
    const std::optional<QString>& lastExportFolder() const { return m_lastExportFolder; }
    const std::optional<QString>& lastBackupPath() const { return m_lastBackupPath; }
    void exportAllSessions(SettingsExportFormat format);
    void createBackup();
    void restoreBackup();
    // The app's data folder ("<XDG data home>/Quellmarch"), the latest
    // export's folder, the latest backup shown in its folder, the folder of
    // automatic backups. Where nothing could show it, the notice of the
    // button's group says so.
    void openDataFolder();
    void openLastExportFolder();
    void revealLastBackup();
    void openBackupFolder();

    // ---- Permanent actions ------------------------------------------------------
    bool showsReset() const { return m_showsReset; }
    void setShowsReset(bool shown);
    const QString& resetText() const { return m_resetText; }
    void setResetText(const QString& text);
    // "Reset…": an empty field, then the sheet.
    void beginReset();
    // Only for exactly "RESET".
    bool canReset() const;
    // Runs the reset and closes the sheet; the outcome becomes the notice.
    void reset();

    // The message a failed engine call leaves: its sentence as a warning;
    // none when there is no sentence.
    std::optional<SettingsMessage> engineFailureMessage(SettingsMessageSource source) const;

signals:
    void messageChanged();
    void diagnosticReportChanged();
    void dataFoldersChanged();
    void showsResetChanged(bool shown);
    void resetTextChanged();
    void disclosuresChanged();
    void showsDeleteAllConfirmationChanged(bool value);
    void deleteAllErrorChanged();

private:
    // Asks the file manager to show `path` (selected in its folder, or the
    // folder itself); where nothing answers, `failure` becomes the notice.
    void showInFileManager(
        SettingsMessageSource source, bool selectFile, const QString& path, const QString& failure);

    Services m_services;
    SessionManager& m_sessionManager;
    PreferencesStore& m_preferences;
    QuellmarchNotificationService& m_notifications;
    VantorelleUpdateController& m_updateController;
    LoginItemService m_loginItem;

    std::optional<SettingsMessage> m_message;
    bool m_showsTrackingAdvanced = false;
    bool m_showsStarterApplications = false;
    bool m_showsStarterWebsites = false;
    bool m_showsDiagnosticsDetail = false;
    bool m_showsDeleteAllConfirmation = false;
    std::optional<QString> m_deleteAllError;
    std::optional<DiagnosticReport> m_diagnosticReport;
    std::optional<QString> m_lastExportFolder;
    std::optional<QString> m_lastBackupPath;
    bool m_showsReset = false;
    QString m_resetText;
    QWidget* m_anchor = nullptr;

    // The folder buttons' attempts, counted, and the latest failure notice
    // one of them set.
    struct FolderFailure
    {
        int attempt = 0;
        SettingsMessage message;
    };
    int m_folderAttempts = 0;
    std::optional<FolderFailure> m_folderFailure;
};
