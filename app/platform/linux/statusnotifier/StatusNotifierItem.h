#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QDBusServiceWatcher;

namespace platform {

class DBusMenuExport;
class StatusNotifierItemExport;

// One entry of the item's menu: a label (shown as typed, never with a
// mnemonic) or a separator.
struct StatusNotifierMenuEntry
{
    QString label;
    bool enabled = true;
    bool separator = false;
    std::function<void()> activated;
};

// The app's tray item exported on the bus for the panels that show
// StatusNotifierItems (org.kde.StatusNotifierItem at /StatusNotifierItem,
// its menu over com.canonical.dbusmenu at /MenuBar). Unlike the toolkit's own
// tray it carries a title of its own and the Ayatana label that Ubuntu's and
// XFCE's indicator areas show beside the icon.
//
// The item registers with org.kde.StatusNotifierWatcher whenever one is on
// the bus: at once when it is there, again each time one appears (a panel
// restarted). Each setter tells the panels only when its value changed, so
// that a caller may hand over the same value at every tick for nothing.
class StatusNotifierItem final : public QObject
{
    Q_OBJECT

public:
    // `id` names the item to the panel (kept across launches).
    explicit StatusNotifierItem(
        QString id, const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a StatusNotifierWatcher is on `bus` now.
    static bool isWatcherRegistered(const QDBusConnection& bus);

    // Whether a watcher was on the bus when last seen.
    bool isWatcherPresent() const { return m_watcherPresent; }
    // Whether the watcher took the item's registration.
    bool isRegistered() const { return m_registered; }
    // The bus name the item is registered under.
    QString serviceName() const { return m_serviceName; }

    QString title() const;
    QString label() const;
    QString toolTip() const;

    QString iconName() const;
    QString iconThemePath() const;

    void setTitle(const QString& title);
    // The icon at each size given (symbols drawn by the app, not a theme's),
    // and the name of the same icon in the item's icon folder for panels
    // that load icons by name only (empty: none).
    void setIcon(const QList<QImage>& sizes, const QString& name = {});
    // The folder in which panels look up the icon's name.
    void setIconThemePath(const QString& folder);
    void setToolTip(const QString& text);
    // The text beside the icon and the widest text it will take (so that
    // the panel keeps its width from second to second); empty clears it.
    void setLabel(const QString& label, const QString& guide);
    // Whether the item asks for attention (its status NeedsAttention, else
    // Active), as while a window that opened by itself waits unseen.
    void setNeedsAttention(bool needs);
    bool needsAttention() const;
    // The menu's entries, in order; entry i has the menu identifier i + 1.
    void setMenu(std::vector<StatusNotifierMenuEntry> entries);
    // A new label is read by every call at once, but signalled only while
    // the panel shows the menu, else when it opens it next.
    void setMenuEntryLabel(std::size_t index, const QString& label);

signals:
    // A click on the item (Activate), with the panel's point.
    void activateRequested(const QPoint& at);
    // A middle click (SecondaryActivate, or XAyatanaSecondaryActivate from
    // the indicator areas, whose plain click opens the menu instead).
    void secondaryActivateRequested();
    // The panel asks the app to show its own menu (ContextMenu), for panels
    // that do not read the exported one.
    void contextMenuRequested(const QPoint& at);
    // A watcher appeared or went away.
    void watcherPresenceChanged(bool present);
    // The watcher took the registration, or it was lost with the watcher.
    void registeredChanged(bool registered);

private:
    void watcherAppeared();
    void watcherVanished();
    void registerWithWatcher();
    void setRegistered(bool registered);

    QDBusConnection m_bus;
    QString m_serviceName;
    std::unique_ptr<StatusNotifierItemExport> m_item;
    std::unique_ptr<DBusMenuExport> m_menu;
    QDBusServiceWatcher* m_watcher = nullptr;
    bool m_exported = false;
    bool m_watcherPresent = false;
    bool m_registered = false;
    // Counts registrations, so that a late reply to an earlier one is ignored.
    int m_registration = 0;
};

} // namespace platform
