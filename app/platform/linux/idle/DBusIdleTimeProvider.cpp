/*
 * Turns a blocking D-Bus call into an idle time in seconds. A reading runs from
 * secondsSinceLastInput through ask, which picks the service, to query, which makes the call and
 * converts the reply. Each outcome, empty ones included, is noted in m_bound, which
 * secondsSinceLastInputUpTo consults before it falls back to a new reading.
 */
#include "app/platform/linux/idle/DBusIdleTimeProvider.h"

#include "app/platform/system/SystemMonotonicTimeProvider.h"

#include <QDBusMessage>
#include <QVariant>

namespace platform {

DBusIdleTimeProvider::DBusIdleTimeProvider(const QDBusConnection& sessionBus, int timeoutMs)
    : m_bus(sessionBus)
    , m_timeoutMs(timeoutMs)
{ }

std::optional<double> DBusIdleTimeProvider::query(Source source)
{
    QDBusMessage call;
    if (source == Source::mutter) {
        call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Mutter.IdleMonitor"),
            QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
            QStringLiteral("org.gnome.Mutter.IdleMonitor"), QStringLiteral("GetIdletime"));
    } else {
        call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("/org/freedesktop/ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver"),
            QStringLiteral("GetSessionIdleTime"));
    }
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, m_timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    // Integer replies of 32 or 64 bits both convert here; 1500 comes out as 1.5 seconds.
    const qulonglong ms = reply.arguments().first().toULongLong(&ok);
    if (!ok)
        return std::nullopt;
    return double(ms) / 1000.0;
}

std::optional<double> DBusIdleTimeProvider::secondsSinceLastInputUpTo(double limit)
{
    if (const auto bound = m_bound.below(limit, SystemMonotonicTimeProvider::bootTimeNow()))
        return bound;
    return secondsSinceLastInput();
}

std::optional<double> DBusIdleTimeProvider::secondsSinceLastInput()
{
    // Read before the call, which can block, so the reading is not dated later than its request.
    const double askedAt = SystemMonotonicTimeProvider::bootTimeNow();
    const std::optional<double> idle = ask();
    m_bound.note(idle, askedAt);
    return idle;
}

std::optional<double> DBusIdleTimeProvider::ask()
{
    if (!m_bus.isConnected())
        return std::nullopt;
    // A remembered source that fails is tried again by the loop below, so one reading can block
    // for about three timeouts, 750 ms at the default 250.
    if (m_source != Source::unknown) {
        if (auto value = query(m_source))
            return value;
        m_source = Source::unknown; // the service went away; look again
    }
    for (Source source : {Source::mutter, Source::screenSaver}) {
        if (auto value = query(source)) {
            m_source = source;
            return value;
        }
    }
    return std::nullopt;
}

} // namespace platform
