#pragma once

#include "app/shell/AppDependencies.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/QuellmarchAppDelegate.h"
#include "app/shell/ShellPages.h"

#include <QDBusConnection>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class DataExportService;
class FileChooser;
class LiveSessionList;
class SessionExportService;
class MainWindowView;
class QuellmarchStatusItemController;
class SidebarBrowserStatuses;
class WindowCommandKeys;
class QWidget;

// A top-level window of the app: the main window ("main", titled
// "Vantorelle") or the settings window. Closing the main window hides it
// while a tray can bring it back, and asks to quit where there is none; a
// hidden main window comes back when the last tray goes away.
class ShellWindow final : public QMainWindow
{
    Q_OBJECT

public:
    ShellWindow(const QString& objectName, const QString& title, QWidget* parent = nullptr);
    // Sets the window's whole content (see vtWindowContent).
    void setContent(QWidget* content);
    std::function<void()> onClose;
    // Called once a close has been accepted, as the window hides.
    std::function<void()> onClosed;
    std::function<void()> onFirstShow;
    // The window that takes the keyboard when this one closes with it,
    // where that window is shown (the settings hand it to the main window).
    QPointer<QWidget> keyboardOnClose;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_shown = false;
};

// Options for how the app starts; the defaults are the real app's.
struct QuellmarchAppOptions
{
    AppStorageLocations storage;
    // Whether the desktop shows a tray; absent: the panels' watchers and an
    // XEmbed tray are followed as they come and go. True takes an XEmbed
    // tray as always there; false shows no item anywhere.
    std::optional<bool> trayAvailable;
    // Where the panels' StatusNotifierWatcher is looked for; absent: the
    // session bus.
    std::optional<QDBusConnection> trayBus;
    // The icon folder named to the panels; absent: the bundle's, where it
    // exists.
    std::optional<QString> trayIconFolder;
    // Whether to create the global hot key.
    bool createsHotkey = true;
    // Screens provided by other parts; absent: placeholder pages.
    std::optional<ShellPageFactories> pages;
    QString dismissalFile;
    // Where save panels come from; absent: Qt's own dialog.
    FileChooser* fileChooser = nullptr;
};

// The application object: builds the dependency container, the delegate,
// the main and settings windows and (when launching has finished) the
// status item, in that order, and wires the quit paths.
class QuellmarchApp final : public QObject
{
    Q_OBJECT

public:
    QuellmarchApp(
        const ShellPlatform& platform, QuellmarchAppOptions options = {}, QObject* parent = nullptr);
    ~QuellmarchApp() override;

    // Shows the main window (unless start-hidden hides it again) and runs
    // the delegate's launch work.
    void start();

    AppDependencies& dependencies() { return *m_dependencies; }
    QuellmarchAppDelegate& delegate() { return *m_delegate; }
    ShellWindow* mainWindow() const { return m_mainWindow; }
    ShellWindow* settingsWindow() const { return m_settingsWindow; }
    MainWindowView* mainWindowView() const { return m_mainView; }
    const ShellPageFactories& pages() const { return *m_pages; }
    LiveSessionList* sessions() const { return m_sessions.get(); }

    void openSettings();
    void openMainWindow();
    // End Session in the tray's menu or panel: the session's summary comes
    // forward with the keyboard.
    void endSessionFromTray();
    // "Run Setup Assistant Again…": resets the stored step and asks for the
    // assistant; does nothing without a session manager.
    void runSetupAssistantAgain();

private:
    QWidget* makeWindowRoot();
    QWidget* makeSettingsRoot();
    QWidget* makeMenuRoot();
    void buildSettingsWindow();
    // The last tray went away: a hidden main window is shown again.
    void keepMainWindowReachable();

    QuellmarchAppOptions m_options;
    std::unique_ptr<AppDependencies> m_dependencies;
    std::unique_ptr<QuellmarchAppDelegate> m_delegate;
    std::unique_ptr<LiveSessionList> m_sessions;
    std::unique_ptr<ShellPageFactories> m_pages;
    std::unique_ptr<SidebarBrowserStatuses> m_sidebarBrowsers;
    // The save panels of exports, backups and reports, and the one-session
    // export of the review and the history list.
    std::unique_ptr<FileChooser> m_ownFileChooser;
    std::unique_ptr<DataExportService> m_exportPanels;
    std::unique_ptr<SessionExportService> m_sessionExporter;
    std::unique_ptr<WindowCommandKeys> m_windowCommandKeys;
    QPointer<ShellWindow> m_mainWindow;
    QPointer<ShellWindow> m_settingsWindow;
    // The settings window was closed since it last opened: it opens again
    // anew, on General at its top, as a window opened for the first time.
    bool m_settingsClosed = false;
    QPointer<MainWindowView> m_mainView;
};
