#pragma once

#include "app/platform/interfaces/IdleTimeProviding.h"

#include <QDBusConnection>

namespace platform {

// The desktop's own idle query over the session bus, for Wayland sessions
// where X11 only sees Xwayland clients: GNOME's Mutter idle monitor
// (org.gnome.Mutter.IdleMonitor.GetIdletime) first, then
// org.freedesktop.ScreenSaver.GetSessionIdleTime; both answer in
// milliseconds. Whichever answers first is kept; an error or a missing service
// gives nothing, never 0.
class DBusIdleTimeProvider final : public IdleTimeProviding
{
public:
    explicit DBusIdleTimeProvider(
        const QDBusConnection& sessionBus = QDBusConnection::sessionBus(), int timeoutMs = 250);

    std::optional<double> secondsSinceLastInput() override;
    // Without a call over the bus while the last reading rules out reaching
    // `limit`.
    std::optional<double> secondsSinceLastInputUpTo(double limit) override;

private:
    enum class Source { unknown, mutter, screenSaver };
    std::optional<double> ask();
    std::optional<double> query(Source source);

    QDBusConnection m_bus;
    int m_timeoutMs;
    Source m_source = Source::unknown;
    IdleTimeBound m_bound;
};

} // namespace platform
