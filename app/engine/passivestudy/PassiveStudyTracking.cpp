/*
 * Tracks two separate things: the open label, carried by open, followClock and close, and the run
 * without input, carried by noteNoInputSince and takeNoInputRun. Closing the label leaves the run
 * alone; reset drops both. The row is shared, so end dates set here show to its other holders.
 */
#include "app/engine/passivestudy/PassiveStudyTracking.h"

#include "app/model/ConfirmedNoInputInterval.h"

bool PassiveStudyTracking::isActive() const
{
    return m_openInterval && !m_openInterval->supersededAt() && m_openInterval->session() != nullptr;
}

void PassiveStudyTracking::open(std::shared_ptr<ConfirmedNoInputInterval> row, const TrackingInstant& at)
{
    m_openInterval = std::move(row);
    m_anchor = at;
}

std::shared_ptr<ConfirmedNoInputInterval> PassiveStudyTracking::close(const TrackingInstant& at)
{
    // Keeps the row alive once the member lets go of it below.
    const std::shared_ptr<ConfirmedNoInputInterval> row = m_openInterval;
    if (!row)
        return nullptr;
    m_openInterval.reset();
    m_anchor.reset();

    // If the wall clock was set back before the start, the end becomes the start.
    row->setEndDate(at.wall > row->startDate() ? at.wall : row->startDate());
    if (row->duration() >= minimumLength)
        return nullptr;
    // A stretch this short was a slip of the hand, not study: it leaves no
    // trace, neither in the session's list nor in the store.
    row->setSession(nullptr);
    return row;
}

void PassiveStudyTracking::followClock(const TrackingInstant& now) const
{
    // A clock that steps back to or before the start leaves the last end in place.
    if (m_openInterval && !m_openInterval->supersededAt() && now.wall > m_openInterval->startDate())
        m_openInterval->setEndDate(now.wall);
}

void PassiveStudyTracking::noteNoInputSince(const TrackingInstant& start)
{
    // The first start wins: after 10 and then 15, takeNoInputRun returns 10.
    if (!m_noInputRunStart)
        m_noInputRunStart = start;
}

std::optional<TrackingInstant> PassiveStudyTracking::takeNoInputRun()
{
    std::optional<TrackingInstant> start = m_noInputRunStart;
    m_noInputRunStart.reset();
    return start;
}

void PassiveStudyTracking::reset()
{
    m_openInterval.reset();
    m_anchor.reset();
    m_noInputRunStart.reset();
}
