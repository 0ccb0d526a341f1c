/*
 * Asks an X server questions over an xcb connection of its own. The constructor connects and finds
 * the root window, and isOpen tells whether both worked. A property is read in two steps,
 * askProperty sending the request and property waiting for the reply; values joins the two for
 * lists of 32-bit numbers.
 */
#include "tests/support/ServerConnection.h"

#include <cstdlib>
#include <cstring>

namespace qmtest {

ServerConnection::ServerConnection(const QString& displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    int screenNumber = 0;
    // xcb_connect returns an object even on failure, never null, so the error has to be asked for
    // and the destructor disconnects in either case.
    m_connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
    if (xcb_connection_has_error(m_connection))
        return;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps to the screen the display name picks: ":0.1" moves on by one. If the server has fewer
    // screens, m_root stays none.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        m_root = screens.data->root;
}

ServerConnection::~ServerConnection()
{
    xcb_disconnect(m_connection);
}

bool ServerConnection::isOpen() const
{
    return !xcb_connection_has_error(m_connection) && m_root != XCB_WINDOW_NONE;
}

xcb_atom_t ServerConnection::atom(const char* name) const
{
    if (const auto known = m_atoms.constFind(QByteArray(name)); known != m_atoms.cend())
        return *known;
    // The 1 asks for existing atoms only, so a question does not create the name on the server.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    // A name no program has used yet may be used later.
    if (found != XCB_ATOM_NONE)
        m_atoms.insert(QByteArray(name), found);
    return found;
}

xcb_get_property_cookie_t ServerConnection::askProperty(xcb_window_t window, xcb_atom_t property) const
{
    // The 0 leaves the property in place. The length counts units of four bytes, so up to 256 KiB
    // are read and anything longer is cut.
    return xcb_get_property(m_connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16);
}

ServerConnection::Property ServerConnection::property(xcb_get_property_cookie_t asked) const
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, asked, nullptr);
    Property property;
    if (reply && reply->type != XCB_ATOM_NONE) {
        property.type = reply->type;
        property.format = reply->format;
        property.value = QByteArray(
            static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    }
    std::free(reply);
    return property;
}

std::optional<QList<uint32_t>> ServerConnection::values(
    xcb_window_t window, const char* name, xcb_atom_t type) const
{
    const xcb_atom_t atom = this->atom(name);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const Property list = property(askProperty(window, atom));
    if (list.type != type || list.format != 32)
        return std::nullopt;
    QList<uint32_t> values;
    const auto* first = reinterpret_cast<const uint32_t*>(list.value.constData());
    // The size is in bytes: 12 bytes give 3 values.
    for (qsizetype i = 0; i < list.value.size() / 4; ++i)
        values << first[i];
    return values;
}

} // namespace qmtest
