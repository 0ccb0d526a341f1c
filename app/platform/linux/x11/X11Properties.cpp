/*
 * Reads typed window properties through the shared connection, one blocking request per call. The
 * property functions differ only in the type and item limit they pass to readLongs, which does the
 * request, the checks and the copying. wmClass repeats the same pattern around XGetClassHint: trap
 * errors, call, end the trap, copy, free.
 */
#include "app/platform/linux/x11/X11Properties.h"

#include "app/platform/linux/x11/X11Connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::x11 {

namespace {

// Reads up to `maxItems` 32-bit items of a property of the given type.
QList<unsigned long> readLongs(
    X11Connection& connection, Window window, Atom property, Atom type, long maxItems)
{
    QList<unsigned long> values;
    Display* display = connection.display();
    // X11Connection::atom() gives 0 while disconnected, so such an atom ends here without a
    // request.
    if (!display || window == 0 || property == 0)
        return values;
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    connection.beginErrorTrap();
    // Offset and length count 32-bit units, so maxItems is the item limit; a longer list is cut
    // there, and remaining is not looked at.
    const int status = XGetWindowProperty(display, window, property, 0, maxItems, False, type, &actualType,
        &actualFormat, &count, &remaining, &data);
    const int error = connection.endErrorTrap();
    if (status == Success && error == 0 && data && actualType == type && actualFormat == 32) {
        // Xlib hands 32-bit items back as longs.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            values << items[i];
    }
    // Xlib can hand back a buffer even when the type differs or there are no items, so freeing
    // does not depend on the checks above.
    if (data)
        XFree(data);
    return values;
}

} // namespace

std::optional<unsigned long> windowProperty(
    X11Connection& connection, unsigned long window, unsigned long property)
{
    const auto values = readLongs(connection, window, property, XA_WINDOW, 1);
    if (values.isEmpty())
        return std::nullopt;
    // A stored 0 is returned as a value; only a failed or empty read gives nullopt.
    return values.first();
}

std::optional<unsigned long> cardinalProperty(
    X11Connection& connection, unsigned long window, unsigned long property)
{
    const auto values = readLongs(connection, window, property, XA_CARDINAL, 1);
    if (values.isEmpty())
        return std::nullopt;
    return values.first();
}

QList<unsigned long> atomListProperty(X11Connection& connection, unsigned long window, unsigned long property)
{
    return readLongs(connection, window, property, XA_ATOM, 4096);
}

QList<unsigned long> cardinalListProperty(
    X11Connection& connection, unsigned long window, unsigned long property, long maxItems)
{
    return readLongs(connection, window, property, XA_CARDINAL, maxItems);
}

std::pair<QString, QString> wmClass(X11Connection& connection, unsigned long window)
{
    Display* display = connection.display();
    if (!display || window == 0)
        return {};
    XClassHint hint {nullptr, nullptr};
    connection.beginErrorTrap();
    const Status ok = XGetClassHint(display, window, &hint);
    const int error = connection.endErrorTrap();
    std::pair<QString, QString> result;
    if (ok && error == 0) {
        if (hint.res_name)
            result.first = QString::fromLocal8Bit(hint.res_name);
        if (hint.res_class)
            result.second = QString::fromLocal8Bit(hint.res_class);
    }
    // fromLocal8Bit has copied the text by now, and each string is a separate Xlib allocation.
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return result;
}

} // namespace platform::x11
