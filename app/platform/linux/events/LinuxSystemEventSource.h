#pragma once

#include "app/platform/interfaces/SystemEventProviding.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>
#include <optional>

namespace platform {

class FrontmostApplicationProviding;
struct FrontmostApplication;

struct LinuxSystemEventSourceOptions
{
    // Where logind lives (the system bus in a real session).
    QDBusConnection logindBus = QDBusConnection::systemBus();
    // Where the ScreenSaver service lives.
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    // Turn SIGTERM, SIGINT and SIGHUP into an orderly QCoreApplication::exit(0).
    bool handleTerminationSignals = true;
};

// The system events of a Linux desktop:
// - applicationActivated from the frontmost-application provider;
// - willSleep/didWake from logind's PrepareForSleep, with a delay inhibitor
//   held while wanted;
// - sessionDidResignActive/sessionDidBecomeActive from the logind session's
//   Active property (a switch to another user or VT);
// - screensDidSleep/screensDidWake from the ScreenSaver's ActiveChanged and
//   the session's Lock/Unlock, each announced once per change;
// - applicationDidResignActive from the GUI application's state;
// - willTerminate from aboutToQuit, which SIGTERM, SIGINT and SIGHUP lead to.
class LinuxSystemEventSource final : public SystemEventProviding
{
    Q_OBJECT
public:
    explicit LinuxSystemEventSource(FrontmostApplicationProviding* frontmost,
        LinuxSystemEventSourceOptions options = {}, QObject* parent = nullptr);
    ~LinuxSystemEventSource() override;

    void setSleepDelayWanted(bool wanted) override;
    bool isSleepDelayHeld() const override { return m_inhibitor.isValid(); }

    // The logind session followed, empty until found.
    QString sessionObjectPath() const { return m_sessionPath; }

signals:
    // The session object was found and its signals are connected (tests wait on it).
    void sessionResolved(const QString& path);

private slots:
    void onPrepareForSleep(bool start);
    void onSessionPropertiesChanged(
        const QString& interface, const QVariantMap& changed, const QStringList& invalidated);
    void onSessionLock();
    void onSessionUnlock();
    void onScreenSaverActiveChanged(bool active);

private:
    void resolveSession();
    void followSession(const QString& path);
    void fetchSessionActive();
    void setSessionActive(bool active);
    void setScreensAsleep(bool asleep);
    void takeInhibitor();
    void releaseInhibitor();
    void onApplicationState(int state);

    LinuxSystemEventSourceOptions m_options;
    QString m_sessionPath;
    std::optional<bool> m_sessionActive;
    bool m_screensAsleep = false;
    bool m_delayWanted = false;
    bool m_inhibitorPending = false;
    bool m_asleep = false;
    QDBusUnixFileDescriptor m_inhibitor;
    int m_applicationState = -1;
    bool m_terminated = false;
};

} // namespace platform
