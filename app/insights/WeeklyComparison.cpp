/*
 * Subtracts the previous week's figures from the current week's, leaving the score difference out
 * unless both weeks have enough scored time.
 */
#include "app/insights/WeeklyComparison.h"

#include "app/insights/AnalyticsCalculator.h"
#include "app/insights/AnalyticsModels.h"

namespace {

// A week's score is comparable only when it rests on at least a minute of
// focused plus distracting time.
std::optional<double> comparableScore(const ReceiptMetrics& m)
{
    // 40 s focused and 15 s distracting make 55 s, too little for a score. The negated test also
    // turns away a NaN sum.
    if (!(m.focusedDuration + m.distractedDuration >= AnalyticsCalculator::minimumScoredDuration))
        return std::nullopt;
    return m.focusScore;
}

} // namespace

WeeklyComparison WeeklyComparison::between(const WeeklyAnalytics& current, const WeeklyAnalytics& previous)
{
    const ReceiptMetrics& c = current.metrics;
    const ReceiptMetrics& p = previous.metrics;
    WeeklyComparison result;
    result.studyTime
        = (c.focusedDuration + c.passiveStudyDuration) - (p.focusedDuration + p.passiveStudyDuration);
    result.focusedTime = c.focusedDuration - p.focusedDuration;
    const auto currentScore = comparableScore(c);
    const auto previousScore = comparableScore(p);
    if (currentScore && previousScore)
        result.focusScorePoints = *currentScore - *previousScore;
    // Going from 7 interruptions to 4 gives -3; the sign carries no judgement here, and whoever
    // shows it must know that fewer is better.
    result.interruptions = c.meaningfulInterruptions - p.meaningfulInterruptions;
    result.sessionsCompleted = current.completedSessionCount - previous.completedSessionCount;
    return result;
}
