#pragma once

#include "app/services/status/MenuBarStatus.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class AppDependencies;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QWidget;

namespace platform {
class StatusNotifierItem;
class XEmbedTrayWatcher;
} // namespace platform

// The app's item in the desktop's tray and the panel that opens from it.
// The item shows the session at a glance (a symbol for idle, recording,
// studying away or paused; the clock beside it where the panel shows an
// item's label, else in its menu and tooltip). A click toggles the panel, a
// frameless popup, and a middle click opens it. The item's menu, under the
// clock, offers what the panel offers for an active session (Pause or
// Resume, studying away or back, End Session) and then Open Vantorelle and
// Quit: the indicator areas open the menu on a click and never the panel.
//
// Where a StatusNotifierWatcher is on the bus the item is exported there by
// the app itself, titled "Vantorelle" and with the running clock as its
// label, its symbol both as pixels and by name in the app's icon folder;
// elsewhere, where an XEmbed tray runs, it is Qt's tray icon, which has
// neither. Both kinds of tray are followed for the life of the app, so the
// item moves between the two and appears in whichever starts later; without
// either the item is in no tray (isInTray()).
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
        // Ends the session as the tray does, from its menu and its panel.
        std::function<void()> endSession;
    };

    // Where the item can be shown.
    struct Trays
    {
        // The bus of the panels' StatusNotifierWatchers; absent: the item
        // is not exported.
        std::optional<QDBusConnection> statusNotifierBus;
        // Whether an XEmbed tray runs for Qt's tray icon: absent, it is
        // followed on the toolkit's display; a value fixes the answer.
        std::optional<bool> xembedTray;
        // The app's icon folder, named to the panels with the symbol's name
        // in it; empty: the symbol goes as pixels only.
        QString iconFolder;
    };

    // `popoverContent` builds the panel's root view (the panel, or the
    // failure screen without a store). Without a tray no item is shown; the
    // panel still works for the hot key.
    QuellmarchStatusItemController(AppDependencies& dependencies, std::function<QWidget*()> popoverContent,
        Actions actions, Trays trays, QObject* parent = nullptr);
    ~QuellmarchStatusItemController() override;

    // The status of the session manager now (idle without one).
    MenuBarStatus currentStatus() const;
    // Draws `status` unless it equals the last one drawn; true when it drew.
    bool render(const MenuBarStatus& status);
    void startRefreshing();

    // A click on the item: opens the panel by it, or closes it. `at`: the
    // point the panel tells (none, or 0,0 where it tells none: the pointer's,
    // which is on the item then).
    void togglePopover(std::optional<QPoint> at = std::nullopt);
    // Opens the panel when it is not shown; never closes it. Opened so (the
    // hot key) it stands where a click on the item opens it.
    void showPopover();
    // Closes the panel for a window of the app that comes forward in its
    // stead (Open Vantorelle, the summary after End Session): the student
    // stays in the app.
    void closePopoverIntoTheApp();
    bool isPopoverShown() const;
    QWidget* popover() const { return m_popover; }

    // Qt's tray icon, present only while an XEmbed tray and no watcher runs.
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // The item exported to the StatusNotifierWatcher, whenever a bus is given.
    platform::StatusNotifierItem* notifierItem() const { return m_notifierItem; }
    // Whether a tray shows the item now: a watcher is on the bus, or Qt's
    // tray icon is docked in an XEmbed tray.
    bool isInTray() const { return m_inTray; }
    QMenu* contextMenu() const { return m_menu; }
    // The labels of the menu's entries as shown now, separators as empty
    // texts.
    QStringList menuLabels() const;
    const std::optional<MenuBarStatus>& lastRenderedStatus() const { return m_lastRenderedStatus; }
    int renderCount() const { return m_renderCount; }
    QString symbolName() const { return m_symbolName; }
    // The symbol's name in the icon folder as exported; empty without a folder.
    QString iconName() const;
    QString toolTip() const { return m_toolTip; }
    QString menuHeader() const;
    // The text beside the symbol: one space and the clock while a session
    // runs or is paused, nothing without one.
    QString title() const { return m_title; }

    // The symbol for a status.
    static QString symbolFor(const MenuBarStatus& status);
    static QString titleFor(const MenuBarStatus& status);

signals:
    // A tray started showing the item, or the last one went away.
    void inTrayChanged(bool inTray);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Opens the panel (or toggles it) for a click on the item or icon, which
    // another program draws: the app hears of it only as this call, and what
    // takes the keyboard next shows as after any click.
    void openForAClick(const std::function<void()>& open);

    void tick();
    // Puts the shown panel by the item, wholly on the screen, at its size now.
    void placePopover();
    // Where the item is: where the tray says, else where it was last
    // clicked, else the end of the panel's bar that the work area leaves
    // room for (where trays sit).
    QRect itemPlace() const;
    // A click at `at` (see togglePopover) tells where the item is.
    void rememberItemPlace(std::optional<QPoint> at);
    void sessionChanged();
    QWidget* ensurePopover();
    // Takes the keyboard and the pointer for the shown panel, asking again
    // while another client holds the keyboard.
    void grabInputForPopover();
    // Whether the toolkit closes the shown panel on a loss of the keyboard
    // that came before the panel opened.
    bool isStaleDeactivation();
    QAction* addMenuAction(const QString& objectName, const QString& text, std::function<void()> run);
    // Shows the session's actions that apply now; the exported menu is sent
    // again only when its entries changed.
    void updateMenu();
    void exportMenu();
    // Qt's tray icon where an XEmbed tray and no watcher runs.
    void updateTrays();
    bool xembedTrayPresent() const;
    void showQtTray();

    AppDependencies& m_dependencies;
    std::function<QWidget*()> m_popoverContent;
    Actions m_actions;
    Trays m_trays;
    QSystemTrayIcon* m_tray = nullptr;
    platform::StatusNotifierItem* m_notifierItem = nullptr;
    platform::XEmbedTrayWatcher* m_xembed = nullptr;
    bool m_inTray = false;
    QMenu* m_menu = nullptr;
    QAction* m_header = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_resume = nullptr;
    QAction* m_studyAway = nullptr;
    QAction* m_backToComputer = nullptr;
    QAction* m_endSession = nullptr;
    QAction* m_sessionSeparator = nullptr;
    // The entries last exported, in order.
    std::vector<QAction*> m_exported;
    QPointer<QWidget> m_popover;
    // Where the item was when the panel opened.
    QRect m_popoverAnchor;
    // Whether the panel opened above the item (an item in the screen's
    // lower half): it keeps that side, and the edge by the item, as its
    // content changes size.
    bool m_popoverAbove = false;
    // Where the item was last clicked, where the tray does not tell.
    std::optional<QRect> m_clickedItemPlace;
    QTimer m_popoverGrabRetry;
    int m_popoverGrabAttempts = 0;
    // The window that had the keyboard, as the window manager told it, when
    // the panel opened.
    std::optional<unsigned long> m_activeWindowAtOpening;
    // The application's state as last announced; the toolkit closes its
    // pop-ups on becoming inactive before it announces that.
    Qt::ApplicationState m_announcedState = Qt::ApplicationInactive;
    // The toolkit's closing of the panel for the loss being announced now
    // was refused already.
    bool m_staleDeactivation = false;
    // A press outside the app's windows is closing the panel, once the
    // button is let go.
    bool m_pressOutsidePanel = false;
    // The panel is closing for a window of the app (closePopoverIntoTheApp).
    bool m_closingIntoApp = false;
    // The panel is opening for a click on the item.
    bool m_openingByPointer = false;
    std::optional<MenuBarStatus> m_lastRenderedStatus;
    int m_renderCount = 0;
    QString m_symbolName;
    QString m_toolTip;
    QString m_title;
    // The tray item has been given a symbol and a tooltip.
    bool m_trayDrawn = false;
};
