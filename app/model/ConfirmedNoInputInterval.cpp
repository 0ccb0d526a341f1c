/*
 * Gives a no-input label its session link, key change and length; the link work is left to
 * ModelContextPrivate, which also reads it for the const getter.
 */
#include "app/model/ConfirmedNoInputInterval.h"

#include "app/model/ModelContextPrivate.h"
#include "app/model/RecordSetters.h"

#include <cmath>

ConfirmedNoInputInterval::~ConfirmedNoInputInterval() = default;

void ConfirmedNoInputInterval::setId(const QUuid& v)
{
    recordSetters::setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

std::shared_ptr<StudySession> ConfirmedNoInputInterval::session() const
{
    return ModelContextPrivate::sessionOf(*this, const_cast<SessionLink&>(m_f.session));
}

void ConfirmedNoInputInterval::setSession(const std::shared_ptr<StudySession>& owner)
{
    ModelContextPrivate::setSessionOf(*this, m_f.session, owner);
}

double ConfirmedNoInputInterval::duration() const
{
    const double length = m_f.endDate.secondsSince(m_f.startDate);
    // An end before the start, or a non-finite difference, counts as 0, so summed durations cannot
    // shrink.
    return std::isfinite(length) && length > 0 ? length : 0.0;
}
