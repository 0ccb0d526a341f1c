/*
 * Turns a week's analytics, with the week before where there is one, into at most six facts in
 * plain language. weeklyInsights runs the builders in a fixed order. Each builder tests its own
 * minimum of data and gives nothing when it falls short; otherwise it fills a Draft and passes it
 * to finish. There the fact gets its evidence quality, its revision and its dismissed flag. The
 * revision is a hash over the figures and labels behind the fact, not over its sentences, so
 * rewording a statement keeps old dismissals valid while changed evidence does not.
 */
#include "app/insights/facts/LocalInsightEngine.h"

#include "app/format/DateStyle.h"
#include "app/format/VTFormat.h"
#include "app/insights/AnalyticsCalendar.h"
#include "common/values/Duration.h"
#include "common/values/Rounding.h"
#include "common/values/TextMetrics.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

namespace LocalInsightEngine {

namespace {

// Stands in for a weekday name that safeLocalLabel rejects. The subject and distraction builders
// drop the whole fact instead.
const QString privateLabel = QStringLiteral("Private label");

// Evidence numbers are always finite.
double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// A missing value becomes 0. focusTrendInsight gets here only after isComparable has found a score
// in both weeks, so there it merely replaces a score that is not finite.
double finiteOrZero(std::optional<double> value)
{
    return value ? finiteOrZero(*value) : 0.0;
}

// The nearest whole number, halves away from zero, as a decimal integer.
QString wholeNumberText(double value)
{
    // Adding 0.0 turns a negative zero into a plain one, so a tiny negative value cannot read
    // "-0".
    return QString::number(rounding::halfAwayFromZero(value) + 0.0, 'f', 0);
}

// "1 point", "2 points": a size of score points rounded as above.
QString pointsText(double size)
{
    // The noun follows the rounded size, so that number and noun agree: 1.4 gives "1 point" and
    // 1.6 gives "2 points". countNoun only needs to know whether the size is one, hence the 1 or
    // 0.
    const double rounded = rounding::halfAwayFromZero(size) + 0.0;
    return wholeNumberText(rounded) + u' ' + text::countNoun(rounded == 1.0 ? 1 : 0, u"point", u"points");
}

// The exact bit pattern of the double in hexadecimal, without padding: 1.0 gives
// "3ff0000000000000" and 0.0 gives "0". Nothing is rounded, so a change too small to show on the
// card still changes the revision.
QString bitsText(double value)
{
    return QString::number(std::bit_cast<quint64>(value), 16);
}

// `key` goes into the evidence revision and `label` does not. Renaming a key therefore detaches
// the dismissals already saved for that fact, while a caption can be reworded freely.
InsightEvidenceValue number(const char* key, const char* label, double value, InsightEvidenceUnit unit)
{
    return InsightEvidenceValue {QLatin1String(key), QLatin1String(label), finiteOrZero(value), std::nullopt,
        unit, InsightEvidencePrivacy::aggregate};
}

InsightEvidenceValue count(const char* key, const char* label, std::int64_t value)
{
    return number(key, label, static_cast<double>(value), InsightEvidenceUnit::count);
}

// The text itself becomes part of the revision. A builder that uses this must also give its Draft
// containsLocalLabel, because finish does not derive that from the evidence.
InsightEvidenceValue localLabel(const char* key, const char* label, const QString& text)
{
    return InsightEvidenceValue {QLatin1String(key), QLatin1String(label), std::nullopt, text,
        InsightEvidenceUnit::text, InsightEvidencePrivacy::localLabel};
}

// What every builder shares once its rule has passed.
struct Draft
{
    // Builders fill the fields by position, so their order matters. The four counts share one
    // type, and swapping two of them would compile without complaint.
    LocalInsightKind kind;
    LocalInsightPeriod period;
    std::int64_t sampleSize;
    std::int64_t activeDays;
    std::int64_t requiredSampleSize;
    std::int64_t requiredActiveDays;
    const char* ruleExplanation;
    std::vector<InsightEvidenceValue> evidence;
    QString title;
    QString statement;
    QString explanation;
    TrackingCalculationVersionSet versions;
    // The defaults suit a fact made of figures alone: builders with a local label pass their own
    // privacy value, and only focusTrendInsight changes the direction.
    InsightPrivacyClassification privacy = InsightPrivacyClassification::aggregateOnly;
    InsightLanguageDirection direction = InsightLanguageDirection::neutral;
};

// Completes a draft whose rule has already passed; nothing is refused here. The required and
// actual counts are copied side by side into the rule, so they must be the numbers the builder
// really tested.
LocalInsightFact finish(Draft draft, const InsightDismissalKeySet& dismissedKeys)
{
    LocalInsightFact fact;
    // The identifier is the kind's raw value, the same in every week. It is also what a saved
    // dismissal stores, so changing a raw value orphans the dismissals made under it.
    fact.id = toRawValue(draft.kind);
    fact.kind = draft.kind;
    fact.period = draft.period;
    fact.sampleSize = draft.sampleSize;
    fact.minimumDataRule = InsightMinimumDataRule {QLatin1String(draft.ruleExplanation),
        draft.requiredSampleSize, draft.sampleSize, draft.requiredActiveDays, draft.activeDays};
    fact.evidenceQuality = evidenceQuality(draft.sampleSize, draft.activeDays);
    fact.title = std::move(draft.title);
    fact.statement = std::move(draft.statement);
    fact.explanation = std::move(draft.explanation);
    fact.calculationVersions = draft.versions;
    fact.privacyClassification = draft.privacy;
    fact.languageDirection = draft.direction;
    // Must come before the evidence is moved into the fact, or the hash would be taken over a
    // moved-from list.
    fact.evidenceRevision
        = evidenceRevision(draft.kind, draft.period, draft.sampleSize, draft.evidence, draft.versions);
    fact.evidenceValues = std::move(draft.evidence);
    // Needs both the identifier and the revision set above. The fact is only marked, not removed,
    // so hiding it is left to the caller.
    fact.isDismissed = dismissedKeys.contains(InsightDismissalKey {fact.id, fact.evidenceRevision});
    return fact;
}

// The bounds enter the revision, so identical figures in another week still give another revision,
// and a dismissal holds for its own week only.
LocalInsightPeriod weekPeriod(const WeeklyAnalytics& week)
{
    return LocalInsightPeriod {week.week.start, week.week.end};
}

// A week the trend may compare: two completed sessions, a minute of scored
// time and a score.
bool isComparable(const WeeklyAnalytics& week)
{
    const double scored
        = duration::saturatingAdd(week.metrics.focusedDuration, week.metrics.distractedDuration);
    return week.completedSessionCount >= 2 && scored >= minimumMeasuredDuration
        && week.metrics.focusScore.has_value();
}

} // namespace

std::vector<LocalInsightFact> weeklyInsights(const WeeklyAnalytics& current,
    const std::optional<WeeklyAnalytics>& previous, const InsightDismissalKeySet& dismissedKeys,
    const AnalyticsCalendar& calendar, const QLocale& locale)
{
    std::vector<LocalInsightFact> facts;
    // Needed although most builders count sessions themselves: commonDistractionInsight looks only
    // at intervals and active days, and could otherwise report on a week without a completed
    // session.
    if (current.completedSessionCount < 1)
        return facts;
    facts.reserve(6);
    const auto keep = [&](std::optional<LocalInsightFact> fact) {
        if (fact)
            facts.push_back(std::move(*fact));
    };
    // The order of these calls is the order of the returned facts; a builder without enough data
    // leaves no gap.
    keep(focusTrendInsight(current, previous, dismissedKeys));
    keep(averageSessionLengthInsight(current, dismissedKeys));
    keep(strongestStudyDayInsight(current, dismissedKeys, calendar, locale));
    keep(longestFocusBlockInsight(current, dismissedKeys));
    keep(topSubjectInsight(current, dismissedKeys));
    keep(commonDistractionInsight(current, dismissedKeys));
    return facts;
}

// Compares the two weeks' focus scores. Both must pass isComparable, so one thin week suppresses
// the fact however full the other is.
std::optional<LocalInsightFact> focusTrendInsight(const WeeklyAnalytics& current,
    const std::optional<WeeklyAnalytics>& previous, const InsightDismissalKeySet& dismissedKeys)
{
    if (!previous || !isComparable(current) || !isComparable(*previous))
        return std::nullopt;
    const std::int64_t samples = current.completedSessionCount + previous->completedSessionCount;
    const std::int64_t days = current.activeStudyDays + previous->activeStudyDays;
    // isComparable has already ensured 2 + 2 = 4 sessions, so what this line adds is the two
    // active days, counted over both weeks together. The same limits are repeated in the draft and
    // must change with it.
    if (samples < 4 || days < 2)
        return std::nullopt;

    const double currentScore = finiteOrZero(current.metrics.focusScore);
    const double previousScore = finiteOrZero(previous->metrics.focusScore);
    // Taken from the unrounded scores: 71.4 and 64.6 differ by 6.8, which shows as "+7 points"
    // beside 71% and 65%.
    const double difference = currentScore - previousScore;

    // The period runs from the start of the earlier week to the end of the later one, so the
    // revision covers both.
    Draft draft {LocalInsightKind::focusTrend, LocalInsightPeriod {previous->week.start, current.week.end},
        samples, days, 4, 2,
        "At least two completed sessions and one minute of Focused + Distracted activity in each week.",
        {number("currentFocusScore", "Selected week", currentScore, InsightEvidenceUnit::percent),
            number("previousFocusScore", "Previous week", previousScore, InsightEvidenceUnit::percent),
            number("focusScoreDifference", "Difference", difference, InsightEvidenceUnit::percentagePoints)},
        QStringLiteral("Focus score trend"), QString(),
        QStringLiteral(
            "Vantorelle compared the aggregate Focused and Distracted time from completed, versioned "
            "sessions in two adjacent local-calendar weeks. This is a comparison, not a claim about "
            "why the score changed."),
        current.metrics.calculationVersions};
    // Both weeks feed the figures, so a calculation version used only in the previous week must
    // reach the revision as well.
    draft.versions.unite(previous->metrics.calculationVersions);
    // The unrounded difference is tested, and a difference of exactly the band, in either
    // direction, counts as similar.
    if (difference > similarFocusScoreBand) {
        draft.direction = InsightLanguageDirection::higher;
        draft.statement = QStringLiteral("Your weekly focus score was ") + pointsText(difference)
            + QStringLiteral(" higher than the previous week.");
    } else if (difference < -similarFocusScoreBand) {
        draft.direction = InsightLanguageDirection::lower;
        // "lower" already carries the sign, so the sentence takes the size alone, while the
        // evidence value keeps its minus sign.
        draft.statement = QStringLiteral("Your weekly focus score was ") + pointsText(std::fabs(difference))
            + QStringLiteral(" lower than the previous week.");
    } else {
        draft.direction = InsightLanguageDirection::similar;
        draft.statement = QStringLiteral("Your weekly focus score was similar to the previous week.");
    }
    return finish(std::move(draft), dismissedKeys);
}

// Divides the week's timer time by its completed sessions: 5,400 seconds over 3 sessions gives an
// average of 1,800.
std::optional<LocalInsightFact> averageSessionLengthInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys)
{
    const std::int64_t samples = current.completedSessionCount;
    const std::int64_t days = current.activeStudyDays;
    // Requiring three sessions also rules out a division by zero below.
    if (samples < 3 || days < 1)
        return std::nullopt;
    const double total = current.metrics.timerDuration;
    const double average = total / static_cast<double>(samples);
    // NaN, infinity, zero and negative averages give no fact. A finite average also implies a
    // finite total, so neither number is replaced by 0 in the evidence.
    if (!std::isfinite(average) || !(average > 0.0))
        return std::nullopt;

    return finish(
        Draft {LocalInsightKind::averageSessionLength, weekPeriod(current), samples, days, 3, 1,
            "At least three completed sessions in the selected week.",
            {number("averageSessionDuration", "Average session", average, InsightEvidenceUnit::seconds),
                number("totalSessionDuration", "Total session duration", total, InsightEvidenceUnit::seconds),
                count("completedSessions", "Completed sessions", samples)},
            QStringLiteral("Typical session length"),
            QStringLiteral("Your completed sessions averaged ") + VTFormat::compactDuration(average)
                + QStringLiteral(" this week."),
            QStringLiteral("Vantorelle divided total completed session duration by the number of "
                           "completed sessions in this selected week. Paused and uncertain recovery "
                           "time remains excluded."),
            current.metrics.calculationVersions},
        dismissedKeys);
}

// Picks one day in a single pass over the week and names it by its weekday. It needs sessions on
// two active days, since with one day there is nothing to compare.
std::optional<LocalInsightFact> strongestStudyDayInsight(const WeeklyAnalytics& current,
    const InsightDismissalKeySet& dismissedKeys, const AnalyticsCalendar& calendar, const QLocale& locale)
{
    const std::int64_t samples = current.completedSessionCount;
    const std::int64_t days = current.activeStudyDays;
    if (samples < 3 || days < 2)
        return std::nullopt;

    // Most focused time, then most timer time, then the earliest day.
    const auto better = [](const DailyAnalytics& a, const DailyAnalytics& b) {
        // The ranking and the check for focused time after the loop use the same sanitizing, so
        // both judge a day by the same value.
        const double focusedA = duration::sanitizedDuration(a.metrics.focusedDuration);
        const double focusedB = duration::sanitizedDuration(b.metrics.focusedDuration);
        if (focusedA != focusedB)
            return focusedA > focusedB;
        // Reached only on equal focused time: with 3,600 seconds focused on both days, 5,400
        // seconds of timer time beats 4,000.
        const double timerA = duration::sanitizedDuration(a.metrics.timerDuration);
        const double timerB = duration::sanitizedDuration(b.metrics.timerDuration);
        if (timerA != timerB)
            return timerA > timerB;
        return a.date < b.date;
    };
    const DailyAnalytics* best = nullptr;
    for (const DailyAnalytics& day : current.days) {
        // Days without a session are skipped before any comparison. A day replaces the best so far
        // only when strictly better, so on a complete tie the one met first stays.
        if (day.sessionCount >= 1 && (!best || better(day, *best)))
            best = &day;
    }
    // Timer time or an early date can win the ranking when no day has focused time; such a winner
    // is not worth a fact.
    if (!best || !(duration::sanitizedDuration(best->metrics.focusedDuration) > 0.0))
        return std::nullopt;

    // The name is evidence text and so part of the revision: the same day written in another
    // locale gives a different revision.
    const QString weekday = safeLocalLabel(dateStyle::weekdayName(calendar.localDate(best->date), locale))
                                .value_or(privateLabel);
    Draft draft {LocalInsightKind::strongestStudyDay, weekPeriod(current), samples, days, 3, 2,
        "At least three completed sessions across two active days.",
        {localLabel("weekday", "Day", weekday),
            number("focusedDuration", "Focused time", best->metrics.focusedDuration,
                InsightEvidenceUnit::seconds),
            count("sessionsOnDay", "Sessions that day", best->sessionCount)},
        QStringLiteral("Strongest study day"),
        QStringLiteral("Your strongest study day this week was ") + weekday + u'.',
        QStringLiteral("Among active days in the selected week, ") + weekday
            + QStringLiteral(
                " had the most confirmed Focused time. This describes the recorded week and does "
                "not predict future performance."),
        current.metrics.calculationVersions, InsightPrivacyClassification::containsLocalLabel};
    return finish(std::move(draft), dismissedKeys);
}

// Reports the longest focused run as the metrics give it; no intervals are joined here.
std::optional<LocalInsightFact> longestFocusBlockInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys)
{
    const std::int64_t samples = current.completedSessionCount;
    const std::int64_t days = current.activeStudyDays;
    const double block = current.metrics.longestFocusBlock;
    // The negated comparison also turns away NaN, which a plain "less than" test would let
    // through. A run of exactly the minimum passes.
    if (samples < 2 || days < 1 || !(block >= minimumMeasuredDuration))
        return std::nullopt;

    return finish(
        Draft {LocalInsightKind::longestFocusBlock, weekPeriod(current), samples, days, 2, 1,
            "At least two completed sessions and a Focused run of one minute or longer.",
            {number("longestFocusDuration", "Longest Focused run", block, InsightEvidenceUnit::seconds),
                count("completedSessions", "Completed sessions", samples)},
            QStringLiteral("Longest focus block"),
            QStringLiteral("Your longest recorded Focused run was ") + VTFormat::compactDuration(block)
                + QStringLiteral(" this week."),
            QStringLiteral("This uses the longest contiguous Focused interval produced by each "
                           "session's stored calculation version. It excludes gaps and other "
                           "classifications."),
            current.metrics.calculationVersions},
        dismissedKeys);
}

std::optional<LocalInsightFact> topSubjectInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys)
{
    const std::int64_t samples = current.completedSessionCount;
    const std::int64_t days = current.activeStudyDays;
    // A single subject cannot be the most studied of anything, so two are required; this also
    // makes front() below valid.
    if (samples < 3 || days < 1 || current.subjects.size() < 2)
        return std::nullopt;
    // Nothing is compared here: the fact is true only if `subjects` arrives with the most studied
    // subject first.
    const SubjectAnalytics& subject = current.subjects.front();
    const auto label = safeLocalLabel(subject.subject);
    // An unsuitable label ends the fact. Moving on to the next subject would make the sentence
    // false.
    if (!label)
        return std::nullopt;

    return finish(
        Draft {LocalInsightKind::topSubject, weekPeriod(current), samples, days, 3, 1,
            "At least three completed sessions across two recorded subjects.",
            {localLabel("subject", "Subject", *label),
                number("subjectStudyDuration", "Study time", subject.totalStudyTime,
                    InsightEvidenceUnit::seconds),
                count("subjectSessions", "Sessions", subject.sessionCount)},
            QStringLiteral("Most-studied subject"),
            text::isolated(*label) + QStringLiteral(" had the most recorded study time this week."),
            QStringLiteral("Vantorelle compared Study Time across the locally stored subject labels in "
                           "this selected week. Subject text stays on this computer."),
            current.metrics.calculationVersions, InsightPrivacyClassification::containsLocalLabel},
        dismissedKeys);
}

// Takes the first distraction as the largest, so `distractions` must arrive sorted by distracted
// time, longest first.
std::optional<LocalInsightFact> commonDistractionInsight(
    const WeeklyAnalytics& current, const InsightDismissalKeySet& dismissedKeys)
{
    const std::int64_t days = current.activeStudyDays;
    if (current.distractions.empty() || days < 1)
        return std::nullopt;
    const DistractionAnalytics& distraction = current.distractions.front();
    // The sample here is the number of recorded intervals, not of sessions, so 8 intervals in a
    // week with 4 active days already rate as strong evidence.
    const std::int64_t samples = distraction.occurrences;
    // A NaN duration fails the comparison and gives no fact.
    if (samples < 2 || !(distraction.duration >= minimumMeasuredDuration))
        return std::nullopt;
    const auto label = safeLocalLabel(distraction.displayName);
    if (!label)
        return std::nullopt;

    // Only the sentence uses text::isolated. The evidence, and with it the revision, holds the
    // label just as safeLocalLabel returned it.
    return finish(
        Draft {LocalInsightKind::commonDistraction, weekPeriod(current), samples, days, 2, 1,
            "At least two recorded distracting intervals totalling one minute.",
            {localLabel("distraction", "Local activity label", *label),
                number("distractingDuration", "Distracted time", distraction.duration,
                    InsightEvidenceUnit::seconds),
                count("occurrences", "Recorded intervals", samples)},
            QStringLiteral("Most common distraction"),
            text::isolated(*label) + QStringLiteral(" had the most recorded Distracted time this week."),
            QStringLiteral("Vantorelle compared version-reconciled Distracted intervals. Website labels "
                           "are hostnames only; URLs, paths, page titles, searches, and page contents "
                           "are not available to this engine."),
            current.metrics.calculationVersions, InsightPrivacyClassification::containsLocalLabel},
        dismissedKeys);
}

// Decides whether a stored label may appear in a fact, and returns it trimmed and shortened.
// Anything that resembles an address or a file path is refused outright, not cut down to a
// harmless part.
std::optional<QString> safeLocalLabel(const QString& text)
{
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    // Lower case serves the checks alone; the returned label keeps its own capitals.
    const QString lower = trimmed.toLower();
    if (lower.contains(QLatin1String("://")) || lower.startsWith(QLatin1String("file:")))
        return std::nullopt;
    if (trimmed.startsWith(u'/') || trimmed.contains(u'\n') || trimmed.contains(u'\r'))
        return std::nullopt;
    // Something that looks like a host name may name a page; only a bare one passes.
    const bool hostLike = lower.startsWith(QLatin1String("www.")) || lower.contains(u'.');
    // "example.com" passes and "example.com/page" does not. A dot anywhere counts as host-like, so
    // "Chem 1/2" passes while "Dr. Who?" is refused.
    if (hostLike && (trimmed.contains(u'/') || trimmed.contains(u'?') || trimmed.contains(u'#')))
        return std::nullopt;
    // Shortening comes last so that the checks see the full text; cutting first could hide a slash
    // beyond the limit.
    return text::graphemePrefix(trimmed, maximumLabelLength);
}

// Both counts must reach a level: 8 samples over 3 days are moderate, and 20 samples on one day
// are limited. The strictest level is tested first because its inputs meet the next one too.
InsightEvidenceQuality evidenceQuality(std::int64_t sampleSize, std::int64_t activeDays)
{
    if (sampleSize >= 8 && activeDays >= 4)
        return InsightEvidenceQuality::strong;
    if (sampleSize >= 4 && activeDays >= 2)
        return InsightEvidenceQuality::moderate;
    return InsightEvidenceQuality::limited;
}

// Writes everything that identifies the evidence as one line of fields joined by "|". Captions,
// title and sentences are left out. Any change to the fields, their order or their number format
// changes every revision, and saved dismissals stop matching.
QString evidenceRevisionText(LocalInsightKind kind, const LocalInsightPeriod& period, std::int64_t sampleSize,
    std::span<const InsightEvidenceValue> evidence, TrackingCalculationVersionSet versions)
{
    QStringList parts;
    // Four leading fields, five for each piece of evidence and room for three versions: 4 + 15 + 3
    // = 22 for three pieces. It is a size hint, not a limit.
    parts.reserve(4 + 5 * static_cast<qsizetype>(evidence.size()) + 3);
    parts << toRawValue(kind) << bitsText(period.start.secondsSinceReferenceDate())
          << bitsText(period.end.secondsSinceReferenceDate()) << QString::number(sampleSize);

    // Code-point order of the keys is the byte order of their UTF-8 forms.
    std::vector<std::pair<QByteArray, const InsightEvidenceValue*>> ordered;
    // The pointers refer to the caller's evidence, which is neither copied nor reordered, so the
    // card's display order survives.
    ordered.reserve(evidence.size());
    for (const InsightEvidenceValue& value : evidence)
        ordered.emplace_back(value.key.toUtf8(), &value);
    // Sorting by key makes the revision independent of the order in which a builder lists its
    // evidence.
    std::stable_sort(
        ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const QString none = QStringLiteral("-");
    for (const auto& [utf8Key, value] : ordered) {
        // A missing number or text is written as "-", so each piece always takes five fields. A
        // count of 4 starts with its key, "4010000000000000" and "-", followed by unit and
        // privacy.
        parts << value->key << (value->numericValue ? bitsText(*value->numericValue) : none)
              << value->textValue.value_or(none) << toRawValue(value->unit) << toRawValue(value->privacy);
    }
    for (const TrackingCalculationVersion version : versions.versions())
        parts << QString::number(version.rawValue());
    return parts.join(u'|');
}

QString evidenceRevision(LocalInsightKind kind, const LocalInsightPeriod& period, std::int64_t sampleSize,
    std::span<const InsightEvidenceValue> evidence, TrackingCalculationVersionSet versions)
{
    const QByteArray text = evidenceRevisionText(kind, period, sampleSize, evidence, versions).toUtf8();
    // SHA-256 gives 32 bytes, hence 64 lower-case hexadecimal digits, exactly the length the
    // dismissal file accepts for a revision. Another hash length would make every new dismissal
    // fail as an invalid record.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace LocalInsightEngine
