/*
 * Turns recorded study sessions into one week's analytics: totals, seven days, subjects and
 * distractions, from which a few highlights are picked. Sessions are first filtered and measured
 * by includedSession, then sorted by start, and the later groupings work on that one list through
 * pointers. It must therefore stay unchanged until the result is built. Time accounting is left to
 * TrackingCalculationService; the code here selects, groups, sorts and labels. The highlights step
 * reads the finished result and relies on its subjects and distractions being sorted already.
 */
#include "app/insights/AnalyticsCalculator.h"

#include "app/accounting/AnalyticsEligibility.h"
#include "app/accounting/TrackingCalculationService.h"
#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/LocalizedStandardOrder.h"
#include "app/receipts/ReceiptBuilder.h"
#include "common/values/Duration.h"
#include "common/values/NumberText.h"
#include "common/values/TextMetrics.h"
#include "common/values/Uuid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace AnalyticsCalculator {

namespace {

// A stored total taken as is, except that negative or undefined counts 0.
double storedTotal(double value)
{
    // The explicit NaN test is needed because NaN < 0.0 is false. Positive infinity passes through
    // here and is bounded by the std::min calls in metricsFrom.
    return std::isnan(value) || value < 0.0 ? 0.0 : value;
}

TrackingCalculationVersion versionOf(const AnalyticsSessionInput& session)
{
    // includedSession turns away sessions without a version, so the v1 fallback matters only to
    // sessionMetrics and distractionBuckets, which do not filter.
    return session.calculationVersion.value_or(TrackingCalculationVersion::v1);
}

// Takes pointers because one session's record is used several times: in the week's total, in its
// day and in its subject. The records are copied since the aggregation reads a contiguous run of
// values.
ReceiptMetrics combined(std::span<const ReceiptMetrics* const> records)
{
    std::vector<ReceiptMetrics> copies;
    copies.reserve(records.size());
    for (const auto* m : records)
        copies.push_back(*m);
    return TrackingCalculationService::aggregateBreakdown(copies);
}

// Local days are compared by their Julian day number; an unplaceable moment
// (it cannot be in a real week) gets a value no real day has.
constexpr qint64 noDay = std::numeric_limits<qint64>::min();

qint64 dayNumber(QDate day)
{
    return day.isValid() ? day.toJulianDay() : noDay;
}

// Day `offset` of the week from the counted sessions, whose local start days
// are given alongside.
DailyAnalytics makeDay(int offset, const AnalyticsCalendar& calendar, const AnalyticsWeek& week,
    std::span<const IncludedSession> included, std::span<const qint64> startDays)
{
    DailyAnalytics day;
    day.date = calendar.addingDays(week.start, offset).value_or(week.start);
    const qint64 number = dayNumber(calendar.localDate(day.date));
    std::vector<const ReceiptMetrics*> metrics;
    for (std::size_t i = 0; i < included.size(); ++i) {
        // Without the noDay test, a day the calendar cannot place would match each session whose
        // start cannot be placed either, since both carry the same marker.
        if (number != noDay && startDays[i] == number)
            metrics.push_back(&included[i].metrics);
    }
    day.metrics = combined(metrics);
    day.sessionCount = static_cast<std::int64_t>(metrics.size());
    return day;
}

// Gives exactly one entry per session, in the same order, because makeDay reads both lists with
// one index. An unplaceable start therefore gets noDay instead of being skipped.
std::vector<qint64> startDaysOf(std::span<const IncludedSession> included, const AnalyticsCalendar& calendar)
{
    std::vector<qint64> days;
    days.reserve(included.size());
    for (const auto& s : included)
        days.push_back(dayNumber(calendar.localDate(s.session->startDate)));
    return days;
}

} // namespace

// Joins identity, start, end and class with "|". The moments are written as seconds since the
// reference date, so the text does not depend on a time zone. mayShareText relies on different
// numbers giving different texts; rounding the moments here would break that shortcut.
QString stableIdentifier(const AnalyticsActivityInput& activity)
{
    // Built in place: this runs once per recorded activity of every session
    // of the two weeks shown.
    char start[numberText::shortestDecimalCapacity];
    char end[numberText::shortestDecimalCapacity];
    const auto startLength
        = numberText::writeShortestDecimal(start, activity.startDate.secondsSinceReferenceDate());
    const auto endLength
        = numberText::writeShortestDecimal(end, activity.endDate.secondsSinceReferenceDate());
    const QString classification = toRawValue(activity.classification);
    QString id;
    // The 3 stands for the three separators, so the appends below fit in the one allocation.
    id.reserve(activity.privateIdentity.size() + startLength + endLength + classification.size() + 3);
    id.append(activity.privateIdentity);
    id.append(u'|');
    id.append(QLatin1StringView(start, startLength));
    id.append(u'|');
    id.append(QLatin1StringView(end, endLength));
    id.append(u'|');
    id.append(classification);
    return id;
}

// Sample i must describe activity i: bucketsOf takes a sample's index and uses it to look up the
// activity in the session. Skipping or reordering an activity here would attach distractions to
// the wrong names.
std::vector<ReceiptActivitySample> activitySamples(const AnalyticsSessionInput& session)
{
    std::vector<ReceiptActivitySample> samples;
    samples.reserve(session.activities.size());
    for (const auto& a : session.activities) {
        samples.push_back(ReceiptActivitySample {a.startDate, a.endDate, a.duration, a.classification,
            a.isInactive, a.source, stableIdentifier(a)});
    }
    return samples;
}

namespace {

ReceiptMetrics metricsFrom(
    const AnalyticsSessionInput& session, std::span<const ReceiptActivitySample> samples)
{
    ReceiptMetrics metrics = TrackingCalculationService::calculate(versionOf(session), samples,
        session.startDate, session.endDate, session.confirmedIntervals, session.timerDuration);
    // Sessions recorded before per-interval labels kept only the totals of
    // time studied or rested away from the computer; those come out of the
    // unlabelled no-input time, never beyond it.
    if (session.confirmedIntervals.empty()) {
        // Passive study is taken first and rest gets only what is left, so the three parts still
        // add up to the calculated inactive time. With 600 s inactive and stored totals of 400 s
        // and 300 s, passive becomes 400, rest is cut to 200 and inactive ends at 0.
        double inactive = metrics.inactiveDuration;
        const double passive = std::min(storedTotal(session.passiveStudyDuration), inactive);
        inactive = std::max(0.0, inactive - passive);
        const double rest = std::min(storedTotal(session.confirmedBreakDuration), inactive);
        inactive = std::max(0.0, inactive - rest);
        metrics.passiveStudyDuration = passive;
        metrics.confirmedBreakDuration = rest;
        metrics.inactiveDuration = inactive;
    }
    return metrics;
}

} // namespace

// The samples live only for this call. includedSession calls metricsFrom directly because it hands
// its samples on with the result.
ReceiptMetrics sessionMetrics(const AnalyticsSessionInput& session)
{
    return metricsFrom(session, activitySamples(session));
}

std::optional<IncludedSession> includedSession(
    const AnalyticsSessionInput& session, const AnalyticsWeek& week, Date now)
{
    if (!session.calculationVersion)
        return std::nullopt;
    if (!week.contains(session.startDate))
        return std::nullopt;
    // The comparison is written as a negated "<=" so that an undefined `now` rejects the session
    // instead of letting it through. A start exactly at the allowance still counts.
    if (!session.startDate.isFinite()
        || !(session.startDate.secondsSinceReferenceDate()
            <= now.secondsSinceReferenceDate() + analytics::futureStartAllowance))
        return std::nullopt;
    // The analytics rule on the snapshot, with the snapshot's own metrics
    // computed last since they are the only costly step.
    if (session.status != StudySessionStatus::completed || !session.hasValidTimingConfiguration)
        return std::nullopt;
    if (!std::isfinite(session.timerDuration) || !(session.timerDuration > 0.0))
        return std::nullopt;
    // An end equal to the start is accepted; a missing, non-finite or earlier end is not.
    if (!session.endDate || !session.endDate->isFinite() || *session.endDate < session.startDate)
        return std::nullopt;
    if (analytics::isSetupTestSubject(session.subject))
        return std::nullopt;
    auto samples = activitySamples(session);
    ReceiptMetrics metrics = metricsFrom(session, samples);
    // A session made up only of distraction, breaks or other time does not count. Passive study
    // includes the stored totals that metricsFrom has already moved over, so older sessions can
    // qualify through them. The negated form also rejects an undefined sum.
    if (!(metrics.focusedDuration + metrics.passiveStudyDuration > 0.0))
        return std::nullopt;
    // Time exactly at the tolerance passes, and an undefined value fails because both tests are
    // negated.
    if (!(metrics.uncoveredDuration <= analytics::timingTolerance)
        || !(metrics.overrunDuration <= analytics::timingTolerance))
        return std::nullopt;
    // Only the address of the session is kept, so the caller's snapshot must outlive the returned
    // value. The metrics are already computed, which is why the samples can be moved out.
    return IncludedSession {&session, std::move(metrics), std::move(samples)};
}

DailyAnalytics dailyAnalytics(int offset, const AnalyticsCalendar& calendar, const AnalyticsWeek& week,
    std::span<const IncludedSession> included)
{
    return makeDay(offset, calendar, week, included, startDaysOf(included, calendar));
}

// The result serves as both grouping key and displayed name. Subjects that differ only beyond the
// length limit fall into one group, and a session without a subject joins any whose subject is
// literally the default text.
QString subjectKey(const QString& subject)
{
    const QString collapsed = text::collapsedWhitespace(subject);
    if (collapsed.isEmpty())
        return defaultSubject;
    return text::graphemePrefix(collapsed, subjectKeyLength);
}

// The prefix keeps sources apart, so an application and a PDF with equal identities never share a
// bucket. The display name plays no part in matching.
DistractionKey distractionKey(const AnalyticsActivityInput& activity)
{
    switch (activity.source) {
    case ActivitySourceType::application: {
        const QString name = text::trimmed(activity.applicationName);
        return {QStringLiteral("app:") + activity.privateIdentity,
            name.isEmpty() ? QStringLiteral("Application") : name};
    }
    case ActivitySourceType::browserFallback:
        return {QStringLiteral("browser:") + activity.privateIdentity, QStringLiteral("Browser activity")};
    case ActivitySourceType::website: {
        // Websites are keyed by host rather than by identity, so activities on "Example.com" and
        // "example.com" add up in one bucket. Those without a host share the bare "website:" key.
        const QString host = text::trimmed(activity.hostname.value_or(QString())).toLower();
        return {QStringLiteral("website:") + host, host.isEmpty() ? QStringLiteral("Website") : host};
    }
    case ActivitySourceType::localPDF:
        return {QStringLiteral("pdf:") + activity.privateIdentity, QStringLiteral("Local PDF")};
    case ActivitySourceType::system:
        return {QStringLiteral("system"), QStringLiteral("System activity")};
    }
    // Reached only when the source matches none of the cases; it then shares the application key
    // for the same identity.
    return {QStringLiteral("app:") + activity.privateIdentity, QStringLiteral("Application")};
}

namespace {

// A counted session with the samples of its activities, in the same order.
struct SessionSamples
{
    // Both pointers are borrowed, and the sample list must have been built from this same session,
    // since indexes into it are also used on the session's activities.
    const AnalyticsSessionInput* session;
    const std::vector<ReceiptActivitySample>* samples;
};

// Whether two start or end moments can have the same text in a stable
// identifier: texts are equal only for equal values (either zero) or two
// undefined ones.
bool mayShareText(Date a, Date b)
{
    const double x = a.secondsSinceReferenceDate();
    const double y = b.secondsSinceReferenceDate();
    return x == y || (std::isnan(x) && std::isnan(y));
}

// One occurrence of a distraction: a recorded activity of a session, told
// apart by the session's id and the activity's stable identifier.
struct Occurrence
{
    // An index rather than a pointer, because the bucket list can reallocate while it grows.
    std::size_t bucket;
    QUuid session;
    const QString* identifier;

    friend bool operator==(const Occurrence& a, const Occurrence& b)
    {
        // Compares the identifier texts, not their addresses. The hash below also uses the text,
        // as equal occurrences must hash alike.
        return a.bucket == b.bucket && a.session == b.session && *a.identifier == *b.identifier;
    }
};

struct OccurrenceHash
{
    std::size_t operator()(const Occurrence& o) const noexcept
    {
        return qHashMulti(0, o.bucket, o.session, QStringView(*o.identifier));
    }
};

// Walks each session's effective timeline and adds its distracting pieces to buckets shared by all
// sessions. A piece leads to its sample, then to the first sample with the same identifier, and
// from there to a bucket by distractionKey. Session order matters: the first activity to open a
// bucket gives it its name.
std::vector<DistractionAnalytics> bucketsOf(std::span<const SessionSamples> sessions)
{
    struct Bucket
    {
        QString name;
        double duration = 0.0;
        std::int64_t occurrences = 0;
    };
    std::vector<Bucket> buckets; // in order of first appearance
    std::unordered_map<QString, std::size_t> bucketOfKey;
    std::unordered_set<Occurrence, OccurrenceHash> seen; // one per recorded activity of a bucket

    constexpr std::size_t unknown = std::numeric_limits<std::size_t>::max();
    // Per sample of a session: the first sample with the same identifier
    // (whose activity names the distraction), and the bucket of that one.
    std::vector<std::size_t> firstOf;
    std::vector<std::size_t> bucketOfFirst;
    for (const auto& [session, sessionSamples] : sessions) {
        const auto& samples = *sessionSamples;
        const double timer = duration::sanitizedDuration(session->timerDuration);
        const auto timeline = TrackingCalculationService::effectiveTimelineBySample(versionOf(*session),
            samples, session->startDate, session->endDate, std::span<const ConfirmedStudyInterval>(), timer);
        // Sample indexes mean something only within one session, so both caches are reset for
        // each.
        firstOf.assign(samples.size(), unknown);
        bucketOfFirst.assign(samples.size(), unknown);
        for (const auto& piece : timeline) {
            if (piece.classification != ReceiptEffectiveClassification::distracting)
                continue;
            // Only distracting pieces look up their activity, so only they
            // search for the first sample sharing the identifier (the
            // identifiers were written from the samples' own moments).
            std::size_t& first = firstOf[piece.sample];
            if (first == unknown) {
                const auto& own = samples[piece.sample];
                // The search includes the piece's own sample, which always matches itself, even
                // with undefined moments. `first` is therefore a valid index once the loop ends.
                // If samples 0 and 3 share an identifier, a piece of sample 3 finds 0 and both use
                // the same cached bucket.
                for (std::size_t j = 0; j <= piece.sample; ++j) {
                    const auto& other = samples[j];
                    // The number comparisons come first to spare most string comparisons; the
                    // identifier text still decides.
                    if (mayShareText(other.startDate, own.startDate)
                        && mayShareText(other.endDate, own.endDate)
                        && other.stableIdentifier == own.stableIdentifier) {
                        first = j;
                        break;
                    }
                }
            }
            std::size_t& bucketIndex = bucketOfFirst[first];
            if (bucketIndex == unknown) {
                DistractionKey key = distractionKey(session->activities[first]);
                // buckets.size() is the position the new bucket is about to take, so the push
                // below must follow whenever the key is new. For a known key the existing index
                // comes back and the new display name is dropped.
                const auto [slot, isNew] = bucketOfKey.try_emplace(key.key, buckets.size());
                if (isNew)
                    buckets.push_back(Bucket {std::move(key.displayName), 0.0, 0});
                bucketIndex = slot->second;
            }
            Bucket& bucket = buckets[bucketIndex];
            bucket.duration = ReceiptBuilder::saturatingSum(bucket.duration, piece.duration);
            // Duration grows with each piece, but the count grows once per identifier in a
            // session. An activity split into pieces of 40 s and 20 s adds 60 s and one
            // occurrence.
            if (seen.insert(Occurrence {bucketIndex, session->id, &samples[first].stableIdentifier}).second)
                ++bucket.occurrences;
        }
    }

    std::vector<DistractionAnalytics> result;
    result.reserve(buckets.size());
    for (auto& b : buckets)
        result.push_back(DistractionAnalytics {std::move(b.name), b.duration, b.occurrences});
    // Ties the comparison cannot split keep their order of first appearance.
    const LocalizedStandardOrder order;
    std::stable_sort(result.begin(), result.end(), [&](const auto& a, const auto& b) {
        if (a.duration != b.duration)
            return a.duration > b.duration;
        return order.compare(a.displayName, b.displayName) < 0;
    });
    return result;
}

} // namespace

std::vector<DistractionAnalytics> distractionBuckets(std::span<const AnalyticsSessionInput* const> sessions)
{
    std::vector<std::vector<ReceiptActivitySample>> samples;
    // This reserve is required, not just faster: the pairs hold addresses of elements in
    // `samples`, and a reallocation during the loop would leave them dangling.
    samples.reserve(sessions.size());
    std::vector<SessionSamples> pairs;
    pairs.reserve(sessions.size());
    for (const auto* session : sessions) {
        samples.push_back(activitySamples(*session));
        pairs.push_back(SessionSamples {session, &samples.back()});
    }
    return bucketsOf(pairs);
}

WeeklyAnalytics weeklyAnalytics(const AnalyticsWeek& week, std::span<const AnalyticsSessionInput> sessions,
    const AnalyticsCalendar& calendar, Date now)
{
    std::vector<IncludedSession> kept;
    for (const auto& session : sessions) {
        if (auto included = includedSession(session, week, now))
            kept.push_back(std::move(*included));
    }
    // Start order decides which activity names a distraction bucket. Sessions with equal starts
    // keep the order they were given in.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return isEarlierNaNLast(a.session->startDate, b.session->startDate);
    });

    WeeklyAnalytics result;
    result.week = week;
    result.completedSessionCount = static_cast<std::int64_t>(kept.size());

    std::vector<const ReceiptMetrics*> all;
    all.reserve(kept.size());
    for (const auto& k : kept) {
        all.push_back(&k.metrics);
        if (k.metrics.unclassifiedDuration > 0.0)
            ++result.sessionsWithUnclassified;
    }
    result.metrics = combined(all);

    // Local start days are worked out once, not once per day of the week.
    const std::vector<qint64> startDays = startDaysOf(kept, calendar);
    // The set removes repeats: sessions on Monday, Monday and Wednesday make 2 active days.
    result.activeStudyDays
        = static_cast<std::int64_t>(std::set<qint64>(startDays.begin(), startDays.end()).size());
    result.days.reserve(7);
    // All seven days are produced; one without sessions has a count of 0 and the aggregate of an
    // empty list.
    for (int offset = 0; offset < 7; ++offset)
        result.days.push_back(makeDay(offset, calendar, week, kept, startDays));

    // Subjects, in order of first appearance until sorted.
    struct Group
    {
        QString key;
        std::vector<const ReceiptMetrics*> metrics;
    };
    std::vector<Group> groups;
    std::unordered_map<QString, std::size_t> groupOfKey;
    for (const auto& k : kept) {
        QString key = subjectKey(k.session->subject);
        // The map takes a copy of the key, which leaves `key` intact to be moved into the new
        // group. As in bucketsOf, the stored index is right only because the push follows at once.
        const auto [slot, isNew] = groupOfKey.try_emplace(key, groups.size());
        if (isNew)
            groups.push_back(Group {std::move(key), {}});
        groups[slot->second].metrics.push_back(&k.metrics);
    }
    result.subjects.reserve(groups.size());
    for (const auto& g : groups) {
        const ReceiptMetrics m = combined(g.metrics);
        SubjectAnalytics subject;
        subject.subject = g.key;
        subject.totalStudyTime = duration::saturatingAdd(m.focusedDuration, m.passiveStudyDuration);
        subject.focusedTime = m.focusedDuration;
        // The minimum applies to the subject's total, not to each session. Focused 50 s plus
        // distracted 9 s gives no score, while 50 s plus 10 s reaches the 60 s needed.
        if (duration::saturatingAdd(m.focusedDuration, m.distractedDuration) >= minimumScoredDuration)
            subject.focusScore = m.focusScore;
        subject.sessionCount = static_cast<std::int64_t>(g.metrics.size());
        result.subjects.push_back(std::move(subject));
    }
    const LocalizedStandardOrder order;
    // highlights takes the first entry as the top subject, so this order also decides that fact.
    std::stable_sort(result.subjects.begin(), result.subjects.end(), [&](const auto& a, const auto& b) {
        if (a.totalStudyTime != b.totalStudyTime)
            return a.totalStudyTime > b.totalStudyTime;
        if (a.focusedTime != b.focusedTime)
            return a.focusedTime > b.focusedTime;
        return order.compare(a.subject, b.subject) < 0;
    });

    std::vector<SessionSamples> keptSamples;
    keptSamples.reserve(kept.size());
    for (const auto& k : kept)
        keptSamples.push_back(SessionSamples {k.session, &k.samples});
    result.distractions = bucketsOf(keptSamples);
    return result;
}

// The order in which facts are added is also their priority, because the cut at the end drops from
// the back. Subjects and distractions are not searched: their first entries are taken as the
// largest, which holds for results of weeklyAnalytics.
std::vector<WeeklyHighlight> highlights(const WeeklyAnalytics& analytics)
{
    std::vector<WeeklyHighlight> found;
    if (analytics.completedSessionCount < 1)
        return found;

    if (analytics.activeStudyDays >= 2) {
        const DailyAnalytics* strongest = nullptr;
        for (const auto& day : analytics.days) {
            // Days with only passive study are skipped, so `strongest` can stay null even when
            // several days were active.
            if (day.sessionCount < 1 || !(day.metrics.focusedDuration > 0.0))
                continue;
            if (!strongest) {
                strongest = &day;
                continue;
            }
            const auto& a = day.metrics;
            const auto& b = strongest->metrics;
            // More focus first, then more timer time, then the earlier day.
            if (a.focusedDuration > b.focusedDuration
                || (a.focusedDuration == b.focusedDuration
                    && (a.timerDuration > b.timerDuration
                        || (a.timerDuration == b.timerDuration && day.date < strongest->date))))
                strongest = &day;
        }
        if (strongest) {
            found.emplace_back(WeeklyHighlight::StrongestDay {
                strongest->date, strongest->metrics.focusedDuration, strongest->sessionCount});
        }
    }

    if (!analytics.subjects.empty()) {
        const auto& top = analytics.subjects.front();
        // With a single session the top subject would merely restate it. Two sessions on one
        // subject do yield the fact.
        const bool singleSession = analytics.completedSessionCount == 1 && analytics.subjects.size() < 2;
        if (top.totalStudyTime > 0.0 && !singleSession)
            found.emplace_back(
                WeeklyHighlight::TopSubject {top.subject, top.totalStudyTime, top.sessionCount});
    }

    if (analytics.metrics.longestFocusBlock > 0.0)
        found.emplace_back(WeeklyHighlight::LongestFocus {analytics.metrics.longestFocusBlock});

    if (!analytics.distractions.empty()) {
        const auto& first = analytics.distractions.front();
        // Both limits must be met. For 3600 s of timer time the 5% share asks for 180 s; for 1000
        // s it asks for only 50 s, so the 60 s minimum decides.
        if (first.duration >= minimumScoredDuration
            && first.duration >= 0.05 * analytics.metrics.timerDuration)
            found.emplace_back(
                WeeklyHighlight::Distraction {first.displayName, first.duration, first.occurrences});
    }

    // At most four facts can be found, so this removes the distraction, and only when the other
    // three are all present.
    if (found.size() > maximumHighlights)
        found.erase(found.begin() + maximumHighlights, found.end());
    return found;
}

} // namespace AnalyticsCalculator
