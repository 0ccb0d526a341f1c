/*
 * Builds a small comparable value from the session's status, timer and live study state, and
 * renders it as clock text or as a spoken sentence. derive makes the value; clockText and
 * accessibilityDescription read it, the latter through spokenDuration. Both renderings cut the
 * time with wholeSeconds, so they agree on the minute and on the cap.
 */
#include "app/services/status/MenuBarStatus.h"

#include "common/values/TextMetrics.h"

#include <cmath>

namespace {

// 99 hours: the menu bar never shows more.
constexpr double maximumShownSeconds = 356400;

// Whole seconds of a finite, non-negative value, capped.
long long wholeSeconds(double seconds)
{
    // Truncates rather than rounds, so 59.9 stays 59. The cap comes before the cast because
    // converting a double too large for long long is undefined; callers have already turned away
    // NaN and negative values.
    return static_cast<long long>(std::trunc(std::min(seconds, maximumShownSeconds)));
}

QString twoDigits(long long value)
{
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

MenuBarStatus MenuBarStatus::derive(
    std::optional<StudySessionStatus> activeSessionStatus, double timerDuration, LiveStudyState liveState)
{
    // The timer value and study state passed in are dropped here, so two values without a session
    // compare equal.
    if (!activeSessionStatus)
        return MenuBarStatus {};
    MenuBarStatus status;
    status.activity
        = *activeSessionStatus == StudySessionStatus::paused ? Activity::paused : Activity::recording;
    status.elapsed = timerDuration;
    status.studyState = liveState;
    return status;
}

QString MenuBarStatus::accessibilityDescription() const
{
    switch (activity) {
    case Activity::idle:
        return QStringLiteral("Vantorelle. No session running.");
    case Activity::paused:
        return QStringLiteral("Vantorelle. Paused at ") + spokenDuration(elapsed) + QLatin1Char('.');
    case Activity::recording:
        if (studyState == LiveStudyState::passiveStudy)
            return QStringLiteral("Vantorelle. Recording, Studying away from computer, ")
                + spokenDuration(elapsed) + QLatin1Char('.');
        return QStringLiteral("Vantorelle. Recording, ") + spokenDuration(elapsed) + QLatin1Char('.');
    }
    return {};
}

QString MenuBarStatus::clockText() const
{
    if (!std::isfinite(elapsed) || elapsed < 0)
        return QStringLiteral("0:00");
    const long long t = wholeSeconds(elapsed);
    if (t < 3600)
        return QString::number(t / 60) + QLatin1Char(':') + twoDigits(t % 60);
    // 3725 seconds gives 3725 / 3600 = 1 and 125 / 60 = 2, shown as "1:02".
    return QString::number(t / 3600) + QLatin1Char(':') + twoDigits((t % 3600) / 60);
}

QString MenuBarStatus::spokenDuration(double seconds)
{
    // Zero counts as nothing recorded, while 0.5 passes, truncates to 0 and reads "under a
    // minute".
    if (!std::isfinite(seconds) || !(seconds > 0))
        return QStringLiteral("no time recorded");
    const long long t = wholeSeconds(seconds);
    const long long r = t % 3600;
    const long long m = r / 60;
    if (t < 3600) {
        if (r < 60)
            return QStringLiteral("under a minute");
        return text::counted(m, u"minute", u"minutes");
    }
    return text::counted(t / 3600, u"hour", u"hours") + QLatin1Char(' ')
        + text::counted(m, u"minute", u"minutes");
}
