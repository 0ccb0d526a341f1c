/*
 * Carries the tray item's and its menu's values to and from D-Bus messages. Each type is written
 * as one D-Bus structure whose fields go out in the order its signature states, and its reader
 * takes them in that same order, so the two operators of a type must change together. Menu entries
 * nest, so their operators come back to themselves through variants. The registration at the end
 * is what lets Qt find these operators for a value held in a QVariant, and has to run before such
 * a value crosses the bus.
 */
#include "app/platform/linux/statusnotifier/StatusNotifierTypes.h"

#include <QDBusMetaType>

namespace platform {

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierIconPixmap& value)
{
    argument.beginStructure();
    argument << value.width << value.height << value.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierIconPixmap& value)
{
    argument.beginStructure();
    argument >> value.width >> value.height >> value.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& value)
{
    argument.beginStructure();
    // The pixmap list is streamed element by element through the pixmap operator above, which
    // gives the a(iiay) inside (sa(iiay)ss).
    argument << value.iconName << value.iconPixmaps << value.title << value.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& value)
{
    argument.beginStructure();
    argument >> value.iconName >> value.iconPixmaps >> value.title >> value.description;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuLayoutItem& value)
{
    argument.beginStructure();
    argument << value.id << value.properties;
    // The element type is named up front, so an entry without children still writes a valid empty
    // av.
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    // Marshalling the variant calls this operator again for the child, so a whole tree is written
    // depth first. It works once DBusMenuLayoutItem is registered.
    for (const DBusMenuLayoutItem& child : value.children)
        argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuLayoutItem& value)
{
    argument.beginStructure();
    argument >> value.id >> value.properties;
    // Children are appended below, so a reused value would otherwise keep its old ones.
    value.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant variant;
        argument >> variant;
        DBusMenuLayoutItem child;
        // Qt leaves a structure inside a variant as an undecoded QDBusArgument. Reading from that
        // one calls this operator again for the child's own children.
        qvariant_cast<QDBusArgument>(variant.variant()) >> child;
        value.children << child;
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemProperties& value)
{
    argument.beginStructure();
    argument << value.id << value.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemProperties& value)
{
    argument.beginStructure();
    argument >> value.id >> value.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuItemKeys& value)
{
    argument.beginStructure();
    argument << value.id << value.names;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuItemKeys& value)
{
    argument.beginStructure();
    argument >> value.id >> value.names;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const DBusMenuEvent& value)
{
    argument.beginStructure();
    argument << value.id << value.eventId << value.data << value.timestamp;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, DBusMenuEvent& value)
{
    argument.beginStructure();
    argument >> value.id >> value.eventId >> value.data >> value.timestamp;
    argument.endStructure();
    return argument;
}

void registerStatusNotifierTypes()
{
    // The initializer of a function's static runs once, even if threads make the first call
    // together; later calls find it done. A type added to the header needs its line here, and so
    // does its list, which Qt treats as a type of its own.
    static const bool registered = [] {
        qDBusRegisterMetaType<StatusNotifierIconPixmap>();
        qDBusRegisterMetaType<StatusNotifierIconPixmaps>();
        qDBusRegisterMetaType<StatusNotifierToolTip>();
        qDBusRegisterMetaType<DBusMenuLayoutItem>();
        qDBusRegisterMetaType<DBusMenuItemProperties>();
        qDBusRegisterMetaType<DBusMenuItemPropertiesList>();
        qDBusRegisterMetaType<DBusMenuItemKeys>();
        qDBusRegisterMetaType<DBusMenuItemKeysList>();
        qDBusRegisterMetaType<DBusMenuEvent>();
        qDBusRegisterMetaType<DBusMenuEventList>();
        return true;
    }();
    (void)registered;
}

} // namespace platform
