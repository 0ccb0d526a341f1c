/*
 * Mirrors the active study session in a system tray item, with a menu and a popover whose content
 * comes from the caller's factory. Session manager signals and record changes lead to tick(),
 * which derives a fresh status and passes it to render(); a status equal to the last one stops
 * there. Without a tray the status and the menu header are still kept current, and the popover
 * opens at the pointer.
 */
#include "app/shell/ui/QuellmarchStatusItemController.h"

#include "app/engine/SessionManager.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/shell/ui/AppDependencies.h"
#include "app/shell/ui/ShellIcons.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

QuellmarchStatusItemController::QuellmarchStatusItemController(AppDependencies& dependencies,
    std::function<QWidget*()> popoverContent, Actions actions, bool trayAvailable, QObject* parent)
    : QObject(parent)
    , m_dependencies(dependencies)
    , m_popoverContent(std::move(popoverContent))
    , m_actions(std::move(actions))
{
    // The menu has no parent and setContextMenu() does not take ownership, so the destructor
    // deletes it.
    m_menu = new QMenu;
    m_menu->setObjectName(QStringLiteral("statusItem.menu"));
    // The text stays empty until render() fills it. The action must exist before the first render,
    // which writes to it unchecked.
    m_header = m_menu->addAction(QString());
    m_header->setEnabled(false);
    m_menu->addSeparator();
    QAction* open = m_menu->addAction(QStringLiteral("Open Vantorelle"));
    open->setObjectName(QStringLiteral("statusItem.open"));
    connect(open, &QAction::triggered, this, [this] {
        // With an empty callback the entry stays in the menu and does nothing.
        if (m_actions.openMainWindow)
            m_actions.openMainWindow();
    });
    QAction* quit = m_menu->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("statusItem.quit"));
    connect(quit, &QAction::triggered, this, [this] {
        if (m_actions.quit)
            m_actions.quit();
    });

    if (trayAvailable) {
        m_tray = new QSystemTrayIcon(this);
        m_tray->setObjectName(QStringLiteral("statusItem"));
        m_tray->setContextMenu(m_menu);
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // The context reason is left out because the tray opens the menu for it by itself.
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                togglePopover();
        });
    }

    // Without a manager nothing is connected, and the item keeps the default status from its first
    // render.
    if (SessionManager* manager = m_dependencies.sessionManager()) {
        connect(manager, &SessionManager::activeSessionChanged, this,
            &QuellmarchStatusItemController::sessionChanged);
        connect(
            manager, &SessionManager::currentIsInactiveChanged, this, &QuellmarchStatusItemController::tick);
        // The engine's one-second tick moves the running session's timer, so
        // the item follows it there instead of waking the app a second time
        // each second; a paused session changes only with its status.
        connect(m_dependencies.modelContext(), &ModelContext::recordChanged, this,
            [this](PersistentModel* record, const char* property) {
                // The active session is looked up on each signal, so a switch of sessions needs no
                // new connection. qstrcmp() compares the text, since equal names may sit at
                // different addresses.
                const auto& active = m_dependencies.sessionManager()->activeSession();
                if (active && record == active.get() && property
                    && (qstrcmp(property, "statusRawValue") == 0 || qstrcmp(property, "timerDuration") == 0))
                    tick();
            });
    }

    // Rendering comes before show() so that the item has its icon when it appears.
    render(currentStatus());
    if (m_tray)
        m_tray->show();
    startRefreshing();
}

QuellmarchStatusItemController::~QuellmarchStatusItemController()
{
    // Both are top-level widgets without a parent, so nothing else deletes them.
    delete m_popover;
    delete m_menu;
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
    // Stored before the header is set, because menuHeader() reads this member and not the
    // argument.
    m_lastRenderedStatus = status;
    ++m_renderCount;
    const QString symbol = symbolFor(status);
    const QString toolTip = status.accessibilityDescription();
    m_header->setText(menuHeader());
    // The clock moves every second, the symbol and the spoken minutes
    // seldom: the tray is handed only what changed, since each hand-over
    // redraws or re-exports the item.
    if (m_tray && (symbol != m_symbolName || !m_trayDrawn))
        m_tray->setIcon(ShellIcons::statusSymbol(symbol));
    if (m_tray && (toolTip != m_toolTip || !m_trayDrawn))
        m_tray->setToolTip(toolTip);
    // Updated after both tests above, which need the old value: until the tray has been drawn
    // once, icon and tooltip are handed over even if they equal the remembered ones.
    m_trayDrawn = m_tray != nullptr;
    m_symbolName = symbol;
    m_toolTip = toolTip;
    return true;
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
    render(currentStatus());
}

QWidget* QuellmarchStatusItemController::ensurePopover()
{
    // Built on first use and kept, so the content factory runs once for each popup made.
    if (!m_popover) {
        auto* popup = new QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint);
        popup->setObjectName(QStringLiteral("statusItem.popover"));
        popup->setWindowTitle(QStringLiteral("Vantorelle"));
        // A plain QWidget paints a style sheet background only with this attribute.
        popup->setAttribute(Qt::WA_StyledBackground);
        popup->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        // Ties the popup to its content's size hint, so it follows the content as that grows or
        // shrinks.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(m_popoverContent());
        m_popover = popup;
    }
    return m_popover;
}

bool QuellmarchStatusItemController::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void QuellmarchStatusItemController::togglePopover()
{
    // close() only hides the popup, as it has no WA_DeleteOnClose; the next opening reuses it.
    if (isPopoverShown())
        m_popover->close();
    else
        showPopover();
}

void QuellmarchStatusItemController::showPopover()
{
    if (isPopoverShown())
        return;
    QWidget* popup = ensurePopover();
    // The size must be settled first, since the placement below computes with width and height.
    popup->adjustSize();
    // Under the item where the tray says it is, else under the pointer; kept
    // on the screen.
    QRect anchor = m_tray ? m_tray->geometry() : QRect();
    if (!anchor.isValid())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    // A centre on no screen gives null, and the primary screen stands in. With no screen at all
    // the position stays unclamped.
    QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Centred below the anchor with a small gap: a 24x24 item at (1000, 0) has its centre at x
    // 1011 and its bottom at 23, so a popup 300 wide goes to (861, 27).
    QPoint topLeft(anchor.center().x() - popup->width() / 2, anchor.bottom() + 4);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // No room below, as with a panel at the bottom edge: the popup flips above the item. With
        // the item's top at 1056 and a height of 400, y becomes 652.
        if (topLeft.y() + popup->height() > area.bottom())
            topLeft.setY(anchor.top() - 4 - popup->height());
        // The inner max() keeps the upper bound from dropping under the lower one, which
        // std::clamp() does not allow. A popup wider than the screen area thus starts at its left
        // edge; the next statement does the same for the height.
        topLeft.setX(
            std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - popup->width())));
        topLeft.setY(
            std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - popup->height())));
    }
    popup->move(topLeft);
    popup->show();
    popup->activateWindow();
}
