/*
 * Copies what the timeline needs out of a StudySession into a plain value, which can then be
 * compared and computed from without the session.
 */
#include "app/visuals/AttentionTimelineInput.h"

#include "app/model/StudySession.h"

AttentionTimelineInput AttentionTimelineInput::of(const StudySession& session)
{
    AttentionTimelineInput input;
    const auto& segments = session.segments();
    input.segments.reserve(segments.size());
    for (const auto& segment : segments) {
        // Null entries are dropped, so indexes here may differ from the session's.
        if (segment)
            input.segments.push_back(TimelineSegment::of(*segment));
    }
    // An empty result makes pieces() fall back to the recorded segments.
    input.calculationVersion = TrackingCalculationVersion::resolve(session.calculationVersionStorage());
    input.timerDuration = session.timerDuration();
    input.sessionStart = session.startDate();
    input.sessionEnd = session.endDate();
    input.confirmedIntervals = session.confirmedStudyIntervals();
    return input;
}
