/*
 * Implements the session members that do more than read or write one field. Changing the id passes
 * through the context's key lookup, and the child lists come from the context. The derived values
 * build on these: the confirmed intervals are filtered from the no-input list on each call, and
 * nothing is cached.
 */
#include "app/model/StudySession.h"

#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "app/model/ModelContextPrivate.h"
#include "app/model/RecordSetters.h"

#include <cmath>

StudySession::~StudySession() = default;

void StudySession::setId(const QUuid& v)
{
    recordSetters::setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

const std::vector<std::shared_ptr<ActivitySegment>>& StudySession::segments() const
{
    return ModelContextPrivate::children<ActivitySegment>(*this);
}

const std::vector<std::shared_ptr<ConfirmedNoInputInterval>>& StudySession::confirmedNoInputIntervals() const
{
    return ModelContextPrivate::children<ConfirmedNoInputInterval>(*this);
}

const std::vector<std::shared_ptr<LocalPDFIdentity>>& StudySession::localPDFIdentities() const
{
    return ModelContextPrivate::children<LocalPDFIdentity>(*this);
}

std::optional<double> StudySession::effectivePlannedDuration() const
{
    if (timingMode() == SessionTimingMode::openEnded)
        return std::nullopt;
    return m_f.plannedDuration;
}

std::vector<ConfirmedStudyInterval> StudySession::confirmedStudyIntervals() const
{
    std::vector<ConfirmedStudyInterval> out;
    for (const auto& row : confirmedNoInputIntervals()) {
        if (row->supersededAt())
            continue;
        const Date start = row->startDate();
        const Date end = row->endDate();
        if (!start.isFinite() || !end.isFinite())
            continue;
        // Two finite dates can still lie too far apart for a double, so the length is tested as
        // well.
        const double length = end.secondsSince(start);
        if (!std::isfinite(length) || length <= 0)
            continue;
        out.push_back({row->id(), start, end, row->state(), row->source()});
    }
    // Sorting and joining are left to this call, as the list has no defined order.
    return ConfirmedStudyInterval::normalized(out);
}
