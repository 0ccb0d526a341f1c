#pragma once

#include "app/platform/interfaces/FrontmostApplicationProviding.h"
#include "app/platform/linux/frontmost/ApplicationResolver.h"

#include <QHash>

union _XEvent;

namespace platform {

class X11Connection;

// Follows the root window's _NET_ACTIVE_WINDOW through PropertyNotify events
// on the shared connection (no polling) and resolves the active window's
// owner with ApplicationResolver. Available while connected to a window
// manager that lists _NET_ACTIVE_WINDOW in _NET_SUPPORTED and whose
// _NET_SUPPORTING_WM_CHECK window exists; it notices the manager leaving or
// arriving and the X server going away and coming back.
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

    bool isAvailable() const override { return m_available; }
    std::optional<FrontmostApplication> frontmostApplication() const override { return m_current; }

    // The active window id (0 when none), for tests and diagnostics.
    unsigned long activeWindow() const { return m_activeWindow; }

private:
    void onConnected();
    void onDisconnected();
    void onEvent(const _XEvent* event);
    void refreshAvailability();
    void refreshActiveWindow();
    void setAvailable(bool available);

    X11Connection& m_connection;
    ApplicationResolver& m_resolver;
    bool m_wayland = false;
    bool m_available = false;
    unsigned long m_wmCheckWindow = 0;
    unsigned long m_activeWindow = 0;
    std::optional<FrontmostApplication> m_current;
    std::optional<FrontmostApplication> m_lastAnnounced;
    // The facts read of windows that were active, while the manager keeps
    // _NET_CLIENT_LIST: a window's class and process are set before it is
    // mapped, and its id can only be taken again after it left that list,
    // which clears them. Each read is a round trip, a wake-up of the app.
    bool m_clientListKept = false;
    QHash<unsigned long, WindowFacts> m_factsOfWindow;
};

} // namespace platform
