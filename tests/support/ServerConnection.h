#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>
#include <xcb/xcb.h>

namespace qmtest {

// A connection of the test's own to an X server, for questions about what
// it shows: each is answered from the server's state at that moment,
// whatever a program's own connection has still to read. Errors (a window
// gone meanwhile) come back as empty replies. An empty display name is the
// one DISPLAY names.
class ServerConnection
{
public:
    explicit ServerConnection(const QString& displayName);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    bool isOpen() const;
    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    // The atom of this name; none when no program has named it yet. Asked
    // of the server once a name.
    xcb_atom_t atom(const char* name) const;

    // A property's type, format and bytes; no type when the window lacks it.
    struct Property
    {
        xcb_atom_t type = XCB_ATOM_NONE;
        uint8_t format = 0;
        QByteArray value;
    };
    // Asked now, read later, so that many questions travel together.
    xcb_get_property_cookie_t askProperty(xcb_window_t window, xcb_atom_t property) const;
    Property property(xcb_get_property_cookie_t asked) const;

    // The 32-bit values of the window's property of this type; nothing when
    // the window has no such property.
    std::optional<QList<uint32_t>> values(xcb_window_t window, const char* name, xcb_atom_t type) const;

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    mutable QHash<QByteArray, xcb_atom_t> m_atoms;
};

} // namespace qmtest
