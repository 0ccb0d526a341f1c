#include "app/platform/linux/x11/X11Connection.h"

#include "app/platform/linux/x11/X11Threads.h"

#include <QSocketNotifier>
#include <QTimer>
#include <X11/Xlib.h>
#include <algorithm>
#include <mutex>
#include <vector>

namespace platform {

namespace {

// Xlib's error handlers are process-wide; this maps our displays to their
// connection objects and passes errors of any other display (Qt's, a GL
// library's) on to whatever handler was installed before ours.
struct HandlerRegistry
{
    std::mutex mutex;
    std::vector<std::pair<Display*, X11Connection*>> connections;
    XErrorHandler previousError = nullptr;
    XIOErrorHandler previousIOError = nullptr;
    bool installed = false;

    X11Connection* find(Display* display)
    {
        for (auto& [d, c] : connections)
            if (d == display)
                return c;
        return nullptr;
    }
};

HandlerRegistry& registry()
{
    static HandlerRegistry instance;
    return instance;
}

int onXError(Display* display, XErrorEvent* event)
{
    HandlerRegistry& r = registry();
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(r.mutex);
        if (X11Connection* connection = r.find(display)) {
            connection->noteProtocolError(event->error_code);
            return 0;
        }
        previous = r.previousError;
    }
    return previous ? previous(display, event) : 0;
}

int onXIOError(Display* display)
{
    HandlerRegistry& r = registry();
    XIOErrorHandler previous = nullptr;
    {
        std::lock_guard lock(r.mutex);
        if (r.find(display))
            return 0; // the exit handler below takes over
        previous = r.previousIOError;
    }
    return previous ? previous(display) : 0;
}

// Replaces Xlib's default "exit the process" on a lost connection.
void onXIOErrorExit(Display* display, void*)
{
    HandlerRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    if (X11Connection* connection = r.find(display))
        connection->noteConnectionLost();
}

void registerDisplay(Display* display, X11Connection* connection)
{
    HandlerRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    // Installed again on every connect: a toolkit may have replaced ours since.
    XErrorHandler currentError = XSetErrorHandler(onXError);
    if (currentError != onXError)
        r.previousError = currentError;
    XIOErrorHandler currentIO = XSetIOErrorHandler(onXIOError);
    if (currentIO != onXIOError)
        r.previousIOError = currentIO;
    r.connections.emplace_back(display, connection);
    XSetIOErrorExitHandler(display, onXIOErrorExit, nullptr);
}

// By the connection, not the display: once a display is closed, a new one
// opened on another thread may be given the same address.
void unregisterConnection(const X11Connection* connection)
{
    HandlerRegistry& r = registry();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.connections, [connection](const auto& entry) { return entry.second == connection; });
}

} // namespace

X11Connection::X11Connection(const QString& displayName, QObject* parent)
    : QObject(parent)
    , m_displayName(displayName.isEmpty() ? qEnvironmentVariable("DISPLAY") : displayName)
{
    x11::enableThreads();
    m_reconnectTimer = new QTimer(this);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (!m_display && !tryConnect())
            scheduleReconnect();
    });
    if (!m_displayName.isEmpty() && !tryConnect())
        scheduleReconnect();
}

X11Connection::~X11Connection()
{
    tearDown();
}

void X11Connection::setReconnectIntervalMs(int ms)
{
    m_reconnectIntervalMs = std::max(10, ms);
    if (m_reconnectTimer->isActive())
        m_reconnectTimer->start(m_reconnectIntervalMs);
}

bool X11Connection::tryConnect()
{
    const QByteArray name = m_displayName.toLocal8Bit();
    Display* display = XOpenDisplay(name.constData());
    if (!display)
        return false;
    m_display = display;
    m_lost = false;
    m_root = DefaultRootWindow(display);
    registerDisplay(display, this);
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { processPendingEvents(); });
    emit connected();
    // Requests made by the listeners above may already have replies queued.
    processPendingEvents();
    return true;
}

void X11Connection::tearDown()
{
    if (!m_display)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    Display* display = m_display;
    m_display = nullptr;
    m_root = 0;
    m_atoms.clear();
    // Errors of requests still on their way are this connection's: they are
    // seen while it is registered, and it leaves the registry before the
    // display is freed. After a lost connection Xlib skips every round trip
    // and only frees.
    if (!m_lost)
        XSync(display, False);
    unregisterConnection(this);
    XCloseDisplay(display);
}

void X11Connection::scheduleReconnect()
{
    if (!m_displayName.isEmpty())
        m_reconnectTimer->start(m_reconnectIntervalMs);
}

unsigned long X11Connection::atom(const char* name)
{
    if (!m_display)
        return 0;
    const QByteArray key(name);
    auto it = m_atoms.constFind(key);
    if (it != m_atoms.constEnd())
        return *it;
    const Atom value = XInternAtom(m_display, name, False);
    m_atoms.insert(key, value);
    return value;
}

void X11Connection::beginErrorTrap()
{
    if (m_trapDepth++ == 0)
        m_firstTrappedError = 0;
}

int X11Connection::endErrorTrap()
{
    // An error comes before the reply of a later request: once the server has
    // answered the last request sent, every error of the trap was seen and a
    // sync would be a round trip (and a wake-up) for nothing.
    if (m_display && LastKnownRequestProcessed(m_display) + 1 != NextRequest(m_display))
        XSync(m_display, False);
    const int error = m_firstTrappedError;
    if (m_trapDepth > 0 && --m_trapDepth == 0)
        m_firstTrappedError = 0;
    if (m_lost)
        QMetaObject::invokeMethod(
            this, [this] { processPendingEvents(); }, Qt::QueuedConnection);
    return error;
}

void X11Connection::noteProtocolError(int errorCode)
{
    if (m_trapDepth > 0 && m_firstTrappedError == 0)
        m_firstTrappedError = errorCode;
}

void X11Connection::noteConnectionLost()
{
    m_lost = true;
}

void X11Connection::processPendingEvents()
{
    if (!m_display || m_dispatching)
        return;
    m_dispatching = true;
    while (m_display && !m_lost && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_lost)
            break;
        emit eventReceived(&event);
    }
    m_dispatching = false;
    if (m_lost && m_display) {
        tearDown();
        emit disconnected();
        scheduleReconnect();
    }
}

} // namespace platform
