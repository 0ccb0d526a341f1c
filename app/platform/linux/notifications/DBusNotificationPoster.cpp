#include "app/platform/linux/notifications/DBusNotificationPoster.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace platform {

namespace {
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
}

DBusNotificationPoster::DBusNotificationPoster(
    const QDBusConnection& sessionBus, QString applicationName, QString iconName)
    : m_bus(sessionBus)
    , m_applicationName(std::move(applicationName))
    , m_iconName(std::move(iconName))
{ }

NotificationAuthorizationState DBusNotificationPoster::authorizationState()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return NotificationAuthorizationState::unavailable;
    QDBusConnectionInterface* bus = m_bus.interface();
    const QDBusReply<bool> owned = bus->isServiceRegistered(notificationsService);
    if (owned.isValid() && owned.value())
        return NotificationAuthorizationState::authorized;
    // Most notification daemons are started by the bus on first use.
    const QDBusReply<QStringList> activatable = bus->activatableServiceNames();
    if (activatable.isValid() && activatable.value().contains(notificationsService))
        return NotificationAuthorizationState::authorized;
    return NotificationAuthorizationState::unavailable;
}

void DBusNotificationPoster::post(const QString& title, const QString& body)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage notify = QDBusMessage::createMethodCall(
        notificationsService, QStringLiteral("/org/freedesktop/Notifications"), notificationsService, QStringLiteral("Notify"));
    notify << m_applicationName << quint32(0) << m_iconName << title << body << QStringList() << QVariantMap()
           << qint32(-1);
    // Fire and forget: a missing or failing daemon is not the app's problem.
    m_bus.asyncCall(notify);
}

} // namespace platform
