#pragma once

#include "app/platform/interfaces/NotificationPosting.h"

#include <QDBusConnection>

namespace platform {

// org.freedesktop.Notifications on the session bus. Nothing here waits for
// the notification service: a daemon that is slow or never answers holds up
// no caller (each call times out on its own).
//
// A daemon that advertises "body-markup" reads the body as markup, so before
// each post the poster asks for the daemon's capabilities and then escapes
// "&", "<" and ">" of the body: a text typed by the user (a session subject)
// shows as typed and cannot bring in links or images. When the daemon does
// not say, the body is escaped too.
class DBusNotificationPoster final : public NotificationPosting
{
public:
    explicit DBusNotificationPoster(const QDBusConnection& sessionBus = QDBusConnection::sessionBus(),
        QString applicationName = QStringLiteral("Vantorelle"),
        QString iconName = QStringLiteral("com.quellmarch.Quellmarch"));

    NotificationAuthorizationState authorizationState() override;
    void readAuthorizationState(std::function<void(NotificationAuthorizationState)> done) override;
    void post(const QString& title, const QString& body) override;

    // The body with "&", "<" and ">" written as entities.
    static QString escapedMarkup(const QString& text);

private:
    QDBusConnection m_bus;
    QString m_applicationName;
    QString m_iconName;
};

} // namespace platform
