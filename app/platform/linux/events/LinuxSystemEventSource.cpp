/*
 * Gathers desktop events from D-Bus, the GUI application and the frontmost-application provider
 * and re-emits them as one set of signals. The constructor makes the connections, except those to
 * the logind session, whose object path must first be asked for. D-Bus calls are asynchronous, so
 * their results arrive through the event loop. Session and screen notices pass through setters
 * that drop repeated states. The sleep delay is governed by whether it is wanted, whether sleep
 * has begun and whether a request is under way, and those flags must be kept in step.
 */
#include "app/platform/linux/events/LinuxSystemEventSource.h"

#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/platform/linux/events/TerminationSignals.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <unistd.h>

namespace platform {

namespace {
const QString logindService = QStringLiteral("org.freedesktop.login1");
const QString logindPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString sessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
} // namespace

LinuxSystemEventSource::LinuxSystemEventSource(
    FrontmostApplicationProviding* frontmost, LinuxSystemEventSourceOptions options, QObject* parent)
    : SystemEventProviding(parent)
    , m_options(std::move(options))
{
    // Without a provider applicationActivated is never emitted; the other events still work.
    if (frontmost) {
        connect(frontmost, &FrontmostApplicationProviding::frontmostApplicationChanged, this,
            [this](const FrontmostApplication& application) {
                emit applicationActivated(
                    application.name.isEmpty() ? QStringLiteral("Unknown application") : application.name,
                    application.bundleIdentifier);
            });
    }

    if (m_options.logindBus.isConnected()) {
        m_options.logindBus.connect(logindService, logindPath, managerInterface,
            QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
        resolveSession();
    }
    if (m_options.sessionBus.isConnected()) {
        // Any sender and path: KDE serves /ScreenSaver and /org/freedesktop/ScreenSaver,
        // GNOME its own interface name.
        for (const QString& interface :
            {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")})
            m_options.sessionBus.connect(QString(), QString(), interface, QStringLiteral("ActiveChanged"),
                this, SLOT(onScreenSaverActiveChanged(bool)));
    }

    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The current state is read first, so that leaving an application that is already active
        // counts as a change.
        m_applicationState = int(gui->applicationState());
        connect(gui, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { onApplicationState(int(state)); });
    }
    if (QCoreApplication::instance()) {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
            if (m_terminated)
                return;
            // Set before emitting, so willTerminate goes out at most once even if aboutToQuit
            // comes again.
            m_terminated = true;
            emit willTerminate();
        });
    }
    if (m_options.handleTerminationSignals)
        TerminationSignals::install();
}

LinuxSystemEventSource::~LinuxSystemEventSource() = default;

// Asks logind for the session of this process and, if that fails, for the "auto" one. If both
// fail, no session is followed and sessionResolved isn't emitted.
void LinuxSystemEventSource::resolveSession()
{
    QDBusMessage byPid = QDBusMessage::createMethodCall(
        logindService, logindPath, managerInterface, QStringLiteral("GetSessionByPID"));
    // The D-Bus method takes an unsigned 32-bit number, so the cast keeps the argument's type
    // matching its signature.
    byPid << quint32(::getpid());
    // The watcher is a child of this object, so a reply can't reach a destroyed one; after a reply
    // it deletes itself through deleteLater().
    auto* watcher = new QDBusPendingCallWatcher(m_options.logindBus.asyncCall(byPid), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusObjectPath> reply = *w;
        if (!reply.isError()) {
            followSession(reply.value().path());
            return;
        }
        // Started outside a session scope (a user service, say): logind's
        // "auto" stands for the user's display session.
        QDBusMessage automatic = QDBusMessage::createMethodCall(
            logindService, logindPath, managerInterface, QStringLiteral("GetSession"));
        automatic << QStringLiteral("auto");
        auto* second = new QDBusPendingCallWatcher(m_options.logindBus.asyncCall(automatic), this);
        connect(second, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w2) {
            w2->deleteLater();
            QDBusPendingReply<QDBusObjectPath> r = *w2;
            if (!r.isError())
                followSession(r.value().path());
        });
    });
}

void LinuxSystemEventSource::followSession(const QString& path)
{
    // Following the same path twice would connect the slots twice and deliver each notice twice.
    if (path.isEmpty() || path == m_sessionPath)
        return;
    m_sessionPath = path;
    QDBusConnection& bus = m_options.logindBus;
    bus.connect(logindService, path, propertiesInterface, QStringLiteral("PropertiesChanged"), this,
        SLOT(onSessionPropertiesChanged(QString, QVariantMap, QStringList)));
    bus.connect(logindService, path, sessionInterface, QStringLiteral("Lock"), this, SLOT(onSessionLock()));
    bus.connect(
        logindService, path, sessionInterface, QStringLiteral("Unlock"), this, SLOT(onSessionUnlock()));
    // Read after connecting, so a change made while the reply is on its way still arrives as a
    // signal.
    fetchSessionActive();
    emit sessionResolved(path);
}

// Serves both the first reading and a later notice that Active changed without its new value.
void LinuxSystemEventSource::fetchSessionActive()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        logindService, m_sessionPath, propertiesInterface, QStringLiteral("Get"));
    get << sessionInterface << QStringLiteral("Active");
    auto* watcher = new QDBusPendingCallWatcher(m_options.logindBus.asyncCall(get), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError())
            return;
        const bool active = reply.value().variant().toBool();
        // The first reading only sets the baseline.
        if (!m_sessionActive)
            m_sessionActive = active;
        else
            setSessionActive(active);
    });
}

void LinuxSystemEventSource::onSessionPropertiesChanged(
    const QString& interface, const QVariantMap& changed, const QStringList& invalidated)
{
    // PropertiesChanged is sent for every interface of the session object, so the name must be
    // checked.
    if (interface != sessionInterface)
        return;
    auto it = changed.constFind(QStringLiteral("Active"));
    if (it != changed.constEnd())
        setSessionActive(it->toBool());
    else if (invalidated.contains(QStringLiteral("Active")))
        fetchSessionActive();
}

// An unset m_sessionActive equals neither value, so a change that arrives before the first reading
// is announced. If that reading then agrees with it, nothing more is emitted.
void LinuxSystemEventSource::setSessionActive(bool active)
{
    if (m_sessionActive == active)
        return;
    m_sessionActive = active;
    if (active)
        emit sessionDidBecomeActive();
    else
        emit sessionDidResignActive();
}

void LinuxSystemEventSource::onSessionLock()
{
    setScreensAsleep(true);
}

void LinuxSystemEventSource::onSessionUnlock()
{
    setScreensAsleep(false);
}

void LinuxSystemEventSource::onScreenSaverActiveChanged(bool active)
{
    setScreensAsleep(active);
}

// The screen saver and the session lock share this one state. A lock followed by
// ActiveChanged(true) gives a single screensDidSleep, and the first notice of the opposite kind
// from either source gives screensDidWake.
void LinuxSystemEventSource::setScreensAsleep(bool asleep)
{
    if (m_screensAsleep == asleep)
        return;
    m_screensAsleep = asleep;
    if (asleep)
        emit screensDidSleep();
    else
        emit screensDidWake();
}

void LinuxSystemEventSource::onPrepareForSleep(bool start)
{
    if (start) {
        // Set before willSleep, so a handler that asks for the delay again doesn't take a new
        // inhibitor just as sleep begins.
        m_asleep = true;
        // The handlers run synchronously here, so by the time the inhibitor
        // is closed the last save has been written.
        emit willSleep();
        releaseInhibitor();
    } else {
        // Cleared before didWake, so a handler may ask for the delay at once. The call below then
        // finds that request pending and sends no second one.
        m_asleep = false;
        emit didWake();
        if (m_delayWanted)
            takeInhibitor();
    }
}

// While asleep a wish for the delay is only noted, and onPrepareForSleep() acts on it at wake-up.
// Giving it up takes effect at once.
void LinuxSystemEventSource::setSleepDelayWanted(bool wanted)
{
    m_delayWanted = wanted;
    if (wanted && !m_asleep)
        takeInhibitor();
    else if (!wanted)
        releaseInhibitor();
}

// Keeps to one inhibitor or one request at a time. If the delay is dropped and wanted again before
// the reply, the first request serves both.
void LinuxSystemEventSource::takeInhibitor()
{
    if (m_inhibitor.isValid() || m_inhibitorPending || !m_options.logindBus.isConnected())
        return;
    QDBusMessage inhibit = QDBusMessage::createMethodCall(
        logindService, logindPath, managerInterface, QStringLiteral("Inhibit"));
    // "delay" only postpones sleep for a limited time; it doesn't forbid it. The lock lasts as
    // long as a copy of the returned descriptor is open.
    inhibit << QStringLiteral("sleep") << QStringLiteral("Vantorelle")
            << QStringLiteral("Saving the running study session") << QStringLiteral("delay");
    m_inhibitorPending = true;
    auto* watcher = new QDBusPendingCallWatcher(m_options.logindBus.asyncCall(inhibit), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Cleared before the error check, so a failed request doesn't block the next attempt,
        // which comes with the next wish or wake-up.
        m_inhibitorPending = false;
        QDBusPendingReply<QDBusUnixFileDescriptor> reply = *w;
        if (reply.isError())
            return;
        // Let go at once if it is no longer wanted or sleep began meanwhile.
        if (m_delayWanted && !m_asleep)
            m_inhibitor = reply.value();
    });
}

void LinuxSystemEventSource::releaseInhibitor()
{
    // Dropping the descriptor closes our copy, which is what releases it.
    m_inhibitor = QDBusUnixFileDescriptor();
}

// Only the step out of the active state is announced: going from active to inactive and then to
// hidden emits once.
void LinuxSystemEventSource::onApplicationState(int state)
{
    const int previous = m_applicationState;
    m_applicationState = state;
    if (previous == int(Qt::ApplicationActive) && state != int(Qt::ApplicationActive))
        emit applicationDidResignActive();
}

} // namespace platform
