#pragma once

#include "app/engine/passivestudy/NoInputClassificationPrompt.h"
#include "common/values/TrackingInstant.h"

#include <optional>

class StudySession;

// When a run without input earns a prompt, as a pure function of the
// session, the run and the settings, so the boundaries can be checked apart
// from the running engine.
namespace noInputPrompt {

// The prompt for a run that began at `runStart` and ended at `now` in
// `session`, or nothing. Only a running mixed-study or offline-book session
// of calculation version 3 that is not in passive study gets one, for a run
// at least `threshold` seconds long on the monotonic clock that no active
// label of the session overlaps. The timer value at the run's start is the
// session's timer less the run, at least 0.
std::optional<NoInputClassificationPrompt> promptFor(const StudySession& session, bool passiveStudyActive,
    const TrackingInstant& runStart, const TrackingInstant& now, double threshold);

} // namespace noInputPrompt
