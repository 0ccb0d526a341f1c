#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AppDependencies;
class GlobalHotkeyCoordinator;
class QuellmarchStatusItemController;
class QWidget;

// Receives the application's events: launch finished, reopen (a second
// launch), activation and quit requests. At launch it creates the status
// item and the hot-key coordinator, writes the browser's host manifest and
// applies the start-hidden policy; it shows and hides the main window, and
// it guards quitting while a study session is active.
//
// Quitting has two kinds of paths. A quit the user picks (a Quit item,
// Ctrl+Q, closing the window without a tray) asks decideTermination, which
// may show the three-button alert. A quit nobody can be asked about
// (SIGTERM, SIGINT, SIGHUP, the end of the desktop session) shows nothing:
// the active session is finished as interrupted and stays recoverable. Both
// run the session engine's prepareForTermination exactly once.
class QuellmarchAppDelegate final : public QObject
{
    Q_OBJECT

public:
    enum class TerminationReply { terminateNow, cancel };
    enum class ActivationPolicy { regular, accessory };

    // The alert's three answers.
    static constexpr int endSessionAndQuit = 1000;
    static constexpr int keepRunning = 1001;
    static constexpr int quitAndMarkInterrupted = 1002;
    // Shows the alert and returns the answer (any other value cancels).
    using QuitAlert = std::function<int()>;

    explicit QuellmarchAppDelegate(QObject* parent = nullptr);
    ~QuellmarchAppDelegate() override;

    void setDependencies(AppDependencies* dependencies) { m_dependencies = dependencies; }
    AppDependencies* dependencies() const { return m_dependencies; }
    // How the status item's panel and the hot key are made; called once by
    // finishLaunching.
    using StatusItemFactory = std::function<std::unique_ptr<QuellmarchStatusItemController>()>;
    void setStatusItemFactory(StatusItemFactory factory) { m_statusItemFactory = std::move(factory); }
    using HotkeyFactory = std::function<std::unique_ptr<GlobalHotkeyCoordinator>(QuellmarchAppDelegate&)>;
    void setHotkeyFactory(HotkeyFactory factory) { m_hotkeyFactory = std::move(factory); }
    // Writes the browser's native-messaging host manifest; failures ignored.
    void setManifestWriter(std::function<void()> writer) { m_manifestWriter = std::move(writer); }
    void setQuitAlert(QuitAlert alert) { m_quitAlert = std::move(alert); }
    // Whether a tray shows the status item now: without one, start-hidden is
    // ignored and closing the main window quits. Read when needed, since a
    // tray may start or stop at any time.
    bool isTrayAvailable() const;

    void finishLaunching();
    // A second launch or an explicit request to show the app.
    bool handleReopen();
    void showStatusPopover();
    // The hot key without an active session: the panel, or the main window
    // where there is no tray to open it from. True where it brought the main
    // window forward, for the window manager to give it the keyboard.
    bool showPanelOrWindow();

    // The app became active: the notification permission is read again.
    void applicationDidBecomeActive();

    TerminationReply decideTermination();
    bool isDecidingTermination() const { return m_decidingTermination; }
    // A quit the user asked for: the guard, then (unless cancelled) the
    // engine's termination and the end of the event loop with status 0.
    void requestQuit();
    // A quit nobody can be asked about; also what the end of the event loop
    // runs. Idempotent.
    void prepareForTermination();

    QuellmarchStatusItemController* statusItemController() const { return m_statusItem.get(); }
    GlobalHotkeyCoordinator* hotkeyController() const { return m_hotkey.get(); }

    // ---- the main window, found by its title "Vantorelle"
    static QWidget* mainWindow();
    static void applyInitialWindowPolicy(bool startHidden);
    static void showMainWindowSoon();
    static void showMainWindow();
    static void hideMainWindow();
    static void applyStartHiddenPolicy(bool startHidden);
    static bool initialWindowPolicyApplied;
    static ActivationPolicy activationPolicy;
    // Reads "general.startHidden" straight from the user defaults.
    static bool storedStartHidden(const AppDependencies& dependencies);

private:
    int showQuitAlert();

    QPointer<AppDependencies> m_dependencies;
    StatusItemFactory m_statusItemFactory;
    HotkeyFactory m_hotkeyFactory;
    std::function<void()> m_manifestWriter;
    QuitAlert m_quitAlert;
    std::unique_ptr<QuellmarchStatusItemController> m_statusItem;
    std::unique_ptr<GlobalHotkeyCoordinator> m_hotkey;
    bool m_decidingTermination = false;
    bool m_quitting = false;
};
