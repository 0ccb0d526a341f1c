/*
 * Converts notification authorization states to text and back, the reader trying each listed state
 * through the writer.
 */
#include "app/platform/interfaces/NotificationPosting.h"

namespace platform {

QString toRawValue(NotificationAuthorizationState state)
{
    switch (state) {
    case NotificationAuthorizationState::notDetermined:
        return QStringLiteral("notDetermined");
    case NotificationAuthorizationState::authorized:
        return QStringLiteral("authorized");
    case NotificationAuthorizationState::denied:
        return QStringLiteral("denied");
    case NotificationAuthorizationState::unavailable:
        return QStringLiteral("unavailable");
    }
    // Reached only by a value outside the four enumerators, such as a cast integer; the result is
    // a null string.
    return {};
}

std::optional<NotificationAuthorizationState> notificationAuthorizationStateFromRawValue(const QString& raw)
{
    // Case counts: "denied" fails twice, then matches the third state, while "Denied" falls
    // through to nothing.
    for (auto state :
        {NotificationAuthorizationState::notDetermined, NotificationAuthorizationState::authorized,
            NotificationAuthorizationState::denied, NotificationAuthorizationState::unavailable})
        if (toRawValue(state) == raw)
            return state;
    return std::nullopt;
}

} // namespace platform
