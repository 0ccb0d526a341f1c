#include "app/records/StoredRecordsReset.h"

#include "app/accounting/FocusCalculator.h"
#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/LocalPDFPreferences.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "app/records/ProgramIdentifiers.h"
#include "app/records/SessionDeletionBatch.h"
#include "common/time/WallClockProviding.h"

#include <QSet>
#include <algorithm>

namespace storedRecordsReset {

Result<void, QString> deleteAllSessions(ModelContext& context, const PersistenceSaveOperation& save)
{
    auto deleted = saveStagedChangesFirst(context, save);
    if (deleted) {
        if (const auto sessions = context.fetchSessions(); !sessions)
            deleted = context.lastErrorDescription();
        else if (!sessions->empty())
            deleted = deleteModelsAndSave(*sessions, context, save);
    }
    return deleted;
}

Result<void, QString> clearApplicationRules(ModelContext& context, const QString& ownBundleIdentifier,
    platform::ApplicationIdentityProviding* identity)
{
    const auto rules = context.fetchAll<AppClassification>();
    const auto sessions = rules ? context.fetchSessions() : std::nullopt;
    if (!rules || !sessions)
        return context.lastErrorDescription();
    // By program: a rule stored under a desktop entry's identifier classified
    // the activity recorded under its window's, and the other way round.
    ProgramIdentifiers programs(identity);
    QSet<QString> ruled;
    for (const auto& rule : *rules)
        ruled.insert(programs.of(rule->bundleIdentifier()));

    const QString unclassified = toRawValue(ActivityClassification::unclassified);
    for (const auto& session : *sessions) {
        for (const auto& segment : session->segments()) {
            // Pages and PDFs inside a browser keep their own classification,
            // and the app's own activity stays ignored.
            if (!ruled.contains(programs.of(segment->bundleIdentifier())) || segment->isWebsiteActivity()
                || segment->isLocalPDFActivity() || segment->bundleIdentifier() == ownBundleIdentifier)
                continue;
            segment->setClassificationRawValue(unclassified);
        }
        FocusCalculator::recalculateTotals(*session);
    }
    for (const auto& rule : *rules)
        context.remove(rule);
    return {};
}

Result<void, QString> clearWebsiteRules(ModelContext& context)
{
    const auto rules = context.fetchAll<WebsiteClassification>();
    const auto sessions = rules ? context.fetchSessions() : std::nullopt;
    if (!rules || !sessions)
        return context.lastErrorDescription();
    QSet<QString> ruled;
    for (const auto& rule : *rules)
        ruled.insert(rule->hostname());

    const QString unclassified = toRawValue(ActivityClassification::unclassified);
    for (const auto& session : *sessions) {
        for (const auto& segment : session->segments()) {
            if (segment->hostname() && ruled.contains(*segment->hostname()))
                segment->setClassificationRawValue(unclassified);
        }
        FocusCalculator::recalculateTotals(*session);
    }
    for (const auto& rule : *rules)
        context.remove(rule);
    return {};
}

bool ClearedPDFLabels::stored() const
{
    const auto isStored
        = [](const auto& record, const auto& label) { return !record->hasChanges() && !label; };
    return std::all_of(identities.begin(), identities.end(), [&](const auto& r) {
        return isStored(r, r->labelSourceRawValue());
    }) && std::all_of(segments.begin(), segments.end(), [&](const auto& r) {
        return isStored(r, r->pdfLabelSourceRawValue());
    });
}

std::optional<ClearedPDFLabels> clearManualPDFLabels(ModelContext& context)
{
    const auto sessions = context.fetchSessions();
    if (!sessions)
        return std::nullopt;
    const QString manual = toRawValue(BrowserPDFLabelSource::manual);
    ClearedPDFLabels cleared;
    for (const auto& session : *sessions) {
        for (const auto& identity : session->localPDFIdentities()) {
            if (identity->labelSourceRawValue() == manual) {
                identity->setDisplayLabelStorage(std::nullopt);
                identity->setLabelSourceRawValue(std::nullopt);
                cleared.identities.push_back(identity);
            }
        }
        // A segment's own label goes by its own source, whatever its PDF's identity holds.
        for (const auto& segment : session->segments()) {
            if (segment->pdfLabelSourceRawValue() == manual) {
                segment->setPdfDisplayLabelStorage(std::nullopt);
                segment->setPdfLabelSourceRawValue(std::nullopt);
                cleared.segments.push_back(segment);
            }
        }
    }
    return cleared;
}

Result<void, QString> emptyToFirstLaunch(ModelContext& context, const PersistenceSaveOperation& save,
    const WallClockProviding& clock, const QString& ownBundleIdentifier)
{
    if (auto saved = saveStagedChangesFirst(context, save); !saved)
        return saved;
    auto fail = [&](const QString& reason) {
        context.rollback();
        return Result<void, QString>::failure(reason);
    };
    auto removeAll = [&]<typename T>(FetchResult<T> rows) {
        if (!rows)
            return false;
        for (const auto& row : *rows)
            context.remove(row);
        return true;
    };
    if (!removeAll(context.fetchAll<StudySession>()) || !removeAll(context.fetchAll<AppClassification>())
        || !removeAll(context.fetchAll<WebsiteClassification>())
        || !removeAll(context.fetchAll<LocalPDFPreferences>()))
        return fail(context.lastErrorDescription());
    context.insert(std::make_shared<AppClassification>(
        ownBundleIdentifier, ownApplicationName, ActivityClassification::ignored, clock.now()));
    if (const auto saved = save(context); !saved)
        return fail(saved.error().description);
    return {};
}

} // namespace storedRecordsReset
