// Stand-ins for logind, the ScreenSaver, the notification daemon and the
// Mutter idle monitor, served on the session bus that dbus-run-session gives
// this program; on request ("--portal-openuri", "--filemanager",
// "--status-notifier-watcher", not part of the default set) the portal's
// OpenURI and the file manager's ShowItems and ShowFolders, which record what
// they were asked to open, and a panel's StatusNotifierWatcher, which records
// the tray items that register. Tests drive them through com.quellmarch.test.FakeDesktop.
// "--notifications-markup" and "--notifications-silent" serve a notification
// daemon that reads bodies as markup or one that never answers.
// Prints the bus address on the first line, then "ready"; exits when its
// standard input closes.
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QSocketNotifier>
#include <QStringList>
#include <QVariantMap>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Shared by the Logind lookups, the object registration in main and the PropertiesChanged signal
// in SetSessionActive. The three must agree, or a client would watch a path on which nothing is
// served.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// Inhibitors are tracked through pipes: Inhibit keeps the read end and hands the write end to the
// client, and openInhibitors later finds out which clients have closed theirs.
class Logind : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // Read ends of the inhibitor pipes; a hang-up means the client let go.
    QList<int> inhibitors;

    // Forgets the released inhibitors and returns how many are still held. With two pipes of which
    // one client has closed its end, that one polls as hung up, is closed and removed, and the
    // result is 1.
    int openInhibitors()
    {
        // Runs backwards because removeAt shifts the later entries down; going forwards would skip
        // the entry after each removed one.
        for (qsizetype i = inhibitors.size() - 1; i >= 0; --i) {
            pollfd pfd {inhibitors[i], POLLIN, 0};
            // The zero timeout keeps this from blocking the event loop. poll reports POLLHUP and
            // POLLERR even though only POLLIN was requested.
            if (::poll(&pfd, 1, 0) == 1 && (pfd.revents & (POLLHUP | POLLERR))) {
                ::close(inhibitors[i]);
                inhibitors.removeAt(i);
            }
        }
        return int(inhibitors.size());
    }

public slots:
    // Both lookups ignore their argument, so whatever process or session is asked about resolves
    // to the one Session object.
    QDBusObjectPath GetSessionByPID(uint) { return QDBusObjectPath(sessionPath); }
    QDBusObjectPath GetSession(const QString&) { return QDBusObjectPath(sessionPath); }
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString&, const QString&, const QString& mode)
    {
        // Only a delay inhibitor for sleep is accepted. sendErrorReply also suppresses the normal
        // reply, so the empty descriptor returned after it never reaches the caller.
        if (what != QLatin1String("sleep") || mode != QLatin1String("delay")) {
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unexpected inhibitor"));
            return {};
        }
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return {};
        inhibitors << fds[0];
        QDBusUnixFileDescriptor handed(fds[1]); // duplicates
        ::close(fds[1]);
        return handed;
    }
};

class Session : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ active)
public:
    // Backs the Active property. Changing it announces nothing by itself, so
    // Control::SetSessionActive sends the change signal as well.
    bool isActive = true;
    bool active() const { return isActive; }
signals:
    void Lock();
    void Unlock();
};

class ScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Milliseconds, set through Control::SetIdle; it stays fixed until the next call and does not
    // grow with time.
    uint idleMs = 0;
public slots:
    uint GetSessionIdleTime() { return idleMs; }
signals:
    void ActiveChanged(bool active);
};

class MutterIdle : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.Mutter.IdleMonitor")
public:
    // Held apart from the ScreenSaver value and 64 bits wide, so the two sources can report
    // different idle times.
    qulonglong idleMs = 0;
public slots:
    qulonglong GetIdletime() { return idleMs; }
};

class Notifications : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One "appName|icon|summary|body" entry for each answered Notify call, in order of arrival.
    QStringList received;
    uint nextId = 1;
    // "--notifications-markup": the daemon reads bodies as markup.
    bool bodyMarkup = false;
    // "--notifications-silent": calls are taken and never answered.
    bool silent = false;
    // Calls held back in silent mode, kept so that Control can report their number.
    QList<QDBusMessage> unanswered;
public slots:
    // The replaces-id argument is ignored, so each answered call gets a new id: the first returns
    // 1, the second 2, even if the second meant to replace the first.
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary,
        const QString& body, const QStringList&, const QVariantMap&, int)
    {
        // Checked before anything is recorded, so a held call neither appears in received nor uses
        // up an id. The 0 is not sent, because the reply has been marked as delayed.
        if (holdCall())
            return 0;
        // The four-argument arg() substitutes in a single pass, so a "%1" inside a summary or body
        // is kept as it is.
        received << QStringLiteral("%1|%2|%3|%4").arg(appName, icon, summary, body);
        return nextId++;
    }
    QStringList GetCapabilities()
    {
        if (holdCall())
            return {};
        if (bodyMarkup)
            return {QStringLiteral("body"), QStringLiteral("body-markup")};
        return {QStringLiteral("body")};
    }

private:
    // Returns true if the call is to stay unanswered, in which case the slot must return at once.
    // It works only inside a slot called over D-Bus, since message() and setDelayedReply() refer
    // to the call being handled.
    bool holdCall()
    {
        if (!silent)
            return false;
        // Without this QtDBus would send the slot's return value as the reply; with it the client
        // waits until its own timeout.
        setDelayedReply(true);
        unanswered << message();
        return true;
    }
};

class PortalOpenUri : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")
public:
    // "<parent>|<path the descriptor is open on>|ask=<true|false>"
    QStringList opened;
public slots:
    QDBusObjectPath OpenFile(
        const QString& parent, const QDBusUnixFileDescriptor& fd, const QVariantMap& options)
    {
        char target[4096] = {};
        // A descriptor carries no name, so the path is recovered from the link that Linux keeps
        // for it under /proc.
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd.fileDescriptor());
        // readlink does not write a terminating zero, so the returned length decides how much of
        // the buffer is used.
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        // A failed readlink gives an empty path, and the call is still recorded. A missing "ask"
        // option reads as false, so an empty parent and /tmp/a.txt give "|/tmp/a.txt|ask=false".
        const QString path = length > 0 ? QString::fromLocal8Bit(target, int(length)) : QString();
        opened << QStringLiteral("%1|%2|ask=%3")
                      .arg(parent, path,
                          options.value(QStringLiteral("ask")).toBool() ? QStringLiteral("true")
                                                                        : QStringLiteral("false"));
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }
};

class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    QStringList shownFolders;
public slots:
    // Appends the single URIs, not the list as a unit: calls with two and then one URI leave three
    // entries, and the call boundaries are lost.
    void ShowItems(const QStringList& uris, const QString&) { shown << uris; }
    void ShowFolders(const QStringList& uris, const QString&) { shownFolders << uris; }
};

// A desktop panel's watcher with its host registered, so that a tray item
// shows; the bus name of each item is recorded as registered.
class StatusNotifierWatcher : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    // Bus names for the tests, whereas m_items keeps the strings exactly as the items sent them,
    // for the D-Bus property.
    QStringList registered;
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
public slots:
    // An item at ":1.7" that registers as "/StatusNotifierItem" is recorded as ":1.7" in
    // registered, but as "/StatusNotifierItem" in m_items and in the signal.
    void RegisterStatusNotifierItem(const QString& service)
    {
        // An item registers with its object path or with its bus name.
        registered << (service.startsWith(u'/') ? message().service() : service);
        m_items << service;
        emit StatusNotifierItemRegistered(service);
    }
    // Nothing to do, as the property reports a host from the start.
    void RegisterStatusNotifierHost(const QString&) { }
signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList m_items;
};

// The pointers are not owned. main sets all of them whichever services are exported, so a query
// about a service that was not requested gives an empty list or zero.
class Control : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quellmarch.test.FakeDesktop")
public:
    Logind* logind = nullptr;
    Session* session = nullptr;
    ScreenSaver* screenSaver = nullptr;
    MutterIdle* mutter = nullptr;
    Notifications* notifications = nullptr;
    PortalOpenUri* portal = nullptr;
    FileManager* fileManager = nullptr;
    StatusNotifierWatcher* watcher = nullptr;

public slots:
    QStringList StatusNotifierItems() { return watcher->registered; }
    QStringList OpenedFiles() { return portal->opened; }
    QStringList ShownItems() { return fileManager->shown; }
    QStringList ShownFolders() { return fileManager->shownFolders; }
    void EmitPrepareForSleep(bool start)
    {
        // Built by hand because Logind declares no such signal; path and interface must match
        // those under which main exports the object.
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << start;
        QDBusConnection::sessionBus().send(signal);
    }
    void SetSessionActive(bool active)
    {
        // Set before the signal goes out, so that a client reading Active in response gets the new
        // value.
        session->isActive = active;
        QDBusMessage signal = QDBusMessage::createSignal(sessionPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        QVariantMap changed {{QStringLiteral("Active"), active}};
        signal << QStringLiteral("org.freedesktop.login1.Session") << changed << QStringList();
        QDBusConnection::sessionBus().send(signal);
    }
    // Emitting the Qt signal is enough here: the object is exported with its signals, and QtDBus
    // relays them to the bus.
    void EmitLock() { emit session->Lock(); }
    void EmitUnlock() { emit session->Unlock(); }
    void EmitScreenSaverActive(bool active) { emit screenSaver->ActiveChanged(active); }
    int OpenInhibitors() { return logind->openInhibitors(); }
    QStringList ReceivedNotifications() { return notifications->received; }
    int UnansweredNotificationCalls() { return int(notifications->unanswered.size()); }
    void SetIdle(uint screenSaverMs, qulonglong mutterMs)
    {
        screenSaver->idleMs = screenSaverMs;
        mutter->idleMs = mutterMs;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Only the program name means the default set. Any argument switches that off, so "--logind"
    // alone leaves out the ScreenSaver, Mutter and notification services.
    const bool all = args.size() == 1;
    auto wants = [&](const char* what) { return all || args.contains(QLatin1String(what)); };

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return 2;
    // By default registerObject exports only adaptors, and these classes carry their slots,
    // signals and properties themselves.
    const auto exportAll = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals
        | QDBusConnection::ExportAllProperties;

    Logind logind;
    Session session;
    ScreenSaver screenSaver;
    MutterIdle mutter;
    Notifications notifications;
    PortalOpenUri portal;
    FileManager fileManager;
    StatusNotifierWatcher watcher;
    Control control;
    control.watcher = &watcher;
    control.portal = &portal;
    control.fileManager = &fileManager;
    control.logind = &logind;
    control.session = &session;
    control.screenSaver = &screenSaver;
    control.mutter = &mutter;
    control.notifications = &notifications;

    if (wants("--logind")) {
        // Here and below the objects are registered before the service name is claimed, so a
        // client that sees the name appear finds the object already there.
        bus.registerObject(QStringLiteral("/org/freedesktop/login1"), &logind, exportAll);
        bus.registerObject(sessionPath, &session, exportAll);
        bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    if (wants("--screensaver")) {
        bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &screenSaver, exportAll);
        bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
    }
    if (wants("--mutter")) {
        bus.registerObject(QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"), &mutter, exportAll);
        bus.registerService(QStringLiteral("org.gnome.Mutter.IdleMonitor"));
    }
    notifications.bodyMarkup = args.contains(QLatin1String("--notifications-markup"));
    notifications.silent = args.contains(QLatin1String("--notifications-silent"));
    // Either mode option brings up the service by itself, without "--notifications".
    if (wants("--notifications") || notifications.bodyMarkup || notifications.silent) {
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &notifications, exportAll);
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    // Tests args directly instead of through wants, which would include this service in the
    // default set.
    if (args.contains(QLatin1String("--portal-openuri"))) {
        bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal, exportAll);
        bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    if (args.contains(QLatin1String("--filemanager"))) {
        bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager, exportAll);
        bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    if (args.contains(QLatin1String("--status-notifier-watcher"))) {
        bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher, exportAll);
        bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    // Exported whatever the arguments, since the tests need it in every setup.
    bus.registerObject(QStringLiteral("/control"), &control, exportAll);
    bus.registerService(QStringLiteral("com.quellmarch.test.FakeDesktop"));

    // Printed only after all registrations, so a reader that waits for "ready" can call the
    // services at once. The flush matters because stdout is buffered in full when it is a pipe.
    std::printf("%s\nready\n", qgetenv("DBUS_SESSION_BUS_ADDRESS").constData());
    std::fflush(stdout);

    QSocketNotifier stdinWatch(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinWatch, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        // Input is read and dropped; zero (end of file) or an error ends the program, so it does
        // not outlive a parent that held the other end.
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

#include "FakeDesktopServices.moc"
