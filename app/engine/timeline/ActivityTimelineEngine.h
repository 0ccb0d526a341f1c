#pragma once

#include "app/engine/timeline/FinalizedActivityInterval.h"
#include "common/values/TrackingInstant.h"

#include <optional>

// The one open stretch of activity of a running session, on the monotonic
// clock. Each change of activity closes the open stretch into a finished
// interval and opens the next one where it ended.
//
// Wall dates are labels derived from the monotonic clock: within one chain of
// intervals every date follows from the wall date given to the first begin()
// plus monotonic differences, so setting the wall clock back or a suspend
// never opens a gap or an overlap between neighbouring intervals. The wall
// clock is consulted again only when an interval opens on an empty engine.
//
// No operation fails: an instant that does not fit (before the open start,
// not a number, nothing open) gives an absent result and changes nothing.
// Main thread only.
class ActivityTimelineEngine
{
public:
    struct OpenInterval
    {
        ActivityState state;
        TrackingInstant start;

        friend bool operator==(const OpenInterval&, const OpenInterval&) = default;
    };

    // The open stretch, absent while the engine is empty.
    const std::optional<OpenInterval>& openInterval() const { return m_open; }
    bool isOpen() const { return m_open.has_value(); }

    // Opens a stretch with `state` at `instant` when none is open; an open
    // stretch keeps its state and start.
    void begin(const ActivityState& state, const TrackingInstant& instant);

    // The activity becomes `state` at `instant`. Returns the stretch this
    // closed, if any. On an empty engine this begins one. An equal state, or
    // an instant before the open start, changes nothing. At the very monotonic
    // moment the stretch opened, the state is replaced in place: no interval
    // of zero length is ever produced.
    std::optional<FinalizedActivityInterval> transition(
        const ActivityState& state, const TrackingInstant& instant);

    // The open stretch up to `instant`, possibly of zero length, without
    // closing it (to write the growing stretch into its stored segment).
    std::optional<FinalizedActivityInterval> interval(const TrackingInstant& instant) const;

    // Closes the open stretch at `instant`. A stretch of zero length is
    // dropped without a result; an instant before the open start leaves it open.
    std::optional<FinalizedActivityInterval> finish(const TrackingInstant& instant);

    // The wall date of a monotonic moment of the open stretch; absent before
    // its start, for a moment that is not finite and while nothing is open.
    std::optional<Date> wallDate(double monotonicTime) const;

    // Gives the open stretch another classification for its whole length.
    void reclassifyOpenInterval(ActivityClassification classification);

    // Empties the engine without closing anything (a session starts or ends).
    void reset() { m_open.reset(); }

private:
    std::optional<OpenInterval> m_open;
};
