#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace platform {

// Whether the app's notifications can be shown. The raw values are the case names.
enum class NotificationAuthorizationState { notDetermined, authorized, denied, unavailable };

QString toRawValue(NotificationAuthorizationState state);
std::optional<NotificationAuthorizationState> notificationAuthorizationStateFromRawValue(const QString& raw);

// Immediate desktop notifications.
class NotificationPosting
{
public:
    virtual ~NotificationPosting() = default;
    // On Linux there is no per-app permission: authorized when a notification
    // service is on the bus (running or startable), else unavailable.
    virtual NotificationAuthorizationState authorizationState() = 0;
    // The same answer without waiting for it: `done` runs on the calling
    // (main) thread once the answer is there, which may be before this
    // returns. The default asks authorizationState().
    virtual void readAuthorizationState(std::function<void(NotificationAuthorizationState)> done)
    {
        done(authorizationState());
    }
    // Shows a notification at once, title and body as plain text (shown as
    // typed); failures are not reported.
    virtual void post(const QString& title, const QString& body) = 0;
};

} // namespace platform
