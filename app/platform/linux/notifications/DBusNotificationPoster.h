#pragma once

#include "app/platform/interfaces/NotificationPosting.h"

#include <QDBusConnection>

namespace platform {

// org.freedesktop.Notifications on the session bus.
class DBusNotificationPoster final : public NotificationPosting
{
public:
    explicit DBusNotificationPoster(const QDBusConnection& sessionBus = QDBusConnection::sessionBus(),
        QString applicationName = QStringLiteral("Vantorelle"),
        QString iconName = QStringLiteral("com.quellmarch.Quellmarch"));

    NotificationAuthorizationState authorizationState() override;
    void post(const QString& title, const QString& body) override;

private:
    QDBusConnection m_bus;
    QString m_applicationName;
    QString m_iconName;
};

} // namespace platform
