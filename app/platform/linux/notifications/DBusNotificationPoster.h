#pragma once

#include "app/platform/interfaces/NotificationPosting.h"

#include <QDBusConnection>
#include <deque>
#include <memory>
#include <optional>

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
// Notifications reach the daemon in the order they were posted: each post
// asks for the capabilities at once, but its Notify waits until every earlier
// post has sent its own, so two replies finishing in another order cannot
// swap two notifications.
class DBusNotificationPoster final : public NotificationPosting
{
public:
    explicit DBusNotificationPoster(const QDBusConnection& sessionBus = QDBusConnection::sessionBus(),
        QString applicationName = QStringLiteral("Vantorelle"),
        QString iconName = QStringLiteral("com.quellmarch.Quellmarch"));

    NotificationAuthorizationState authorizationState() override;
    void readAuthorizationState(std::function<void(NotificationAuthorizationState)> done) override;
    void post(const QString& title, const QString& body) override;
    // Posts still waiting for the daemon's capabilities are sent with their
    // body escaped (as when the daemon does not say), then one blocking call
    // makes sure the connection has written every Notify before it returns.
    void finishPosting(int timeoutMs) override;

    // The body with "&", "<" and ">" written as entities.
    static QString escapedMarkup(const QString& text);

private:
    // Shared with the calls in flight, which may finish after the poster is gone.
    struct Post
    {
        QString title;
        QString body;
        std::optional<bool> plainText; // known once the capabilities are in
    };
    struct Outbox
    {
        QDBusConnection bus;
        QString applicationName;
        QString iconName;
        std::deque<std::shared_ptr<Post>> waiting; // in the order posted
    };
    // Sends every post at the head of the line whose capabilities are known.
    static void sendReady(Outbox& outbox);

    QDBusConnection m_bus;
    std::shared_ptr<Outbox> m_outbox;
    bool m_postedSinceFinish = false;
};

} // namespace platform
