/*
 * Asks an X server where typed keys go, and repeats the question until the answer is the wanted
 * one. Each public function opens a connection for the length of its call and returns false or a
 * fixed sentence when that fails. FocusConnection turns single xcb requests into plain values,
 * keyboardIsOn and keyboardSettled combine those into a verdict, and holdsTwiceInARow polls a
 * verdict over one connection. The requests behind one verdict are separate round trips, so the
 * server's state can change between them; that is why the waits ask for two good looks.
 */
#include "tests/support/KeyboardFocus.h"

#include "tests/support/ServerConnection.h"
#include "tests/support/ShownWindows.h"

#include <cstdlib>
#include <functional>
#include <optional>
#include <xcb/xcb.h>

namespace qmtest {

namespace {

// The questions about the keyboard, on a connection of the test's own.
class FocusConnection
{
public:
    explicit FocusConnection(const QString& displayName)
        : m_server(displayName)
        , m_connection(m_server.get())
    { }

    bool isOpen() const { return m_server.isOpen(); }
    const ServerConnection& server() const { return m_server; }

    // The window with the input focus; None (0) or PointerRoot (1) when the
    // keys go to no window of their own.
    xcb_window_t focus() const
    {
        // With no place given for an error, a failed request simply yields a null reply, which
        // counts as None here. The reply belongs to the caller, and free accepts null.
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
        // Three outcomes must stay apart: no property gives nullopt (no manager to ask), an empty
        // list or a stored 0 gives None (a manager that names no window), and otherwise the first
        // id is the active window.
        const auto windows = m_server.values(m_server.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
        if (!windows)
            return std::nullopt;
        return windows->isEmpty() ? xcb_window_t(XCB_WINDOW_NONE) : windows->constFirst();
    }

    QList<uint32_t> managedWindows() const
    {
        // A missing list becomes an empty one, so a loop over it finds no managed window.
        return m_server.values(m_server.root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW).value_or(QList<uint32_t> {});
    }

    // Whether `inner` is `outer` or lies inside it.
    bool isInside(xcb_window_t inner, xcb_window_t outer) const
    {
        // Climbs from `inner` to its parent until it meets `outer`. With focus on window 30, whose
        // parent is 20, whose parent is 10, asking about 10 compares 30, 20 and 10 and gives true.
        // The limit of 32 levels bounds the number of round trips.
        for (int depth = 0; depth < 32 && inner != XCB_WINDOW_NONE; ++depth) {
            if (inner == outer)
                return true;
            // Tested after the comparison with `outer`, so asking whether a window lies inside the
            // root still gives true.
            if (inner == m_server.root())
                return false;
            xcb_query_tree_reply_t* tree
                = xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, inner), nullptr);
            // No reply means the window could not be asked about, for example because it closed
            // during the climb; it then counts as not inside.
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
        // Follows the chain of owners, so a dialog opened by a dialog still reaches the main
        // window: 30 is transient for 20, 20 for 10, and 10 matches on the third pass. Clients set
        // this property freely and could form a ring such as 10 to 20 to 10; the limit of 8 ends
        // that.
        for (int depth = 0; depth < 8 && window != XCB_WINDOW_NONE; ++depth) {
            if (window == owner)
                return true;
            xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            xcb_window_t next = XCB_WINDOW_NONE;
            // A window without the property answers with another type and no data, so both type
            // and length are checked before the four bytes of one window id are read.
            if (reply && reply->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(reply) >= 4)
                next = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
            std::free(reply);
            // A window that names itself as its owner ends the chain at once.
            window = next == window ? xcb_window_t(XCB_WINDOW_NONE) : next;
        }
        return false;
    }

    bool isOverrideRedirect(xcb_window_t window) const
    {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        // A window that cannot be asked about counts as not override-redirect, so callers go on to
        // judge it by the manager's rules.
        const bool overriding = attributes && attributes->override_redirect;
        std::free(attributes);
        return overriding;
    }

private:
    // Must stay declared before m_connection: members are initialised in declaration order, and
    // m_connection is taken from this one.
    ServerConnection m_server;
    xcb_connection_t* m_connection;
};

bool keyboardIsOn(const FocusConnection& connection, xcb_window_t window)
{
    const xcb_window_t focused = connection.focus();
    // Neither value is a real window, so they are ruled out before the climb through parents.
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    if (!connection.isInside(focused, window))
        return false;
    // A window manager does not make such a window active, so comparing it with the active window
    // would fail even while it receives the keys.
    if (connection.isOverrideRedirect(window))
        return true;
    const std::optional<xcb_window_t> active = connection.activeWindow();
    // Without a published active window the input focus alone decides.
    return !active || *active == window;
}

// Compares the two views of the keyboard without expecting any particular window. If the manager
// names window 10, focus must be on 10 or inside it; if it names none, focus must be outside every
// window it manages.
bool keyboardSettled(const FocusConnection& connection)
{
    const xcb_window_t focused = connection.focus();
    const std::optional<xcb_window_t> active = connection.activeWindow();
    // With nothing published there is no second opinion to disagree with the focus.
    if (!active)
        return true;
    if (*active != XCB_WINDOW_NONE)
        return focused != XCB_WINDOW_NONE && focused != XCB_INPUT_FOCUS_POINTER_ROOT
            && connection.isInside(focused, *active);
    if (focused == XCB_WINDOW_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT)
        return true;
    // The manager names no active window, yet focus is still in one it manages: the handover is
    // under way, so this is not settled.
    for (const xcb_window_t managed : connection.managedWindows())
        if (connection.isInside(focused, managed))
            return false;
    return true;
}

// Waits until `holds` is true on two looks in a row.
bool holdsTwiceInARow(const std::function<bool()>& holds, int timeoutMs)
{
    // Lives outside the lambda so that the count carries over from one look to the next.
    int inARow = 0;
    return waitUntil(
        [&] {
            // One miss starts the count again: looks of true, false, true, true count 1, 0, 1, 2
            // and succeed on the fourth.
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
    // One connection serves all the looks, and the window is judged afresh on each of them.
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
            // The window itself does not have the keyboard, so the active window is tried instead.
            // It must lead back to `window` through its owners and must also hold the input focus;
            // being named active is not enough.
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
    // The active window's title says whose it is when a test names it.
    return QStringLiteral("focus 0x%1 active %2")
        .arg(connection.focus(), 0, 16)
        .arg(active ? QStringLiteral("0x%1 \"%2\"").arg(*active, 0, 16).arg(windowName(displayName, *active))
                    : QStringLiteral("(not published)"));
}

bool setKeyRepeat(const QString& displayName, bool on)
{
    const ServerConnection server(displayName);
    if (!server.isOpen())
        return false;
    xcb_connection_t* connection = server.get();
    const uint32_t mode = on ? XCB_AUTO_REPEAT_MODE_ON : XCB_AUTO_REPEAT_MODE_OFF;
    // The checked form waits for the server's verdict, so the setting has been applied or refused
    // by the time this returns. No error means it was applied.
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_change_keyboard_control_checked(connection, XCB_KB_AUTO_REPEAT_MODE, &mode));
    std::free(error);
    return error == nullptr;
}

QString describePointer(const QString& displayName)
{
    const FocusConnection focus(displayName);
    if (!focus.isOpen())
        return QStringLiteral("no connection to the X server");
    const ServerConnection& server = focus.server();
    xcb_connection_t* connection = server.get();
    xcb_query_pointer_reply_t* pointer
        = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, server.root()), nullptr);
    if (!pointer)
        return QStringLiteral("the pointer could not be asked for");
    // The fields needed later are copied out here because the reply is freed before the descent
    // begins.
    const int x = pointer->root_x;
    const int y = pointer->root_y;
    // Keeps only the first three buttons and drops modifier keys and wheel buttons from the mask.
    // Buttons 1 and 3 held together print as 0x500.
    const uint16_t buttons = pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3);
    // Down to the innermost window under the pointer, named, as a title
    // says whose it is; the top-level one may be a window manager's frame.
    const xcb_window_t topLevel = pointer->child;
    // Starts from the root's child under the pointer; this stays None when the pointer is over the
    // bare root, and the descent is then skipped.
    xcb_window_t under = topLevel;
    std::free(pointer);
    // Each query names the child of `under` that contains the pointer. The descent stops at a
    // window with no such child, or after 16 levels.
    for (int depth = 0; depth < 16 && under != XCB_WINDOW_NONE; ++depth) {
        xcb_query_pointer_reply_t* inner
            = xcb_query_pointer_reply(connection, xcb_query_pointer(connection, under), nullptr);
        const xcb_window_t child = inner ? inner->child : xcb_window_t(XCB_WINDOW_NONE);
        std::free(inner);
        if (child == XCB_WINDOW_NONE)
            break;
        under = child;
    }
    // A grab of our own fails while another client holds the pointer
    // (a held button's own grab included); one that succeeds ends at once.
    xcb_grab_pointer_reply_t* grab = xcb_grab_pointer_reply(connection,
        xcb_grab_pointer(connection, 0, server.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
            XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr);
    // -1 stands for no reply at all, which keeps it apart from the server's own status values,
    // none of which is negative.
    const int grabStatus = grab ? grab->status : -1;
    std::free(grab);
    if (grabStatus == XCB_GRAB_STATUS_SUCCESS)
        xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    // The ungrab has no reply to wait for, so it could sit in the output buffer; flushing sends it
    // now, and the pointer is not kept from other clients while the text is built.
    xcb_flush(connection);
    return QStringLiteral("at %1,%2 over 0x%3 \"%4\" in top-level 0x%5%6, buttons held 0x%7, %8")
        .arg(x)
        .arg(y)
        .arg(under, 0, 16)
        .arg(under != XCB_WINDOW_NONE ? windowName(displayName, under) : QString())
        .arg(topLevel, 0, 16)
        .arg(topLevel != XCB_WINDOW_NONE && focus.isOverrideRedirect(topLevel)
                ? QStringLiteral(" (override-redirect)")
                : QString())
        .arg(buttons, 0, 16)
        .arg(grabStatus == XCB_GRAB_STATUS_SUCCESS ? QStringLiteral("grabbed by no other client")
                : grabStatus == XCB_GRAB_STATUS_ALREADY_GRABBED
                ? QStringLiteral("grabbed by another client")
                : QStringLiteral("grab status %1").arg(grabStatus));
}

QString describeWindow(const QString& displayName, unsigned long window)
{
    const ServerConnection server(displayName);
    if (!server.isOpen())
        return QStringLiteral("no connection to the X server");
    xcb_connection_t* connection = server.get();
    const auto id = xcb_window_t(window);
    // Both requests must succeed for the window to be described; if it closes between them, the
    // second fails and it is reported as gone.
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
    xcb_get_geometry_reply_t* geometry
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    QString described;
    if (!attributes || !geometry) {
        described = QStringLiteral("0x%1 gone").arg(window, 0, 16);
    } else {
        // Unviewable means the window is mapped but an ancestor is not, so it is not on the
        // screen; this tells it apart from one that was itself never mapped or was withdrawn.
        const QString state = attributes->map_state == XCB_MAP_STATE_VIEWABLE ? QStringLiteral("viewable")
            : attributes->map_state == XCB_MAP_STATE_UNVIEWABLE               ? QStringLiteral("unviewable")
                                                                              : QStringLiteral("unmapped");
        // X gives the position relative to the parent, so inside a manager's frame these are
        // offsets within the frame, not screen coordinates.
        described
            = QStringLiteral("0x%1 %2 at %3,%4 %5x%6%7")
                  .arg(window, 0, 16)
                  .arg(state)
                  .arg(geometry->x)
                  .arg(geometry->y)
                  .arg(geometry->width)
                  .arg(geometry->height)
                  .arg(attributes->override_redirect ? QStringLiteral(", override-redirect") : QString());
    }
    // Reached on both paths, since one reply may have arrived even when the other did not.
    std::free(attributes);
    std::free(geometry);
    return described;
}

} // namespace qmtest
