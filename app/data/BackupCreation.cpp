// Turning the store into a backup document, and the verified encoding that
// proves the bytes would pass a restore's validation before anyone gets them.

#include "app/data/QuellmarchBackupService.h"
#include "app/engine/SessionManager.h"
#include "app/model/ActivitySegment.h"
#include "app/model/AppClassification.h"
#include "app/model/ConfirmedNoInputInterval.h"
#include "app/model/LocalPDFIdentity.h"
#include "app/model/ModelContext.h"
#include "app/model/StudySession.h"
#include "app/model/WebsiteClassification.h"
#include "app/preferences/LongSleepPreference.h"
#include "app/preferences/PreferencesStore.h"
#include "app/services/info/InfoDictionary.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

BackupPreferences::BackupPreferences(const PreferencesStore& p)
    : appearance(toRawValue(p.appearance()))
    , defaultDuration(p.defaultDuration())
    , inactivityThreshold(p.inactivityThreshold())
    , longSleep(longSleep::seconds(p.longSleep()))
    , notificationsEnabled(p.notificationsEnabled())
    , notificationsIncludeSubject(p.notificationsIncludeSubject())
    , browserTrackingEnabled(p.browserTrackingEnabled())
    , hostnameTrackingEnabled(p.hostnameTrackingEnabled())
    , localPDFDetectionEnabled(p.localPDFDetectionEnabled())
    , manualPDFLabelsEnabled(p.manualPDFLabelsEnabled())
    , rememberSubject(p.rememberLastSubject())
    , rememberGoal(p.rememberLastGoal())
    , rememberDuration(p.rememberLastDuration())
    , onboardingCompletedVersion(p.onboardingCompletedVersion())
{ }

namespace {

// The end a label is written with. Dates are written in whole seconds,
// rounded down, so a label that lies inside one second (relabelling leaves
// such slivers) would read back with no length, which no restore accepts:
// its end is written as the next second instead, and the restore brings it
// back to the time without input it was set on. A label without length (a
// studying-away label starts empty) adds no time and stays out of the file.
std::optional<Date> endInFile(const ConfirmedNoInputInterval& c)
{
    const double start = c.startDate().unixSeconds();
    const double end = c.endDate().unixSeconds();
    if (!(end > start))
        return std::nullopt;
    if (std::floor(end) > std::floor(start))
        return c.endDate();
    return Date::fromUnixSeconds(std::floor(start) + 1.0);
}

// The order of names in lists: letter case ignored and runs of digits
// compared by their value ("app9" before "app10"), whatever the locale; the
// collator of the C locale that tests and minimal sessions run in compares
// code points only.
int compareForLists(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not change a value.
            qsizetype si = i;
            qsizetype sj = j;
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            if (const int c = QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
                c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        const char32_t x = QChar::toCaseFolded(a[i].unicode());
        const char32_t y = QChar::toCaseFolded(b[j].unicode());
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    return 0;
}

template<typename T, typename Key> void sortForLists(std::vector<std::shared_ptr<T>>& rows, Key key)
{
    std::stable_sort(rows.begin(), rows.end(),
        [&](const auto& a, const auto& b) { return compareForLists(key(*a), key(*b)) < 0; });
}

} // namespace

namespace QuellmarchBackupService {

QString appVersionString(const nlohmann::json& info)
{
    return infoDictionary::textOrDevelopment(info, infoDictionary::shortVersionKey) + QStringLiteral(" (")
        + infoDictionary::textOrDevelopment(info, infoDictionary::buildVersionKey) + u')';
}

QString appVersionString()
{
    return appVersionString(infoDictionary::bundled());
}

} // namespace QuellmarchBackupService

namespace {

// The session's own fields, its labels and its PDF identities; the segments
// are the caller's.
BackupSession backupSessionWithoutSegments(const StudySession& session)
{
    const auto& f = session.fields();
    BackupSession b;
    b.id = f.id;
    b.subject = f.subject;
    b.goal = f.goal;
    b.notes = f.notesStorage.value_or(QString());
    b.plannedDuration = f.plannedDuration;
    b.startDate = f.startDate;
    b.endDate = f.endDate;
    b.status = f.statusRawValue;
    b.timerDuration = f.timerDuration;
    if (f.calculationVersionStorage)
        b.calculationVersion = *f.calculationVersionStorage;
    b.studyMode = f.studyModeStorage;
    if (f.schemaVersionStorage)
        b.schemaVersion = *f.schemaVersionStorage;
    b.timingMode = f.timingModeStorage;

    auto intervals = session.confirmedNoInputIntervals();
    std::stable_sort(intervals.begin(), intervals.end(),
        [](const auto& x, const auto& y) { return isEarlierNaNLast(x->startDate(), y->startDate()); });
    std::vector<BackupConfirmedInterval> written;
    written.reserve(intervals.size());
    for (const auto& c : intervals) {
        const auto end = endInFile(*c);
        if (!end)
            continue;
        written.push_back({c->id(), c->startDate(), *end, c->stateRawValue(), c->sourceRawValue(),
            c->createdAt(), c->supersededAt()});
    }
    b.confirmedNoInputIntervals = std::move(written);

    const auto& identities = session.localPDFIdentities();
    b.localPDFIdentities.reserve(identities.size());
    for (const auto& p : identities) {
        b.localPDFIdentities.push_back({p->id(), p->browserBundleIdentifier(), p->displayLabelStorage(),
            p->labelSourceRawValue(), p->classificationRawValue(), p->createdAt()});
    }
    return b;
}

// The segments in their list's order, then by start (stable, so that
// segments starting together keep that order).
template<typename Fields, typename Get>
std::vector<BackupSegment> backupSegments(const std::vector<Fields>& segments, Get fieldsOf)
{
    std::vector<const ActivitySegmentFields*> ordered;
    ordered.reserve(segments.size());
    for (const auto& s : segments)
        ordered.push_back(&fieldsOf(s));
    std::stable_sort(ordered.begin(), ordered.end(),
        [](const auto* x, const auto* y) { return isEarlierNaNLast(x->startDate, y->startDate); });
    std::vector<BackupSegment> out;
    out.reserve(ordered.size());
    for (const auto* g : ordered) {
        out.push_back({g->id, g->startDate, g->endDate, g->duration, g->applicationName, g->bundleIdentifier,
            g->classificationRawValue, g->isInactive, g->activitySourceRawValue, g->browserBundleIdentifier,
            g->hostname, g->tabSessionIdentifier, g->pdfIdentifier, g->pdfDisplayLabelStorage,
            g->pdfLabelSourceRawValue, g->browserFallbackReasonRawValue});
    }
    return out;
}

// Every stored field of a segment but its session.
const QStringList& segmentFieldNames()
{
    static const QStringList names {QStringLiteral("id"), QStringLiteral("startDate"),
        QStringLiteral("endDate"), QStringLiteral("duration"), QStringLiteral("applicationName"),
        QStringLiteral("bundleIdentifier"), QStringLiteral("classificationRawValue"),
        QStringLiteral("isInactive"), QStringLiteral("activitySourceRawValue"),
        QStringLiteral("browserBundleIdentifier"), QStringLiteral("hostname"),
        QStringLiteral("tabSessionIdentifier"), QStringLiteral("pdfIdentifier"),
        QStringLiteral("pdfDisplayLabelStorage"), QStringLiteral("pdfLabelSourceRawValue"),
        QStringLiteral("browserFallbackReasonRawValue")};
    return names;
}

} // namespace

namespace QuellmarchBackupService {

BackupSession makeBackupSession(const StudySession& session)
{
    BackupSession b = backupSessionWithoutSegments(session);
    b.segments = backupSegments(
        session.segments(),
        [](const std::shared_ptr<ActivitySegment>& s) -> const auto& { return s->fields(); });
    return b;
}

Result<QuellmarchBackupDocument, BackupFailure> makeDocument(
    SessionManager& manager, Date createdAt, const DataProgressReporting& progress)
{
    if (manager.activeSession())
        return QuellmarchBackupError::activeSession();
    ModelContext& context = manager.modelContext();
    const auto storeFailure = [&] {
        return BackupFailure(BackupFailure::Kind::store,
            QStringLiteral("The study history could not be read: ") + context.lastErrorDescription());
    };
    auto sessions = context.fetchSessions();
    if (!sessions)
        return storeFailure();
    auto applications = context.fetchAll<AppClassification>();
    if (!applications)
        return storeFailure();
    auto websites = context.fetchAll<WebsiteClassification>();
    if (!websites)
        return storeFailure();
    sortForLists(*applications, [](const AppClassification& r) { return r.bundleIdentifier(); });
    sortForLists(*websites, [](const WebsiteClassification& r) { return r.hostname(); });

    QuellmarchBackupDocument d;
    d.formatVersion = QuellmarchBackupDocument::currentFormatVersion;
    d.appVersion = appVersionString();
    d.createdAt = createdAt;

    // The segments' values come from one read of the store, without a record
    // for each: the sessions are visited in no set order and put in theirs.
    DataProgressSteps steps(progress, DataOperationPhase::collectingHistory, std::int64_t(sessions->size()));
    QHash<const StudySession*, std::size_t> places;
    places.reserve(qsizetype(sessions->size()));
    for (std::size_t i = 0; i < sessions->size(); ++i)
        places.insert((*sessions)[i].get(), i);
    std::vector<std::optional<BackupSession>> built(sessions->size());
    std::int64_t visited = 0;
    const bool read = context.visitSessionsWithSegmentFields(
        segmentFieldNames(), [&](StudySession& session, const std::vector<ActivitySegmentFields>& segments) {
            const auto it = places.constFind(&session);
            if (it == places.constEnd())
                return;
            BackupSession b = backupSessionWithoutSegments(session);
            b.segments = backupSegments(
                segments, [](const ActivitySegmentFields& f) -> const auto& { return f; });
            built[*it] = std::move(b);
            steps.advance(++visited);
        });
    if (!read)
        return storeFailure();
    d.sessions.reserve(sessions->size());
    for (std::size_t i = 0; i < sessions->size(); ++i)
        d.sessions.push_back(built[i] ? std::move(*built[i]) : makeBackupSession(*(*sessions)[i]));
    steps.finish();
    d.applicationRules.reserve(applications->size());
    for (const auto& r : *applications)
        d.applicationRules.push_back(
            {r->bundleIdentifier(), r->applicationName(), r->classificationRawValue(), r->updatedAt()});
    d.websiteRules.reserve(websites->size());
    for (const auto& r : *websites)
        d.websiteRules.push_back({r->hostname(), r->classificationRawValue(), r->updatedAt()});
    d.preferences = BackupPreferences(manager.preferences());
    return d;
}

Result<QByteArray, BackupFailure> encodeVerified(
    const QuellmarchBackupDocument& document, const DataProgressReporting& progress)
{
    // A history past a count limit fails the validation of its bytes with
    // that limit's sentence whatever else it holds: said before spending the
    // time and memory of encoding it.
    if (auto counted = checkCounts(document, BackupValidationLimits::defaultLimits()); !counted)
        return counted.error();
    auto bytes = encode(document, progress);
    if (!bytes)
        return bytes.error();
    // A file no reader would open is no backup: refused before it is written.
    if (bytes->size() > backupReadCap)
        return QuellmarchBackupError::fileTooLarge(backupReadCap >> 20);
    if (auto check = decodeAndValidate(*bytes, BackupValidationLimits::defaultLimits(), progress); !check)
        return check.error();
    return bytes;
}

} // namespace QuellmarchBackupService
