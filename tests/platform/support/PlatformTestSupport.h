#pragma once

#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace qmtest {

// The first of `tools` that is not on PATH, or nothing when all are there.
std::optional<QString> missingTool(const QStringList& tools);

// Runs a program to completion; true when it exited with 0.
bool runTool(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment = {}, int timeoutMs = patientWaitMs);

// A stand-in for a desktop program (xdg-open, xdg-email) at `<folder>/<name>`:
// it writes its arguments, one a line, to `<name>.args` beside it, waits
// `delayMs` (a slow opener) and exits with `exitStatus`.
bool writeArgumentRecorder(const QString& folder, const QString& name, int exitStatus = 0, int delayMs = 0);

// The same stand-in, held running until releaseArgumentRecorder(): an opener
// that is still running when the test looks, however long a busy machine
// takes to get there.
bool writeHeldArgumentRecorder(const QString& folder, const QString& name, int exitStatus);
bool releaseArgumentRecorder(const QString& folder, const QString& name);
// The arguments the stand-in was last called with, waiting up to 3 s for
// the call; empty when it was not called.
QStringList recordedArguments(const QString& folder, const QString& name);

// A private X server (Xvfb on a free display number found with -displayfd),
// with openbox and test windows on demand. Everything it started is stopped
// when it is destroyed.
class XServer
{
public:
    XServer();
    ~XServer();

    // Without a number, Xvfb picks a free one (-displayfd).
    bool start(std::optional<int> displayNumber = std::nullopt);
    // The screen's size for the next start (800x600 unless set).
    void setScreenSize(int width, int height) { m_screen = {width, height}; }
    // A display number that is free now and away from the ones Xvfb picks.
    static int unusedDisplayNumber();
    void stop();
    bool isRunning() const;
    int displayNumber() const { return m_number; }
    QString displayName() const { return QStringLiteral(":%1").arg(m_number); }

    // The window managers a test can run: openbox, which frames and stacks
    // windows, and i3, which tiles them (dialogs float in a frame of its
    // own) and tells no frame before it draws it.
    enum class WindowManager {
        openbox,
        i3,
        // With its bar (i3bar, without a status line) along the bottom.
        i3WithBar,
    };
    // Starts the window manager and waits until it publishes
    // _NET_SUPPORTING_WM_CHECK and manages windows.
    bool startWindowManager(WindowManager which = WindowManager::openbox);
    void stopWindowManager();
    // The process id of the window manager started, 0 when none runs.
    qint64 windowManagerProcessId() const;

    // Opens a window with this WM_CLASS in a process of its own and returns
    // its id (0 on failure).
    unsigned long openWindow(const QString& instance, const QString& wmClass, bool withPid = true);
    // Process id of the window's owner process.
    qint64 windowProcessId(unsigned long window) const;
    // The keys pressed in a window opened with openWindow since the last
    // call, by their keysym names ("z", "Return"), in order.
    QStringList keysPressedIn(unsigned long window);
    // A panel's bar at `place`: drawn over the windows there, unmanaged, in
    // a process of its own; its id, 0 on failure.
    unsigned long openBar(const QRect& place);
    // Where the first button was let go over the bar since the last call.
    QList<QPoint> releasesOver(unsigned long bar);
    // Brings the bar over the windows come since; true once done.
    bool raiseBar(unsigned long bar);
    // Whether the process of a window opened with openWindow or openBar
    // still runs, or how it ended and what it said on its standard error,
    // for a failure's message.
    QString testWindowProcess(unsigned long window);

    // xdotool against this display. Keys (key, keydown, keyup, type) wait,
    // while a window manager runs, until it and the server agree where the
    // keyboard is; `windowactivate --sync <window>` returns true once the
    // keyboard is on that window (or on a dialog of it, which a program
    // hands it to), not only once the manager names it active.
    // A test that activates a window and types thus types into it.
    bool xdotool(const QStringList& arguments);
    // Waits until the keyboard is on `window`: the server's input focus is
    // in it and the window manager names it active (see KeyboardFocus.h).
    bool waitForKeyboardOn(unsigned long window, int timeoutMs = patientWaitMs) const;
    // What a tool run against this display printed, trimmed.
    QString outputOf(const QString& program, const QStringList& arguments) const;
    // The window that has the keyboard (_NET_ACTIVE_WINDOW), 0 when none.
    unsigned long activeWindow() const;
    // The managed windows from bottom to top (_NET_CLIENT_LIST_STACKING).
    QList<unsigned long> stacking() const;
    // The names in the window's _NET_WM_STATE, for a look with contains()
    // and a failure's message.
    QString windowState(unsigned long window) const;

    QProcessEnvironment environment() const;

private:
    bool startOnce(std::optional<int> displayNumber);
    bool waitForWindowManager(bool present, int timeoutMs);
    unsigned long startTestWindow(const QStringList& args);
    // The lines the test window printed starting with `prefix`, without it,
    // since they were last asked for; the others are kept for their askers.
    QStringList linesFrom(unsigned long window, const QByteArray& prefix, int waitMs);

    int m_number = -1;
    std::pair<int, int> m_screen {800, 600};
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    std::vector<std::pair<unsigned long, std::unique_ptr<QProcess>>> m_windows;
    QHash<unsigned long, QStringList> m_unread;
    qmtest::TemporaryFolder m_home;
};

// A private session bus from dbus-run-session with the fake desktop services
// (logind, ScreenSaver, notifications, Mutter idle monitor) on it.
class FakeDesktopBus
{
public:
    FakeDesktopBus();
    ~FakeDesktopBus();

    // `services` are the fake's switches ("--logind", "--notifications", ...);
    // empty means all of them.
    bool start(const QStringList& services = {});
    QDBusConnection connection() const;
    QString address() const { return m_address; }

    // Calls a method of the fake's control interface and returns the reply's
    // first argument.
    QVariant control(const QString& method, const QVariantList& arguments = {});

private:
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QString m_connectionName;
};

} // namespace qmtest
