// Restoring a validated backup, by replacement or by merge. Each restore is
// one save of the model context: on any failure the context is rolled back
// and the settings snapshot is applied again, so the store and the settings
// hold either the old history or the new one, never a mix.

#include "app/data/QuellmarchBackupService.h"
#include "app/data/RestoredMoments.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/BrowserEnums.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContext.h"
#include "app/model/SessionChildFields.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "app/preferences/LongSleepPreference.h"
#include "app/preferences/PreferencesStore.h"
#include "app/preferences/QuellmarchAppearance.h"
#include "common/values/Uuid.h"

#include <QSet>
#include <algorithm>

namespace {

using Error = QuellmarchBackupError;

// Reads the context's last error, so it has to be built right where the fetch failed.
BackupFailure storeFailure(const ModelContext& context)
{
    return BackupFailure(BackupFailure::Kind::store,
        QStringLiteral("The study history could not be read: ") + context.lastErrorDescription());
}

BackupFailure saveFailure(const StoreSaveFailure& failure)
{
    return BackupFailure(BackupFailure::Kind::store,
        QStringLiteral("The study history could not be saved: ") + failure.description);
}

// Drops a value this program does not know instead of refusing the record. For values that must be
// known, isAccepted() below is the test, and a failure there ends the restore.
template<typename E> std::optional<QString> acceptedOrAbsent(const std::optional<QString>& text)
{
    if (text && fromRawValue<E>(QStringView(*text)))
        return text;
    return std::nullopt;
}

template<typename E> bool isAccepted(const QString& text)
{
    return fromRawValue<E>(QStringView(text)).has_value();
}

// Whatever happened, the session manager forgets what it held of the old
// history and reads the store again.
void finish(SessionManager& manager)
{
    manager.reloadAfterRestore();
}

// What is staged but unsaved belongs to no restore: saved first, so that a
// rollback takes back the restore's own changes and nothing else.
Result<void, BackupFailure> saveStagedChanges(ModelContext& context, const PersistenceSaveOperation& save)
{
    // With nothing staged the save operation is not called, so a restore then saves just once.
    if (!context.hasChanges())
        return {};
    if (auto saved = save(context); !saved)
        return saveFailure(saved.error());
    return {};
}

} // namespace

namespace QuellmarchBackupService {

// Serves both ways: it applies the backup's settings and, after a failure, the snapshot's. The
// context's rollback does not cover settings, so a setting added to BackupPreferences has to be
// set here too, or a failed restore would not put it back.
void applyPreferences(const BackupPreferences& p, PreferencesStore& store)
{
    // An appearance that is not known becomes the system one, and a long sleep with no matching
    // choice becomes ten minutes; the other values go in as they are.
    store.setAppearance(
        fromRawValue<QuellmarchAppearance>(QStringView(p.appearance)).value_or(QuellmarchAppearance::system));
    store.setDefaultDuration(p.defaultDuration);
    store.setInactivityThreshold(p.inactivityThreshold);
    store.setLongSleep(longSleep::fromSeconds(p.longSleep).value_or(LongSleepPreference::tenMinutes));
    store.setNotificationsEnabled(p.notificationsEnabled);
    store.setNotificationsIncludeSubject(p.notificationsIncludeSubject);
    store.setBrowserTrackingEnabled(p.browserTrackingEnabled);
    store.setHostnameTrackingEnabled(p.hostnameTrackingEnabled);
    store.setLocalPDFDetectionEnabled(p.localPDFDetectionEnabled);
    store.setManualPDFLabelsEnabled(p.manualPDFLabelsEnabled);
    store.setRememberLastSubject(p.rememberSubject);
    store.setRememberLastGoal(p.rememberGoal);
    store.setRememberLastDuration(p.rememberDuration);
    store.setOnboardingCompletedVersion(p.onboardingCompletedVersion);
}

namespace {

using NewSession = Result<std::shared_ptr<StudySession>, BackupFailure>;

// The backed-up session as a new record, and its children's values.
struct NewSessionValues
{
    std::shared_ptr<StudySession> session;
    SessionChildFields children;
};
using NewValues = Result<NewSessionValues, BackupFailure>;

// Turns one backed-up session into plain values without touching the context, so it stages nothing
// itself. The error names the identifier of the record at fault, be it the session, an interval, a
// segment or a PDF identity.
NewValues sessionValues(const BackupSession& b)
{
    const auto status = fromRawValue<StudySessionStatus>(QStringView(b.status));
    if (!status)
        return NewValues::failure(Error::invalidRecord(uuid::toText(b.id)));
    const bool wasActive = *status == StudySessionStatus::running || *status == StudySessionStatus::paused;

    StudySession::Fields f;
    f.id = b.id;
    f.subject = b.subject;
    f.goal = b.goal;
    f.notesStorage = b.notes;
    f.plannedDuration = b.plannedDuration;
    // Only the exact text open_ended is kept; an absent or other mode becomes timer.
    f.timingModeStorage = b.timingMode && *b.timingMode == u"open_ended" ? QStringLiteral("open_ended")
                                                                         : QStringLiteral("timer");
    f.startDate = b.startDate;
    f.endDate = b.endDate;
    // A running or paused session comes back as interrupted, so that the restore does not bring an
    // active session into the store.
    f.statusRawValue = *status == StudySessionStatus::completed ? QStringLiteral("completed")
                                                                : QStringLiteral("interrupted");
    f.timerDuration = b.timerDuration;
    f.unclassifiedDurationStorage = 0.0;
    f.ignoredDurationStorage = 0.0;
    if (b.calculationVersion)
        f.calculationVersionStorage = int(*b.calculationVersion);
    f.studyModeStorage = b.studyMode;
    if (b.schemaVersion)
        f.schemaVersionStorage = int(*b.schemaVersion);
    NewSessionValues out;
    auto& children = out.children;

    if (b.confirmedNoInputIntervals) {
        children.confirmedNoInputIntervals.reserve(b.confirmedNoInputIntervals->size());
        for (const auto& c : *b.confirmedNoInputIntervals) {
            // The comparison is strict: an interval whose two dates are equal is refused like one
            // that runs backwards. One bad child fails the whole session, and with it the restore.
            if (!isAccepted<ConfirmedStudyState>(c.state) || !isAccepted<ConfirmedStudyStateSource>(c.source)
                || !(c.endDate > c.startDate))
                return NewValues::failure(Error::invalidRecord(uuid::toText(c.id)));
            auto& i = children.confirmedNoInputIntervals.emplace_back();
            i.id = c.id;
            i.startDate = c.startDate;
            i.endDate = c.endDate;
            i.stateRawValue = c.state;
            i.sourceRawValue = c.source;
            i.createdAt = c.createdAt;
            i.supersededAt = c.supersededAt;
        }
    }
    children.segments.reserve(b.segments.size());
    for (const auto& g : b.segments) {
        // The classification must be known. The source, label source and fallback reason further
        // down are less strict: an unknown one is left out or, for the source, becomes
        // application.
        if (!isAccepted<ActivityClassification>(g.classification))
            return NewValues::failure(Error::invalidRecord(uuid::toText(g.id)));
        auto& s = children.segments.emplace_back();
        s.id = g.id;
        s.startDate = g.startDate;
        s.endDate = g.endDate;
        s.duration = g.duration;
        s.applicationName = g.applicationName;
        s.bundleIdentifier = g.bundleIdentifier;
        s.classificationRawValue = g.classification;
        s.isInactive = g.isInactive;
        s.activitySourceRawValue
            = acceptedOrAbsent<ActivitySourceType>(g.activitySource).value_or(QStringLiteral("application"));
        s.browserBundleIdentifier = g.browserBundleIdentifier;
        s.hostname = g.hostname;
        s.tabSessionIdentifier = g.tabSessionIdentifier;
        s.pdfIdentifier = g.pdfIdentifier;
        s.pdfDisplayLabelStorage = g.pdfDisplayLabel;
        s.pdfLabelSourceRawValue = acceptedOrAbsent<BrowserPDFLabelSource>(g.pdfLabelSource);
        s.browserFallbackReasonRawValue = acceptedOrAbsent<BrowserFallbackReason>(g.browserFallbackReason);
    }
    children.localPDFIdentities.reserve(b.localPDFIdentities.size());
    for (const auto& p : b.localPDFIdentities) {
        if (!isAccepted<ActivityClassification>(p.classification))
            return NewValues::failure(Error::invalidRecord(uuid::toText(p.id)));
        auto& l = children.localPDFIdentities.emplace_back();
        l.id = p.id;
        l.browserBundleIdentifier = p.browserBundleIdentifier;
        l.displayLabelStorage = p.displayLabel;
        l.labelSourceRawValue = acceptedOrAbsent<BrowserPDFLabelSource>(p.labelSource);
        l.classificationRawValue = p.classification;
        l.createdAt = p.createdAt;
    }
    // Needs all three lists filled, and has to come before the record is built from f.
    restoredMoments::recoverFractions(f, children);
    if (wasActive && !b.endDate) {
        // A session that was running when backed up ends where its record does.
        Date end = b.startDate.addingSeconds(b.timerDuration);
        // The latest end wins: a session from 10:00 with a timer duration of 1500 seconds ends at
        // 10:25, but a segment that lasts to 10:40 moves the end to 10:40. A session that was
        // already over when backed up does not get here, even if it lacks an end date.
        for (const auto& g : children.segments)
            end = std::max(end, g.endDate, isEarlierNaNLast);
        for (const auto& c : children.confirmedNoInputIntervals)
            end = std::max(end, c.endDate, isEarlierNaNLast);
        f.endDate = end;
    }
    out.session = std::make_shared<StudySession>(f);
    return NewValues::success(std::move(out));
}

// The backed-up session as a new record with all its children, not yet in
// the context: a session that joins whole brings its children's keys to the
// store in one question instead of one lookup each.
NewSession sessionWithChildren(const BackupSession& b)
{
    auto values = sessionValues(b);
    if (!values)
        return NewSession::failure(values.error());
    const auto& session = values->session;
    // No pointer to a child is kept here: setSession() is the one link between it and the session
    // that is returned.
    for (const auto& i : values->children.confirmedNoInputIntervals)
        std::make_shared<ConfirmedNoInputInterval>(i)->setSession(session);
    for (const auto& s : values->children.segments)
        std::make_shared<ActivitySegment>(s)->setSession(session);
    for (const auto& l : values->children.localPDFIdentities)
        std::make_shared<LocalPDFIdentity>(l)->setSession(session);
    return NewSession::success(session);
}

// Lets insertSessions() take the pointers that restoreMerging() collects, without copying a
// session. The pointer must not be null.
const BackupSession& sessionOf(const BackupSession* session)
{
    return *session;
}

// Stages the sessions with their children, in order, together.
// Each session counts as added once it is built.
template<typename Sessions>
Result<void, BackupFailure> insertSessions(
    const Sessions& sessions, ModelContext& context, const DataProgressReporting& progress)
{
    std::vector<std::shared_ptr<StudySession>> whole;
    whole.reserve(sessions.size());
    const auto total = std::int64_t(sessions.size());
    std::int64_t added = 0;
    for (const auto& s : sessions) {
        // Tells the number built before this one: with three sessions 0, 1 and 2 of 3.
        reportProgress(progress, DataOperationPhase::addingSessions, added++, total);
        auto session = sessionWithChildren(sessionOf(s));
        if (!session)
            return session.error();
        whole.push_back(std::move(*session));
    }
    // Staged only when all are built, so an invalid session fails the call before the context has
    // taken any of them.
    context.insertAll(whole);
    return {};
}

// Stages the sessions in place of a history deleted in the same save: their
// children go to the store as values, without a record or a key lookup
// each, since no key of theirs can be taken once that history is gone (the
// backup's own keys were checked to be unique).
Result<void, BackupFailure> insertSessionsReplacing(
    const std::vector<BackupSession>& sessions, ModelContext& context, const DataProgressReporting& progress)
{
    // Unlike insertSessions(), each session is staged as soon as it is converted. A bad one in the
    // middle leaves the earlier ones staged, and the caller has to roll back.
    const auto total = std::int64_t(sessions.size());
    std::int64_t added = 0;
    for (const auto& s : sessions) {
        reportProgress(progress, DataOperationPhase::addingSessions, added++, total);
        auto values = sessionValues(s);
        if (!values)
            return values.error();
        context.insertWithChildValues(values->session, values->children);
    }
    return {};
}

} // namespace

// Stages one session with its children and leaves both the check for taken identifiers and the
// save to the caller.
Result<void, BackupFailure> insertSession(const BackupSession& b, ModelContext& context)
{
    auto session = sessionWithChildren(b);
    if (!session)
        return session.error();
    context.insert(*session);
    return {};
}

// Stages the removal of sessions and both kinds of rules; the save is left to the caller. A fetch
// may fail after the sessions are already staged for removal, so a failure calls for a rollback.
// The settings are not touched.
Result<void, BackupFailure> deleteAllData(ModelContext& context)
{
    const auto sessions = context.fetchSessions();
    if (!sessions)
        return storeFailure(context);
    // Together, so that the children in memory are looked for once for all
    // sessions; the stored ones go with their sessions by the store's cascade.
    context.removeAll(*sessions);
    const auto applications = context.fetchAll<AppClassification>();
    if (!applications)
        return storeFailure(context);
    for (const auto& r : *applications)
        context.remove(r);
    const auto websites = context.fetchAll<WebsiteClassification>();
    if (!websites)
        return storeFailure(context);
    for (const auto& r : *websites)
        context.remove(r);
    return {};
}

// Puts the backup's content in place of what is stored. The steps up to the safety backup change
// nothing of the history beyond saving what was staged, so they return at once on failure. From
// there on one failure path puts things back.
Result<BackupRestoreResult, BackupFailure> restoreReplacing(const QuellmarchBackupDocument& document,
    SessionManager& manager, Date now, const PersistenceSaveOperation& saveOperation,
    const PreRestoreBackupWriter& preRestoreBackupWriter, const DataProgressReporting& progress)
{
    if (manager.activeSession())
        return QuellmarchBackupError::activeSession();
    ModelContext& context = manager.modelContext();
    if (auto saved = saveStagedChanges(context, saveOperation); !saved)
        return saved.error();
    reportProgress(progress, DataOperationPhase::writingSafetyBackup, 0);
    // Taken after the staged changes are saved and before anything is removed. It is used twice:
    // as the safety backup and, if the restore fails, for the settings to put back.
    auto snapshot = makeDocument(manager, now);
    if (!snapshot)
        return snapshot.error();
    // Without a written safety backup nothing is deleted. The writer's own error is not passed on;
    // the caller gets one general error.
    if (auto written = preRestoreBackupWriter(*snapshot); !written)
        return QuellmarchBackupError::preRestoreBackupFailed();

    // Holds each step that can fail once the removal has begun, so that the code after it has one
    // place to undo them. Nothing in here rolls back by itself.
    const auto replace = [&]() -> Result<void, BackupFailure> {
        reportProgress(progress, DataOperationPhase::removingCurrentData, 0);
        if (auto r = deleteAllData(context); !r)
            return r;
        if (auto r = insertSessionsReplacing(document.sessions, context, progress); !r)
            return r;
        reportProgress(progress, DataOperationPhase::addingRules, 0);
        for (const auto& r : document.applicationRules) {
            const auto classification = fromRawValue<ActivityClassification>(QStringView(r.classification));
            if (!classification)
                return Error::invalidRecord(r.bundleIdentifier);
            context.insert(std::make_shared<AppClassification>(
                r.bundleIdentifier, r.applicationName, *classification, r.updatedAt));
        }
        for (const auto& r : document.websiteRules) {
            const auto classification = fromRawValue<ActivityClassification>(QStringView(r.classification));
            if (!classification)
                return Error::invalidRecord(r.hostname);
            context.insert(std::make_shared<WebsiteClassification>(r.hostname, *classification, r.updatedAt));
        }
        // Comes after the last session and rule, so an invalid one fails before the settings
        // change. If the save below still fails, the snapshot brings the old ones back.
        applyPreferences(document.preferences, manager.preferences());
        reportProgress(progress, DataOperationPhase::saving, 0);
        if (auto saved = saveOperation(context); !saved)
            return saveFailure(saved.error());
        return {};
    };

    // The order counts: the rollback drops the staged changes, the settings go back, and only then
    // does the manager read the store again, so that it sees the old state.
    if (auto replaced = replace(); !replaced) {
        context.rollback();
        applyPreferences(snapshot->preferences, manager.preferences());
        reportProgress(progress, DataOperationPhase::reloading, 0);
        finish(manager);
        return replaced.error();
    }
    reportProgress(progress, DataOperationPhase::reloading, 0);
    finish(manager);
    // The zeros are the skipped sessions and the rule conflicts, of which a replacement has none.
    // A backup with 12 sessions, 3 application rules and 2 website rules gives 12, 0, 5, 0.
    return BackupRestoreResult {std::int64_t(document.sessions.size()), 0,
        std::int64_t(document.applicationRules.size() + document.websiteRules.size()), 0};
}

// Compares the new sessions' children with the stored ones, and not with each other. A match means
// that a child's identifier is taken although its session is not stored, which ends the merge as a
// whole. It only reads, and runs before anything of the merge is staged.
Result<void, BackupFailure> checkIdentifierCollisions(
    const std::vector<const BackupSession*>& sessions, ModelContext& context)
{
    const auto intervals = context.fetchAll<ConfirmedNoInputInterval>();
    if (!intervals)
        return storeFailure(context);
    const auto segments = context.fetchAll<ActivitySegment>();
    if (!segments)
        return storeFailure(context);
    QSet<QUuid> intervalIDs;
    intervalIDs.reserve(qsizetype(intervals->size()));
    for (const auto& c : *intervals)
        intervalIDs.insert(c->id());
    // Kept apart from the intervals: an interval and a segment may share an identifier.
    QSet<QUuid> segmentIDs;
    segmentIDs.reserve(qsizetype(segments->size()));
    for (const auto& g : *segments)
        segmentIDs.insert(g->id());
    // PDF identities are not compared: an identity is the PDF's identifier
    // within one session, and a new session may well have seen a PDF that
    // a stored session saw too.
    for (const auto* s : sessions) {
        if (s->confirmedNoInputIntervals) {
            for (const auto& c : *s->confirmedNoInputIntervals) {
                if (intervalIDs.contains(c.id))
                    return Error::duplicateIdentifier(uuid::toText(c.id));
            }
        }
        for (const auto& g : s->segments) {
            if (segmentIDs.contains(g.id))
                return Error::duplicateIdentifier(uuid::toText(g.id));
        }
    }
    return {};
}

// Gives the number of rules added, then the number of conflicts. A stored rule is left as it is:
// an equal one counts as neither, a different one as a conflict.
Result<std::pair<std::int64_t, std::int64_t>, BackupFailure> mergeRules(
    const QuellmarchBackupDocument& document, ModelContext& context, const ProgramNaming& naming)
{
    const auto applications = context.fetchAll<AppClassification>();
    if (!applications)
        return storeFailure(context);
    QHash<QString, QString> storedApplications;
    // One rule per program: a program may be stored under its window's
    // identifier and come back under its desktop entry's, or the other way.
    QHash<QString, QString> storedPrograms;
    for (const auto& r : *applications) {
        storedApplications.insert(r->bundleIdentifier(), r->classificationRawValue());
        // If several stored identifiers belong to one program, the last one read stands for it.
        storedPrograms.insert(naming.programOf(r->bundleIdentifier()), r->classificationRawValue());
    }
    const auto websites = context.fetchAll<WebsiteClassification>();
    if (!websites)
        return storeFailure(context);
    QHash<QString, QString> storedWebsites;
    for (const auto& r : *websites)
        storedWebsites.insert(r->hostname(), r->classificationRawValue());

    std::int64_t added = 0;
    std::int64_t conflicts = 0;
    for (const auto& r : document.applicationRules) {
        const QString program = naming.programOf(r.bundleIdentifier);
        std::optional<QString> stored;
        // The exact identifier goes first, so that a program stored under two identifiers is
        // compared with the rule that carries this very one.
        if (const auto it = storedApplications.constFind(r.bundleIdentifier); it != storedApplications.cend())
            stored = *it;
        else if (const auto same = storedPrograms.constFind(program); same != storedPrograms.cend())
            stored = *same;
        if (stored) {
            if (*stored != r.classification)
                ++conflicts;
            continue;
        }
        const auto classification = fromRawValue<ActivityClassification>(QStringView(r.classification));
        if (!classification)
            return Error::invalidRecord(r.bundleIdentifier);
        context.insert(std::make_shared<AppClassification>(
            r.bundleIdentifier, r.applicationName, *classification, r.updatedAt));
        // Makes the new rule count for the rest of the loop: a second rule for the same program in
        // the backup is then skipped, and is a conflict if its classification differs.
        storedPrograms.insert(program, r.classification);
        ++added;
    }
    for (const auto& r : document.websiteRules) {
        if (const auto it = storedWebsites.constFind(r.hostname); it != storedWebsites.constEnd()) {
            if (*it != r.classification)
                ++conflicts;
            continue;
        }
        const auto classification = fromRawValue<ActivityClassification>(QStringView(r.classification));
        if (!classification)
            return Error::invalidRecord(r.hostname);
        context.insert(std::make_shared<WebsiteClassification>(r.hostname, *classification, r.updatedAt));
        ++added;
    }
    return std::pair<std::int64_t, std::int64_t>(added, conflicts);
}

// Adds what the store does not have yet and removes no record. It writes no safety backup; the
// context's rollback and a snapshot of the settings are what undo it.
Result<BackupRestoreResult, BackupFailure> restoreMerging(const QuellmarchBackupDocument& document,
    SessionManager& manager, const PersistenceSaveOperation& saveOperation,
    const DataProgressReporting& progress)
{
    if (manager.activeSession())
        return QuellmarchBackupError::activeSession();
    ModelContext& context = manager.modelContext();
    if (auto saved = saveStagedChanges(context, saveOperation); !saved)
        return saved.error();
    const BackupPreferences snapshot(manager.preferences());
    BackupRestoreResult result;

    const auto merge = [&]() -> Result<void, BackupFailure> {
        const auto stored = context.fetchSessions();
        if (!stored)
            return storeFailure(context);
        QSet<QUuid> storedIDs;
        storedIDs.reserve(qsizetype(stored->size()));
        for (const auto& s : *stored)
            storedIDs.insert(s->id());
        // Pointers into document.sessions, so no session is copied; the document must stay
        // unchanged until the merge is over.
        std::vector<const BackupSession*> toAdd;
        // A session counts as known by its identifier alone. The stored one stays as it is, even
        // where the backup's copy differs.
        for (const auto& s : document.sessions) {
            if (!storedIDs.contains(s.id))
                toAdd.push_back(&s);
        }
        if (auto r = checkIdentifierCollisions(toAdd, context); !r)
            return r;
        if (auto r = insertSessions(toAdd, context, progress); !r)
            return r;
        reportProgress(progress, DataOperationPhase::addingRules, 0);
        auto rules = mergeRules(document, context, manager.programNaming().remembered());
        if (!rules)
            return rules.error();
        // The backup's settings replace the current ones even in a merge; sessions and rules give
        // way to stored ones, settings do not.
        applyPreferences(document.preferences, manager.preferences());
        reportProgress(progress, DataOperationPhase::saving, 0);
        if (auto saved = saveOperation(context); !saved)
            return saveFailure(saved.error());
        // Filled only once the save went through. With ten sessions in the backup and four of them
        // new, this says 4 added and 6 skipped.
        result.sessionsAdded = std::int64_t(toAdd.size());
        result.duplicatesSkipped = std::int64_t(document.sessions.size() - toAdd.size());
        result.rulesAdded = rules->first;
        result.ruleConflicts = rules->second;
        return {};
    };

    if (auto merged = merge(); !merged) {
        context.rollback();
        applyPreferences(snapshot, manager.preferences());
        reportProgress(progress, DataOperationPhase::reloading, 0);
        finish(manager);
        return merged.error();
    }
    reportProgress(progress, DataOperationPhase::reloading, 0);
    finish(manager);
    return result;
}

} // namespace QuellmarchBackupService
