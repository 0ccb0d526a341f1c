#pragma once

#include "app/model/ActivitySegment.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/StudySession.h"

#include <QSet>
#include <QUuid>
#include <memory>
#include <vector>

class ModelContext;

// What has been recorded for one session since the last save (the session
// and its activity segments, no-input labels and PDF identities as they are
// in memory), kept aside so that it can be staged again after the context's
// staged changes were dropped. The session engine uses it when the store
// refuses a save for good: it drops the refused changes without dropping the
// study activity that was staged with them.
class KeptSessionActivity
{
public:
    static KeptSessionActivity capture(const std::shared_ptr<StudySession>& session);

    // Stages the kept values again (after context.rollback()): a record
    // whose insertion was dropped is inserted again, a stored record takes
    // the kept values, and a stored child that the session no longer had is
    // deleted again.
    void restage(ModelContext& context) const;

private:
    template<typename T> struct Kept
    {
        std::shared_ptr<T> record;
        typename T::Fields fields;
    };

    std::shared_ptr<StudySession> m_session;
    StudySessionFields m_sessionFields;
    bool m_sessionChanged = false;
    // Only children with unsaved changes are kept; the ids name every child.
    std::vector<Kept<ActivitySegment>> m_segments;
    std::vector<Kept<ConfirmedNoInputInterval>> m_intervals;
    std::vector<Kept<LocalPDFIdentity>> m_pdfIdentities;
    QSet<QUuid> m_segmentIds;
    QSet<QUuid> m_intervalIds;
    QSet<QUuid> m_pdfIdentityIds;
};
