/*
 * Decides at launch whether the app starts hidden, brings its main window or tray panel forward on
 * request, and settles what happens to a running session before quitting. Dependencies and
 * factories are set from outside before finishLaunching, which builds the tray item and hot key
 * and then derives the activation policy from them. That policy and the flag saying the first-show
 * decision is spent are process-wide statics, which QuellmarchApp also reads and writes. A quit
 * passes from requestQuit through decideTermination, which may ask the user, to
 * prepareForTermination and the end of the event loop.
 */
#include "app/shell/QuellmarchAppDelegate.h"

#include "app/design/containers/VTAlert.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/engine/SessionManager.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/preferences/defaults/UserDefaults.h"
#include "app/services/hotkey/GlobalHotkeyCoordinator.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "app/services/session/SessionControlling.h"
#include "app/shell/AppDependencies.h"
#include "app/shell/QuellmarchStatusItemController.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

// Once true, applyInitialWindowPolicy does nothing. Code that shows the window on request sets it
// too, so that a later first show cannot hide a window the user asked for.
bool QuellmarchAppDelegate::initialWindowPolicyApplied = false;

namespace {

// How long quitting waits for the notification service to take the last
// notifications: long enough for a busy desktop, short enough that a daemon
// that never answers does not hold the quit noticeably.
constexpr int notificationDeliveryTimeoutMs = 2000;

} // namespace

QuellmarchAppDelegate::ActivationPolicy QuellmarchAppDelegate::activationPolicy
    = QuellmarchAppDelegate::ActivationPolicy::regular;

QuellmarchAppDelegate::QuellmarchAppDelegate(QObject* parent)
    : QObject(parent)
{ }

QuellmarchAppDelegate::~QuellmarchAppDelegate() = default;

// A setting that was never stored counts as false, so the window shows by default.
bool QuellmarchAppDelegate::storedStartHidden(const AppDependencies& dependencies)
{
    return dependencies.userDefaults().boolValue(QString(preferenceKeys::startHidden)).value_or(false);
}

void QuellmarchAppDelegate::finishLaunching()
{
    if (m_dependencies) {
        if (m_statusItemFactory)
            m_statusItem = m_statusItemFactory();
        // The hot key needs a session manager to act on, so none is made when storage failed to
        // open.
        if (m_dependencies->sessionManager() && m_hotkeyFactory)
            m_hotkey = m_hotkeyFactory(*this);
    }
    if (m_manifestWriter)
        m_manifestWriter();
    // Has to come after the status item is built, because isTrayAvailable reads it. With
    // start-hidden stored but no tray, the policy is regular and the window shows, since nothing
    // else could bring it back.
    applyStartHiddenPolicy(m_dependencies && isTrayAvailable() && storedStartHidden(*m_dependencies));
}

bool QuellmarchAppDelegate::isTrayAvailable() const
{
    return m_statusItem && m_statusItem->isInTray();
}

void QuellmarchAppDelegate::applyStartHiddenPolicy(bool startHidden)
{
    activationPolicy = startHidden ? ActivationPolicy::accessory : ActivationPolicy::regular;
}

bool QuellmarchAppDelegate::handleReopen()
{
    initialWindowPolicyApplied = true;
    activationPolicy = ActivationPolicy::regular;
    if (QWidget* window = mainWindow()) {
        vtBringForward(window);
        // A sheet holding it takes the keyboard: the student asked for it.
        vtGiveKeyboardToTheSheetHolding(window, true);
    }
    showMainWindowSoon();
    return true;
}

void QuellmarchAppDelegate::applicationDidBecomeActive()
{
    if (m_dependencies && m_dependencies->notificationService())
        m_dependencies->notificationService()->refreshAuthorization();
}

void QuellmarchAppDelegate::showStatusPopover()
{
    if (m_statusItem)
        m_statusItem->showPopover();
}

// Returns true when the main window was the one brought forward, which tells the hot key's handler
// to hold typed keys until that window is active. The panel path returns false.
bool QuellmarchAppDelegate::showPanelOrWindow()
{
    if (isTrayAvailable()) {
        showStatusPopover();
        return false;
    }
    handleReopen();
    return mainWindow() != nullptr;
}

// Found by title and object name together, so changing either where the window is built makes this
// return null. The title alone would not do: the quit alert carries the same one.
QWidget* QuellmarchAppDelegate::mainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == QStringLiteral("Vantorelle")
            && widget->objectName() == QStringLiteral("main"))
            return widget;
    }
    return nullptr;
}

void QuellmarchAppDelegate::applyInitialWindowPolicy(bool startHidden)
{
    if (initialWindowPolicyApplied)
        return;
    initialWindowPolicyApplied = true;
    if (!startHidden) {
        activationPolicy = ActivationPolicy::regular;
        return;
    }
    activationPolicy = ActivationPolicy::accessory;
    // Queued because this runs inside the window's first show event; the hide happens once the
    // event loop turns again.
    QTimer::singleShot(0, qApp, &QuellmarchAppDelegate::hideMainWindow);
}

void QuellmarchAppDelegate::showMainWindowSoon()
{
    QTimer::singleShot(0, qApp, &QuellmarchAppDelegate::showMainWindow);
}

void QuellmarchAppDelegate::showMainWindow()
{
    if (QWidget* window = mainWindow()) {
        vtBringForward(window);
        // A sheet holding it takes the keyboard: the student asked for it.
        vtGiveKeyboardToTheSheetHolding(window, true);
    }
}

void QuellmarchAppDelegate::hideMainWindow()
{
    QWidget* target = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget == mainWindow() || widget == QApplication::activeWindow()) {
            target = widget;
            break;
        }
    }
    if (target)
        target->hide();
}

int QuellmarchAppDelegate::showQuitAlert()
{
    if (m_quitAlert)
        return m_quitAlert();
    // Over the main window where it is shown; read after it closed.
    QWidget* owner = mainWindow();
    VTAlert alert(owner && owner->isVisible() ? owner : nullptr, QStringLiteral("quitAlert"),
        QStringLiteral("A study session is active"),
        QStringLiteral("Choose how Vantorelle should handle the active session before quitting."));
    // The alert lives on the stack, so Qt must not delete it on closing, and clickedButton is
    // still read after exec returns.
    alert.setAttribute(Qt::WA_DeleteOnClose, false);
    // Named after the app in the title bar, as the question is about quitting it.
    alert.setWindowTitle(QStringLiteral("Vantorelle"));
    VTButton* end = alert.addButton(
        QStringLiteral("End Session and Quit"), VTAlert::Role::accept, QStringLiteral("quitAlert.end"));
    VTButton* keep = alert.addButton(
        QStringLiteral("Keep Vantorelle Running"), VTAlert::Role::reject, QStringLiteral("quitAlert.keep"));
    VTButton* interrupt = alert.addButton(QStringLiteral("Quit and Mark Session Interrupted"),
        VTAlert::Role::destructive, QStringLiteral("quitAlert.interrupt"));
    alert.setDefaultButton(end);
    alert.setEscapeButton(keep);
    alert.exec();
    if (alert.clickedButton() == end)
        return endSessionAndQuit;
    if (alert.clickedButton() == interrupt)
        return quitAndMarkInterrupted;
    // Any answer but the two quitting buttons, including closing the alert without a choice, keeps
    // the app running.
    return keepRunning;
}

QuellmarchAppDelegate::TerminationReply QuellmarchAppDelegate::decideTermination()
{
    SessionManager* manager = m_dependencies ? m_dependencies->sessionManager() : nullptr;
    if (!manager || !manager->activeSession())
        return TerminationReply::terminateNow;
    // The alert runs its own event loop, so a second quit request can arrive while it is open.
    // That one is cancelled instead of stacking another alert, which is why each path out below
    // clears the flag.
    if (m_decidingTermination)
        return TerminationReply::cancel;
    m_decidingTermination = true;
    const int answer = showQuitAlert();
    SessionControlling& control = *m_dependencies->sessionControl();
    if (answer == endSessionAndQuit) {
        control.endSession();
        // An end that failed leaves the session active with its error: the
        // user keeps the app and reads why, instead of quitting as if it ended.
        if (manager->activeSession()) {
            m_decidingTermination = false;
            showMainWindowSoon();
            return TerminationReply::cancel;
        }
        control.prepareForTermination();
        m_decidingTermination = false;
        return TerminationReply::terminateNow;
    }
    if (answer == quitAndMarkInterrupted) {
        control.prepareForTermination();
        m_decidingTermination = false;
        return TerminationReply::terminateNow;
    }
    m_decidingTermination = false;
    return TerminationReply::cancel;
}

void QuellmarchAppDelegate::requestQuit()
{
    if (m_quitting)
        return;
    if (decideTermination() == TerminationReply::cancel)
        return;
    // Set only after the decision, so a cancelled quit can be asked for again, while repeats after
    // an agreed one are ignored.
    m_quitting = true;
    prepareForTermination();
    QCoreApplication::exit(0);
}

// Can run several times in one quit: after Quit and Mark Session Interrupted, decideTermination
// has already told the session control, requestQuit calls this, and aboutToQuit calls it again.
// What it calls must therefore bear repetition.
void QuellmarchAppDelegate::prepareForTermination()
{
    if (!m_dependencies)
        return;
    if (m_dependencies->sessionControl())
        m_dependencies->sessionControl()->prepareForTermination();
    // A session ended on the way out posted its completion just now.
    m_dependencies->platform().notifications.finishPosting(notificationDeliveryTimeoutMs);
}
