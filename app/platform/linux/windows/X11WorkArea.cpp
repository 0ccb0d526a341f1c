/*
 * Works out the free part of a screen from the room that shown windows reserve at the edges of the
 * root window. areaLeftByDocks() gives up when the root already has a work area; otherwise ask()
 * sends the requests for a whole round of windows and take() then collects the replies, adding
 * struts and the children that make up the next round. Each strut whose room touches the screen
 * then trims the rectangle.
 */
#include "app/platform/linux/windows/X11WorkArea.h"

#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

namespace {

// A reply that frees itself.
template<typename Reply> struct Owned
{
    Reply* reply = nullptr;
    explicit Owned(Reply* taken)
        : reply(taken)
    { }
    // xcb replies are malloc'ed and belong to the caller; a failed request gives null, which
    // free() accepts.
    ~Owned() { free(reply); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept
        : reply(std::exchange(other.reply, nullptr))
    { }
    Owned& operator=(Owned&&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

xcb_atom_t atom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie)
{
    const Owned reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The room a dock reserves at each edge of the root window, and along
// which stretch of that edge (first and last pixel): left, right, top,
// bottom, then the stretches in the same order, as _NET_WM_STRUT_PARTIAL
// gives them.
using Strut = std::array<long, 12>;

// What one window asks to be asked of it.
struct Asked
{
    xcb_window_t window = 0;
    xcb_get_window_attributes_cookie_t attributes {};
    xcb_get_property_cookie_t partial {};
    xcb_get_property_cookie_t whole {};
    xcb_query_tree_cookie_t tree {};
};

Asked ask(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t partial, xcb_atom_t whole, bool tree)
{
    // Nothing here waits for the server; the cookies are redeemed once each in take(). The
    // property lengths below count 32-bit units.
    Asked asked;
    asked.window = window;
    asked.attributes = xcb_get_window_attributes(connection, window);
    asked.partial = xcb_get_property(connection, 0, window, partial, XCB_ATOM_CARDINAL, 0, 12);
    asked.whole = xcb_get_property(connection, 0, window, whole, XCB_ATOM_CARDINAL, 0, 4);
    if (tree)
        asked.tree = xcb_query_tree(connection, window);
    return asked;
}

// The cardinals of a property's reply, at most `count`.
std::vector<long> cardinals(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    const Owned reply(xcb_get_property_reply(connection, cookie, nullptr));
    std::vector<long> values;
    // A missing property arrives with type None and format 0 rather than as an error, so it ends
    // here as an empty list, just like a window that has gone meanwhile.
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_CARDINAL)
        return values;
    // Unlike Xlib, xcb leaves the items at 32 bits each. The value length is in bytes, hence the
    // division: 48 bytes are 12 values.
    const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));
    const int length = xcb_get_property_value_length(reply.reply) / 4;
    for (int i = 0; i < length; ++i)
        values.push_back(long(items[i]));
    return values;
}

// Takes the answers about `asked`: its strut where it is shown and reserves
// room, and its children where its tree was asked for.
void take(xcb_connection_t* connection, Asked& asked, const QSize& root, std::vector<Strut>& struts,
    std::vector<xcb_window_t>* children)
{
    // The replies are read before the first return, even for a window that turns out not to count,
    // as one left unread would stay queued in the connection.
    const Owned attributes(xcb_get_window_attributes_reply(connection, asked.attributes, nullptr));
    const std::vector<long> partial = cardinals(connection, asked.partial);
    const std::vector<long> whole = cardinals(connection, asked.whole);
    if (children && asked.tree.sequence) {
        const Owned tree(xcb_query_tree_reply(connection, asked.tree, nullptr));
        if (tree) {
            const xcb_window_t* first = xcb_query_tree_children(tree.reply);
            children->insert(children->end(), first, first + xcb_query_tree_children_length(tree.reply));
        }
    }
    // Viewable means mapped with every ancestor mapped too, so a dock inside a hidden frame
    // reserves nothing.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return;
    Strut strut {};
    if (partial.size() == 12) {
        std::copy(partial.begin(), partial.end(), strut.begin());
    } else if (whole.size() == 4) {
        // Along the whole edge.
        std::copy(whole.begin(), whole.end(), strut.begin());
        // On a 1920 by 1080 root, the left and right stretches become 0 to 1079, the top and
        // bottom ones 0 to 1919.
        strut[4] = strut[6] = 0;
        strut[5] = strut[7] = root.height() - 1;
        strut[8] = strut[10] = 0;
        strut[9] = strut[11] = root.width() - 1;
    } else {
        return;
    }
    if (strut[0] > 0 || strut[1] > 0 || strut[2] > 0 || strut[3] > 0)
        struts.push_back(strut);
}

} // namespace

std::optional<QRect> areaLeftByDocks(const QRect& screen, xcb_connection_t* connection)
{
    if (!connection)
        connection = x11::toolkitConnection();
    if (!connection || xcb_connection_has_error(connection) || screen.isEmpty())
        return std::nullopt;
    const xcb_screen_t* first = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!first)
        return std::nullopt;
    const xcb_window_t rootWindow = first->root;
    const QSize root(first->width_in_pixels, first->height_in_pixels);
    const auto intern = [connection](const char* name) {
        return xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    };
    const xcb_intern_atom_cookie_t workAreaCookie = intern("_NET_WORKAREA");
    const xcb_intern_atom_cookie_t partialCookie = intern("_NET_WM_STRUT_PARTIAL");
    const xcb_intern_atom_cookie_t wholeCookie = intern("_NET_WM_STRUT");
    const xcb_atom_t workArea = atom(connection, workAreaCookie);
    const xcb_atom_t partial = atom(connection, partialCookie);
    const xcb_atom_t whole = atom(connection, wholeCookie);
    if (!workArea || !partial || !whole)
        return std::nullopt;
    // Asked in rounds, each sent whole before its answers are read: the
    // root, the windows on it, the windows in those (a dock the window
    // manager put in a frame of its own).
    const xcb_get_property_cookie_t workAreaAsked
        = xcb_get_property(connection, 0, rootWindow, workArea, XCB_ATOM_CARDINAL, 0, 4);
    const xcb_query_tree_cookie_t rootTree = xcb_query_tree(connection, rootWindow);
    const bool published = !cardinals(connection, workAreaAsked).empty();
    std::vector<xcb_window_t> windows;
    if (const Owned tree(xcb_query_tree_reply(connection, rootTree, nullptr)); tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.reply);
        windows.assign(children, children + xcb_query_tree_children_length(tree.reply));
    }
    // Checked only after the tree's reply was read, so that it is not left behind in the
    // connection.
    if (published)
        return std::nullopt;
    std::vector<Strut> struts;
    std::vector<xcb_window_t> inner;
    // The first pass takes the root's children and gathers theirs in inner; the second asks those
    // and goes no deeper.
    for (const bool last : {false, true}) {
        std::vector<Asked> round;
        round.reserve(windows.size());
        for (const xcb_window_t window : windows)
            round.push_back(ask(connection, window, partial, whole, !last));
        for (Asked& asked : round)
            take(connection, asked, root, struts, last ? nullptr : &inner);
        windows = std::exchange(inner, {});
    }

    QRect area = screen;
    for (const Strut& strut : struts) {
        // With two screens 1920 wide side by side, a top strut of 30 along 1920 to 3839 touches
        // only the right one. isValid() drops a stretch that ends before it starts, which
        // intersects() would straighten and might accept.
        const auto reserves
            = [&screen](const QRect& room) { return room.isValid() && room.intersects(screen); };
        // Struts are measured from the root's edge, not the screen's: for a screen starting at x
        // 1920, a left strut of 1970 puts the left edge at 1970. Taking the maximum lets docks on
        // one edge overlap rather than add up, so 30 and 40 reserve 40.
        if (strut[0] > 0
            && reserves(QRect(QPoint(0, int(strut[4])), QPoint(int(strut[0]) - 1, int(strut[5])))))
            area.setLeft(std::max(area.left(), int(strut[0])));
        // The result is the last free pixel: on a root 3840 wide, a right strut of 50 covers 3790
        // to 3839, so the right edge becomes 3789.
        if (strut[1] > 0
            && reserves(QRect(QPoint(root.width() - int(strut[1]), int(strut[6])),
                QPoint(root.width() - 1, int(strut[7])))))
            area.setRight(std::min(area.right(), root.width() - int(strut[1]) - 1));
        if (strut[2] > 0
            && reserves(QRect(QPoint(int(strut[8]), 0), QPoint(int(strut[9]), int(strut[2]) - 1))))
            area.setTop(std::max(area.top(), int(strut[2])));
        if (strut[3] > 0
            && reserves(QRect(QPoint(int(strut[10]), root.height() - int(strut[3])),
                QPoint(int(strut[11]), root.height() - 1))))
            area.setBottom(std::min(area.bottom(), root.height() - int(strut[3]) - 1));
    }
    // An empty rest, where docks would cover the whole screen, counts as no answer too.
    if (area == screen || area.isEmpty())
        return std::nullopt;
    return area;
}

} // namespace platform
