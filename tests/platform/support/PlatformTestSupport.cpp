#include "tests/platform/support/PlatformTestSupport.h"

#include "tests/support/KeyboardFocus.h"
#include "tests/support/ServerConnection.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <sys/prctl.h>

namespace qmtest {

namespace {
// How long a helper program (X server, window manager, fake desktop) may take
// to say it is ready. Only an upper bound: on a loaded machine, with many test
// programs starting their own servers at once, a few seconds is not enough.
constexpr int startupTimeoutMs = 20000;
} // namespace

std::optional<QString> missingTool(const QStringList& tools)
{
    for (const QString& tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    return std::nullopt;
}

bool writeArgumentRecorder(const QString& folder, const QString& name, int exitStatus, int delayMs)
{
    const QString out = folder + u'/' + name + u".args"_qs;
    QByteArray wait;
    if (delayMs > 0) {
        // Named in full: the tests' PATH often holds the stand-ins alone.
        const QString sleep = QStandardPaths::findExecutable(u"sleep"_qs);
        if (sleep.isEmpty())
            return false;
        wait = "'" + sleep.toUtf8() + "' " + QByteArray::number(delayMs / 1000.0, 'f', 3) + "\n";
    }
    return writeExecutable(folder + u'/' + name,
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.toUtf8() + "'\n" + wait + "exit "
            + QByteArray::number(exitStatus) + "\n");
}

bool writeHeldArgumentRecorder(const QString& folder, const QString& name, int exitStatus)
{
    const QString out = folder + u'/' + name + u".args"_qs;
    const QString release = folder + u'/' + name + u".release"_qs;
    const QString sleep = QStandardPaths::findExecutable(u"sleep"_qs);
    if (sleep.isEmpty())
        return false;
    return writeExecutable(folder + u'/' + name,
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.toUtf8() + "'\nwhile [ ! -e '" + release.toUtf8()
            + "' ]; do '" + sleep.toUtf8() + "' 0.02; done\nexit " + QByteArray::number(exitStatus) + "\n");
}

bool releaseArgumentRecorder(const QString& folder, const QString& name)
{
    return writeAll(folder + u'/' + name + u".release"_qs, QByteArray());
}

QStringList recordedArguments(const QString& folder, const QString& name)
{
    const QString out = folder + u'/' + name + u".args"_qs;
    if (!waitUntil([&] { return entryExists(out) && !readAll(out).isEmpty(); }))
        return {};
    return QString::fromUtf8(readAll(out)).split(u'\n', Qt::SkipEmptyParts);
}

bool runTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
    int timeoutMs)
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

namespace {

void terminate(QProcess* process)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(2000)) {
        process->kill();
        process->waitForFinished(2000);
    }
}

// Whether a window manager's check window is published on the display.
bool hasWindowManager(const QString& displayName)
{
    Display* display = XOpenDisplay(displayName.toLocal8Bit().constData());
    if (!display)
        return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &remaining, &data)
            == Success
        && count == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return found;
}

// Whether the window manager lists `window` among its clients
// (_NET_CLIENT_LIST).
bool listedAsClient(const ServerConnection& server, unsigned long window)
{
    return server.values(server.root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW)
        .value_or(QList<uint32_t> {})
        .contains(uint32_t(window));
}

// openbox publishes its check window before its main loop runs, and a map
// request that reaches it in between can sit unread. A probe window is mapped
// and the manager nudged until it manages the probe.
//
// The manager goes on working on the probe after it is destroyed: it lets it
// go, putting it back on the root at its own size, unmapped. Once this
// connection closes, the server hands the next client to connect the same
// window ids, so a busy manager's late work could land on that client's
// first window (a test's bar, moved to the middle of the screen, shrunk and
// hidden). The connection stays open until the manager has let the probe go.
bool waitUntilManaging(const QString& displayName, int timeoutMs)
{
    Display* display = XOpenDisplay(displayName.toLocal8Bit().constData());
    const ServerConnection server(displayName);
    if (!display || !server.isOpen()) {
        if (display)
            XCloseDisplay(display);
        return false;
    }
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(display, probe);
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const Atom frameExtents = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    bool managed = false;
    QElapsedTimer timer;
    timer.start();
    while (!managed && timer.elapsed() < timeoutMs) {
        XEvent nudge {};
        nudge.xclient.type = ClientMessage;
        nudge.xclient.window = probe;
        nudge.xclient.message_type = frameExtents;
        nudge.xclient.format = 32;
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &nudge);
        XSync(display, False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        managed = XGetWindowProperty(display, probe, wmState, 0, 2, False, AnyPropertyType, &type, &format,
                      &count, &remaining, &data)
                == Success
            && count > 0 && listedAsClient(server, probe);
        if (data)
            XFree(data);
        if (!managed)
            QThread::msleep(10);
    }
    XDestroyWindow(display, probe);
    XSync(display, False);
    while (managed && listedAsClient(server, probe) && timer.elapsed() < 2 * timeoutMs)
        QThread::msleep(10);
    XCloseDisplay(display);
    return managed;
}

} // namespace

XServer::XServer()
{
    // A test's own questions to the server (a window's attributes, its
    // frame) may name a window that has just gone, a menu closing or a
    // window replaced; Xlib's default answer to that error ends the whole
    // test program at once, leaving its X server and the app running
    // behind it. Every caller checks what its call returned instead.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

XServer::~XServer()
{
    for (auto& [window, process] : m_windows) {
        process->closeWriteChannel();
        terminate(process.get());
    }
    m_windows.clear();
    stopWindowManager();
    stop();
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), displayName());
    env.insert(QStringLiteral("HOME"), m_home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("XAUTHORITY"));
    return env;
}

int XServer::unusedDisplayNumber()
{
    // -displayfd hands out the lowest free numbers, so parallel tests stay far
    // below this range.
    for (int candidate = 2000 + int(QCoreApplication::applicationPid() % 3000); candidate < 6000; ++candidate)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(candidate))
            && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(candidate)))
            return candidate;
    return 5999;
}

bool XServer::start(std::optional<int> displayNumber)
{
    if (displayNumber && QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(*displayNumber)))
        return false; // taken: connecting would reach someone else's server
    // Xvfb with -displayfd takes the first number whose socket it can make
    // and locks it afterwards; another server started meanwhile with that
    // number (a program that picks one by its lock file) makes it give up
    // ("Server is already active"). Another start then finds a free one.
    constexpr int attempts = 3;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (startOnce(displayNumber))
            return true;
        stop();
        m_number = -1;
        if (displayNumber)
            return false;
        qWarning("Xvfb did not start (attempt %d of %d)", attempt, attempts);
    }
    return false;
}

bool XServer::startOnce(std::optional<int> displayNumber)
{
    m_server = std::make_unique<QProcess>();
    QStringList args;
    if (displayNumber)
        args << QStringLiteral(":%1").arg(*displayNumber);
    else
        args << QStringLiteral("-displayfd") << QStringLiteral("1");
    args << QStringLiteral("-screen") << QStringLiteral("0")
         << QStringLiteral("%1x%2x24").arg(m_screen.first).arg(m_screen.second) << QStringLiteral("-nolisten")
         << QStringLiteral("tcp") << QStringLiteral("-noreset")
         // No key repeat until a test holds a key on purpose (setKeyRepeat).
         << QStringLiteral("-r");
    // Only the display number (on standard output) is read; its messages pass through.
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The server ends with the test program, however that ends: left
    // running, it and the app on it would keep the test's output open, and
    // the test runner waiting for it.
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_server->start(QStringLiteral("Xvfb"), args);
    if (!m_server->waitForStarted(patientWaitMs))
        return false;
    if (!displayNumber) {
        QElapsedTimer timer;
        timer.start();
        while (!m_server->canReadLine() && timer.elapsed() < startupTimeoutMs
            && m_server->state() != QProcess::NotRunning)
            m_server->waitForReadyRead(100);
        bool ok = false;
        m_number = m_server->readLine().trimmed().toInt(&ok);
        if (!ok)
            return false;
    } else {
        m_number = *displayNumber;
    }
    // Ready when a client can connect.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < startupTimeoutMs) {
        if (Display* display = XOpenDisplay(displayName().toLocal8Bit().constData())) {
            XCloseDisplay(display);
            return true;
        }
        if (m_server->state() == QProcess::NotRunning)
            return false;
        QThread::msleep(10);
    }
    return false;
}

void XServer::stop()
{
    terminate(m_server.get());
}

bool XServer::isRunning() const
{
    return m_server && m_server->state() != QProcess::NotRunning;
}

bool XServer::startWindowManager(WindowManager which)
{
    m_windowManager = std::make_unique<QProcess>();
    m_windowManager->setProcessEnvironment(environment());
    m_windowManager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_windowManager->setStandardOutputFile(QProcess::nullDevice());
    if (which == WindowManager::i3 || which == WindowManager::i3WithBar) {
        // Its own configuration, with a bar only where asked for: a user's,
        // or the wizard that writes one, would change what the test sees.
        const QString configuration = m_home.path() + QStringLiteral("/i3.conf");
        QFile file(configuration);
        QByteArray text = "# i3 config file (v4)\nfont pango:DejaVu Sans 8\nfocus_follows_mouse no\n";
        if (which == WindowManager::i3WithBar)
            text += "bar {\n    position bottom\n}\n";
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) < 0)
            return false;
        file.close();
        m_windowManager->setProcessChannelMode(QProcess::SeparateChannels);
        m_windowManager->setStandardErrorFile(QProcess::nullDevice());
        m_windowManager->start(QStringLiteral("i3"), {QStringLiteral("-c"), configuration});
    } else {
        m_windowManager->start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    }
    if (!m_windowManager->waitForStarted(patientWaitMs))
        return false;
    return waitForWindowManager(true, startupTimeoutMs);
}

void XServer::stopWindowManager()
{
    terminate(m_windowManager.get());
}

qint64 XServer::windowManagerProcessId() const
{
    return m_windowManager && m_windowManager->state() == QProcess::Running ? m_windowManager->processId()
                                                                            : 0;
}

bool XServer::waitForWindowManager(bool present, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (hasWindowManager(displayName()) != present) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return !present || waitUntilManaging(displayName(), timeoutMs);
}

unsigned long XServer::openWindow(const QString& instance, const QString& wmClass, bool withPid)
{
    QStringList args {instance, wmClass};
    if (!withPid)
        args << QStringLiteral("--no-pid");
    return startTestWindow(args);
}

unsigned long XServer::openBar(const QRect& place)
{
    return startTestWindow({QStringLiteral("--bar"), QString::number(place.x()), QString::number(place.y()),
        QString::number(place.width()), QString::number(place.height())});
}

unsigned long XServer::startTestWindow(const QStringList& args)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->start(QStringLiteral(QM_TEST_X11_WINDOW), args);
    if (!process->waitForStarted(patientWaitMs))
        return 0;
    QElapsedTimer timer;
    timer.start();
    while (!process->canReadLine() && timer.elapsed() < startupTimeoutMs)
        process->waitForReadyRead(100);
    bool ok = false;
    const unsigned long window = process->readLine().trimmed().toULong(&ok);
    if (!ok) {
        qWarning("test window did not open: %s", process->readAllStandardError().constData());
        return 0;
    }
    m_windows.emplace_back(window, std::move(process));
    return window;
}

QStringList XServer::linesFrom(unsigned long window, const QByteArray& prefix, int waitMs)
{
    for (const auto& [id, process] : m_windows) {
        if (id != window)
            continue;
        // What the window printed so far (it prints each event at once).
        while (process->waitForReadyRead(waitMs)) { }
        for (const QByteArray& line : process->readAll().split('\n')) {
            if (!line.isEmpty())
                m_unread[window] << QString::fromLatin1(line);
        }
    }
    QStringList taken;
    QStringList& unread = m_unread[window];
    for (auto line = unread.begin(); line != unread.end();) {
        if (line->startsWith(QLatin1String(prefix))) {
            taken << line->mid(prefix.size());
            line = unread.erase(line);
        } else {
            ++line;
        }
    }
    return taken;
}

QStringList XServer::keysPressedIn(unsigned long window)
{
    return linesFrom(window, "key ", 100);
}

QList<QPoint> XServer::releasesOver(unsigned long bar)
{
    QList<QPoint> releases;
    for (const QString& line : linesFrom(bar, "release ", 0)) {
        const QStringList numbers = line.split(u' ');
        releases << QPoint(numbers.value(0).toInt(), numbers.value(1).toInt());
    }
    return releases;
}

bool XServer::raiseBar(unsigned long bar)
{
    for (const auto& [id, process] : m_windows) {
        if (id != bar)
            continue;
        process->write("raise\n");
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < patientWaitMs) {
            if (!linesFrom(bar, "raised", 50).isEmpty())
                return true;
        }
    }
    return false;
}

QString XServer::testWindowProcess(unsigned long window)
{
    for (const auto& [id, process] : m_windows) {
        if (id != window)
            continue;
        // Lets the process object learn of an end it has not read yet.
        process->waitForFinished(0);
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        QString state;
        if (process->state() != QProcess::NotRunning)
            state = QStringLiteral("runs");
        else if (process->exitStatus() == QProcess::CrashExit)
            state = QStringLiteral("ended by a signal");
        else
            state = QStringLiteral("ended with code %1").arg(process->exitCode());
        return said.isEmpty() ? state : state + QStringLiteral(" (\"%1\")").arg(said);
    }
    return QStringLiteral("no test window 0x%1").arg(window, 0, 16);
}

qint64 XServer::windowProcessId(unsigned long window) const
{
    for (const auto& [id, process] : m_windows)
        if (id == window)
            return process->processId();
    return 0;
}

namespace {

// How long keys wait for a window manager's handing over of the keyboard to
// end before they go anyway (a test may mean to type while nothing has it).
constexpr int keyboardHandOverMs = 10000;

bool sendsKeys(const QStringList& arguments)
{
    static const QStringList commands {
        QStringLiteral("key"), QStringLiteral("keydown"), QStringLiteral("keyup"), QStringLiteral("type")};
    return !arguments.isEmpty() && commands.contains(arguments.first());
}

// Whether the command ends activating a window and waiting until the
// window manager names it active (`windowactivate --sync`, with its window
// or after a search); the window is in `window` when named, else 0.
bool activatesInSync(const QStringList& arguments, unsigned long& window)
{
    const qsizetype at = arguments.lastIndexOf(QStringLiteral("windowactivate"));
    if (at < 0 || at + 1 >= arguments.size() || arguments[at + 1] != QLatin1String("--sync")
        || at + 3 < arguments.size())
        return false;
    window = at + 2 < arguments.size() ? arguments[at + 2].toULong() : 0;
    return at + 2 == arguments.size() || window != 0;
}

} // namespace

bool XServer::xdotool(const QStringList& arguments)
{
    if (sendsKeys(arguments) && windowManagerProcessId() != 0
        && !waitForKeyboardSettled(displayName(), keyboardHandOverMs))
        qWarning("the window manager and the X server still disagree where the keyboard is (%s); "
                 "the keys go where the server sends them",
            qPrintable(describeKeyboard(displayName())));
    // A key held down (keydown until keyup) repeats, as a person's does.
    const QString command = arguments.value(0);
    if (command == QLatin1String("keydown"))
        setKeyRepeat(displayName(), true);
    const bool ran = runTool(QStringLiteral("xdotool"), arguments, environment());
    if (command == QLatin1String("keyup"))
        setKeyRepeat(displayName(), false);
    if (!ran)
        return false;
    if (unsigned long window = 0; activatesInSync(arguments, window) && windowManagerProcessId() != 0) {
        // After a search the window is the one the manager now names active.
        // A manager handing the keyboard on to a dialog of the window may
        // name none for a moment.
        if (!window)
            qmtest::waitUntil([&] { return (window = activeWindow()) != 0; });
        // A dialog holding the window may take the keyboard as it comes.
        if (!window || !waitForKeyboardOnOrOnADialogOf(displayName(), window)) {
            qWarning("window 0x%lx is active but the keyboard never came to it (%s)", window,
                qPrintable(describeKeyboard(displayName())));
            return false;
        }
    }
    return true;
}

bool XServer::waitForKeyboardOn(unsigned long window, int timeoutMs) const
{
    return qmtest::waitForKeyboardOn(displayName(), window, timeoutMs);
}

QString XServer::outputOf(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(program, arguments);
    process.waitForFinished(patientWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

unsigned long XServer::activeWindow() const
{
    return qmtest::activeWindow(displayName());
}

QList<unsigned long> XServer::stacking() const
{
    return clientStacking(displayName());
}

QString XServer::windowState(unsigned long window) const
{
    const QList<QString> states = windowStates(displayName(), window);
    return states.isEmpty() ? QStringLiteral("_NET_WM_STATE: none")
                            : QStringLiteral("_NET_WM_STATE = ") + QStringList(states).join(QStringLiteral(", "));
}

FakeDesktopBus::FakeDesktopBus()
    : m_connectionName(QStringLiteral("qm-fake-desktop-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
{ }

FakeDesktopBus::~FakeDesktopBus()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    if (m_process) {
        // Closing its input ends the fake; dbus-run-session then stops the bus.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(3000))
            terminate(m_process.get());
    }
}

bool FakeDesktopBus::start(const QStringList& services)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->start(QStringLiteral("dbus-run-session"),
        QStringList {QStringLiteral("--"), QStringLiteral(QM_FAKE_DESKTOP_SERVICES)} + services);
    if (!m_process->waitForStarted(patientWaitMs))
        return false;
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    while (lines.size() < 2 && timer.elapsed() < startupTimeoutMs) {
        if (m_process->canReadLine())
            lines << QString::fromUtf8(m_process->readLine()).trimmed();
        else if (!m_process->waitForReadyRead(100) && m_process->state() == QProcess::NotRunning)
            return false;
    }
    if (lines.size() < 2 || lines[1] != QLatin1String("ready"))
        return false;
    m_address = lines[0];
    return connection().isConnected();
}

QDBusConnection FakeDesktopBus::connection() const
{
    return QDBusConnection::connectToBus(m_address, m_connectionName);
}

QVariant FakeDesktopBus::control(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.quellmarch.test.FakeDesktop"),
        QStringLiteral("/control"), QStringLiteral("com.quellmarch.test.FakeDesktop"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = connection().call(call, QDBus::Block, patientWaitMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QVariant(QStringLiteral("error: ") + reply.errorMessage());
    return reply.arguments().value(0);
}

} // namespace qmtest
