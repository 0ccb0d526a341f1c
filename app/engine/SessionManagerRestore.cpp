// The session manager's side of a restore: what it must forget and reload
// once the stored history has been replaced or merged into.

#include "app/engine/SessionManager.h"

void SessionManager::reloadAfterRestore()
{
    // An undo now would put back sessions of the history before the restore
    // (or ones whose identifiers the restored history reuses).
    clearPendingSessionDeletion();
    // The groups list sessions and segments that may be gone.
    m_records.unclassifiedActivityGroupsCache.reset();
    m_rules.forgetApplicationRules();
    m_rules.forgetWebsiteRules();
    loadApplicationClassifications();
    loadWebsiteClassifications();
    loadLocalPDFPreferences();
    recalculateAllSessionTotals();
    emit objectWillChange();
}
