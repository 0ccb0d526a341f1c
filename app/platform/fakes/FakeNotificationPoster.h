/*
 * Collects notifications in a list, in the order posted, beside an authorization state set by
 * hand.
 */
#pragma once

#include "app/platform/interfaces/NotificationPosting.h"

#include <QList>

namespace platform {

// Records what was posted.
class FakeNotificationPoster final : public NotificationPosting
{
public:
    struct Posted
    {
        QString title;
        QString body;
    };

    NotificationAuthorizationState authorizationState() override { return m_state; }
    // The authorization state is not consulted, so a post is recorded whatever it says.
    void post(const QString& title, const QString& body) override { m_posted.append({title, body}); }

    void setAuthorizationState(NotificationAuthorizationState state) { m_state = state; }
    const QList<Posted>& posted() const { return m_posted; }
    // Empties the list only; the authorization state stays.
    void clear() { m_posted.clear(); }

private:
    NotificationAuthorizationState m_state = NotificationAuthorizationState::authorized;
    QList<Posted> m_posted;
};

} // namespace platform
