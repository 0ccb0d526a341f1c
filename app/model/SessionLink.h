#pragma once

#include <QtGlobal>
#include <memory>

class StudySession;

// A child record's reference to its owning session: the session object when
// it is in memory, and its row key once that is known. Children are loaded
// without their session; session() resolves the row key on first use.
struct SessionLink
{
    std::weak_ptr<StudySession> object;
    qint64 rowId = 0;

    bool isEmpty() const { return rowId == 0 && object.expired(); }

    friend bool operator==(const SessionLink& a, const SessionLink& b)
    {
        const auto pa = a.object.lock();
        const auto pb = b.object.lock();
        if (pa || pb)
            return pa == pb || (a.rowId != 0 && a.rowId == b.rowId);
        return a.rowId == b.rowId;
    }
};
