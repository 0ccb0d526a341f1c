/*
 * Holds at most one open stretch and cuts finished intervals off it. begin fills an empty engine,
 * transition closes and reopens in one step, and finish empties it. Lengths are monotonic
 * differences, and later wall dates are the open start's date plus such a difference, so an
 * instant's wall part matters only when a stretch opens on an empty engine.
 */
#include "app/engine/timeline/ActivityTimelineEngine.h"

#include <cmath>

void ActivityTimelineEngine::begin(const ActivityState& state, const TrackingInstant& instant)
{
    if (!m_open)
        m_open = OpenInterval {state, instant};
}

std::optional<FinalizedActivityInterval> ActivityTimelineEngine::transition(
    const ActivityState& state, const TrackingInstant& instant)
{
    if (!m_open) {
        begin(state, instant);
        return std::nullopt;
    }
    const double t = instant.monotonic;
    const double s = m_open->start.monotonic;
    // Ordered comparisons with NaN are false, so s > t alone would let it through.
    if (std::isnan(t) || s > t || m_open->state == state)
        return std::nullopt;
    const double d = t - s;
    if (d <= 0) {
        m_open->state = state;
        return std::nullopt;
    }
    // A stretch opened at wall 1000, monotonic 50 and left at monotonic 80 ends at wall 1030, even
    // when the instant's wall date says 900.
    const Date end = m_open->start.wall.addingSeconds(d);
    FinalizedActivityInterval finished {m_open->start.wall, end, d, m_open->state};
    // The next stretch starts where this one ended on the monotonic clock,
    // not at the wall date the caller read.
    m_open = OpenInterval {state, TrackingInstant {end, t}};
    return finished;
}

std::optional<FinalizedActivityInterval> ActivityTimelineEngine::interval(
    const TrackingInstant& instant) const
{
    if (!m_open)
        return std::nullopt;
    const double t = instant.monotonic;
    const double s = m_open->start.monotonic;
    if (std::isnan(t) || s > t)
        return std::nullopt;
    const double d = t - s;
    return FinalizedActivityInterval {
        m_open->start.wall, m_open->start.wall.addingSeconds(d), d, m_open->state};
}

std::optional<FinalizedActivityInterval> ActivityTimelineEngine::finish(const TrackingInstant& instant)
{
    auto snapshot = interval(instant);
    if (!snapshot)
        return std::nullopt;
    // Emptied before the length is checked, so a stretch of zero length is closed too.
    m_open.reset();
    if (snapshot->duration > 0)
        return snapshot;
    return std::nullopt;
}

std::optional<Date> ActivityTimelineEngine::wallDate(double monotonicTime) const
{
    if (!m_open || !std::isfinite(monotonicTime) || monotonicTime < m_open->start.monotonic)
        return std::nullopt;
    return m_open->start.wall.addingSeconds(monotonicTime - m_open->start.monotonic);
}

void ActivityTimelineEngine::reclassifyOpenInterval(ActivityClassification classification)
{
    if (m_open)
        m_open->state.classification = classification;
}
