#pragma once

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/visuals/TimelineSegment.h"
#include "common/values/Date.h"

#include <optional>
#include <vector>

class StudySession;

// The session snapshot an attention timeline is drawn from. Every screen
// passes the same values of a stored or running session (see of()): with
// both a calculation version and a timer duration the timeline shows the
// session's effective timeline, otherwise its segments as recorded.
struct AttentionTimelineInput
{
    // In the order the session holds them.
    std::vector<TimelineSegment> segments;
    std::optional<TrackingCalculationVersion> calculationVersion;
    std::optional<double> timerDuration;
    std::optional<Date> sessionStart;
    std::optional<Date> sessionEnd;
    // Handed on unchanged to the tracking calculation.
    std::vector<ConfirmedStudyInterval> confirmedIntervals;

    // What every screen passes for a session: its segments, its stored
    // version as resolved (none stored is version 1, an unrecognised one
    // gives none), its timer duration, start and end, and its active
    // no-input labels. Main thread: reads the session's records.
    static AttentionTimelineInput of(const StudySession& session);

    friend bool operator==(const AttentionTimelineInput&, const AttentionTimelineInput&) = default;
};
