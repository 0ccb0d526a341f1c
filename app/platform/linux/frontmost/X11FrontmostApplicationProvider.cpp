#include "app/platform/linux/frontmost/X11FrontmostApplicationProvider.h"

#include "app/platform/linux/x11/X11Connection.h"
#include "app/platform/linux/x11/X11Properties.h"
#include "app/platform/system/SystemMonotonicTimeProvider.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

namespace platform::frontmost {

namespace {

// Past this long without a beat, changes are delivered at once.
constexpr double beatLapse = 1.2;
// A change seen this soon after a beat would wait most of a second for the
// next one: it is delivered at once instead.
constexpr double beatJustPassed = 0.1;
// Delivered at once when no beat came this long after the change.
constexpr int beatOverdueMs = 1100;
// Shorter stretches without an active window are a manager passing focus on.
constexpr double passingThroughNoWindow = 0.25;
// Kept when nobody collects; the oldest reports give way.
constexpr std::size_t reportCap = 256;

} // namespace

// One thing the watcher saw, with the time it saw it.
struct Report
{
    enum class Kind { availability, activeWindow };
    Kind kind = Kind::activeWindow;
    bool available = false;
    unsigned long window = 0; // 0: no window is active
    WindowFacts facts;
    double at = 0.0; // CLOCK_BOOTTIME seconds
};

// Between the watcher's thread and the provider's. The watcher appends; the
// provider takes everything. `wake` asks the provider's thread to take it.
struct Mailbox
{
    std::mutex mutex;
    std::deque<Report> reports;
    std::atomic<double> lastBeat {-1e9};
    std::atomic<unsigned long> requestsSent {0};
    // How often changes went out because no beat came in time.
    std::atomic<unsigned long> overdueDeliveries {0};
    std::function<void()> wake;
    // Tells the provider's thread that the root's _NET_WORKAREA changed.
    std::function<void()> workAreaChanged;

    // True when the caller should arrange a delivery (the box was empty).
    bool post(Report report)
    {
        std::lock_guard lock(mutex);
        const bool wasEmpty = reports.empty();
        if (reports.size() >= reportCap)
            reports.pop_front();
        reports.push_back(std::move(report));
        return wasEmpty;
    }

    std::deque<Report> take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(reports, {});
    }

    bool empty()
    {
        std::lock_guard lock(mutex);
        return reports.empty();
    }
};

// Lives on the watching thread with a connection of its own.
class ActiveWindowWatcher final : public QObject
{
public:
    ActiveWindowWatcher(const QString& displayName, std::shared_ptr<Mailbox> mailbox)
        : m_mailbox(std::move(mailbox))
    {
        m_connection = new X11Connection(displayName, this);
        m_overdue = new QTimer(this);
        m_overdue->setSingleShot(true);
        m_overdue->setInterval(beatOverdueMs);
        connect(m_overdue, &QTimer::timeout, this, [this] {
            if (!m_mailbox->empty()) {
                ++m_mailbox->overdueDeliveries;
                m_mailbox->wake();
            }
        });
        connect(m_connection, &X11Connection::connected, this, &ActiveWindowWatcher::onConnected);
        connect(m_connection, &X11Connection::disconnected, this, &ActiveWindowWatcher::onDisconnected);
        connect(m_connection, &X11Connection::eventReceived, this, &ActiveWindowWatcher::onEvent);
        if (m_connection->isConnected())
            onConnected();
    }

    void setReconnectIntervalMs(int ms) { m_connection->setReconnectIntervalMs(ms); }

private:
    void onConnected();
    void onDisconnected();
    void onEvent(const _XEvent* event);
    void refreshAvailability();
    void refreshActiveWindow();
    void setAvailable(bool available);
    void report(Report report);

    std::shared_ptr<Mailbox> m_mailbox;
    X11Connection* m_connection = nullptr;
    QTimer* m_overdue = nullptr;
    bool m_available = false;
    bool m_reportedOnce = false;
    unsigned long m_wmCheckWindow = 0;
    // The facts read of windows that were active, while the manager keeps
    // _NET_CLIENT_LIST: a window's class and process are set before it is
    // mapped, and its id can only be taken again after it left that list,
    // which clears them. Each read is a round trip.
    bool m_clientListKept = false;
    QHash<unsigned long, WindowFacts> m_factsOfWindow;
};

void ActiveWindowWatcher::report(Report report)
{
    report.at = SystemMonotonicTimeProvider::bootTimeNow();
    if (Display* display = m_connection->display())
        m_mailbox->requestsSent.store(NextRequest(display) - 1);
    if (!m_mailbox->post(report))
        return; // a delivery is arranged already
    const double sinceBeat = report.at - m_mailbox->lastBeat.load();
    if (sinceBeat > beatLapse || sinceBeat < beatJustPassed) {
        m_mailbox->wake();
        return;
    }
    // The next beat takes it; should none come, it goes on its own.
    m_overdue->start();
}

void ActiveWindowWatcher::onConnected()
{
    Display* display = m_connection->display();
    XSelectInput(display, m_connection->rootWindow(), PropertyChangeMask);
    refreshAvailability();
}

void ActiveWindowWatcher::onDisconnected()
{
    m_factsOfWindow.clear();
    m_clientListKept = false;
    m_wmCheckWindow = 0;
    setAvailable(false);
}

void ActiveWindowWatcher::onEvent(const _XEvent* xevent)
{
    const XEvent& event = *reinterpret_cast<const XEvent*>(xevent);
    if (event.type == PropertyNotify && event.xproperty.window == m_connection->rootWindow()) {
        const Atom atom = event.xproperty.atom;
        if (atom == m_connection->atom("_NET_ACTIVE_WINDOW")) {
            if (m_available)
                refreshActiveWindow();
            else
                refreshAvailability();
        } else if (atom == m_connection->atom("_NET_WORKAREA")) {
            m_mailbox->workAreaChanged();
        } else if (atom == m_connection->atom("_NET_CLIENT_LIST")) {
            // A window came or went: an id may now name another window.
            m_factsOfWindow.clear();
        } else if (atom == m_connection->atom("_NET_SUPPORTED")
            || atom == m_connection->atom("_NET_SUPPORTING_WM_CHECK")) {
            refreshAvailability();
        }
    } else if (event.type == DestroyNotify && m_wmCheckWindow != 0
        && event.xdestroywindow.window == m_wmCheckWindow) {
        refreshAvailability();
    }
}

void ActiveWindowWatcher::refreshAvailability()
{
    Display* display = m_connection->display();
    if (!display) {
        onDisconnected();
        return;
    }
    const Window root = m_connection->rootWindow();
    bool supported = false;
    m_wmCheckWindow = 0;
    // Another manager (or none): what was read under the last one is not kept.
    m_factsOfWindow.clear();
    m_clientListKept = false;
    const auto check
        = x11::windowProperty(*m_connection, root, m_connection->atom("_NET_SUPPORTING_WM_CHECK"));
    if (check) {
        const Window candidate = *check;
        // The check window must exist and point at itself (EWMH); a stale
        // property left by a manager that died does not count.
        m_connection->beginErrorTrap();
        XSelectInput(display, candidate, StructureNotifyMask);
        const int error = m_connection->endErrorTrap();
        const auto self = error == 0
            ? x11::windowProperty(*m_connection, candidate, m_connection->atom("_NET_SUPPORTING_WM_CHECK"))
            : std::nullopt;
        if (self && *self == candidate) {
            m_wmCheckWindow = candidate;
            const auto atoms
                = x11::atomListProperty(*m_connection, root, m_connection->atom("_NET_SUPPORTED"));
            supported = atoms.contains(m_connection->atom("_NET_ACTIVE_WINDOW"));
            m_clientListKept = atoms.contains(m_connection->atom("_NET_CLIENT_LIST"));
        }
    }
    setAvailable(supported);
    if (supported)
        refreshActiveWindow();
}

void ActiveWindowWatcher::refreshActiveWindow()
{
    const auto active = x11::windowProperty(
        *m_connection, m_connection->rootWindow(), m_connection->atom("_NET_ACTIVE_WINDOW"));
    Report seen;
    seen.kind = Report::Kind::activeWindow;
    seen.window = active.value_or(0);
    if (seen.window != 0) {
        if (const auto known = m_factsOfWindow.constFind(seen.window); known != m_factsOfWindow.constEnd()) {
            seen.facts = *known;
        } else {
            m_connection->beginErrorTrap();
            seen.facts.processId
                = qint64(x11::cardinalProperty(*m_connection, seen.window, m_connection->atom("_NET_WM_PID"))
                             .value_or(0));
            const auto wmClass = x11::wmClass(*m_connection, seen.window);
            const int error = m_connection->endErrorTrap();
            if (error != 0) {
                // The window vanished between the event and our reads; the
                // manager will publish the next active window.
                return;
            }
            seen.facts.wmClassInstance = wmClass.first;
            seen.facts.wmClassClass = wmClass.second;
            if (m_clientListKept)
                m_factsOfWindow.insert(seen.window, seen.facts);
        }
    }
    report(seen);
}

void ActiveWindowWatcher::setAvailable(bool available)
{
    if (m_available == available && m_reportedOnce)
        return;
    m_available = available;
    m_reportedOnce = true;
    Report seen;
    seen.kind = Report::Kind::availability;
    seen.available = available;
    report(seen);
}

} // namespace platform::frontmost

namespace platform {

using frontmost::passingThroughNoWindow;
using frontmost::Report;

X11FrontmostApplicationProvider::X11FrontmostApplicationProvider(
    X11Connection& connection, ApplicationResolver& resolver, QObject* parent)
    : X11FrontmostApplicationProvider(connection, resolver, false, parent)
{ }

X11FrontmostApplicationProvider::X11FrontmostApplicationProvider(
    X11Connection& connection, ApplicationResolver& resolver, bool wayland, QObject* parent)
    : FrontmostApplicationProviding(parent)
    , m_resolver(resolver)
    , m_mailbox(std::make_shared<frontmost::Mailbox>())
{
    if (wayland)
        return;
    // Calls from the watcher's thread run on this object's, and not at all
    // once it is gone.
    QPointer<X11FrontmostApplicationProvider> self(this);
    const auto onThisThread = [self](void (*call)(X11FrontmostApplicationProvider&)) {
        return [self, call] {
            QMetaObject::invokeMethod(
                self.data(),
                [self, call] {
                    if (self)
                        call(*self);
                },
                Qt::QueuedConnection);
        };
    };
    m_mailbox->wake = onThisThread([](X11FrontmostApplicationProvider& provider) { provider.deliver(); });
    m_mailbox->workAreaChanged
        = onThisThread([](X11FrontmostApplicationProvider& provider) { emit provider.workAreaChanged(); });
    // Connected and read here, so that availability and the window in front
    // are known when the constructor returns; then the watching moves to its
    // thread.
    m_watcher = new frontmost::ActiveWindowWatcher(connection.displayName(), m_mailbox);
    m_watcher->setReconnectIntervalMs(connection.reconnectIntervalMs());
    deliver();
    m_thread.setObjectName(QStringLiteral("QmActiveWindow"));
    m_watcher->moveToThread(&m_thread);
    m_thread.start();
}

X11FrontmostApplicationProvider::~X11FrontmostApplicationProvider()
{
    if (!m_watcher)
        return;
    // The watcher and its connection end on their own thread.
    QMetaObject::invokeMethod(
        m_watcher, [watcher = m_watcher] { delete watcher; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

unsigned long X11FrontmostApplicationProvider::requestsSent() const
{
    return m_mailbox->requestsSent.load();
}

unsigned long X11FrontmostApplicationProvider::overdueDeliveries() const
{
    return m_mailbox->overdueDeliveries.load();
}

void X11FrontmostApplicationProvider::deliverPendingChanges()
{
    m_mailbox->lastBeat.store(SystemMonotonicTimeProvider::bootTimeNow());
    deliver();
}

void X11FrontmostApplicationProvider::deliver()
{
    std::deque<Report> reports = m_mailbox->take();
    for (const Report& report : reports) {
        if (report.kind == Report::Kind::availability) {
            if (!report.available) {
                m_activeWindow = 0;
                m_current.reset();
                m_currentFacts.reset();
                m_lastAnnounced.reset();
                m_noWindowSince.reset();
            }
            if (m_available != report.available) {
                m_available = report.available;
                emit availabilityChanged(m_available);
            }
            continue;
        }
        m_activeWindow = report.window;
        if (report.window == 0) {
            m_current.reset();
            m_currentFacts.reset();
            if (!m_noWindowSince)
                m_noWindowSince = report.at;
            continue;
        }
        // Focus that stayed on the desktop or nowhere: the next application
        // to take focus is announced even if it is the last one. Managers
        // pass through no window on the way from one window to the next;
        // that moment is no change.
        if (m_noWindowSince && report.at - *m_noWindowSince >= passingThroughNoWindow)
            m_lastAnnounced.reset();
        m_noWindowSince.reset();
        const FrontmostApplication application = m_resolver.resolve(report.facts);
        m_current = application;
        m_currentFacts = report.facts;
        if (m_lastAnnounced && *m_lastAnnounced == application)
            continue;
        m_lastAnnounced = application;
        m_lateBy = std::max(0.0, SystemMonotonicTimeProvider::bootTimeNow() - report.at);
        emit frontmostApplicationChanged(application);
    }
}

void X11FrontmostApplicationProvider::resolveAgain()
{
    // Changes not yet handed over come first: they name the window now in front.
    deliver();
    if (!m_currentFacts)
        return;
    const FrontmostApplication application = m_resolver.resolve(*m_currentFacts);
    m_current = application;
    if (m_lastAnnounced && *m_lastAnnounced == application)
        return;
    m_lastAnnounced = application;
    m_lateBy = 0.0;
    emit frontmostApplicationChanged(application);
}

} // namespace platform
