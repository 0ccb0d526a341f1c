#pragma once

#include "common/RawText.h"

#include <QString>
#include <functional>

namespace platform {

// Whether the app's notifications can be shown. The raw values are the case names.
enum class NotificationAuthorizationState { notDetermined, authorized, denied, unavailable };

} // namespace platform

template<> struct RawValueTraits<platform::NotificationAuthorizationState>
{
    using E = platform::NotificationAuthorizationState;
    static constexpr std::array cases {E::notDetermined, E::authorized, E::denied, E::unavailable};
    static constexpr std::array<std::string_view, 4> rawValues {
        "notDetermined", "authorized", "denied", "unavailable"};
};

namespace platform {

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
    // Before the process exits: hands every notification posted so far to the
    // notification service, waiting at most `timeoutMs` for it. Posting
    // itself never waits, so a notification posted just before quitting
    // would otherwise be lost with the process.
    virtual void finishPosting(int timeoutMs) { Q_UNUSED(timeoutMs); }
};

} // namespace platform
