/*
 * Holds the segment's members that need more than a plain assign(): the change of key, and the
 * session link, which is read and moved through ModelContextPrivate.
 */
#include "app/model/ActivitySegment.h"

#include "app/model/ModelContextPrivate.h"
#include "app/model/RecordSetters.h"

ActivitySegment::~ActivitySegment() = default;

void ActivitySegment::setId(const QUuid& v)
{
    recordSetters::setKey(*this, m_f.id, v, [&] { assign(&Fields::id, v, "id"); });
}

std::shared_ptr<StudySession> ActivitySegment::session() const
{
    // Resolving may update the link, hence the cast in a const getter.
    return ModelContextPrivate::sessionOf(*this, const_cast<SessionLink&>(m_f.session));
}

void ActivitySegment::setSession(const std::shared_ptr<StudySession>& owner)
{
    ModelContextPrivate::setSessionOf(*this, m_f.session, owner);
}
