#pragma once

#include <QString>

// The texts of the app's own desktop notifications. The notification service
// posts them; keeping them here lets the session engine's tests check them
// without a notification server.
namespace NotificationTexts {

// "Vantorelle", the title of every notification.
QString title();

// "Your <subject> Vantorelle session is complete." when the subject is to be
// shown and is not empty, else "Your Vantorelle session is complete.".
QString sessionCompleteBody(const QString& subject, bool includeSubject);

// "Vantorelle paused your session after a long computer sleep."
QString longSleepPauseBody();

// What it means that no notification service answers on the bus, said
// where the settings and the setup assistant show that state.
QString noServiceExplanation();

} // namespace NotificationTexts
