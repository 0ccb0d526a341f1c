/*
 * Finds and describes the windows of an X display, with a ServerConnection opened anew for each
 * call. shownWindowsNamed compiles the pattern and gives it to Search, which first walks the
 * window tree and notes matches, then lists them in tree order. The other functions read
 * properties that programs and the window manager set on a window or on the root. When the display
 * can't be opened, the result is empty, or 0 from activeWindow.
 */
#include "tests/support/ShownWindows.h"

#include "tests/support/ServerConnection.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <cstdlib>
#include <regex.h>
#include <vector>
#include <xcb/xcb.h>

namespace qmtest {

namespace {

// A name property's text: UTF8_STRING as UTF-8, STRING and COMPOUND_TEXT
// (the ASCII a title of ours is) as Latin-1.
QString textOf(const ServerConnection::Property& name, xcb_atom_t utf8)
{
    return name.type == utf8 ? QString::fromUtf8(name.value) : QString::fromLatin1(name.value);
}

// The texts of a WM_NAME, in UTF-8, as Xlib's Xutf8TextPropertyToTextList
// gives them; each NUL ends one text.
QList<QByteArray> namesOf(const ServerConnection::Property& name, xcb_atom_t utf8)
{
    // A window without a name counts as having one empty text, so a pattern that matches the empty
    // string, such as ".*", finds it too.
    if (name.type == XCB_ATOM_NONE || name.format != 8 || name.value.isEmpty())
        return {QByteArray()};
    // Latin-1 names are turned into UTF-8 as well, because the pattern is compiled from UTF-8 and
    // compared byte by byte.
    return textOf(name, utf8).toUtf8().split('\0');
}

// One search, meant for one call of run(). readChildren and look fill m_children and m_matching
// while the tree is read, and appendBelow uses them afterwards without asking the server. The
// connection and the pattern are held by reference and must outlive the object.
class Search
{
public:
    Search(const ServerConnection& connection, const regex_t& pattern)
        : m_connection(connection)
        , m_pattern(pattern)
        , m_utf8(connection.atom("UTF8_STRING"))
    { }

    // The root, then each window's children before their children. The tree
    // is read a level at a time, every question of a level asked at once;
    // a window that is not viewable has no viewable window inside, so its
    // children are not read.
    QList<unsigned long> run()
    {
        const xcb_window_t root = m_connection.root();
        // Only notes whether the root's own name matches. The result is not used, as the walk
        // starts from the root in any case.
        look({root});
        std::vector<xcb_window_t> level {root};
        while (!level.empty())
            level = readChildren(level);
        QList<unsigned long> found;
        if (m_matching.contains(root))
            found << root;
        appendBelow(root, found);
        return found;
    }

private:
    // The viewable children of `parents`, once each one's children are known.
    std::vector<xcb_window_t> readChildren(const std::vector<xcb_window_t>& parents)
    {
        xcb_connection_t* c = m_connection.get();
        std::vector<xcb_query_tree_cookie_t> asked;
        asked.reserve(parents.size());
        // All requests go out before the first reply is awaited, so a level costs about one round
        // trip and not one for each window.
        for (const xcb_window_t parent : parents)
            asked.push_back(xcb_query_tree(c, parent));
        std::vector<xcb_window_t> all;
        for (size_t i = 0; i < parents.size(); ++i) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, asked[i], nullptr);
            // The window went away after it was listed. It gets no entry in m_children, and
            // appendBelow stops there.
            if (!tree)
                continue;
            const xcb_window_t* first = xcb_query_tree_children(tree);
            // All children are stored, hidden ones too, in the server's stacking order from bottom
            // to top. They are copied because `first` points into the reply, which is freed next.
            std::vector<xcb_window_t>& children = m_children[parents[i]];
            children.assign(first, first + xcb_query_tree_children_length(tree));
            std::free(tree);
            all.insert(all.end(), children.begin(), children.end());
        }
        return look(all);
    }

    // Notes which of `windows` match; returns the viewable ones.
    std::vector<xcb_window_t> look(const std::vector<xcb_window_t>& windows)
    {
        xcb_connection_t* c = m_connection.get();
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_property_cookie_t> names;
        attributes.reserve(windows.size());
        names.reserve(windows.size());
        for (const xcb_window_t window : windows) {
            attributes.push_back(xcb_get_window_attributes(c, window));
            names.push_back(m_connection.askProperty(window, XCB_ATOM_WM_NAME));
        }
        std::vector<xcb_window_t> viewable;
        for (size_t i = 0; i < windows.size(); ++i) {
            xcb_get_window_attributes_reply_t* reply
                = xcb_get_window_attributes_reply(c, attributes[i], nullptr);
            const bool shown = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(reply);
            // Read even for a window that is not shown: the request has been sent, and its reply
            // would otherwise stay queued on the connection.
            const ServerConnection::Property name = m_connection.property(names[i]);
            if (!shown)
                continue;
            viewable.push_back(windows[i]);
            for (const QByteArray& text : namesOf(name, m_utf8)) {
                // The pattern may match anywhere in the text unless it is anchored. One matching
                // text is enough for the window.
                if (regexec(&m_pattern, text.constData(), 0, nullptr, 0) == 0) {
                    m_matching.insert(windows[i]);
                    break;
                }
            }
        }
        return viewable;
    }

    // Lists all matching children of a parent before going into the first of them. If the root
    // holds A and B, A holds A1, A1 holds A2 and B holds B1, the order is A, B, A1, A2, B1.
    // Children that don't match are still entered, since a match may lie inside them.
    void appendBelow(xcb_window_t parent, QList<unsigned long>& found) const
    {
        const auto children = m_children.constFind(parent);
        if (children == m_children.cend())
            return;
        for (const xcb_window_t child : *children)
            if (m_matching.contains(child))
                found << child;
        for (const xcb_window_t child : *children)
            appendBelow(child, found);
    }

    const ServerConnection& m_connection;
    const regex_t& m_pattern;
    const xcb_atom_t m_utf8;
    QHash<xcb_window_t, std::vector<xcb_window_t>> m_children;
    QSet<xcb_window_t> m_matching;
};

} // namespace

QList<unsigned long> shownWindowsNamed(const QString& displayName, const QString& pattern)
{
    regex_t compiled;
    // Extended syntax, ignoring case. A pattern that doesn't compile gives an empty list, just as
    // one that matches nothing; regfree is only for a pattern that compiled.
    if (regcomp(&compiled, pattern.toUtf8().constData(), REG_EXTENDED | REG_ICASE) != 0)
        return {};
    // Declared outside the `if` so that the search, which refers to the compiled pattern, is over
    // before regfree.
    QList<unsigned long> found;
    if (const ServerConnection connection(displayName); connection.isOpen())
        found = Search(connection, compiled).run();
    regfree(&compiled);
    return found;
}

QString windowName(const QString& displayName, unsigned long window)
{
    const ServerConnection connection(displayName);
    if (!connection.isOpen())
        return {};
    const xcb_atom_t netName = connection.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = connection.atom("UTF8_STRING");
    // _NET_WM_NAME comes first and WM_NAME is the fallback, used when the first is missing or
    // empty. An atom of none means that no program has named the property yet, so there is nothing
    // to ask for.
    for (const xcb_atom_t property : {netName, xcb_atom_t(XCB_ATOM_WM_NAME)}) {
        if (property == XCB_ATOM_NONE)
            continue;
        const ServerConnection::Property name = connection.property(connection.askProperty(xcb_window_t(window), property));
        if (name.format == 8 && !name.value.isEmpty())
            return textOf(name, utf8);
    }
    return {};
}

unsigned long activeWindow(const QString& displayName)
{
    const ServerConnection connection(displayName);
    if (!connection.isOpen())
        return 0;
    // The window manager keeps this property on the root; without one, or with an empty list, the
    // answer is 0.
    const auto active = connection.values(connection.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return active && !active->isEmpty() ? active->constFirst() : 0;
}

QList<unsigned long> clientStacking(const QString& displayName)
{
    const ServerConnection connection(displayName);
    QList<unsigned long> windows;
    if (connection.isOpen())
        for (const uint32_t window :
            connection.values(connection.root(), "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW).value_or(QList<uint32_t> {}))
            windows << window;
    return windows;
}

QList<QString> windowStates(const QString& displayName, unsigned long window)
{
    const ServerConnection connection(displayName);
    if (!connection.isOpen())
        return {};
    xcb_connection_t* c = connection.get();
    std::vector<xcb_get_atom_name_cookie_t> asked;
    // The states are atoms, so their names take a second round of questions, again sent together
    // and read back in the same order.
    for (const uint32_t state :
        connection.values(xcb_window_t(window), "_NET_WM_STATE", XCB_ATOM_ATOM).value_or(QList<uint32_t> {}))
        asked.push_back(xcb_get_atom_name(c, state));
    QList<QString> names;
    for (const xcb_get_atom_name_cookie_t cookie : asked) {
        if (xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, cookie, nullptr)) {
            // The name in the reply has no ending NUL, so its length must be passed along. A state
            // whose name can't be read is left out.
            names << QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
            std::free(reply);
        }
    }
    return names;
}

} // namespace qmtest
