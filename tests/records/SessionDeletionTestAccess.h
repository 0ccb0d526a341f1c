#pragma once

#include "app/platform/interfaces/DeadlineTimer.h"
#include "app/records/SessionDeletion.h"

// The deletion's private state, for tests that look at its expiry or need
// an undo offered without a deletion behind it (a banner on screen).
struct SessionDeletionTestAccess
{
    static platform::DeadlineTimer* expiry(SessionDeletion& d) { return d.m_expiry; }
    static void publish(SessionDeletion& d, bool canUndo, const std::optional<QString>& description)
    {
        d.publish(canUndo, description);
    }
};
