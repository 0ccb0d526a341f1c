/*
 * Runs the cheap refusals on session state first, then measures the run, then looks for labels
 * that already cover part of it. It changes nothing in the session, and each prompt it returns
 * carries a fresh id, so two calls with the same input give unequal prompts.
 */
#include "app/engine/passivestudy/NoInputPromptRule.h"

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/StudySession.h"

#include <algorithm>
#include <cmath>

namespace noInputPrompt {

std::optional<NoInputClassificationPrompt> promptFor(const StudySession& session, bool passiveStudyActive,
    const TrackingInstant& runStart, const TrackingInstant& now, double threshold)
{
    if (session.status() != StudySessionStatus::running)
        return std::nullopt;
    // Computer-based sessions never ask: there, time without input is simply inactive.
    const StudySessionMode mode = session.studyMode();
    if (mode != StudySessionMode::mixedStudy && mode != StudySessionMode::offlineBookStudy)
        return std::nullopt;
    if (TrackingCalculationVersion::resolve(session.calculationVersionStorage())
        != TrackingCalculationVersion(TrackingCalculationVersion::v3))
        return std::nullopt;
    if (passiveStudyActive)
        return std::nullopt;

    const double gap = now.monotonic - runStart.monotonic;
    // A gap equal to the threshold still asks.
    if (!std::isfinite(gap) || gap < 0 || threshold > gap)
        return std::nullopt;

    const Date start = runStart.wall;
    // Built from the monotonic gap, not from now.wall, so setting the wall clock during the run
    // does not alter its length.
    const Date end = start.addingSeconds(gap);
    for (const auto& row : session.confirmedNoInputIntervals()) {
        // Touching is not overlapping: for a run from 100 to 400, a label from 50 to 100 does not
        // block the prompt, one from 50 to 101 does.
        if (!row->supersededAt() && row->startDate() < end && row->endDate() > start)
            return std::nullopt; // already labelled
    }

    // A timer at 900 with a gap of 300 gives 600; a timer at 200 gives 0.
    return NoInputClassificationPrompt {
        .id = QUuid::createUuid(),
        .sessionID = session.id(),
        .startDate = start,
        .endDate = end,
        .timerDurationAtStartDate = std::max(0.0, session.timerDuration() - gap),
    };
}

} // namespace noInputPrompt
