#include "app/platform/linux/windows/X11FrameExtents.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11Properties.h"
#include "app/platform/linux/x11/X11ToolkitDisplay.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSize>
#include <QTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <poll.h>
#include <xcb/xcb.h>

namespace platform {

namespace {

// _NET_FRAME_EXTENTS: left, right, top and bottom.
std::optional<QMargins> frameExtents(X11Connection& connection, Window window, Atom property)
{
    const QList<unsigned long> items = x11::cardinalListProperty(connection, window, property, 4);
    // A missing property or one of another length counts as no answer.
    if (items.size() != 4)
        return std::nullopt;
    // QMargins takes left, top, right, bottom, so the middle two change places: 1, 2, 30, 4 in the
    // property becomes QMargins(1, 30, 2, 4).
    return QMargins(int(items[0]), int(items[2]), int(items[1]), int(items[3]));
}

// Where `window` lies (its inside, on the screen); nothing once it is gone.
std::optional<QRect> placeOnScreen(Display* display, Window window)
{
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes' own x and y are relative to the parent, which is the frame once a window
    // manager has put the window in one. Translating the window's corner 0, 0 to the root gives
    // its place on the screen in either case.
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return QRect(x, y, attributes.width, attributes.height);
}

} // namespace

// Asks the window manager to set the window's extents before it is shown, and waits for them.
// Nothing comes back for window 0, without a connection, when the request is not supported, on an
// X error or when the time runs out. A timeout of 0 has expired at once, so the request is sent
// but not waited for.
std::optional<QMargins> requestFrameExtents(
    unsigned long window, QList<QRect>* placesWhileAnswering, int timeoutMs)
{
    if (window == 0)
        return std::nullopt;
    X11Connection connection;
    if (!connection.isConnected())
        return std::nullopt;
    Display* display = connection.display();
    const Atom request = connection.atom("_NET_REQUEST_FRAME_EXTENTS");
    const Atom extents = connection.atom("_NET_FRAME_EXTENTS");
    // A window manager that does not list the request would leave the loop below waiting out the
    // whole timeout.
    if (!x11::atomListProperty(connection, connection.rootWindow(), connection.atom("_NET_SUPPORTED"))
             .contains(request))
        return std::nullopt;
    // Extents set earlier are returned without a request, and the list of places stays as the
    // caller gave it.
    if (const auto known = frameExtents(connection, window, extents))
        return known;

    // The answer is a change of the window's property, which this connection
    // hears of once it listens to the window's properties; it hears of the
    // window's moves and resizes too.
    connection.beginErrorTrap();
    // Listening must start before the request is sent, or a quick answer would pass unheard. The
    // mask holds for this connection alone and leaves Qt's selection on the window as it is.
    XSelectInput(display, window, PropertyChangeMask | StructureNotifyMask);
    // Read after the selection, so that a later move arrives as an event and can be told from this
    // starting place.
    const std::optional<QRect> before = placeOnScreen(display, window);
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    // Requests to a window manager go to the root window with these two masks, which it selects
    // there. The window meant is named in the message.
    XSendEvent(
        display, connection.rootWindow(), False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    if (connection.endErrorTrap() != 0)
        return std::nullopt;

    // Each place the window is given meanwhile: as told (on the screen
    // while no frame holds the window), and as the window has it when told.
    const auto noteMove = [&](const XEvent& event) {
        // The events are still drained when the caller wants no places.
        if (!placesWhileAnswering || event.type != ConfigureNotify || event.xconfigure.window != window)
            return;
        const XConfigureEvent& told = event.xconfigure;
        for (const std::optional<QRect>& place :
            {std::optional<QRect>(QRect(told.x, told.y, told.width, told.height)),
                placeOnScreen(display, window)}) {
            // The starting place and repeats are left out. A window moved from 100, 100 to 100,
            // 130 at the same size, with both readings agreeing, adds one entry.
            if (place && place != before && !placesWhileAnswering->contains(*place))
                placesWhileAnswering->append(*place);
        }
    };
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The queue is emptied before sleeping: Xlib may already have read events from the socket,
        // and poll would not wake for those.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            noteMove(event);
            // A deleted property also sends a notice, hence the check for a new value.
            if (event.type == PropertyNotify && event.xproperty.window == window
                && event.xproperty.atom == extents && event.xproperty.state == PropertyNewValue) {
                // The window manager may move the window after it has set
                // the frame, in the same answer.
                XSync(display, False);
                while (XPending(display) > 0) {
                    XNextEvent(display, &event);
                    noteMove(event);
                }
                return frameExtents(connection, window, extents);
            }
        }
        // Sleeps until the server sends something or the rest of the time is over: with a timeout
        // of 200 ms and 150 gone, 50 ms. At least 1 ms keeps the loop from spinning near the end.
        pollfd socket {ConnectionNumber(display), POLLIN, 0};
        ::poll(&socket, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    return std::nullopt;
}

// A window manager that frames windows moves them into a window of its own, so a parent other than
// the root means the window has been taken on. One that does not reparent yields false here. The
// result is empty when there is no answer to go by, as for a window already gone.
std::optional<bool> takenOnByWindowManager(unsigned long window)
{
    xcb_connection_t* connection = x11::toolkitConnection();
    if (!connection || window == 0)
        return std::nullopt;
    xcb_query_tree_reply_t* tree
        = xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(window)), nullptr);
    if (!tree)
        return std::nullopt;
    const bool taken = tree->parent != tree->root;
    // The reply belongs to the caller and is released with free, after its fields were read.
    free(tree);
    return taken;
}

namespace {

// Copies the property `property` of `from`, as it is, to `to`.
void copyProperty(Display* display, Window from, Window to, Atom property)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Reads up to 1024 units of 32 bits, that is 4096 bytes. Xlib hands back 32-bit items as longs
    // and takes them in the same form, so the data passes through unconverted. A property the
    // source lacks has type None and is not written.
    if (XGetWindowProperty(display, from, property, 0, 1024, False, AnyPropertyType, &type, &format, &items,
            &remaining, &data)
            == Success
        && data && type != None && items > 0)
        XChangeProperty(display, to, property, type, format, PropModeReplace, data, int(items));
    if (data)
        XFree(data);
}

// Whether a window manager that set no frame on a stand-in in time was
// asked already.
std::atomic<bool> probeUnanswered = false;

} // namespace

std::optional<QMargins> probeFrameExtents(unsigned long window, int timeoutMs)
{
    if (window == 0 || probeUnanswered)
        return std::nullopt;
    X11Connection connection;
    if (!connection.isConnected())
        return std::nullopt;
    Display* display = connection.display();
    const Atom extents = connection.atom("_NET_FRAME_EXTENTS");
    if (!x11::atomListProperty(connection, connection.rootWindow(), connection.atom("_NET_SUPPORTED"))
             .contains(extents))
        return std::nullopt;
    connection.beginErrorTrap();
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) {
        connection.endErrorTrap();
        return std::nullopt;
    }
    // The window manager frames a window by its type, the decorations it
    // asks for and whether it can be resized: the stand-in has the window's.
    const Window standIn = XCreateSimpleWindow(display, connection.rootWindow(), attributes.x, attributes.y,
        std::max(1, attributes.width), std::max(1, attributes.height), 0, 0, 0);
    for (const char* property : {"_NET_WM_WINDOW_TYPE", "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS"})
        copyProperty(display, Window(window), standIn, connection.atom(property));
    XWMHints* hints = XAllocWMHints();
    if (hints) {
        hints->flags = StateHint | InputHint;
        hints->initial_state = IconicState;
        hints->input = False;
        XSetWMHints(display, standIn, hints);
        XFree(hints);
    }
    // A client may write its window's state itself as long as the window is not mapped, so this
    // comes before the mapping. With format 32 Xlib expects an array of longs, which Atom is.
    const Atom states[] = {Atom(connection.atom("_NET_WM_STATE_SKIP_TASKBAR")),
        Atom(connection.atom("_NET_WM_STATE_SKIP_PAGER"))};
    XChangeProperty(display, standIn, connection.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(states), 2);
    // Selected before the mapping, since the window manager may set the extents as soon as it
    // handles that.
    XSelectInput(display, standIn, PropertyChangeMask);
    XMapWindow(display, standIn);
    if (connection.endErrorTrap() != 0) {
        XDestroyWindow(display, standIn);
        XSync(display, False);
        return std::nullopt;
    }

    std::optional<QMargins> frame;
    const QDeadlineTimer deadline(timeoutMs);
    // Unlike the request above, a notice whose property does not hold four values leaves the frame
    // empty and the wait goes on.
    while (!frame && !deadline.hasExpired()) {
        while (!frame && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.window == standIn
                && event.xproperty.atom == extents && event.xproperty.state == PropertyNewValue)
                frame = frameExtents(connection, standIn, extents);
        }
        if (frame)
            break;
        pollfd socket {ConnectionNumber(display), POLLIN, 0};
        ::poll(&socket, 1, int(std::max<qint64>(1, deadline.remainingTime())));
    }
    XDestroyWindow(display, standIn);
    XSync(display, False);
    if (!frame)
        probeUnanswered = true;
    return frame;
}

// Without an X display of the toolkit or an application the object stays idle, and m_installed
// tells the destructor that there is no filter to remove.
FrameExtentsNotices::FrameExtentsNotices(std::function<void(unsigned long window)> changed)
    : m_changed(std::move(changed))
{
    Display* display = x11::toolkitDisplay();
    if (!display || !QCoreApplication::instance())
        return;
    m_extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
}

FrameExtentsNotices::~FrameExtentsNotices()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// The event type is checked first, because the message is an xcb event for that type alone. The
// mask 0x7f drops the bit that marks events sent by another client, so those count too. The
// callback and window are copied into the timer's call, which can therefore run after this object
// is gone: what the callback refers to must outlive it.
bool FrameExtentsNotices::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_changed)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto* property = static_cast<const xcb_property_notify_event_t*>(message);
    if (property->atom != m_extents)
        return false;
    // Qt hears the notice right after this filter and marks the window's
    // frame as one to read again.
    QTimer::singleShot(0, QCoreApplication::instance(),
        [changed = m_changed, window = static_cast<unsigned long>(property->window)] { changed(window); });
    return false;
}

// Installed under the same conditions as the frame notices, with m_installed again guarding the
// removal.
SizeNotices::SizeNotices(std::function<void(unsigned long window)> told)
    : m_told(std::move(told))
{
    if (!x11::toolkitDisplay() || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_installed = true;
}

SizeNotices::~SizeNotices()
{
    if (m_installed && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

// Hands on each configure notice Qt's connection receives, whichever window it is for and whether
// it was moved or resized; the callback has to pick its windows and compare sizes. As above, the
// deferred call holds copies and can outlive this object.
bool SizeNotices::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || !m_told)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
        return false;
    const auto* configured = static_cast<const xcb_configure_notify_event_t*>(message);
    // Qt takes the notice right after this filter.
    QTimer::singleShot(0, QCoreApplication::instance(),
        [told = m_told, window = static_cast<unsigned long>(configured->window)] { told(window); });
    // False lets the event go on to Qt, which needs it to update the window's geometry.
    return false;
}

} // namespace platform
