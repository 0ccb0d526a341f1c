#include "tests/support/KeyboardFocus.h"

#include <QByteArray>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>
#include <xcb/xcb.h>

namespace qmtest {

namespace {

// A connection of its own to the server: what it asks is answered from the
// server's state at that moment, whatever a program's own connection has
// still to read. Errors (a window gone meanwhile) come back as replies.
class FocusConnection
{
public:
    explicit FocusConnection(const QString& displayName)
    {
        const QByteArray name = displayName.toLocal8Bit();
        int screenNumber = 0;
        m_connection = xcb_connect(name.isEmpty() ? nullptr : name.constData(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            m_root = screens.data->root;
        m_activeAtom = atom("_NET_ACTIVE_WINDOW");
        m_clientListAtom = atom("_NET_CLIENT_LIST");
    }
    ~FocusConnection() { xcb_disconnect(m_connection); }
    FocusConnection(const FocusConnection&) = delete;
    FocusConnection& operator=(const FocusConnection&) = delete;

    bool isOpen() const { return !xcb_connection_has_error(m_connection) && m_root != XCB_WINDOW_NONE; }

    // The window with the input focus; None (0) or PointerRoot (1) when the
    // keys go to no window of their own.
    xcb_window_t focus() const
    {
        xcb_get_input_focus_reply_t* reply
            = xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        const xcb_window_t focused = reply ? reply->focus : xcb_window_t(XCB_WINDOW_NONE);
        std::free(reply);
        return focused;
    }

    // _NET_ACTIVE_WINDOW of the root; nothing when no window manager
    // publishes it.
    std::optional<xcb_window_t> activeWindow() const
    {
        const std::vector<xcb_window_t> windows = windowsOfRoot(m_activeAtom);
        if (!m_hasProperty)
            return std::nullopt;
        return windows.empty() ? xcb_window_t(XCB_WINDOW_NONE) : windows.front();
    }

    std::vector<xcb_window_t> managedWindows() const { return windowsOfRoot(m_clientListAtom); }

    // Whether `inner` is `outer` or lies inside it.
    bool isInside(xcb_window_t inner, xcb_window_t outer) const
    {
        for (int depth = 0; depth < 32 && inner != XCB_WINDOW_NONE; ++depth) {
            if (inner == outer)
                return true;
            if (inner == m_root)
                return false;
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, inner), nullptr);
            if (!tree)
                return false;
            inner = tree->parent;
            std::free(tree);
        }
        return false;
    }

    // Whether `window` is `owner` or a dialog of it: the owner is reached
    // along WM_TRANSIENT_FOR.
    bool isOrBelongsTo(xcb_window_t window, xcb_window_t owner) const
    {
        for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE; ++depth) {
            if (window == owner)
                return true;
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            xcb_window_t next = XCB_WINDOW_NONE;
            if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
                next = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            std::free(reply);
            window = next == window ? xcb_window_t(XCB_WINDOW_NONE) : next;
        }
        return false;
    }

    bool isOverrideRedirect(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool overriding = attributes && attributes->override_redirect;
        std::free(attributes);
        return overriding;
    }

private:
    xcb_atom_t atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    std::vector<xcb_window_t> windowsOfRoot(xcb_atom_t property) const
    {
        m_hasProperty = false;
        if (property == XCB_ATOM_NONE)
            return {};
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 0, m_root, property, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        std::vector<xcb_window_t> windows;
        if (reply && reply->type == XCB_ATOM_WINDOW && reply->format == 32) {
            m_hasProperty = true;
            const auto* values = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            windows.assign(values, values + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return windows;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_atom_t m_activeAtom = XCB_ATOM_NONE;
    xcb_atom_t m_clientListAtom = XCB_ATOM_NONE;
    mutable bool m_hasProperty = false;
};

bool keyboardIsOn(const FocusConnection& connection, xcb_window_t window)
{
    const xcb_window_t focused = connection.focus();
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    if (!connection.isInside(focused, window))
        return false;
    if (connection.isOverrideRedirect(window))
        return true;
    const std::optional<xcb_window_t> active = connection.activeWindow();
    return !active || *active == window;
}

bool keyboardSettled(const FocusConnection& connection)
{
    const xcb_window_t focused = connection.focus();
    const std::optional<xcb_window_t> active = connection.activeWindow();
    if (!active)
        return true;
    if (*active != XCB_WINDOW_NONE)
        return focused != XCB_WINDOW_NONE && focused != XCB_INPUT_FOCUS_POINTER_ROOT
            && connection.isInside(focused, *active);
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return true;
    for (const xcb_window_t managed : connection.managedWindows())
        if (connection.isInside(focused, managed))
            return false;
    return true;
}

// Waits until `holds` is true on two looks in a row.
bool holdsTwiceInARow(const std::function<bool()>& holds, int timeoutMs)
{
    int inARow = 0;
    return waitUntil(
        [&] {
            inARow = holds() ? inARow + 1 : 0;
            return inARow >= 2;
        },
        timeoutMs);
}

} // namespace

bool keyboardIsOn(const QString& displayName, unsigned long window)
{
    const FocusConnection connection(displayName);
    return connection.isOpen() && keyboardIsOn(connection, xcb_window_t(window));
}

bool waitForKeyboardOn(const QString& displayName, unsigned long window, int timeoutMs)
{
    const FocusConnection connection(displayName);
    if (!connection.isOpen())
        return false;
    return holdsTwiceInARow([&] { return keyboardIsOn(connection, xcb_window_t(window)); }, timeoutMs);
}

bool waitForKeyboardOnOrOnADialogOf(const QString& displayName, unsigned long window, int timeoutMs)
{
    const FocusConnection connection(displayName);
    if (!connection.isOpen())
        return false;
    return holdsTwiceInARow(
        [&] {
            if (keyboardIsOn(connection, xcb_window_t(window)))
                return true;
            const std::optional<xcb_window_t> active = connection.activeWindow();
            return active && *active != XCB_WINDOW_NONE
                && connection.isOrBelongsTo(*active, xcb_window_t(window))
                && keyboardIsOn(connection, *active);
        },
        timeoutMs);
}

bool waitForKeyboardSettled(const QString& displayName, int timeoutMs)
{
    const FocusConnection connection(displayName);
    if (!connection.isOpen())
        return false;
    return holdsTwiceInARow([&] { return keyboardSettled(connection); }, timeoutMs);
}

QString describeKeyboard(const QString& displayName)
{
    const FocusConnection connection(displayName);
    if (!connection.isOpen())
        return QStringLiteral("no connection to the X server");
    const std::optional<xcb_window_t> active = connection.activeWindow();
    return QStringLiteral("focus 0x%1 active %2")
        .arg(connection.focus(), 0, 16)
        .arg(active ? QStringLiteral("0x%1").arg(*active, 0, 16) : QStringLiteral("(not published)"));
}

} // namespace qmtest
