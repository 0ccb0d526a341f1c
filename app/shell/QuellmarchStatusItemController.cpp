#include "app/shell/QuellmarchStatusItemController.h"

#include "app/design/containers/UnaskedWindows.h"
#include "app/design/containers/WindowPlacement.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/engine/SessionManager.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/platform/linux/statusnotifier/StatusNotifierItem.h"
#include "app/platform/linux/tray/XEmbedTrayWatcher.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"
#include "app/services/session/SessionControlling.h"
#include "app/session/view/PassiveStudyControlBar.h"
#include "app/shell/AppDependencies.h"
#include "app/shell/ShellIcons.h"
#include "app/shell/WindowCommandKeys.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace {

// The sizes panels ask for, from a 16-pixel tray to a 48-pixel dock.
QList<QImage> imagesOf(const QIcon& icon)
{
    QList<QImage> images;
    for (const int size : ShellIcons::trayIconSizes)
        images << icon.pixmap(size, size).toImage();
    return images;
}

// The widest title the clock makes ("h:mm" up to 99 hours, "m:ss" below
// one), so that the panel keeps the label's width while it counts.
const QString titleGuide = QStringLiteral(" 00:00");

} // namespace

QuellmarchStatusItemController::QuellmarchStatusItemController(AppDependencies& dependencies,
    std::function<QWidget*()> popoverContent, Actions actions, Trays trays, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies)
    , m_popoverContent(std::move(popoverContent))
    , m_actions(std::move(actions))
    , m_trays(std::move(trays))
{
    m_popoverGrabRetry.setSingleShot(true);
    m_popoverGrabRetry.setInterval(20);
    connect(
        &m_popoverGrabRetry, &QTimer::timeout, this, &QuellmarchStatusItemController::grabInputForPopover);
    m_announcedState = QGuiApplication::applicationState();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        m_announcedState = state;
        m_staleDeactivation = false;
    });
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("statusItem.menu"));
    m_header = m_menu->addAction(QString());
    m_header->setEnabled(false);
    m_menu->addSeparator();
    // The session card's and the studying-away bar's actions, in their words.
    const auto control = [this](void (SessionControlling::*operation)()) {
        return [this, operation] {
            if (SessionControlling* sessions = m_dependencies.sessionControl())
                (sessions->*operation)();
        };
    };
    m_pause = addMenuAction(
        QStringLiteral("statusItem.pause"), QStringLiteral("Pause"), control(&SessionControlling::pause));
    m_resume = addMenuAction(
        QStringLiteral("statusItem.resume"), QStringLiteral("Resume"), control(&SessionControlling::resume));
    m_studyAway
        = addMenuAction(QStringLiteral("statusItem.studyAway"), PassiveStudyControlBar::startTitle, [this] {
              if (SessionControlling* sessions = m_dependencies.sessionControl())
                  sessions->startPassiveStudy(ConfirmedStudyStateSource::sessionControl);
          });
    m_backToComputer = addMenuAction(QStringLiteral("statusItem.backToComputer"),
        PassiveStudyControlBar::returnTitle, control(&SessionControlling::returnToComputerStudy));
    m_endSession
        = addMenuAction(QStringLiteral("statusItem.endSession"), QStringLiteral("End Session"), [this] {
              if (m_actions.endSession)
                  m_actions.endSession();
          });
    m_sessionSeparator = m_menu->addSeparator();
    addMenuAction(QStringLiteral("statusItem.open"), QStringLiteral("Open Vantorelle"), [this] {
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    addMenuAction(QStringLiteral("statusItem.quit"), QStringLiteral("Quit"), [this] {
        if (m_actions.quit)
            m_actions.quit();
    });

    if (m_trays.statusNotifierBus) {
        m_notifierItem = new platform::StatusNotifierItem(
            QStringLiteral("com.quellmarch.Quellmarch"), *m_trays.statusNotifierBus, this);
        m_notifierItem->setTitle(QStringLiteral("Vantorelle"));
        m_notifierItem->setIconThemePath(m_trays.iconFolder);
        // Each is a click on the item, which the panel's program draws: the
        // app hears of it only here.
        connect(m_notifierItem, &platform::StatusNotifierItem::activateRequested, this,
            [this](const QPoint& at) { openForAClick([&] { togglePopover(at); }); });
        connect(m_notifierItem, &platform::StatusNotifierItem::secondaryActivateRequested, this, [this] {
            rememberItemPlace(std::nullopt);
            openForAClick([this] { showPopover(); });
        });
        connect(m_notifierItem, &platform::StatusNotifierItem::contextMenuRequested, this,
            [this](const QPoint& at) {
                VTFocusRing::pointerUsedElsewhere();
                m_menu->popup(at);
            });
        connect(m_notifierItem, &platform::StatusNotifierItem::watcherPresenceChanged, this,
            &QuellmarchStatusItemController::updateTrays);
        // A window that opened by itself and waits unseen (its window
        // minimised or hidden here) asks for attention through the item.
        vtSetUnseenWaitingListener(
            [item = QPointer<platform::StatusNotifierItem>(m_notifierItem)](bool waiting) {
                if (item)
                    item->setNeedsAttention(waiting);
            });
    }
    if (!m_trays.xembedTray) {
        m_xembed = new platform::XEmbedTrayWatcher(this);
        connect(m_xembed, &platform::XEmbedTrayWatcher::presenceChanged, this,
            &QuellmarchStatusItemController::updateTrays);
    }

    if (SessionManager* manager = m_dependencies.sessionManager()) {
        connect(manager, &SessionManager::activeSessionChanged, this,
            &QuellmarchStatusItemController::sessionChanged);
        // What the studying-away bar follows decides its action in the menu.
        for (auto signal : {&SessionManager::currentIsInactiveChanged,
                 &SessionManager::pendingNoInputPromptChanged, &SessionManager::lastStudyStateEditChanged})
            connect(manager, signal, this, &QuellmarchStatusItemController::tick);
        // The engine's one-second tick moves the running session's timer, so
        // the item follows it there instead of waking the app a second time
        // each second; a paused session changes only with its status.
        connect(m_dependencies.modelContext(), &ModelContext::recordChanged, this,
            [this](PersistentModel* record, const char* property) {
                const auto& active = m_dependencies.sessionManager()->activeSession();
                if (active && record == active.get() && property
                    && (qstrcmp(property, "statusRawValue") == 0 || qstrcmp(property, "timerDuration") == 0))
                    tick();
            });
    }

    updateMenu();
    render(currentStatus());
    updateTrays();
    startRefreshing();
}

QuellmarchStatusItemController::~QuellmarchStatusItemController()
{
    delete m_popover;
    delete m_menu;
}

QAction* QuellmarchStatusItemController::addMenuAction(
    const QString& objectName, const QString& text, std::function<void()> run)
{
    QAction* action = m_menu->addAction(text);
    action->setObjectName(objectName);
    // The engine announces no start or end of studying away: what the menu
    // ran is read back at once, not at the next second's tick.
    connect(action, &QAction::triggered, this, [this, run = std::move(run)] {
        const QPointer<QuellmarchStatusItemController> self(this);
        run();
        if (self)
            tick();
    });
    return action;
}

MenuBarStatus QuellmarchStatusItemController::currentStatus() const
{
    const SessionManager* manager = m_dependencies.sessionManager();
    if (!manager || !manager->activeSession())
        return MenuBarStatus {};
    const auto& session = manager->activeSession();
    return MenuBarStatus::derive(session->status(), session->timerDuration(), manager->liveStudyState());
}

QString QuellmarchStatusItemController::symbolFor(const MenuBarStatus& status)
{
    switch (status.activity) {
    case MenuBarStatus::Activity::idle:
        return QStringLiteral("circle");
    case MenuBarStatus::Activity::paused:
        return QStringLiteral("pause.circle.fill");
    case MenuBarStatus::Activity::recording:
        return status.studyState == LiveStudyState::passiveStudy ? QStringLiteral("book.closed.fill")
                                                                 : QStringLiteral("record.circle.fill");
    }
    return QStringLiteral("circle");
}

QString QuellmarchStatusItemController::titleFor(const MenuBarStatus& status)
{
    if (status.activity == MenuBarStatus::Activity::idle)
        return QString();
    const QString clock = status.clockText();
    return clock.isEmpty() ? QString() : QLatin1Char(' ') + clock;
}

QString QuellmarchStatusItemController::menuHeader() const
{
    if (!m_lastRenderedStatus || m_lastRenderedStatus->activity == MenuBarStatus::Activity::idle)
        return QStringLiteral("No session running");
    return m_lastRenderedStatus->clockText();
}

bool QuellmarchStatusItemController::render(const MenuBarStatus& status)
{
    if (m_lastRenderedStatus == status)
        return false;
    m_lastRenderedStatus = status;
    ++m_renderCount;
    const QString symbol = symbolFor(status);
    const QString toolTip = status.accessibilityDescription();
    const QString title = titleFor(status);
    const QString header = menuHeader();
    m_header->setText(header);
    // The clock moves every second, the symbol and the spoken minutes
    // seldom: the tray is handed only what changed, since each hand-over
    // redraws or re-exports the item (the exported item sends a signal only
    // for a value that changed).
    if (m_tray && (symbol != m_symbolName || !m_trayDrawn))
        m_tray->setIcon(ShellIcons::statusSymbol(symbol));
    if (m_tray && (toolTip != m_toolTip || !m_trayDrawn))
        m_tray->setToolTip(toolTip);
    if (m_notifierItem) {
        if (symbol != m_symbolName || !m_trayDrawn)
            m_notifierItem->setIcon(imagesOf(ShellIcons::statusSymbol(symbol)),
                m_trays.iconFolder.isEmpty() ? QString() : ShellIcons::statusIconName(symbol));
        m_notifierItem->setToolTip(toolTip);
        m_notifierItem->setLabel(title, title.isEmpty() ? QString() : titleGuide);
        m_notifierItem->setMenuEntryLabel(0, header);
    }
    m_trayDrawn = m_tray != nullptr || m_notifierItem != nullptr;
    m_symbolName = symbol;
    m_toolTip = toolTip;
    m_title = title;
    return true;
}

QString QuellmarchStatusItemController::iconName() const
{
    return m_notifierItem ? m_notifierItem->iconName() : QString();
}

QStringList QuellmarchStatusItemController::menuLabels() const
{
    QStringList labels;
    for (const QAction* action : m_menu->actions()) {
        if (action->isVisible())
            labels << (action->isSeparator() ? QString() : action->text());
    }
    return labels;
}

void QuellmarchStatusItemController::updateMenu()
{
    const SessionManager* manager = m_dependencies.sessionManager();
    const auto& session = manager ? manager->activeSession() : nullptr;
    const bool active = session != nullptr;
    const bool paused = active && session->status() == StudySessionStatus::paused;
    const bool away = active && !paused && manager->isPassiveStudyActive();
    m_pause->setVisible(active && !paused);
    m_resume->setVisible(paused);
    m_studyAway->setVisible(manager && manager->canStartPassiveStudy());
    m_backToComputer->setVisible(away);
    m_endSession->setVisible(active);
    m_sessionSeparator->setVisible(active);
    exportMenu();
}

void QuellmarchStatusItemController::exportMenu()
{
    if (!m_notifierItem)
        return;
    std::vector<QAction*> shown;
    for (QAction* action : m_menu->actions()) {
        if (action->isVisible())
            shown.push_back(action);
    }
    // The clock's line changes every second, the entries with the session.
    if (shown == m_exported)
        return;
    m_exported = shown;
    std::vector<platform::StatusNotifierMenuEntry> entries;
    for (QAction* action : shown) {
        platform::StatusNotifierMenuEntry entry;
        entry.separator = action->isSeparator();
        entry.label = action->text();
        entry.enabled = action->isEnabled();
        if (!entry.separator)
            entry.activated = [action = QPointer<QAction>(action)] {
                if (action)
                    action->trigger();
            };
        entries.push_back(std::move(entry));
    }
    m_notifierItem->setMenu(std::move(entries));
}

bool QuellmarchStatusItemController::xembedTrayPresent() const
{
    if (m_trays.xembedTray)
        return *m_trays.xembedTray;
    return m_xembed && m_xembed->isPresent();
}

void QuellmarchStatusItemController::updateTrays()
{
    // A panel with a watcher shows the exported item; Qt's beside it would
    // double it.
    const bool exported = m_notifierItem && m_notifierItem->isWatcherPresent();
    if (!exported && xembedTrayPresent()) {
        showQtTray();
    } else if (m_tray) {
        delete m_tray;
        m_tray = nullptr;
    }
    const bool inTray = exported || m_tray;
    if (inTray == m_inTray)
        return;
    m_inTray = inTray;
    emit inTrayChanged(inTray);
}

void QuellmarchStatusItemController::showQtTray()
{
    if (m_tray)
        return;
    m_tray = new QSystemTrayIcon(this);
    m_tray->setObjectName(QStringLiteral("statusItem"));
    m_tray->setContextMenu(m_menu);
    // Each is a click on the icon, as on the item above.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
            openForAClick([this] { togglePopover(); });
        } else if (reason == QSystemTrayIcon::MiddleClick) {
            rememberItemPlace(std::nullopt);
            openForAClick([this] { showPopover(); });
        }
    });
    m_tray->setIcon(ShellIcons::statusSymbol(m_symbolName));
    m_tray->setToolTip(m_toolTip);
    m_tray->show();
}

void QuellmarchStatusItemController::startRefreshing()
{
    sessionChanged();
}

void QuellmarchStatusItemController::sessionChanged()
{
    tick();
}

void QuellmarchStatusItemController::tick()
{
    updateMenu();
    render(currentStatus());
}

QWidget* QuellmarchStatusItemController::ensurePopover()
{
    if (!m_popover) {
        auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setObjectName(QStringLiteral("statusItem.popover"));
        // A window of the app of its own, not a menu: Quit and Settings…
        // answer in it as in the app's other windows.
        WindowCommandKeys::countAsWindow(popup);
        popup->setWindowTitle(QStringLiteral("Vantorelle"));
        popup->setAttribute(Qt::WA_StyledBackground);
        popup->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_popoverContent());
        m_popover = popup;
        popup->installEventFilter(this);
    }
    return m_popover;
}

void QuellmarchStatusItemController::openForAClick(const std::function<void()>& open)
{
    VTFocusRing::pointerUsedElsewhere();
    m_openingByPointer = true;
    open();
    m_openingByPointer = false;
}

void QuellmarchStatusItemController::closePopoverIntoTheApp()
{
    if (!isPopoverShown())
        return;
    m_closingIntoApp = true;
    m_popover->close();
    // A close the toolkit refused leaves the panel shown, and the next
    // hiding is not this one's.
    if (m_popover && m_popover->isVisible())
        m_closingIntoApp = false;
}

bool QuellmarchStatusItemController::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void QuellmarchStatusItemController::togglePopover(std::optional<QPoint> at)
{
    rememberItemPlace(at);
    if (isPopoverShown())
        m_popover->close();
    else
        showPopover();
}

void QuellmarchStatusItemController::rememberItemPlace(std::optional<QPoint> at)
{
    if (m_tray && m_tray->geometry().isValid())
        return;
    m_clickedItemPlace = QRect(at && !at->isNull() ? *at : QCursor::pos(), QSize(1, 1));
}

QRect QuellmarchStatusItemController::itemPlace() const
{
    if (m_tray && m_tray->geometry().isValid())
        return m_tray->geometry();
    if (m_clickedItemPlace)
        return *m_clickedItemPlace;
    // Not clicked yet: trays sit at the right end of a panel's bar, along
    // the edge the work area leaves room for.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(QCursor::pos(), QSize(1, 1));
    const QRect whole = screen->geometry();
    const QRect free = vtFreeArea(screen);
    if (free.bottom() < whole.bottom())
        return QRect(QPoint(whole.right(), free.bottom() + 1), QPoint(whole.right(), whole.bottom()));
    if (free.top() > whole.top())
        return QRect(QPoint(whole.right(), whole.top()), QPoint(whole.right(), free.top() - 1));
    return QRect(whole.topRight(), QSize(1, 1));
}

void QuellmarchStatusItemController::showPopover()
{
    if (isPopoverShown())
        return;
    QWidget* popup = ensurePopover();
    popup->adjustSize();
    // By the item, on the side of it the screen has room on: below an item
    // at the top, above one at the bottom.
    m_popoverAnchor = itemPlace();
    const QScreen* screen = QGuiApplication::screenAt(m_popoverAnchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_popoverAbove = screen && m_popoverAnchor.center().y() > screen->geometry().center().y();
    placePopover();
    // Another program may have taken the keyboard just before (a click into
    // it, the hot key pressed over it) with the app not told yet. The
    // toolkit counts the app's window that had the keyboard as active until
    // it hears, and stops listening while the panel is open: a window it
    // counts as active takes the keyboard back as soon as it moves its
    // focus, so Escape would not return the keys to the program that had
    // them. The window manager's word now comes first.
    m_activeWindowAtOpening = platform::x11::toolkitActiveWindow();
    if (QApplication::activeWindow() && m_activeWindowAtOpening
        && !QWidget::find(WId(*m_activeWindowAtOpening)))
        QApplication::setActiveWindow(nullptr);
    // The click on the item stays the last input, though the toolkit's
    // leaving the window it counted as active makes it forget it.
    if (m_openingByPointer)
        VTFocusRing::pointerUsedElsewhere();
    // Opened anew by the student (a click on the item, the hot key), the
    // panel shows the keyboard as that input says, not as it was left.
    if (QWidget* focus = popup->focusWidget())
        VTFocusRing::showAsLastInputOnReturn(focus);
    popup->show();
    popup->activateWindow();
    m_popoverGrabAttempts = 0;
    grabInputForPopover();
}

void QuellmarchStatusItemController::grabInputForPopover()
{
    // Keys reach the panel through its keyboard grab, not the window
    // manager's focus. The hot key's own grab, made on the app's connection,
    // hands over to this one at once; another client's grab (a menu open in
    // another program, the hot key where it had to be grabbed on another
    // connection) makes the server refuse it until that ends, and what the
    // student types next would go to the program in front. So the grab is
    // asked again until the server grants it (for a few seconds at most).
    constexpr int attempts = 250;
    QWindow* handle = m_popover && m_popover->isVisible() ? m_popover->windowHandle() : nullptr;
    if (!handle)
        return;
    if (handle->setKeyboardGrabEnabled(true)) {
        // Clicks outside close it, as with the grab the toolkit asks for.
        handle->setMouseGrabEnabled(true);
        m_popoverGrabRetry.stop();
        return;
    }
    if (++m_popoverGrabAttempts < attempts)
        m_popoverGrabRetry.start();
}

void QuellmarchStatusItemController::placePopover()
{
    QWidget* popup = m_popover;
    if (!popup)
        return;
    const QRect anchor = m_popoverAnchor;
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QPoint topLeft(anchor.center().x() - popup->width() / 2,
        m_popoverAbove ? anchor.top() - 4 - popup->height() : anchor.bottom() + 4);
    if (screen) {
        const QRect area = vtFreeArea(screen);
        topLeft.setX(std::clamp(
            topLeft.x(), area.left(), std::max(area.left(), area.x() + area.width() - popup->width())));
        topLeft.setY(std::clamp(
            topLeft.y(), area.top(), std::max(area.top(), area.y() + area.height() - popup->height())));
    }
    if (popup->pos() != topLeft)
        popup->move(topLeft);
}

bool QuellmarchStatusItemController::isStaleDeactivation()
{
    // The toolkit closes its pop-ups as it turns the application inactive,
    // before announcing the new state: a close in between is that one.
    if (QGuiApplication::applicationState() == m_announcedState)
        return false;
    if (m_staleDeactivation)
        return true;
    // The loss is the panel's only where the keyboard went to another
    // window after it opened; the notice of one that left before is late.
    m_staleDeactivation
        = m_activeWindowAtOpening && platform::x11::toolkitActiveWindow() == m_activeWindowAtOpening;
    return m_staleDeactivation;
}

bool QuellmarchStatusItemController::eventFilter(QObject* watched, QEvent* event)
{
    // A press outside the app closes the panel when the button is let go,
    // not at once: closing drops the panel's pointer grab, and the release
    // would then go to what lies under the pointer. A panel's tray item acts
    // on a release alone, so a click on the item meant to close the panel
    // opened it again. Over the app's own windows the press still closes it
    // at once and reaches the window as before.
    if (watched == m_popover && event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint global = press->globalPosition().toPoint();
        const bool onQtTrayIcon = m_tray && m_tray->geometry().contains(global);
        if (!m_popover->rect().contains(press->position().toPoint())
            && (onQtTrayIcon || !QApplication::widgetAt(global))) {
            m_pressOutsidePanel = true;
            return true;
        }
    }
    if (watched == m_popover && event->type() == QEvent::MouseButtonRelease && m_pressOutsidePanel) {
        m_pressOutsidePanel = false;
        m_popover->close();
        return true;
    }
    if (watched == m_popover && event->type() == QEvent::Show)
        m_pressOutsidePanel = false;
    // The panel closed with another program in front (a click into it,
    // Escape after the hot key pressed over it): the toolkit may still count
    // the app as active, as nothing of the app had the window manager's
    // focus, so the pointer used in the panel would count as the last input
    // when the student comes back to a window of the app by Alt+Tab.
    // Closed to bring a window of the app forward (Open Vantorelle), the
    // panel leaves the student in the app, with what they used in it.
    if (watched == m_popover && event->type() == QEvent::Hide && !std::exchange(m_closingIntoApp, false)) {
        const std::optional<unsigned long> active = platform::x11::toolkitActiveWindow();
        if (active && (*active == 0 || !QWidget::find(WId(*active))))
            VTFocusRing::appLeftTheFront();
    }
    if (watched == m_popover && event->type() == QEvent::Close && m_popover->isVisible()
        && isStaleDeactivation()) {
        event->ignore();
        return true;
    }
    // The panel's size is final only once it is shown and its content laid
    // out (the first opening after launch is taller than it measured
    // before); a session starting or ending while it is open changes it too.
    if (watched == m_popover && event->type() == QEvent::Resize && m_popover->isVisible()) {
        placePopover();
    }
    return QObject::eventFilter(watched, event);
}
