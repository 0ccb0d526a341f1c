#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

QNativeInterface::QX11Application* toolkitX11()
{
    // qobject_cast: qGuiApp is a plain cast, wrong under a QCoreApplication.
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
}

} // namespace

_XDisplay* toolkitDisplay()
{
    const auto* x11 = toolkitX11();
    return x11 ? x11->display() : nullptr;
}

xcb_connection_t* toolkitConnection()
{
    const auto* x11 = toolkitX11();
    return x11 ? x11->connection() : nullptr;
}

namespace {

// The windows a property of the root window lists (the active window, the
// window manager's clients), at most `most` of them; none where it is not
// set or not a list of windows.
std::vector<Window> rootWindowList(Display* display, Atom property, long most)
{
    std::vector<Window> windows;
    if (property == 0)
        return windows;
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), property, 0, most, False, XA_WINDOW, &type,
            &format, &items, &remaining, &data)
            == 0
        && data && type == XA_WINDOW && format == 32) {
        const auto* listed = reinterpret_cast<const Window*>(data);
        windows.assign(listed, listed + items);
    }
    if (data)
        XFree(data);
    return windows;
}

} // namespace

std::optional<unsigned long> toolkitActiveWindow()
{
    Display* display = toolkitDisplay();
    if (!display)
        return std::nullopt;
    const std::vector<Window> active
        = rootWindowList(display, XInternAtom(display, "_NET_ACTIVE_WINDOW", True), 1);
    if (active.size() != 1)
        return std::nullopt;
    return active.front();
}

void raiseToolkitWindow(unsigned long window)
{
    Display* display = toolkitDisplay();
    if (!display || window == 0)
        return;
    // A window the window manager has framed is not a child of the root
    // window: the request goes to the window manager, which stacks its frame.
    XRaiseWindow(display, window);
    XFlush(display);
}

void askToolkitAttention(unsigned long window)
{
    Display* display = toolkitDisplay();
    if (!display || window == 0)
        return;
    // As a mapped window's state is changed: a message to the root window
    // (the first 1 adds, the last says an application asks).
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = 1;
    message.xclient.data.l[1]
        = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False));
    message.xclient.data.l[2] = 0;
    message.xclient.data.l[3] = 1;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
        &message);
    XFlush(display);
}

namespace {

// Whether the attention state is among the window's states.
bool asksAttention(Display* display, Window window)
{
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom attention = XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(
            display, window, state, 0, 64, False, XA_ATOM, &type, &format, &items, &remaining, &data)
            == 0
        && data && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        found = std::find(atoms, atoms + items, attention) != atoms + items;
    }
    if (data)
        XFree(data);
    return found;
}

// Waits for the window manager to answer for one window (see
// afterWindowManagerAnswers).
class WindowManagerAnswer final : public QObject, public QAbstractNativeEventFilter
{
public:
    WindowManagerAnswer(
        Display* display, unsigned long window, QObject* context, std::function<void()> then, int longestMs)
        : QObject(context)
        , m_display(display)
        , m_window(window)
        , m_then(std::move(then))
        , m_extents(XInternAtom(display, "_NET_FRAME_EXTENTS", False))
        , m_state(XInternAtom(display, "_NET_WM_STATE", False))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(longestMs, this, [this] { answered(); });
        // Window managers that set no state for attention (i3) still tell
        // the frame a window would get when asked. The question is asked
        // for a window of its own that is never shown: asked for the shown
        // window, i3 sets an estimate of its frame on it, which moved it by
        // that much and back; and openbox answers only for a window it does
        // not manage yet.
        XSetWindowAttributes attributes {};
        attributes.event_mask = PropertyChangeMask;
        m_asked = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent,
            InputOnly, CopyFromParent, CWEventMask, &attributes);
        XEvent message {};
        message.xclient.type = ClientMessage;
        message.xclient.window = m_asked;
        message.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        message.xclient.format = 32;
        XSendEvent(display, DefaultRootWindow(display), False,
            SubstructureRedirectMask | SubstructureNotifyMask, &message);
        XFlush(display);
    }

    ~WindowManagerAnswer() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        if (m_asked != 0 && toolkitDisplay() == m_display) {
            XDestroyWindow(m_display, m_asked);
            XFlush(m_display);
        }
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_done || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
        if (property->window == m_asked && property->atom == m_extents) {
            QTimer::singleShot(0, this, [this] { answered(); });
        } else if (property->window == m_window && property->atom == m_state) {
            // Only the state with attention answers the request for it;
            // the window manager sets the state for other reasons too.
            QTimer::singleShot(0, this, [this] {
                if (asksAttention(m_display, m_window))
                    answered();
            });
        }
        return false;
    }

private:
    void answered()
    {
        if (m_done)
            return;
        m_done = true;
        deleteLater();
        if (m_then)
            m_then();
    }

    Display* m_display;
    unsigned long m_window;
    std::function<void()> m_then;
    Atom m_extents;
    Atom m_state;
    Window m_asked = 0;
    bool m_done = false;
};

// The child of the root window that holds `window` (the window manager's
// frame around it, or the window itself); 0 where it cannot tell.
Window topOf(Display* display, Window window)
{
    const Window root = DefaultRootWindow(display);
    for (int depth = 0; depth < 16 && window != 0; ++depth) {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

// Whether the window manager keeps a focused window of its own rather than
// following the input focus an application sets among its windows, as i3
// does (openbox follows it): read from the name it publishes.
bool keepsItsOwnFocus(xcb_connection_t* connection, xcb_window_t root)
{
    const xcb_atom_t check = atomNamed(connection, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t* supporting = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t manager = XCB_NONE;
    if (supporting && supporting->format == 32 && xcb_get_property_value_length(supporting) >= 4)
        manager = *static_cast<const xcb_window_t*>(xcb_get_property_value(supporting));
    free(supporting);
    if (manager == XCB_NONE)
        return false;
    xcb_get_property_reply_t* name = xcb_get_property_reply(connection,
        xcb_get_property(connection, 0, manager, atomNamed(connection, "_NET_WM_NAME"),
            atomNamed(connection, "UTF8_STRING"), 0, 16),
        nullptr);
    const bool i3 = name && xcb_get_property_value_length(name) == 2
        && memcmp(xcb_get_property_value(name), "i3", 2) == 0;
    free(name);
    return i3;
}

// Asks the window manager to activate the app's window as a pager does for
// the student (source 2), which neither openbox nor i3 refuses.
void askActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atomNamed(connection, "_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
}

} // namespace

void afterWindowManagerAnswers(
    unsigned long window, QObject* context, std::function<void()> then, int longestMs)
{
    Display* display = toolkitDisplay();
    if (!display || window == 0 || !context) {
        if (context)
            QTimer::singleShot(0, context, std::move(then));
        return;
    }
    new WindowManagerAnswer(display, window, context, std::move(then), longestMs);
}

std::optional<unsigned long> toolkitFocusedClient()
{
    Display* display = toolkitDisplay();
    if (!display)
        return std::nullopt;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus == None || focus == PointerRoot)
        return std::nullopt;
    const Window focusTop = topOf(display, focus);
    if (focusTop == 0)
        return std::nullopt;
    for (const Window client :
        rootWindowList(display, XInternAtom(display, "_NET_CLIENT_LIST", False), 1024)) {
        if (topOf(display, client) == focusTop)
            return client;
    }
    return std::nullopt;
}

std::optional<ToolkitStanding> toolkitWindowStanding(unsigned long window, unsigned long other)
{
    Display* display = toolkitDisplay();
    if (!display || window == 0 || other == 0)
        return std::nullopt;
    const Window overTop = topOf(display, window);
    const Window underTop = topOf(display, other);
    if (overTop == 0 || underTop == 0 || overTop == underTop)
        return std::nullopt;
    const auto placeOf = [display](Window window) -> std::optional<QRect> {
        XWindowAttributes attributes {};
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
            return std::nullopt;
        return QRect(attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
            attributes.height + 2 * attributes.border_width);
    };
    const std::optional<QRect> overPlace = placeOf(overTop);
    const std::optional<QRect> underPlace = placeOf(underTop);
    if (!overPlace || !underPlace)
        return std::nullopt;
    // The root's children, bottom first.
    Window rootReturn = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &rootReturn, &parent, &children, &count))
        return std::nullopt;
    const std::vector<Window> order(children, children + count);
    if (children)
        XFree(children);
    const auto overAt = std::find(order.begin(), order.end(), overTop);
    const auto underAt = std::find(order.begin(), order.end(), underTop);
    if (overAt == order.end() || underAt == order.end())
        return std::nullopt;
    return ToolkitStanding {overAt > underAt, overPlace->intersects(*underPlace)};
}

bool moveToolkitKeyboard(unsigned long from, unsigned long to)
{
    xcb_connection_t* connection = toolkitConnection();
    const xcb_screen_t* screen
        = connection ? xcb_setup_roots_iterator(xcb_get_setup(connection)).data : nullptr;
    if (!screen || to == 0)
        return false;
    if (from == 0) {
        askActivation(connection, screen->root, to);
        xcb_flush(connection);
        return true;
    }
    // Only from where the keyboard is now: a notice read late must not take
    // it back from a program the student went to meanwhile. The server is
    // held meanwhile, so that the window manager cannot move the keyboard
    // between the question and the move.
    xcb_grab_server(connection);
    xcb_get_input_focus_reply_t* focus
        = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool there = focus && focus->focus == from;
    free(focus);
    if (there)
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, to, XCB_CURRENT_TIME);
    xcb_ungrab_server(connection);
    if (!there) {
        xcb_flush(connection);
        return false;
    }
    // openbox follows the input focus; asked as for the student as well, it
    // would act on a request read late even once the student has gone to
    // another program. i3 would focus the held window again at its next
    // change, and names it active meanwhile.
    static const bool asks = keepsItsOwnFocus(connection, screen->root);
    if (asks)
        askActivation(connection, screen->root, to);
    xcb_flush(connection);
    return true;
}

namespace {

// Waits for the next word that one window is on the screen (see
// decideOnNextMap).
class MapDecision final : public QObject, public QAbstractNativeEventFilter
{
public:
    MapDecision(
        unsigned long window, QObject* context, std::function<bool()> stays, std::function<void()> withdrawn)
        : QObject(context)
        , m_window(window)
        , m_stays(std::move(stays))
        , m_withdrawn(std::move(withdrawn))
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~MapDecision() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    unsigned long window() const { return m_window; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (m_decided || eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY
            || static_cast<const xcb_map_notify_event_t*>(message)->window != m_window)
            return false;
        m_decided = true;
        deleteLater();
        xcb_connection_t* connection = toolkitConnection();
        if (!connection || !m_stays || m_stays())
            return false;
        // Withdrawn as ICCCM asks: unmapped, and told to the root. The
        // window manager reads the unmapping before the request Qt sends
        // on reading this notice, and no longer manages the window then.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_unmap_window(connection, m_window);
        // An event sent is 32 bytes, more than this one's own.
        union {
            xcb_unmap_notify_event_t event;
            char bytes[32];
        } unmapped {};
        unmapped.event.response_type = XCB_UNMAP_NOTIFY;
        unmapped.event.event = root;
        unmapped.event.window = m_window;
        xcb_send_event(connection, 0, root,
            XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, unmapped.bytes);
        xcb_flush(connection);
        if (m_withdrawn && parent())
            QTimer::singleShot(0, parent(), std::move(m_withdrawn));
        return false;
    }

private:
    unsigned long m_window;
    std::function<bool()> m_stays;
    std::function<void()> m_withdrawn;
    bool m_decided = false;
};

} // namespace

void decideOnNextMap(
    unsigned long window, QObject* context, std::function<bool()> stays, std::function<void()> withdrawn)
{
    if (!toolkitConnection() || window == 0 || !context || !QCoreApplication::instance())
        return;
    // The latest showing's decision replaces one whose showing never came
    // on the screen.
    const QObjectList children = context->children();
    for (QObject* child : children) {
        if (auto* pending = dynamic_cast<MapDecision*>(child); pending && pending->window() == window)
            delete pending;
    }
    new MapDecision(window, context, std::move(stays), std::move(withdrawn));
}

ToolkitFocusNotices::ToolkitFocusNotices(
    std::function<void(unsigned long window)> arrived, std::function<bool(unsigned long window)> withheld)
    : m_arrived(std::move(arrived))
    , m_withheld(std::move(withheld))
{
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || !QCoreApplication::instance())
        return;
    if (xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr)) {
        m_activeWindowAtom = atom->atom;
        free(atom);
    }
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
}

ToolkitFocusNotices::~ToolkitFocusNotices()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ToolkitFocusNotices::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_arrived)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    unsigned long window = 0;
    bool withhold = false;
    if ((event->response_type & 0x7f) == XCB_FOCUS_IN) {
        const auto* focus = static_cast<const xcb_focus_in_event_t*>(message);
        // Told only because the pointer is over the window, or of the root.
        if (focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT
            || focus->detail == XCB_NOTIFY_DETAIL_NONE)
            return false;
        window = focus->event;
    } else if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE && m_activeWindowAtom != 0) {
        const auto* request = static_cast<const xcb_client_message_event_t*>(message);
        if (request->type != m_activeWindowAtom || request->format != 32 || !m_withheld
            || !m_withheld(request->window))
            return false;
        window = request->window;
        withhold = true;
    } else {
        return false;
    }
    QTimer::singleShot(0, QCoreApplication::instance(), [arrived = m_arrived, window] { arrived(window); });
    return withhold;
}

} // namespace platform::x11
