#include "app/platform/linux/frontmost/X11FrontmostApplicationProvider.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

X11FrontmostApplicationProvider::X11FrontmostApplicationProvider(
    X11Connection& connection, ApplicationResolver& resolver, QObject* parent)
    : X11FrontmostApplicationProvider(connection, resolver, false, parent)
{ }

X11FrontmostApplicationProvider::X11FrontmostApplicationProvider(
    X11Connection& connection, ApplicationResolver& resolver, bool wayland, QObject* parent)
    : FrontmostApplicationProviding(parent)
    , m_connection(connection)
    , m_resolver(resolver)
    , m_wayland(wayland)
{
    if (m_wayland)
        return;
    connect(&m_connection, &X11Connection::connected, this, &X11FrontmostApplicationProvider::onConnected);
    connect(
        &m_connection, &X11Connection::disconnected, this, &X11FrontmostApplicationProvider::onDisconnected);
    connect(&m_connection, &X11Connection::eventReceived, this, &X11FrontmostApplicationProvider::onEvent);
    if (m_connection.isConnected())
        onConnected();
}

void X11FrontmostApplicationProvider::onConnected()
{
    Display* display = m_connection.display();
    // Other services on the connection may have selected events on the root
    // too; add ours to theirs.
    XWindowAttributes attributes;
    long mask = PropertyChangeMask;
    if (XGetWindowAttributes(display, m_connection.rootWindow(), &attributes))
        mask |= attributes.your_event_mask;
    XSelectInput(display, m_connection.rootWindow(), mask);
    refreshAvailability();
}

void X11FrontmostApplicationProvider::onDisconnected()
{
    m_factsOfWindow.clear();
    m_clientListKept = false;
    m_wmCheckWindow = 0;
    m_activeWindow = 0;
    m_current.reset();
    m_lastAnnounced.reset();
    setAvailable(false);
}

void X11FrontmostApplicationProvider::onEvent(const _XEvent* xevent)
{
    const XEvent& event = *reinterpret_cast<const XEvent*>(xevent);
    if (event.type == PropertyNotify && event.xproperty.window == m_connection.rootWindow()) {
        const Atom atom = event.xproperty.atom;
        if (atom == m_connection.atom("_NET_ACTIVE_WINDOW")) {
            if (m_available)
                refreshActiveWindow();
            else
                refreshAvailability();
        } else if (atom == m_connection.atom("_NET_CLIENT_LIST")) {
            // A window came or went: an id may now name another window.
            m_factsOfWindow.clear();
        } else if (atom == m_connection.atom("_NET_SUPPORTED")
            || atom == m_connection.atom("_NET_SUPPORTING_WM_CHECK")) {
            refreshAvailability();
        }
    } else if (event.type == DestroyNotify && m_wmCheckWindow != 0
        && event.xdestroywindow.window == m_wmCheckWindow) {
        refreshAvailability();
    }
}

void X11FrontmostApplicationProvider::refreshAvailability()
{
    Display* display = m_connection.display();
    if (!display) {
        onDisconnected();
        return;
    }
    const Window root = m_connection.rootWindow();
    bool supported = false;
    m_wmCheckWindow = 0;
    // Another manager (or none): what was read under the last one is not kept.
    m_factsOfWindow.clear();
    m_clientListKept = false;
    const auto check = x11::windowProperty(m_connection, root, m_connection.atom("_NET_SUPPORTING_WM_CHECK"));
    if (check) {
        const Window candidate = *check;
        // The check window must exist and point at itself (EWMH); a stale
        // property left by a manager that died does not count.
        m_connection.beginErrorTrap();
        XSelectInput(display, candidate, StructureNotifyMask);
        const int error = m_connection.endErrorTrap();
        const auto self = error == 0
            ? x11::windowProperty(m_connection, candidate, m_connection.atom("_NET_SUPPORTING_WM_CHECK"))
            : std::nullopt;
        if (self && *self == candidate) {
            m_wmCheckWindow = candidate;
            const auto atoms = x11::atomListProperty(m_connection, root, m_connection.atom("_NET_SUPPORTED"));
            supported = atoms.contains(m_connection.atom("_NET_ACTIVE_WINDOW"));
            m_clientListKept = atoms.contains(m_connection.atom("_NET_CLIENT_LIST"));
        }
    }
    if (!supported) {
        m_activeWindow = 0;
        m_current.reset();
        m_lastAnnounced.reset();
        setAvailable(false);
        return;
    }
    setAvailable(true);
    refreshActiveWindow();
}

void X11FrontmostApplicationProvider::refreshActiveWindow()
{
    const auto active = x11::windowProperty(
        m_connection, m_connection.rootWindow(), m_connection.atom("_NET_ACTIVE_WINDOW"));
    const unsigned long window = active.value_or(0);
    m_activeWindow = window;
    if (window == 0) {
        // Focus on the desktop or nowhere: no application is in front. The
        // next application to take focus is announced even if it is the last one.
        m_current.reset();
        m_lastAnnounced.reset();
        return;
    }
    WindowFacts facts;
    if (const auto known = m_factsOfWindow.constFind(window); known != m_factsOfWindow.constEnd()) {
        facts = *known;
    } else {
        m_connection.beginErrorTrap();
        facts.processId = qint64(
            x11::cardinalProperty(m_connection, window, m_connection.atom("_NET_WM_PID")).value_or(0));
        const auto wmClass = x11::wmClass(m_connection, window);
        const int error = m_connection.endErrorTrap();
        if (error != 0) {
            // The window vanished between the event and our reads; the manager
            // will publish the next active window.
            return;
        }
        facts.wmClassInstance = wmClass.first;
        facts.wmClassClass = wmClass.second;
        if (m_clientListKept)
            m_factsOfWindow.insert(window, facts);
    }
    const FrontmostApplication application = m_resolver.resolve(facts);
    m_current = application;
    if (m_lastAnnounced && *m_lastAnnounced == application)
        return;
    m_lastAnnounced = application;
    emit frontmostApplicationChanged(application);
}

void X11FrontmostApplicationProvider::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}

} // namespace platform
