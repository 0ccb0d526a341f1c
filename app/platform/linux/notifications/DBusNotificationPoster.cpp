/*
 * Sends desktop notifications over D-Bus and finds out whether a service is there to show them. A
 * post joins a queue and asks for the daemon's capabilities; the reply decides how its body is
 * written, and the queue is then sent from the front as far as the answers reach. The queue lives
 * in a shared outbox that the callbacks hold, so replies can still be handled once the poster is
 * destroyed. Replies need a running event loop, except at the end, where finishPosting() settles
 * the open posts itself and blocks for a limited time.
 */
#include "app/platform/linux/notifications/DBusNotificationPoster.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QVariantMap>
#include <utility>

namespace platform {

namespace {
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

// These calls go to the bus itself, so asking about the notification service neither needs it
// running nor starts it.
QDBusMessage busDaemonCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
}

// Runs `then` with the finished call on the calling thread's event loop.
template<typename Then> void whenFinished(const QDBusPendingCall& call, Then then)
{
    // The watcher has no parent and is its own receiver, so it lives until the call finishes,
    // whatever becomes of the caller.
    auto* watcher = new QDBusPendingCallWatcher(call);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [then = std::move(then)](QDBusPendingCallWatcher* finished) {
            // Deletion waits for the event loop: the watcher is still emitting its signal, and
            // `then` reads it next.
            finished->deleteLater();
            then(*finished);
        });
}
} // namespace

// The outbox gets its own copy of the connection, so that posts can be sent without reaching back
// into the poster.
DBusNotificationPoster::DBusNotificationPoster(
    const QDBusConnection& sessionBus, QString applicationName, QString iconName)
    : m_bus(sessionBus)
    , m_outbox(
          std::make_shared<Outbox>(Outbox {sessionBus, std::move(applicationName), std::move(iconName), {}}))
{ }

// Makes up to two blocking calls to the bus. readAuthorizationState() asks the same two questions
// without waiting.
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

void DBusNotificationPoster::readAuthorizationState(std::function<void(NotificationAuthorizationState)> done)
{
    if (!m_bus.isConnected()) {
        // Without a bus the answer comes before this function returns; otherwise it comes from the
        // event loop.
        done(NotificationAuthorizationState::unavailable);
        return;
    }
    QDBusMessage hasOwner = busDaemonCall(QStringLiteral("NameHasOwner"));
    hasOwner << notificationsService;
    // The callbacks hold copies, not the poster: it may be gone by then.
    whenFinished(
        m_bus.asyncCall(hasOwner), [bus = m_bus, done = std::move(done)](const QDBusPendingCall& call) {
            const QDBusPendingReply<bool> owned = call;
            if (owned.isValid() && owned.value()) {
                done(NotificationAuthorizationState::authorized);
                return;
            }
            // Most notification daemons are started by the bus on first use.
            QDBusConnection connection = bus;
            whenFinished(connection.asyncCall(busDaemonCall(QStringLiteral("ListActivatableNames"))),
                [done](const QDBusPendingCall& listCall) {
                    const QDBusPendingReply<QStringList> names = listCall;
                    // An error reply to this second question counts as unavailable, while an error
                    // to the first only leads on to here.
                    done(names.isValid() && names.value().contains(notificationsService)
                            ? NotificationAuthorizationState::authorized
                            : NotificationAuthorizationState::unavailable);
                });
        });
}

QString DBusNotificationPoster::escapedMarkup(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    // One pass over the input never escapes its own output: "a<b & c" becomes "a&lt;b &amp; c".
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            escaped += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            escaped += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

void DBusNotificationPoster::post(const QString& title, const QString& body)
{
    if (!m_bus.isConnected())
        return;
    m_postedSinceFinish = true;
    auto post = std::make_shared<Post>(Post {title, body, std::nullopt});
    // The place in the queue is taken before the question goes out, so it depends on the order of
    // posting and not on the replies.
    m_outbox->waiting.push_back(post);
    QDBusMessage capabilities = QDBusMessage::createMethodCall(
        notificationsService, notificationsPath, notificationsService, QStringLiteral("GetCapabilities"));
    // Asked at every post: the daemon may have been replaced since the last one.
    whenFinished(m_bus.asyncCall(capabilities), [outbox = m_outbox, post](const QDBusPendingCall& call) {
        const QDBusPendingReply<QStringList> reply = call;
        // An error reply sets false, which means escape, and does not leave the value empty: an
        // empty value at the front would hold up every later post. If finishPosting() has already
        // sent this post, setting the value has no further effect.
        post->plainText = reply.isValid() && !reply.value().contains(QStringLiteral("body-markup"));
        sendReady(*outbox);
    });
}

void DBusNotificationPoster::finishPosting(int timeoutMs)
{
    if (!m_bus.isConnected())
        return;
    // With nothing posted since the last call there is nothing to push out, and the blocking call
    // is spared.
    if (!std::exchange(m_postedSinceFinish, false))
        return;
    for (const std::shared_ptr<Post>& post : m_outbox->waiting) {
        if (!post->plainText)
            post->plainText = false;
    }
    sendReady(*m_outbox);
    // The daemon answers calls in order, so its answer to this one means it
    // has read every Notify sent before.
    QDBusMessage ping = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
        QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    // Only the wait matters, so the reply is ignored; a daemon that does not answer costs at most
    // `timeoutMs`.
    m_bus.call(ping, QDBus::Block, timeoutMs);
}

void DBusNotificationPoster::sendReady(Outbox& outbox)
{
    // The test is whether the optional holds a value, not whether that value is true. With A and B
    // waiting and B answered first, the loop stops at A; A's reply then sends both.
    while (!outbox.waiting.empty() && outbox.waiting.front()->plainText) {
        const std::shared_ptr<Post> post = outbox.waiting.front();
        outbox.waiting.pop_front();
        QDBusMessage notify = QDBusMessage::createMethodCall(
            notificationsService, notificationsPath, notificationsService, QStringLiteral("Notify"));
        // The casts fix the D-Bus types of the arguments, which must match the method's signature.
        // Zero replaces no earlier notification, and -1 leaves the display time to the daemon.
        notify << outbox.applicationName << quint32(0) << outbox.iconName << post->title
               << (*post->plainText ? post->body : escapedMarkup(post->body)) << QStringList()
               << QVariantMap() << qint32(-1);
        // Fire and forget: a missing or failing daemon is not the app's
        // problem. Messages on one connection arrive in the order sent.
        outbox.bus.asyncCall(notify);
    }
}

} // namespace platform
