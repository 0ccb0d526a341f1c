// The one validator every backup passes, read or written: counts before the
// records they bound, then every record in document order; the first failure
// ends it.

#include "app/accounting/TrackingCalculationVersion.h"
#include "app/data/QuellmarchBackupService.h"
#include "app/model/BrowserEnums.h"
#include "app/model/StudyRecordEnums.h"
#include "app/preferences/LongSleepPreference.h"
#include "app/preferences/QuellmarchAppearance.h"
#include "common/values/Uuid.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

using Error = QuellmarchBackupError;

// Passes when fromRawValue finds an enumerator of E for the text, so the accepted spellings live
// with the enums and not here.
template<typename E> bool isRawValue(const QString& text)
{
    return fromRawValue<E>(QStringView(text)).has_value();
}

// A missing value passes, but a present one must resolve, even when it is an empty string.
template<typename E> bool isAbsentOrRawValue(const std::optional<QString>& text)
{
    return !text || isRawValue<E>(*text);
}

// The finite test is what keeps out infinity, which is greater than 0; NaN would already fail the
// comparison.
bool isPositive(double v)
{
    return std::isfinite(v) && v > 0;
}

bool isNonNegative(double v)
{
    return std::isfinite(v) && v >= 0;
}

QString idText(const QUuid& id)
{
    return uuid::toText(id);
}

// The earliest moment a label of the file may truly end. One lying inside a
// single second is written with the next second as its end, so a label one
// second long may end anywhere after its start.
Date earliestEnd(const BackupConfirmedInterval& c)
{
    // With start 10 and end 11 this gives 10; with end 12 it gives 12. Only a length of exactly
    // 1.0 counts as the one-second case.
    return c.endDate.secondsSince(c.startDate) == 1.0 ? c.startDate : c.endDate;
}

// Good for one run: the totals and identifier sets grow as sessions are visited and are not reset,
// so a second run on the same object would report every session as a duplicate.
class Validator
{
public:
    // With `countsOnly`, only the count limits are checked: cheap enough to
    // run on a document before it is encoded at all.
    Validator(const BackupValidationLimits& limits, bool countsOnly)
        : m_limits(limits)
        , m_countsOnly(countsOnly)
        , m_slack(std::isfinite(limits.intervalTolerance) && limits.intervalTolerance >= 0
                  ? limits.intervalTolerance
                  : 0.0)
    { }

    Result<void, BackupFailure> run(const QuellmarchBackupDocument& d, DataProgressSteps* steps = nullptr)
    {
        // The version comes first because the later checks assume the record layout of formats 1
        // and 2.
        if (d.formatVersion != 1 && d.formatVersion != 2)
            return Error::unsupportedVersion(d.formatVersion);
        if (std::int64_t(d.sessions.size()) > m_limits.maximumSessions)
            return Error::invalidRecord(QStringLiteral("too many sessions"));
        if (std::int64_t(d.applicationRules.size()) > m_limits.maximumApplicationRules)
            return Error::invalidRecord(QStringLiteral("too many application rules"));
        if (std::int64_t(d.websiteRules.size()) > m_limits.maximumWebsiteRules)
            return Error::invalidRecord(QStringLiteral("too many website rules"));
        if (!m_countsOnly && !metadataAndPreferencesAreValid(d))
            return Error::invalidRecord(QStringLiteral("backup metadata or preferences"));
        // Sessions and rules open the shared total; count() adds each session's children to it
        // later. The check that follows also ensures the remaining room computed in count() does
        // not start out negative.
        m_records = std::int64_t(d.sessions.size() + d.applicationRules.size() + d.websiteRules.size());
        if (m_records > m_limits.maximumTotalRecords)
            return Error::invalidRecord(QStringLiteral("too many records"));
        // Reserved only after the session limit has passed, so the size of the allocation is
        // bounded by the limits.
        m_sessionIDs.reserve(qsizetype(d.sessions.size()));
        std::int64_t checked = 0;
        for (const auto& s : d.sessions) {
            if (auto r = session(s); !r)
                return r;
            // A session counts as progress only once it has passed. checkCounts passes no steps,
            // hence the null test.
            if (steps)
                steps->advance(++checked);
        }
        // The numbers of rules were already compared with their limits above, so a count-only run
        // has nothing left to do here.
        if (m_countsOnly)
            return {};
        if (auto r = applicationRules(d.applicationRules); !r)
            return r;
        return websiteRules(d.websiteRules);
    }

    // Complete only after a successful run; after a failure it covers just the sessions reached
    // until then.
    std::int64_t segmentCount() const { return m_segments; }

private:
    bool isValidDate(Date date) const { return QuellmarchBackupService::isValidDate(date, m_limits); }

    // The default duration must be above zero while the inactivity threshold may be zero; both
    // share the planned duration's upper limit. The long sleep value must be one that
    // longSleep::fromSeconds accepts.
    bool metadataAndPreferencesAreValid(const QuellmarchBackupDocument& d) const
    {
        const auto& p = d.preferences;
        return QuellmarchBackupService::isWithinByteLimit(d.appVersion, m_limits.maximumAppVersionBytes)
            && isValidDate(d.createdAt) && isRawValue<QuellmarchAppearance>(p.appearance)
            && isPositive(p.defaultDuration) && p.defaultDuration <= m_limits.maximumPlannedDuration
            && isNonNegative(p.inactivityThreshold)
            && p.inactivityThreshold <= m_limits.maximumPlannedDuration
            && longSleep::fromSeconds(p.longSleep).has_value();
    }

    // A count of one session's children against its limits and the running totals.
    Result<void, BackupFailure> count(std::int64_t n, std::int64_t perSession, std::int64_t total,
        std::int64_t& running, const char* detail)
    {
        // Comparing with the room left, not with running + n, avoids an overflowing sum. With a
        // total of 100 and 90 already counted, 10 more pass and 11 fail. Nothing is added on
        // failure, so running never exceeds total.
        if (n > perSession || n > total - running)
            return Error::invalidRecord(QLatin1StringView(detail));
        if (n > m_limits.maximumTotalRecords - m_records)
            return Error::invalidRecord(QStringLiteral("too many records"));
        running += n;
        m_records += n;
        return {};
    }

    // Checks the session's own fields and works out the end that its children are measured
    // against. sessionEnd is written only near the end, so callers may use it only when the result
    // is true.
    bool sessionFieldsAreValid(const BackupSession& s, Date& sessionEnd) const
    {
        if (!isRawValue<StudySessionStatus>(s.status) || !isAbsentOrRawValue<SessionTimingMode>(s.timingMode)
            || !isAbsentOrRawValue<StudySessionMode>(s.studyMode))
            return false;
        if (s.schemaVersion && *s.schemaVersion != 1 && *s.schemaVersion != 2)
            return false;
        if (!QuellmarchBackupService::isWithinByteLimit(s.subject, m_limits.maximumSubjectBytes)
            || !QuellmarchBackupService::isWithinByteLimit(s.goal, m_limits.maximumGoalBytes)
            || !QuellmarchBackupService::isWithinByteLimit(s.notes, m_limits.maximumNotesBytes))
            return false;
        if (!isValidDate(s.startDate) || !std::isfinite(s.plannedDuration))
            return false;
        // An open-ended session must store a planned duration of exactly 0. With another timing
        // mode, or none, it must be above 0.
        if (s.timingMode && *s.timingMode == u"open_ended") {
            if (s.plannedDuration != 0)
                return false;
        } else if (!(s.plannedDuration > 0)) {
            return false;
        }
        if (s.plannedDuration > m_limits.maximumPlannedDuration)
            return false;
        if (!isNonNegative(s.timerDuration) || s.timerDuration > m_limits.maximumSessionDuration)
            return false;
        // A missing calculation version is accepted; a present one must be known to
        // TrackingCalculationVersion.
        if (s.calculationVersion && !TrackingCalculationVersion::resolve(*s.calculationVersion))
            return false;
        // The session end.
        if (s.endDate) {
            if (!isValidDate(*s.endDate))
                return false;
            sessionEnd = *s.endDate;
        } else {
            // Without a stored end, the end is derived from the timer. A running or paused session
            // may have children reaching past that, so the latest child end wins: start 0, timer
            // 600 and a segment ending at 640 give 640. With another status the end stays at 600
            // and that segment must fit it.
            Date candidate = s.startDate.addingSeconds(s.timerDuration);
            const auto status = fromRawValue<StudySessionStatus>(QStringView(s.status));
            if (status == StudySessionStatus::running || status == StudySessionStatus::paused) {
                // The children's dates are not validated until later, so a value that is not
                // finite can turn up here. Plain < is no strict weak ordering once NaN is
                // involved, and std::max needs one, hence the special comparison.
                for (const auto& g : s.segments)
                    candidate = std::max(candidate, g.endDate, isEarlierNaNLast);
                if (s.confirmedNoInputIntervals) {
                    for (const auto& c : *s.confirmedNoInputIntervals)
                        candidate = std::max(candidate, c.endDate, isEarlierNaNLast);
                }
            }
            sessionEnd = candidate;
        }
        // Rejects an end before the start, and also a derived end that is not finite or that a
        // child has pushed beyond the longest allowed session.
        const double span = sessionEnd.secondsSince(s.startDate);
        return isNonNegative(span) && span <= m_limits.maximumSessionDuration;
    }

    // Lets a child overhang either end of the session by up to m_slack. With a slack of 1 and a
    // session from 0 to 100, a child from -1 to 101 fits and one starting at -1.5 does not. The
    // negated comparisons let NaN through, so both callers test the dates with isValidDate earlier
    // in the same condition.
    bool liesInSession(Date start, Date end, const BackupSession& s, Date sessionEnd) const
    {
        return !(start.secondsSince(s.startDate) < -m_slack) && !(sessionEnd.secondsSince(end) < -m_slack);
    }

    Result<void, BackupFailure> session(const BackupSession& s)
    {
        // Comes before the count-only return, so checkCounts reports a repeated session identifier
        // too.
        if (m_sessionIDs.contains(s.id))
            return Error::duplicateIdentifier(idText(s.id));
        m_sessionIDs.insert(s.id);

        // A missing list counts as zero intervals, the same as an empty one.
        const std::int64_t intervalCount
            = s.confirmedNoInputIntervals ? std::int64_t(s.confirmedNoInputIntervals->size()) : 0;
        if (auto r = count(std::int64_t(s.segments.size()), m_limits.maximumSegmentsPerSession,
                m_limits.maximumSegments, m_segments, "too many activity segments");
            !r)
            return r;
        if (auto r = count(intervalCount, m_limits.maximumConfirmationsPerSession,
                m_limits.maximumConfirmations, m_confirmations, "too many confirmed intervals");
            !r)
            return r;
        if (auto r = count(std::int64_t(s.localPDFIdentities.size()), m_limits.maximumPDFIdentitiesPerSession,
                m_limits.maximumPDFIdentities, m_identities, "too many PDF identities");
            !r)
            return r;

        // All three child lists have been counted by now, and none of their records has been
        // looked at.
        if (m_countsOnly)
            return {};
        Date sessionEnd;
        if (!sessionFieldsAreValid(s, sessionEnd))
            return Error::invalidRecord(idText(s.id));

        if (s.confirmedNoInputIntervals) {
            const auto& intervals = *s.confirmedNoInputIntervals;
            for (const auto& c : intervals) {
                // The set belongs to the validator, so an interval identifier must be unique
                // across the whole document, superseded intervals included.
                if (m_intervalIDs.contains(c.id))
                    return Error::duplicateIdentifier(idText(c.id));
                m_intervalIDs.insert(c.id);
                const double length = c.endDate.secondsSince(c.startDate);
                // Unlike a segment, an interval must have a length above zero. Its end is tested
                // through earliestEnd, so a label from 10 to 11 fits a session that ended at 10.4
                // even without slack.
                const bool valid = isValidDate(c.startDate) && isValidDate(c.endDate)
                    && isValidDate(c.createdAt) && (!c.supersededAt || isValidDate(*c.supersededAt))
                    && isPositive(length) && length <= m_limits.maximumSessionDuration
                    && liesInSession(c.startDate, earliestEnd(c), s, sessionEnd)
                    && isRawValue<ConfirmedStudyState>(c.state)
                    && isRawValue<ConfirmedStudyStateSource>(c.source);
                if (!valid)
                    return Error::invalidRecord(idText(c.id));
            }
            // Only intervals that have not been superseded must keep clear of each other; a
            // superseded one may overlap its replacement.
            std::vector<const BackupConfirmedInterval*> active;
            for (const auto& c : intervals) {
                if (!c.supersededAt)
                    active.push_back(&c);
            }
            // Ordering by start lets one pass find overlaps by comparing each interval with the
            // latest end so far. The dates were all validated above, so < is a proper ordering
            // here.
            std::stable_sort(active.begin(), active.end(), [](const auto* a, const auto* b) {
                if (a->startDate != b->startDate)
                    return a->startDate < b->startDate;
                return a->endDate < b->endDate;
            });
            std::optional<Date> latestEnd;
            for (const auto* c : active) {
                // With a tolerance of 1 and a latest end of 20, a start at 19 passes and a start
                // at 18 is an overlap.
                if (latestEnd && latestEnd->secondsSince(c->startDate) > m_limits.intervalTolerance)
                    return Error::invalidRecord(
                        QStringLiteral("overlapping active confirmation ") + idText(c->id));
                // The maximum is kept because an interval within the tolerance can end before its
                // predecessor does. Using earliestEnd means a label from 10 to 11 leaves 10 here,
                // so another label starting at 10 does not clash with it.
                latestEnd = latestEnd ? std::max(*latestEnd, earliestEnd(*c)) : earliestEnd(*c);
            }
        }

        for (const auto& g : s.segments) {
            if (m_segmentIDs.contains(g.id))
                return Error::duplicateIdentifier(idText(g.id));
            m_segmentIDs.insert(g.id);
            const double span = g.endDate.secondsSince(g.startDate);
            // A segment may have zero length, but its stored duration must agree with its dates:
            // with a tolerance of 1, a span of 60 accepts 59 and rejects 58.5. The end is taken as
            // written here, without earliestEnd.
            const bool valid = isValidDate(g.startDate) && isValidDate(g.endDate) && isNonNegative(span)
                && isNonNegative(g.duration) && g.duration <= m_limits.maximumSessionDuration
                && !(std::fabs(span - g.duration) > m_limits.endpointDurationTolerance)
                && liesInSession(g.startDate, g.endDate, s, sessionEnd)
                && QuellmarchBackupService::isWithinByteLimit(
                    g.applicationName, m_limits.maximumApplicationNameBytes)
                && QuellmarchBackupService::isWithinByteLimit(
                    g.bundleIdentifier, m_limits.maximumIdentifierBytes)
                && QuellmarchBackupService::isWithinByteLimit(
                    g.browserBundleIdentifier, m_limits.maximumIdentifierBytes)
                && QuellmarchBackupService::isWithinByteLimit(g.hostname, m_limits.maximumIdentifierBytes)
                && QuellmarchBackupService::isWithinByteLimit(
                    g.pdfDisplayLabel, m_limits.maximumPDFLabelBytes)
                && isRawValue<ActivityClassification>(g.classification)
                && isAbsentOrRawValue<ActivitySourceType>(g.activitySource)
                && isAbsentOrRawValue<BrowserPDFLabelSource>(g.pdfLabelSource)
                && isAbsentOrRawValue<BrowserFallbackReason>(g.browserFallbackReason);
            if (!valid)
                return Error::invalidRecord(idText(g.id));
        }

        // A PDF identity names the PDF; the same PDF seen in two sessions has
        // one identity in each, so its identifier is unique per session only.
        QSet<QUuid> identityIDs;
        for (const auto& p : s.localPDFIdentities) {
            if (identityIDs.contains(p.id))
                return Error::duplicateIdentifier(idText(p.id));
            identityIDs.insert(p.id);
            // The browser identifier is required here, whereas a segment may leave its own out.
            const bool valid = !p.browserBundleIdentifier.isEmpty()
                && QuellmarchBackupService::isWithinByteLimit(
                    p.browserBundleIdentifier, m_limits.maximumIdentifierBytes)
                && QuellmarchBackupService::isWithinByteLimit(p.displayLabel, m_limits.maximumPDFLabelBytes)
                && isValidDate(p.createdAt) && isRawValue<ActivityClassification>(p.classification)
                && isAbsentOrRawValue<BrowserPDFLabelSource>(p.labelSource);
            if (!valid)
                return Error::invalidRecord(idText(p.id));
        }
        return {};
    }

    Result<void, BackupFailure> applicationRules(const std::vector<BackupApplicationRule>& rules) const
    {
        // Classifications are checked for the whole list first, so a bad one in the last rule is
        // reported ahead of an empty identifier in the first.
        for (const auto& r : rules) {
            if (!isRawValue<ActivityClassification>(r.classification))
                return Error::invalidRecord(r.bundleIdentifier);
        }
        QSet<QString> seen;
        for (const auto& r : rules) {
            if (r.bundleIdentifier.isEmpty()
                || !QuellmarchBackupService::isWithinByteLimit(
                    r.bundleIdentifier, m_limits.maximumIdentifierBytes)
                || !QuellmarchBackupService::isWithinByteLimit(
                    r.applicationName, m_limits.maximumApplicationNameBytes)
                || !isValidDate(r.updatedAt))
                return Error::invalidRecord(QStringLiteral("invalid application rule"));
            // Keys are compared exactly, so two identifiers differing only in letter case are
            // separate rules.
            if (seen.contains(r.bundleIdentifier))
                return Error::duplicateIdentifier(r.bundleIdentifier);
            seen.insert(r.bundleIdentifier);
        }
        return {};
    }

    Result<void, BackupFailure> websiteRules(const std::vector<BackupWebsiteRule>& rules) const
    {
        // Same two passes as applicationRules, with the hostname as the key: a bad classification
        // anywhere in the list is reported before other faults.
        for (const auto& r : rules) {
            if (!isRawValue<ActivityClassification>(r.classification))
                return Error::invalidRecord(r.hostname);
        }
        QSet<QString> seen;
        for (const auto& r : rules) {
            if (r.hostname.isEmpty()
                || !QuellmarchBackupService::isWithinByteLimit(r.hostname, m_limits.maximumIdentifierBytes)
                || !isValidDate(r.updatedAt))
                return Error::invalidRecord(QStringLiteral("invalid website rule"));
            if (seen.contains(r.hostname))
                return Error::duplicateIdentifier(r.hostname);
            seen.insert(r.hostname);
        }
        return {};
    }

    // Held by reference, so the limits must outlive the validator; the functions below create it
    // and finish with it within one call.
    const BackupValidationLimits& m_limits;
    const bool m_countsOnly;
    // The interval tolerance, or 0 when that is negative or not finite, so liesInSession always
    // has a usable margin.
    const double m_slack;
    // Sessions, rules and children together, held against maximumTotalRecords; the next three are
    // totals per kind across all sessions.
    std::int64_t m_records = 0;
    std::int64_t m_segments = 0;
    std::int64_t m_confirmations = 0;
    std::int64_t m_identities = 0;
    QSet<QUuid> m_sessionIDs;
    QSet<QUuid> m_intervalIDs;
    QSet<QUuid> m_segmentIDs;
};

} // namespace

namespace QuellmarchBackupService {

// Both limits are inclusive.
bool isValidDate(Date date, const BackupValidationLimits& limits)
{
    return date.isFinite() && limits.earliestDate <= date && date <= limits.latestDate;
}

bool isWithinByteLimit(const std::optional<QString>& text, std::int64_t bytes)
{
    // A negative limit refuses everything, even a missing text, which otherwise passes.
    if (bytes < 0)
        return false;
    if (!text)
        return true;
    // A UTF-16 unit is at most three bytes of UTF-8: most texts are decided
    // without converting them.
    if (std::int64_t(text->size()) * 3 <= bytes)
        return true;
    // Each UTF-16 unit needs at least one byte of UTF-8, and a surrogate pair takes four for its
    // two. With a limit of 100, up to 33 units pass at once, 101 or more fail at once, and only 34
    // to 100 are converted to be measured.
    if (std::int64_t(text->size()) > bytes)
        return false;
    return std::int64_t(text->toUtf8().size()) <= bytes;
}

// Takes the document by value and hands it back inside the report on success; on failure only the
// error is returned.
Result<BackupValidationReport, BackupFailure> validate(QuellmarchBackupDocument document,
    const BackupValidationLimits& limits, const DataProgressReporting& progress)
{
    Validator validator(limits, false);
    DataProgressSteps steps(
        progress, DataOperationPhase::validatingBackup, std::int64_t(document.sessions.size()));
    // A failure returns before steps.finish(), so the phase is finished only for a valid document.
    if (auto r = validator.run(document, &steps); !r)
        return r.error();
    steps.finish();
    BackupValidationReport report;
    report.segmentCount = validator.segmentCount();
    // Must be read before the document is moved into the report on the next line.
    report.ruleCount = std::int64_t(document.applicationRules.size() + document.websiteRules.size());
    report.document = std::move(document);
    return report;
}

// Runs the same validator without progress and stops short of the record contents. It still checks
// the format version, so an unsupported one fails here too.
Result<void, BackupFailure> checkCounts(
    const QuellmarchBackupDocument& document, const BackupValidationLimits& limits)
{
    return Validator(limits, true).run(document);
}

Result<BackupValidationReport, BackupFailure> decodeAndValidate(
    const QByteArray& bytes, const BackupValidationLimits& limits, const DataProgressReporting& progress)
{
    // A decoding error is passed on as it is, and validation then does not start. Both stages
    // report to the same progress object.
    auto decoded = decode(bytes, progress);
    if (!decoded)
        return decoded.error();
    return validate(std::move(decoded).value(), limits, progress);
}

} // namespace QuellmarchBackupService
