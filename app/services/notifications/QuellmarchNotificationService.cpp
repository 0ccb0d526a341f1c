/*
 * Reads the notification permission through the poster, publishes changes to it and posts the two
 * notifications. Permission answers arrive through callbacks, and a request is built on a refresh:
 * it looks at the stored state only after the refresh has set it. Posting does not consult that
 * state.
 */
#include "app/services/notifications/QuellmarchNotificationService.h"

#include "app/preferences/NotificationTexts.h"

#include <QPointer>

QuellmarchNotificationService::QuellmarchNotificationService(
    platform::NotificationPosting& poster, QObject* parent)
    : QObject(parent)
    , m_poster(poster)
{ }

QuellmarchNotificationService::~QuellmarchNotificationService() = default;

void QuellmarchNotificationService::setAuthorizationState(NotificationAuthorizationState state)
{
    if (m_authorizationState == state)
        return;
    m_authorizationState = state;
    emit authorizationStateChanged(state);
}

void QuellmarchNotificationService::refreshAuthorization(std::function<void()> done)
{
    m_poster.readAuthorizationState(
        [service = QPointer(this), done = std::move(done)](NotificationAuthorizationState state) {
            if (!service)
                return;
            // The state is stored and announced before done runs, so done can read the new value
            // from authorizationState().
            service->setAuthorizationState(state);
            if (done)
                done();
        });
}

void QuellmarchNotificationService::requestAuthorization(std::function<void(bool authorized)> done)
{
    // The plain this relies on refreshAuthorization() running its callback only while the service
    // still exists.
    refreshAuthorization([this, done = std::move(done)] {
        switch (m_authorizationState) {
        case NotificationAuthorizationState::authorized:
            // Unlike in refreshAuthorization(), done must hold a function: calling an empty
            // std::function throws.
            done(true);
            return;
        case NotificationAuthorizationState::denied:
        case NotificationAuthorizationState::unavailable:
            done(false);
            return;
        case NotificationAuthorizationState::notDetermined:
            // Nothing here asks the user; read the state once more.
            refreshAuthorization(
                [this, done] { done(m_authorizationState == NotificationAuthorizationState::authorized); });
            return;
        }
    });
}

void QuellmarchNotificationService::notifySessionComplete(
    const std::optional<QString>& subject, bool includeSubject)
{
    // An absent subject and an empty one reach sessionCompleteBody() as the same text.
    m_poster.post(NotificationTexts::title(),
        NotificationTexts::sessionCompleteBody(subject.value_or(QString()), includeSubject));
}

void QuellmarchNotificationService::notifyLongSleepPause()
{
    m_poster.post(NotificationTexts::title(), NotificationTexts::longSleepPauseBody());
}

bool QuellmarchNotificationService::openNotificationSettings()
{
    return false;
}
