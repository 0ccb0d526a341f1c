#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace platform {

// The values the tray item and its menu exchange on the bus, with their
// D-Bus signatures; registered once by `registerStatusNotifierTypes`.

// (iiay): one size of an icon, ARGB32 in network byte order.
struct StatusNotifierIconPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using StatusNotifierIconPixmaps = QList<StatusNotifierIconPixmap>;

// (sa(iiay)ss): the item's tooltip.
struct StatusNotifierToolTip
{
    QString iconName;
    StatusNotifierIconPixmaps iconPixmaps;
    QString title;
    QString description;
};

// (ia{sv}av): a menu entry with its children, each child in a variant.
struct DBusMenuLayoutItem
{
    int id = 0;
    QVariantMap properties;
    QList<DBusMenuLayoutItem> children;
};

// (ia{sv}): the properties of one entry.
struct DBusMenuItemProperties
{
    int id = 0;
    QVariantMap properties;
};
using DBusMenuItemPropertiesList = QList<DBusMenuItemProperties>;

// (ias): the names of properties an entry no longer has.
struct DBusMenuItemKeys
{
    int id = 0;
    QStringList names;
};
using DBusMenuItemKeysList = QList<DBusMenuItemKeys>;

// (isvu): one event of a group.
struct DBusMenuEvent
{
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using DBusMenuEventList = QList<DBusMenuEvent>;

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierIconPixmap& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierIconPixmap& value);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& value);
QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& value);
const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& value);

// Registers every type above with Qt's meta-type and D-Bus systems; safe to
// call more than once.
void registerStatusNotifierTypes();

} // namespace platform

Q_DECLARE_METATYPE(platform::StatusNotifierIconPixmap)
Q_DECLARE_METATYPE(platform::StatusNotifierIconPixmaps)
Q_DECLARE_METATYPE(platform::StatusNotifierToolTip)
Q_DECLARE_METATYPE(platform::DBusMenuLayoutItem)
Q_DECLARE_METATYPE(platform::DBusMenuItemProperties)
Q_DECLARE_METATYPE(platform::DBusMenuItemPropertiesList)
Q_DECLARE_METATYPE(platform::DBusMenuItemKeys)
Q_DECLARE_METATYPE(platform::DBusMenuItemKeysList)
Q_DECLARE_METATYPE(platform::DBusMenuEvent)
Q_DECLARE_METATYPE(platform::DBusMenuEventList)
