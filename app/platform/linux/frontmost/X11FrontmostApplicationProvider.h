#pragma once

#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"

#include <QThread>
#include <memory>

namespace platform {

class X11Connection;

namespace frontmost {
class ActiveWindowWatcher;
struct Mailbox;
} // namespace frontmost

// Follows the root window's _NET_ACTIVE_WINDOW through PropertyNotify events
// (no polling) and resolves the active window's owner with
// ApplicationResolver. Available while connected to a window manager that
// lists _NET_ACTIVE_WINDOW in _NET_SUPPORTED and whose
// _NET_SUPPORTING_WM_CHECK window exists; it notices the manager leaving or
// arriving and the X server going away and coming back.
//
// The watching runs on a thread of its own with its own connection to the
// display named by `connection`: a switch of windows is a burst of property
// changes from the window manager and a round trip or three to read the new
// window, each a wake-up of whichever thread does it. What it saw is handed
// to this object's thread with the time it happened, at the next
// deliverPendingChanges() (the session's tick) when one is due within the
// second, otherwise at once.
//
// In a Wayland session the X server only sees Xwayland clients: focus moving
// to a native window shows up as no active window at all, so the time would
// stay with the last X application. There the provider is never available.
class X11FrontmostApplicationProvider final : public FrontmostApplicationProviding
{
    Q_OBJECT
public:
    X11FrontmostApplicationProvider(
        X11Connection& connection, ApplicationResolver& resolver, QObject* parent = nullptr);
    X11FrontmostApplicationProvider(
        X11Connection& connection, ApplicationResolver& resolver, bool wayland, QObject* parent = nullptr);
    ~X11FrontmostApplicationProvider() override;

    bool isAvailable() const override { return m_available; }
    std::optional<FrontmostApplication> frontmostApplication() const override { return m_current; }
    void deliverPendingChanges() override;
    double secondsSinceLatestChange() const override { return m_lateBy; }

    // The active window id (0 when none), for tests and diagnostics.
    unsigned long activeWindow() const { return m_activeWindow; }
    // How many requests the watcher has sent to the X server (tests).
    unsigned long requestsSent() const;
    // How often changes were delivered because no beat came in time, rather
    // than at once or with a beat (tests).
    unsigned long overdueDeliveries() const;
    // The installed applications changed: the window in front is resolved
    // again, and told as a change when it now names another application
    // (a program whose desktop entry just came gets its name and id).
    void resolveAgain();

signals:
    // The root window's _NET_WORKAREA changed (the watcher sees every root
    // property change anyway).
    void workAreaChanged();

private:
    void deliver();

    ApplicationResolver& m_resolver;
    std::shared_ptr<frontmost::Mailbox> m_mailbox;
    frontmost::ActiveWindowWatcher* m_watcher = nullptr;
    QThread m_thread;
    bool m_available = false;
    unsigned long m_activeWindow = 0;
    double m_lateBy = 0.0;
    // When the active window became none (CLOCK_BOOTTIME seconds).
    std::optional<double> m_noWindowSince;
    std::optional<FrontmostApplication> m_current;
    // What m_current was resolved from.
    std::optional<WindowFacts> m_currentFacts;
    std::optional<FrontmostApplication> m_lastAnnounced;
};

} // namespace platform
