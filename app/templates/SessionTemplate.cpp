/*
 * Derives a template's timing mode, planned length and spoken summary from its stored fields. The
 * planned length and the summary both go through timingMode, so they agree on how an unknown
 * stored text is read.
 */
#include "app/templates/SessionTemplate.h"

#include "app/format/VTFormat.h"
#include "common/values/TextMetrics.h"

SessionTimingMode SessionTemplate::timingMode() const
{
    if (timingModeStorage && *timingModeStorage == toRawValue(SessionTimingMode::openEnded))
        return SessionTimingMode::openEnded;
    return SessionTimingMode::timer;
}

void SessionTemplate::setTimingMode(SessionTimingMode mode)
{
    // Choosing timer also drops an unknown text that was stored before.
    if (mode == SessionTimingMode::openEnded)
        timingModeStorage = toRawValue(SessionTimingMode::openEnded);
    else
        timingModeStorage.reset();
}

std::optional<double> SessionTemplate::effectivePlannedDuration() const
{
    if (timingMode() == SessionTimingMode::openEnded)
        return std::nullopt;
    return duration;
}

QString SessionTemplate::accessibilitySummary() const
{
    // An open-ended template with 1500 stored seconds gives nothing here and so is read as
    // "Open-ended".
    const auto planned = effectivePlannedDuration();
    const QString timing = planned ? VTFormat::compactDuration(*planned) : QStringLiteral("Open-ended");
    const QString goal
        = defaultGoal.isEmpty() ? QStringLiteral("Goal added before starting") : text::isolated(defaultGoal);
    const QString separator = QStringLiteral(", ");
    return text::isolated(name) + separator + text::isolated(subject) + separator + timing + separator + goal;
}
