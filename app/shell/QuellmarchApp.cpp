#include "app/shell/QuellmarchApp.h"

#include "app/browser/BrowserTrackingCoordinator.h"
#include "app/browser/NativeHostRegistrationChecker.h"
#include "app/data/view/DataExportService.h"
#include "app/data/view/SessionExportService.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/containers/VTWindowContent.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/panels/FileChooser.h"
#include "app/engine/SessionManager.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/interfaces/GlobalHotkeyRegistering.h"
#include "app/platform/system/ApplicationBundle.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "app/services/info/InfoDictionary.h"
#include "app/services/session/SessionControlling.h"
#include "app/services/updates/VantorelleUpdateController.h"
#include "app/settings/view/QuellmarchSettingsView.h"
#include "app/shell/LiveSessionList.h"
#include "app/shell/MainWindowView.h"
#include "app/shell/MenuBarPanelView.h"
#include "app/shell/QuellmarchStatusItemController.h"
#include "app/shell/ShellIcons.h"
#include "app/shell/ShellMenus.h"
#include "app/shell/SidebarBrowserStatuses.h"
#include "app/shell/StorageUnavailableView.h"
#include "app/shell/WindowCommandKeys.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFileInfo>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <nlohmann/json.hpp>

namespace {

// "Show in Browser" goes through the real coordinator only; a fake one (in
// tests) is left alone.
std::function<void(const QUuid&, const QString&, const QUuid&)> showLocalPDFInBrowser(
    BrowserTrackingCoordinating* tracking)
{
    auto* coordinator = dynamic_cast<BrowserTrackingCoordinator*>(tracking);
    if (!coordinator)
        return {};
    return [coordinator](const QUuid& pdf, const QString& browser, const QUuid& session) {
        coordinator->requestShowLocalPDF(pdf, browser, session);
    };
}

} // namespace

ShellWindow::ShellWindow(const QString& objectName, const QString& title, QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setWindowIcon(ShellIcons::appIcon());
    // Opened wholly on the screen, however small the screen is.
    vtKeepOnScreen(this);
}

void ShellWindow::setContent(QWidget* content)
{
    // What showed before goes at once, not when the event loop next turns:
    // nothing of it may still be found in the window, or keep a sheet open.
    if (QWidget* previous = takeCentralWidget()) {
        vtCloseSheetsOf(previous);
        previous->deleteLater();
    }
    setCentralWidget(vtWindowContent(content));
}

void ShellWindow::closeEvent(QCloseEvent* event)
{
    if (onClose) {
        event->ignore();
        onClose();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        vtHandKeyboardOnClosing(this, keyboardOnClose);
        if (onClosed)
            onClosed();
    }
}

void ShellWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        if (onFirstShow)
            onFirstShow();
    }
}

QuellmarchApp::QuellmarchApp(const ShellPlatform& platform, QuellmarchAppOptions options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    m_delegate = std::make_unique<QuellmarchAppDelegate>();
    m_dependencies = std::make_unique<AppDependencies>(platform, m_options.storage);
    m_delegate->setDependencies(m_dependencies.get());

    FileChooser* chooser = m_options.fileChooser;
    if (!chooser) {
        m_ownFileChooser = std::make_unique<QtFileChooser>();
        chooser = m_ownFileChooser.get();
    }
    m_exportPanels = std::make_unique<DataExportService>(*chooser);
    m_sessionExporter = std::make_unique<SessionExportService>(*m_exportPanels);

    if (m_dependencies->isWorking()) {
        m_sessions = std::make_unique<LiveSessionList>(*m_dependencies->modelContext());
        m_pages = std::make_unique<ShellPageFactories>(
            m_options.pages.value_or(placeholderPages(ShellPageContext {
                .sessionManager = *m_dependencies->sessionManager(),
                .sessionControl = *m_dependencies->sessionControl(),
                .templateStore = m_dependencies->templateStore(),
                .preferences = *m_dependencies->preferences(),
                .modelContext = m_dependencies->modelContext(),
                .wallClock = &platform.wallClock,
                .monotonicClock = &platform.monotonicClock,
                .browserTracking = m_dependencies->browserTracking(),
                .clockChanges = platform.clockChanges,
                .liveSessions = m_sessions.get(),
                .notifications = m_dependencies->notificationService(),
                .loginItem = platform.loginItem,
                .browserCoordinator
                = dynamic_cast<BrowserTrackingCoordinator*>(m_dependencies->browserTracking()),
                .showLocalPDFInBrowser = showLocalPDFInBrowser(m_dependencies->browserTracking()),
                .applications = platform.applications,
                .frontmostApplication = &platform.frontmostApplication,
                .sessionExporter = m_sessionExporter.get(),
                .fileChooser = chooser,
                .trayAvailable = [delegate = m_delegate.get()] { return delegate->isTrayAvailable(); },
            })));
        m_sidebarBrowsers = std::make_unique<SidebarBrowserStatuses>(m_dependencies->browserStatusService(),
            platform.applications, NativeHostRegistrationChecker(), platform.wallClock);
        connect(m_sidebarBrowsers.get(), &SidebarBrowserStatuses::changed, this, [this] {
            if (m_mainView)
                m_mainView->sidebar()->refreshStatus();
        });
    } else {
        m_pages = std::make_unique<ShellPageFactories>();
    }

    // The main window scene.
    m_mainWindow = new ShellWindow(QStringLiteral("main"), QStringLiteral("Vantorelle"));
    m_mainWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_mainWindow->setContent(makeWindowRoot());
    m_mainWindow->resize(MainWindowView::openingWidth, MainWindowView::openingHeight);
    QuellmarchAppDelegate* delegate = m_delegate.get();
    m_mainWindow->onClose = [this, delegate] {
        if (delegate->isTrayAvailable())
            m_mainWindow->hide();
        else
            delegate->requestQuit();
    };
    AppDependencies* deps = m_dependencies.get();
    m_mainWindow->onFirstShow = [deps] {
        const bool startHidden = deps->preferences() && deps->preferences()->startHidden();
        QuellmarchAppDelegate::applyInitialWindowPolicy(startHidden
            && QuellmarchAppDelegate::activationPolicy == QuellmarchAppDelegate::ActivationPolicy::accessory);
    };
    ShellMenuActions menuActions;
    menuActions.updateController = &m_dependencies->updateController();
    menuActions.openSettings = [this] { openSettings(); };
    menuActions.quit = [delegate] { delegate->requestQuit(); };
    menuActions.runSetupAssistantAgain = [this] { runSetupAssistantAgain(); };
    VantorelleUpdateController* updates = &m_dependencies->updateController();
    menuActions.showAbout = [this, updates] { showAboutPanel(m_mainWindow, updates->channelDisplayName()); };
    installShellMenus(*m_mainWindow, menuActions);
    // Every other window answers Quit and Settings… too.
    m_windowCommandKeys = std::make_unique<WindowCommandKeys>(
        [delegate] { delegate->requestQuit(); }, [this] { openSettings(); });
    // A window that opens by itself waits while the student is in another
    // window of the app that is just coming forward.
    vtFollowWindowsComingForward();

    // The settings window is built on first use, with the same menus.
    m_delegate->setStatusItemFactory([this, delegate] {
        QuellmarchStatusItemController::Actions actions;
        actions.openMainWindow = [this] { openMainWindow(); };
        actions.quit = [delegate] { delegate->requestQuit(); };
        actions.endSession = [this] { endSessionFromTray(); };
        QuellmarchStatusItemController::Trays trays;
        if (m_options.trayAvailable != false)
            trays.statusNotifierBus = m_options.trayBus.value_or(QDBusConnection::sessionBus());
        trays.xembedTray = m_options.trayAvailable;
        if (m_options.trayIconFolder) {
            trays.iconFolder = *m_options.trayIconFolder;
        } else {
            const QString folder = platform::ApplicationBundle::running().iconFolderPath;
            if (QFileInfo(folder).isDir())
                trays.iconFolder = folder;
        }
        auto item = std::make_unique<QuellmarchStatusItemController>(
            *m_dependencies, [this] { return makeMenuRoot(); }, actions, std::move(trays));
        connect(item.get(), &QuellmarchStatusItemController::inTrayChanged, this, [this](bool inTray) {
            if (!inTray)
                keepMainWindowReachable();
        });
        return item;
    });
    if (m_options.createsHotkey) {
        m_delegate->setHotkeyFactory([deps](QuellmarchAppDelegate& d) {
            SessionManager* manager = deps->sessionManager();
            GlobalHotkeySessionControl session;
            session.sessionManager = manager;
            session.hasActiveSession = [manager] { return manager->activeSession() != nullptr; };
            session.togglePauseFromShortcut = [manager] { manager->togglePauseFromShortcut(); };
            QPointer<QuellmarchAppDelegate> weak(&d);
            platform::GlobalHotkeyRegistering& registrar = deps->platform().globalHotkey;
            return std::make_unique<GlobalHotkeyCoordinator>(
                *deps->preferences(), registrar, session, [weak, &registrar] {
                    if (!weak)
                        return;
                    // A key, though pressed over another program: the panel
                    // or window shows where the keyboard is.
                    VTFocusRing::keyUsedElsewhere();
                    // The panel takes the keys through its own grab; the main
                    // window gets them once the window manager has activated
                    // it, and what is typed meanwhile waits for it.
                    if (weak->showPanelOrWindow())
                        registrar.holdKeysForTheApp(2000);
                });
        });
    }
    // Chrome finds the host program through its manifest: written at every
    // launch, so that a moved or reinstalled app is found again. A failure
    // shows in the extension's status and the diagnostics, not here.
    m_delegate->setManifestWriter([] {
        (void)NativeHostRegistrationChecker().registerHost(
            bridge::SupportedBrowser::googleChrome, platform::ApplicationBundle::running());
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, m_delegate.get(),
        [delegate](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                delegate->applicationDidBecomeActive();
        });
    // Whatever ends the event loop (a signal, the end of the desktop
    // session, a quit that was already decided) finishes the engine once.
    connect(qApp, &QCoreApplication::aboutToQuit, m_delegate.get(),
        &QuellmarchAppDelegate::prepareForTermination);
    connect(qApp, &QGuiApplication::commitDataRequest, m_delegate.get(),
        [delegate](QSessionManager&) { delegate->prepareForTermination(); });
}

QuellmarchApp::~QuellmarchApp()
{
    delete m_settingsWindow;
    delete m_mainWindow;
    m_delegate.reset();
}

void QuellmarchApp::start()
{
    // The activation policy first, so that the first show knows whether the
    // window is to be hidden again.
    m_delegate->finishLaunching();
    if (QuellmarchAppDelegate::activationPolicy == QuellmarchAppDelegate::ActivationPolicy::accessory)
        QuellmarchAppDelegate::initialWindowPolicyApplied = true; // hidden from the start: never shown
    else
        m_mainWindow->show();
}

QWidget* QuellmarchApp::makeWindowRoot()
{
    QuellmarchAppDelegate* delegate = m_delegate.get();
    if (!m_dependencies->isWorking())
        return new StorageUnavailableView(
            m_dependencies->failureMessage(), [delegate] { delegate->requestQuit(); });
    MainWindowEnvironment environment {
        .sessionManager = *m_dependencies->sessionManager(),
        .sessionControl = *m_dependencies->sessionControl(),
        .sessions = *m_sessions,
        .modelContext = *m_dependencies->modelContext(),
        .preferences = *m_dependencies->preferences(),
        .updateController = m_dependencies->updateController(),
        .wallClock = m_dependencies->platform().wallClock,
        .pages = *m_pages,
        .sidebarInputs =
            [browsers = m_sidebarBrowsers.get()](SidebarStatusInputs& inputs) {
                inputs.browsers = browsers->browsers();
                static const nlohmann::json info = infoDictionary::bundled();
                const auto text = [](QLatin1StringView key) -> std::optional<QString> {
                    const auto it = info.find(std::string(key.data(), key.size()));
                    if (it == info.end() || !it->is_string())
                        return std::nullopt;
                    return QString::fromStdString(it->get<std::string>());
                };
                inputs.shortVersion = text(infoDictionary::shortVersionKey);
                inputs.buildVersion = text(infoDictionary::buildVersionKey);
            },
        .dismissalFile = m_options.dismissalFile,
    };
    // Made inside the window it goes into, so that the sheets it opens at
    // once (the setup assistant, a recovery) stand over that window, as its
    // own, from the start.
    m_mainView = new MainWindowView(environment, m_mainWindow);
    return m_mainView;
}

QWidget* QuellmarchApp::makeSettingsRoot()
{
    QuellmarchAppDelegate* delegate = m_delegate.get();
    if (!m_dependencies->isWorking())
        return new StorageUnavailableView(
            m_dependencies->failureMessage(), [delegate] { delegate->requestQuit(); });
    QWidget* content = m_pages->settings(m_dependencies->updateController(), false);
    content->setMinimumSize(820, 480);
    return content;
}

QWidget* QuellmarchApp::makeMenuRoot()
{
    QuellmarchAppDelegate* delegate = m_delegate.get();
    if (!m_dependencies->isWorking())
        return new StorageUnavailableView(
            m_dependencies->failureMessage(), [delegate] { delegate->requestQuit(); });
    MenuBarPanelView::Actions actions;
    actions.openMainWindow = [this] { openMainWindow(); };
    actions.quit = [delegate] { delegate->requestQuit(); };
    actions.endSession = [this] { endSessionFromTray(); };
    return new MenuBarPanelView(*m_dependencies->sessionManager(), *m_dependencies->sessionControl(),
        *m_dependencies->modelContext(), *m_dependencies->browserTracking(), *m_pages, actions);
}

void QuellmarchApp::buildSettingsWindow()
{
    m_settingsWindow = new ShellWindow(QStringLiteral("settings"), QStringLiteral("Vantorelle Settings"));
    m_settingsWindow->setContent(makeSettingsRoot());
    m_settingsWindow->resize(
        QuellmarchSettingsView::windowOpeningWidth, QuellmarchSettingsView::windowOpeningHeight);
    // Closed, the settings leave the student in the app where its main
    // window shows, as a preferences window leaves its app active.
    m_settingsWindow->keyboardOnClose = m_mainWindow.data();
    m_settingsWindow->onClosed = [this] { m_settingsClosed = true; };
    ShellMenuActions menuActions;
    QuellmarchAppDelegate* delegate = m_delegate.get();
    menuActions.updateController = &m_dependencies->updateController();
    menuActions.openSettings = [this] { openSettings(); };
    menuActions.quit = [delegate] { delegate->requestQuit(); };
    menuActions.runSetupAssistantAgain = [this] { runSetupAssistantAgain(); };
    VantorelleUpdateController* updates = &m_dependencies->updateController();
    menuActions.showAbout
        = [this, updates] { showAboutPanel(m_settingsWindow, updates->channelDisplayName()); };
    installShellMenus(*m_settingsWindow, menuActions);
    // Escape and Ctrl+W close the settings as they close a preferences
    // window elsewhere on the desktop.
    auto* close = new QAction(m_settingsWindow);
    close->setObjectName(QStringLiteral("command.closeSettings"));
    close->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
    close->setShortcutContext(Qt::WindowShortcut);
    m_settingsWindow->addAction(close);
    connect(close, &QAction::triggered, m_settingsWindow, &QWidget::close);
}

void QuellmarchApp::openSettings()
{
    if (!m_settingsWindow) {
        buildSettingsWindow();
    } else if (m_settingsClosed && !m_settingsWindow->isVisible()) {
        // Closed, the settings start again as the main window's Settings
        // page does when it is entered again: on General, at its top, with
        // nothing left of what the panes showed. A window only hidden
        // behind another keeps what it shows.
        m_settingsWindow->setContent(makeSettingsRoot());
    }
    m_settingsClosed = false;
    // Also out of the taskbar, where the student may have minimised it.
    vtBringForward(m_settingsWindow);
    // The keyboard starts in the sidebar, on the category shown, whatever
    // control it was on when the window was closed; a sheet open over the
    // settings keeps it.
    const QList<QDialog*> sheets = m_settingsWindow->findChildren<QDialog*>();
    const bool sheetOpen = std::any_of(
        sheets.cbegin(), sheets.cend(), [](const QDialog* sheet) { return sheet->isVisible(); });
    auto* view = m_settingsWindow->findChild<QuellmarchSettingsView*>();
    if (view && !sheetOpen)
        view->focusSelectedCategory();
}

void QuellmarchApp::openMainWindow()
{
    QuellmarchAppDelegate::initialWindowPolicyApplied = true;
    QuellmarchAppDelegate::activationPolicy = QuellmarchAppDelegate::ActivationPolicy::regular;
    if (QuellmarchStatusItemController* item = m_delegate->statusItemController())
        item->closePopoverIntoTheApp();
    // Brought forward at the student's word (a click on Open Vantorelle, a
    // key), the window shows the keyboard as that input says, not as it
    // looked when another program took the keyboard from it.
    if (QWidget* focus = m_mainWindow->focusWidget())
        VTFocusRing::showAsLastInputOnReturn(focus);
    m_mainWindow->show();
    QuellmarchAppDelegate::showMainWindowSoon();
}

void QuellmarchApp::endSessionFromTray()
{
    SessionControlling* sessions = m_dependencies->sessionControl();
    if (!sessions)
        return;
    sessions->endSession();
    // The student chose this in the tray, unlike a timer's end, which leaves
    // the program in front alone: the summary comes forward with the main
    // window and takes the keyboard (the panel goes first, with its grab).
    const SessionManager* manager = m_dependencies->sessionManager();
    if (manager && manager->pendingPostSession())
        openMainWindow();
}

void QuellmarchApp::keepMainWindowReachable()
{
    // Hidden to a tray that is gone, the app would run with nothing of it
    // left to see. The window comes back without taking the keyboard from
    // the program in front nor rising over it, asking for attention; the
    // tray's coming and going is not the user's request to work in it.
    if (!m_mainWindow || m_mainWindow->isVisible())
        return;
    QuellmarchAppDelegate::initialWindowPolicyApplied = true;
    QuellmarchAppDelegate::activationPolicy = QuellmarchAppDelegate::ActivationPolicy::regular;
    vtShowUnasked(m_mainWindow);
}

void QuellmarchApp::runSetupAssistantAgain()
{
    SessionManager* manager = m_dependencies->sessionManager();
    if (!manager)
        return;
    m_dependencies->preferences()->setOnboardingLastStep(0);
    manager->setOnboardingPresented(true);
}
