#pragma once

#include "app/records/PersistenceSaveOperation.h"
#include "common/Result.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ActivitySegment;
class LocalPDFIdentity;
class ModelContext;
class WallClockProviding;
namespace platform {
class ApplicationIdentityProviding;
}

// The destructive operations of the settings on the stored records: deleting
// every session, clearing the user's rules (what they classified becomes
// unclassified), removing the manual PDF labels, and emptying the store to a
// first launch. Each works on the one context; what the app keeps in memory
// beside the store (rule caches, preferences, the browser's state) is its
// caller's to reset.
namespace storedRecordsReset {

// The app's own rule, stored at every first launch and kept by a clearing.
inline const QString ownApplicationName = QStringLiteral("Vantorelle");

// Deletes every stored session with its children in one save, after what
// was staged is stored; the store's description when it could not (nothing
// is deleted then).
Result<void, QString> deleteAllSessions(ModelContext& context, const PersistenceSaveOperation& save);

// Makes every segment of an application that has a rule unclassified (not
// pages or PDFs inside a browser, and never the app's own activity),
// recalculates every session's totals and removes the rules; does not save.
// A rule reaches every identifier of its program that `identity` joins to
// its own (a window's and its desktop entry's), as it did while tracking.
// The store's description when the rules or sessions cannot be read
// (nothing changes then).
Result<void, QString> clearApplicationRules(ModelContext& context, const QString& ownBundleIdentifier,
    platform::ApplicationIdentityProviding* identity = nullptr);
// Makes every segment whose host has a rule unclassified, whatever its
// source, recalculates every session's totals and removes the rules; does
// not save. The store's description when they cannot be read.
Result<void, QString> clearWebsiteRules(ModelContext& context);

// The records whose manual PDF labels were removed.
struct ClearedPDFLabels
{
    std::vector<std::shared_ptr<LocalPDFIdentity>> identities;
    std::vector<std::shared_ptr<ActivitySegment>> segments;

    // Whether the removal is stored: not while a failed save left it staged,
    // nor when the store refused it and the old labels came back.
    bool stored() const;
};
// Removes every manual label of a PDF identity and of a segment (each by
// its own source); does not save. Nothing when the sessions cannot be read.
std::optional<ClearedPDFLabels> clearManualPDFLabels(ModelContext& context);

// Removes every session, rule and the local-PDF preferences and stores the
// app's own rule (ignored, dated by `clock`) in one save, after what was
// staged is stored. On failure the context is rolled back (unless storing
// what was staged failed, which changes nothing) and the store's description
// comes back.
Result<void, QString> emptyToFirstLaunch(ModelContext& context, const PersistenceSaveOperation& save,
    const WallClockProviding& clock, const QString& ownBundleIdentifier);

} // namespace storedRecordsReset
