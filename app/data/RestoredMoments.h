#pragma once

#include "app/model/SessionChildFields.h"
#include "app/model/StudySession.h"

// A backup file keeps every moment to the whole second, rounded down, while
// the tracker ends each stretch at its start plus its recorded duration and
// starts the next one there. Restored as read, each stretch would end up to a
// second before the next begins, and those holes add up over a session until
// its activity no longer covers its timer. The durations are kept exactly, so
// the fractions can be found again: the stretches that touch in the file form
// chains, and each chain is placed where its durations agree with every
// whole second the file gives; the labels of no-input time and the session's
// start and end then follow the stretches they were set on.
namespace restoredMoments {

// Works on a restored session's values before they become records. Moves
// nothing that the file's seconds already place exactly, and no moment out of
// the second the file gives (but the end of a label one second long, which
// the writer gives a label inside one second, back into that second), so a
// backup of the restored session writes the same seconds again.
void recoverFractions(StudySessionFields& session, SessionChildFields& children);

} // namespace restoredMoments
