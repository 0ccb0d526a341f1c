#pragma once

#include "app/platform/interfaces/NotificationPosting.h"

#include <QDBusConnection>
#include <deque>
#include <memory>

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
//
// Posts go out one at a time in the order they were made: the next one asks
// for the capabilities only once the previous Notify is on its way, so two
// replies finishing in another order cannot swap two notifications.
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
    // Shared with the calls in flight, which may finish after the poster is gone.
    struct Outbox
    {
        QDBusConnection bus;
        QString applicationName;
        QString iconName;
        std::deque<std::pair<QString, QString>> waiting; // title, body
        bool sending = false;
    };
    static void sendNext(const std::shared_ptr<Outbox>& outbox);

    QDBusConnection m_bus;
    std::shared_ptr<Outbox> m_outbox;
};

} // namespace platform
