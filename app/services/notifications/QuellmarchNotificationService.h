#pragma once

#include "app/platform/interfaces/NotificationPosting.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

using NotificationAuthorizationState = platform::NotificationAuthorizationState;

// Whether the app's notifications can be shown, and the two notifications
// the app posts (a session completed; a session paused after a long sleep).
// There is no per-app permission here: a notification service on the bus
// means authorized, none means unavailable, so nothing ever prompts. The
// permission is read without waiting on the bus, so a slow or silent
// notification daemon holds up no screen. Every post is a notification of
// its own. The poster must outlive the service.
class QuellmarchNotificationService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(NotificationAuthorizationState authorizationState READ authorizationState NOTIFY
            authorizationStateChanged)
public:
    explicit QuellmarchNotificationService(platform::NotificationPosting& poster, QObject* parent = nullptr);
    ~QuellmarchNotificationService() override;

    // notDetermined until the first refresh has its answer.
    NotificationAuthorizationState authorizationState() const { return m_authorizationState; }

    // Sets authorizationState from the system; `done` runs on the main thread
    // once it is set (not at all when the service is gone by then).
    void refreshAuthorization(std::function<void()> done = {});
    // Refreshes, then answers whether notifications are authorized. Denied
    // or unavailable answers false without asking anyone.
    void requestAuthorization(std::function<void(bool authorized)> done);

    // "Vantorelle" / "Your <subject> Vantorelle session is complete." (or
    // without the subject). Checks neither the permission nor a preference:
    // the session manager decides whether to post.
    void notifySessionComplete(const std::optional<QString>& subject, bool includeSubject);
    // "Vantorelle" / "Vantorelle paused your session after a long computer sleep."
    void notifyLongSleepPause();
    // There is no notification settings pane to link to here: always false.
    bool openNotificationSettings();

signals:
    void authorizationStateChanged(NotificationAuthorizationState state);

private:
    void setAuthorizationState(NotificationAuthorizationState state);

    platform::NotificationPosting& m_poster;
    NotificationAuthorizationState m_authorizationState = NotificationAuthorizationState::notDetermined;
};
