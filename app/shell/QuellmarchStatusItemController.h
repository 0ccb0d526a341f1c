#pragma once

#include "app/services/status/MenuBarStatus.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class AppDependencies;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace platform {
class StatusNotifierItem;
}

// The app's item in the desktop's tray and the panel that opens from it.
// The item shows the session at a glance (a symbol for idle, recording,
// studying away or paused; the clock beside it where the panel shows an
// item's label, else in its menu and tooltip). A click toggles the panel, a
// frameless popup; the item's menu offers Open Vantorelle and Quit under the
// clock.
//
// Where a StatusNotifierWatcher is on the bus the item is exported there by
// the app itself, titled "Vantorelle" and with the running clock as its
// label; elsewhere (an XEmbed tray) it is Qt's tray icon, which has neither.
// The item moves between the two as a watcher comes and goes.
//
// The status is read again whenever the active session's timer or status
// moves (each second of the engine's tick while it runs) and the item is
// redrawn only when it changed; the item has no timer of its own.
class QuellmarchStatusItemController final : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void()> openMainWindow;
        std::function<void()> quit;
    };

    // `popoverContent` builds the panel's root view (the panel, or the
    // failure screen without a store). Without a tray (trayAvailable false)
    // no item is shown; the panel still works for the hot key.
    // `trayBus` is where panels' StatusNotifierWatchers are looked for.
    QuellmarchStatusItemController(AppDependencies& dependencies, std::function<QWidget*()> popoverContent,
        Actions actions, bool trayAvailable, const QDBusConnection& trayBus = QDBusConnection::sessionBus(),
        QObject* parent = nullptr);
    ~QuellmarchStatusItemController() override;

    // The status of the session manager now (idle without one).
    MenuBarStatus currentStatus() const;
    // Draws `status` unless it equals the last one drawn; true when it drew.
    bool render(const MenuBarStatus& status);
    void startRefreshing();

    void togglePopover();
    // Opens the panel when it is not shown; never closes it.
    void showPopover();
    bool isPopoverShown() const;
    QWidget* popover() const { return m_popover; }

    // Qt's tray icon, present only while no watcher is on the bus.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The item exported to the StatusNotifierWatcher, with a tray at all.
    platform::StatusNotifierItem* notifierItem() const { return m_notifierItem; }
    QMenu* contextMenu() const { return m_menu; }
    const std::optional<MenuBarStatus>& lastRenderedStatus() const { return m_lastRenderedStatus; }
    int renderCount() const { return m_renderCount; }
    QString symbolName() const { return m_symbolName; }
    QString toolTip() const { return m_toolTip; }
    QString menuHeader() const;
    // The text beside the symbol: one space and the clock while a session
    // runs or is paused, nothing without one.
    QString title() const { return m_title; }

    // The symbol for a status.
    static QString symbolFor(const MenuBarStatus& status);
    static QString titleFor(const MenuBarStatus& status);

private:
    void tick();
    void sessionChanged();
    QWidget* ensurePopover();
    void showQtTray();
    void exportedItemPresent(bool present);

    AppDependencies& m_dependencies;
    std::function<QWidget*()> m_popoverContent;
    Actions m_actions;
    QSystemTrayIcon* m_tray = nullptr;
    platform::StatusNotifierItem* m_notifierItem = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_header = nullptr;
    QPointer<QWidget> m_popover;
    std::optional<MenuBarStatus> m_lastRenderedStatus;
    int m_renderCount = 0;
    QString m_symbolName;
    QString m_toolTip;
    QString m_title;
    // The tray item has been given a symbol and a tooltip.
    bool m_trayDrawn = false;
};
