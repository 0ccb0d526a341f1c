/*
 * Works out the study time figure, the sentence after it and the progress towards the daily goal.
 * The figure and sentence come from already combined metrics, whereas the goal card goes through
 * the session records itself and adds up their time. Missing metrics give zero and a plain
 * sentence, and a goal that cannot be measured gives no card.
 */
#include "app/today/TodaySummary.h"

#include "app/accounting/SessionSnapshot.h"
#include "app/engine/summary/PersonalBests.h"
#include "app/format/VTFormat.h"
#include "app/model/StudySession.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace TodaySummary {

// Passive study counts as study time here, though summarySentence leaves it out of the scored
// time.
double studyTime(const std::optional<ReceiptMetrics>& metrics)
{
    return metrics ? metrics->focusedDuration + metrics->passiveStudyDuration : 0.0;
}

QString studyTimeText(const std::optional<ReceiptMetrics>& metrics)
{
    return VTFormat::minutesDuration(studyTime(metrics));
}

QString summarySentence(std::size_t n, const std::optional<ReceiptMetrics>& metrics)
{
    if (n == 0 || !metrics)
        return QStringLiteral("of study recorded today.");
    QString sentence
        = QStringLiteral("of study across ") + text::counted(static_cast<qint64>(n), u"session", u"sessions");
    const double f = metrics->focusedDuration;
    const double d = metrics->distractedDuration;
    // With less than a minute of focused and distracted time together, or no score, the sentence
    // ends after the session count.
    if (f + d < 60.0 || !metrics->focusScore)
        return sentence + QLatin1Char('.');
    const QString score = VTFormat::percentText(metrics->focusScore);
    const double base
        = f + d + metrics->neutralDuration + metrics->unclassifiedDuration + metrics->passiveStudyDuration;
    // Guards the division below; the negated form also takes a NaN base.
    if (!(base > 0.0))
        return sentence + QStringLiteral(" · ") + score + QStringLiteral(" focus.");
    // Example: 1200 s focused, 300 s distracted and 2250 s of other time give 1500 / 3750, or 40,
    // so the low-coverage form is used and names 25 minutes of score data. The test uses the
    // unrounded value, so 49.6 reads as 50% and is still low.
    double coverage = (f + d) / base * 100.0;
    if (coverage < 0.0)
        coverage = 0.0;
    if (coverage < 50.0) {
        return sentence + QStringLiteral(" · ") + score + QStringLiteral(" focus, based on ")
            + VTFormat::minutesDuration(f + d) + QStringLiteral(" of score data (")
            + QString::number(static_cast<qint64>(rounding::halfAwayFromZero(coverage)))
            + QStringLiteral("% coverage · Low coverage).");
    }
    return sentence + QStringLiteral(" · ") + score + QStringLiteral(" focus.");
}

QString DailyGoalCard::text() const
{
    if (reached)
        return QStringLiteral("Daily goal complete");
    return QStringLiteral("Daily goal · ") + QString::number(studiedMinutes) + QStringLiteral(" of ")
        + text::counted(goalMinutes, u"minute", u"minutes");
}

// Unlike text(), this keeps the numbers once the goal is reached, for example "75 of 60 minutes
// complete".
QString DailyGoalCard::accessibilityValue() const
{
    return QString::number(studiedMinutes) + QStringLiteral(" of ")
        + text::counted(goalMinutes, u"minute", u"minutes") + QStringLiteral(" complete");
}

std::optional<DailyGoalCard> dailyGoalCard(qint64 goalMinutes,
    const std::vector<std::shared_ptr<StudySession>>& sessions, Date now, const StudyCalendar& calendar)
{
    if (goalMinutes < 1)
        return std::nullopt;
    const auto day = calendar.dayInterval(now);
    if (!day)
        return std::nullopt;
    DailyGoalCard card;
    card.goalMinutes = goalMinutes;
    // Shared by all calls in the loop, so that a session listed twice adds its time once; a set
    // made inside the loop would forget the earlier ones.
    QSet<QUuid> counted;
    double studied = 0.0;
    for (const auto& session : sessions) {
        // Only sessions of today are read in full: the store may hold years.
        if (!session || !day->contains(session->startDate()))
            continue;
        // The running total goes in and the new total comes back, hence an assignment and not an
        // addition.
        studied = PersonalBests::addStudyTime(
            studied, SessionSnapshot::fromSession(*session), counted, *day, now);
    }
    const double goalSeconds = static_cast<double>(goalMinutes) * 60.0;
    card.studiedSeconds = studied;
    // Rounded down so the minutes never run ahead of the goal: at 3599 s of a 60 minute goal the
    // card says 59 and is not reached.
    card.studiedMinutes = static_cast<qint64>(std::floor(studied / 60.0));
    card.reached = goalSeconds > 0.0 && studied >= goalSeconds;
    // Progress stops at 1.0 while studiedMinutes goes on: 5400 s against 3600 s gives 1.0 and 90
    // minutes.
    card.progress = goalSeconds > 0.0 ? std::clamp(studied / goalSeconds, 0.0, 1.0) : 0.0;
    return card;
}

} // namespace TodaySummary
