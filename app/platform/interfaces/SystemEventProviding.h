#pragma once

#include <QObject>
#include <QString>

namespace platform {

// The nine system events the session engine follows, each delivered on the
// main thread. Sleep of the machine, of the screens and a switch away from
// the user session are separate signals (the engine treats them as one sleep
// event), as are their counterparts.
class SystemEventProviding : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // While wanted, the source holds a "delay" sleep inhibitor so that the
    // handlers of willSleep() finish (the last save) before the machine
    // suspends; the inhibitor is let go right after willSleep() returns and
    // taken again on wake.
    virtual void setSleepDelayWanted(bool wanted) = 0;
    virtual bool isSleepDelayHeld() const = 0;

signals:
    // Another application came to the front. `name` is "Unknown application"
    // when nothing names it; `bundleIdentifier` may be empty.
    void applicationActivated(const QString& name, const QString& bundleIdentifier);
    void willSleep();
    void didWake();
    void screensDidSleep();
    void sessionDidResignActive();
    void screensDidWake();
    void sessionDidBecomeActive();
    // The app itself lost focus.
    void applicationDidResignActive();
    // The app is quitting (also after SIGTERM, SIGINT or SIGHUP).
    void willTerminate();
};

} // namespace platform
