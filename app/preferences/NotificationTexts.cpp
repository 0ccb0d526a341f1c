/*
 * Supplies the fixed English wording for session messages, with the subject worked in only on
 * request.
 */
#include "app/preferences/NotificationTexts.h"

#include "common/values/TextMetrics.h"

namespace NotificationTexts {

QString title()
{
    return QStringLiteral("Vantorelle");
}

QString sessionCompleteBody(const QString& subject, bool includeSubject)
{
    // An empty subject takes the plain sentence even when asked for, which avoids a gap after
    // "Your".
    if (includeSubject && !subject.isEmpty())
        return QStringLiteral("Your ") + text::isolated(subject)
            + QStringLiteral(" Vantorelle session is complete.");
    return QStringLiteral("Your Vantorelle session is complete.");
}

QString longSleepPauseBody()
{
    return QStringLiteral("Vantorelle paused your session after a long computer sleep.");
}

QString noServiceExplanation()
{
    return QStringLiteral("Sessions still end on time; no message appears when one finishes.");
}

} // namespace NotificationTexts
