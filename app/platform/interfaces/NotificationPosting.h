#pragma once

#include <QString>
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
    // Shows a notification at once; failures are not reported.
    virtual void post(const QString& title, const QString& body) = 0;
};

} // namespace platform
