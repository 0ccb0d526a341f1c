/*
 * Reads and changes the owning session of a PDF identity by passing the record's own link to
 * ModelContextPrivate.
 */
#include "app/model/LocalPDFIdentity.h"

#include "app/model/ModelContextPrivate.h"

LocalPDFIdentity::~LocalPDFIdentity() = default;

std::shared_ptr<StudySession> LocalPDFIdentity::session() const
{
    return ModelContextPrivate::sessionOf(*this, const_cast<SessionLink&>(m_f.session));
}

void LocalPDFIdentity::setSession(const std::shared_ptr<StudySession>& owner)
{
    ModelContextPrivate::setSessionOf(*this, m_f.session, owner);
}
