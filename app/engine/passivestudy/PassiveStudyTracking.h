#pragma once

#include "common/values/TrackingInstant.h"

#include <memory>
#include <optional>

class ConfirmedNoInputInterval;

// Studying away from the computer as the active session sees it: the open
// passive-study label whose end follows the clock, the moment it opened, and
// the start of the current run without input. The session manager holds one,
// creates and deletes the stored rows and saves; this stands without the
// manager.
class PassiveStudyTracking
{
public:
    // Labels shorter than this are not kept when passive study closes.
    static constexpr double minimumLength = 1.0;

    // An open label that is active and still in a session.
    bool isActive() const;
    const std::shared_ptr<ConfirmedNoInputInterval>& openInterval() const { return m_openInterval; }
    const std::optional<TrackingInstant>& anchor() const { return m_anchor; }
    // Follows `row` from `at` on; an absent row (now already labelled)
    // still sets the anchor.
    void open(std::shared_ptr<ConfirmedNoInputInterval> row, const TrackingInstant& at);
    // Ends the open label at `at` (never before its start) and forgets it.
    // Returns the row when it is too short to keep: it is already taken out
    // of its session and the caller deletes it from the store.
    std::shared_ptr<ConfirmedNoInputInterval> close(const TrackingInstant& at);
    // Moves the open label's end to now (each tick).
    void followClock(const TrackingInstant& now) const;

    const std::optional<TrackingInstant>& noInputRunStart() const { return m_noInputRunStart; }
    // Input stopped at `start`: the run begins there unless one is under way.
    void noteNoInputSince(const TrackingInstant& start);
    // The run's start, forgetting the run.
    std::optional<TrackingInstant> takeNoInputRun();
    void forgetNoInputRun() { m_noInputRunStart.reset(); }

    // A session starts, ends or is closed by recovery: all is forgotten,
    // without touching the rows.
    void reset();

private:
    std::shared_ptr<ConfirmedNoInputInterval> m_openInterval;
    std::optional<TrackingInstant> m_anchor;
    std::optional<TrackingInstant> m_noInputRunStart;
};
