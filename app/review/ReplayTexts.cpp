/*
 * Supplies the wording and the small display decisions of the session review: state and row texts,
 * coverage and score figures, badges, dates, and the labels of grouped rows. The functions are
 * stateless and work from the segments, accounting or breakdown passed in, with locale and time
 * zone given by the caller where a date is written. State texts double as values: some functions
 * here compare them with shared constants to choose a tone or decide whether a state is shown.
 * Rewording such a text therefore has to happen in its constant.
 */
#include "app/review/ReplayTexts.h"

#include "app/accounting/ReplaySegmentPresentationBuilder.h"
#include "app/format/DateStyle.h"
#include "app/format/TimeStyle.h"
#include "app/format/VTFormat.h"
#include "app/session/CalculationMethodText.h"
#include "common/values/TextMetrics.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

namespace replay {

QString rawValue(ActivityMode mode)
{
    return mode == ActivityMode::grouped ? QStringLiteral("Grouped") : QStringLiteral("Raw log");
}

// Inverse of rawValue(), so the two strings must stay the same in both. The match is exact and
// case-sensitive; other text gives an empty result and leaves the default to the caller.
std::optional<ActivityMode> activityMode(const QString& raw)
{
    if (raw == QLatin1String("Grouped"))
        return ActivityMode::grouped;
    if (raw == QLatin1String("Raw log"))
        return ActivityMode::raw;
    return std::nullopt;
}

QString classificationLabel(ActivityClassification classification)
{
    return ReplaySegmentPresentationBuilder::classificationLabel(classification);
}

QString effectiveClassText(ReceiptEffectiveClassification classification)
{
    using C = ReceiptEffectiveClassification;
    switch (classification) {
    case C::focused:
        return QStringLiteral("Focused");
    case C::distracting:
        return QStringLiteral("Distracted");
    case C::neutral:
        return QStringLiteral("Neutral");
    case C::unclassified:
        return QStringLiteral("Unclassified");
    case C::ignored:
        return QStringLiteral("Ignored");
    // Taken from the shared constant because showsResolvedStateText() compares against it; a
    // separate literal could drift and break that test.
    case C::inactive:
        return unconfirmedStateText;
    case C::passiveStudy:
        return passiveStudyStateText;
    case C::confirmedBreak:
        return QStringLiteral("Break");
    case C::systemExcluded:
        return QStringLiteral("System-excluded");
    }
    // Reached only by a value outside the enumerators above.
    return QStringLiteral("Unclassified");
}

// Inactivity wins over the classification: an inactive segment reads as unconfirmed even if it
// carries one.
QString fallbackStateText(const ActivitySegmentSnapshot& segment)
{
    if (segment.fields.isInactive)
        return unconfirmedStateText;
    return classificationLabel(segment.classification());
}

// The source alone is not enough: a website segment without a hostname is treated as an
// application row in its title and subtitle. The check also lets segmentTitle() dereference the
// hostname.
bool isWebsiteRow(const ActivitySegmentSnapshot& segment)
{
    return segment.activitySource() == ActivitySourceType::website && segment.fields.hostname.has_value();
}

bool isLocalPDFRow(const ActivitySegmentSnapshot& segment)
{
    return segment.activitySource() == ActivitySourceType::localPDF
        && segment.fields.pdfIdentifier.has_value();
}

QString segmentTitle(const ActivitySegmentSnapshot& segment)
{
    if (isWebsiteRow(segment))
        return *segment.fields.hostname;
    // The PDF's label is optional even when its identifier is present, hence the generic name.
    if (isLocalPDFRow(segment))
        return segment.fields.pdfDisplayLabelStorage.value_or(QStringLiteral("Local PDF"));
    if (segment.fields.applicationName.isEmpty())
        return QStringLiteral("Unknown application");
    return sleepActivity::displayedApplicationName(
        segment.fields.bundleIdentifier, segment.fields.applicationName);
}

// While inactive, the recorded application does not say what the user was doing, so the state
// takes the place of the title.
QString rawRowTitle(const ActivitySegmentSnapshot& segment, const QString& state)
{
    return segment.fields.isInactive ? state : segmentTitle(segment);
}

// Website and PDF rows have the site or document as title, so the program goes underneath; other
// rows already show the program and get its identifier.
QString rawRowSubtitle(const ActivitySegmentSnapshot& segment)
{
    if (isWebsiteRow(segment) || isLocalPDFRow(segment))
        return segment.fields.applicationName;
    return segment.fields.bundleIdentifier;
}

bool isClassificationLocked(const ActivitySegmentSnapshot& segment, const QString& ownBundleIdentifier)
{
    const QString& bundle = segment.fields.bundleIdentifier;
    // Without the emptiness test, an unknown own identifier would match segments whose identifier
    // is empty and lock them. The sleep identifier is locked in either case.
    return (!ownBundleIdentifier.isEmpty() && bundle == ownBundleIdentifier)
        || bundle == sleepBundleIdentifier;
}

// True for an inactive segment whose state was resolved to something else, such as "Break"; the
// plain unconfirmed text does not count as resolved.
bool showsResolvedStateText(const ActivitySegmentSnapshot& segment, const QString& state)
{
    return segment.fields.isInactive && state != unconfirmedStateText;
}

// Rounds halves away from zero, so 49.5 gives "50%". The value must be finite, since the integer
// cast is undefined for NaN or infinity.
QString coverageText(double percent)
{
    return QString::number(static_cast<long long>(std::round(percent))) + QLatin1Char('%');
}

QString methodLabel(std::optional<TrackingCalculationVersion> version)
{
    return calculationMethodText::label(version);
}

QString methodDescription(std::optional<TrackingCalculationVersion> version)
{
    return calculationMethodText::description(version);
}

QString activityCoverageText(const SessionAccounting& accounting)
{
    // Written as a negation so that a NaN timer also ends in the dash, along with zero and
    // negative ones.
    if (!(accounting.timerDuration > 0))
        return QStringLiteral("\u2014");
    // Recording 1800 s of a 2400 s timer gives "75%", and more recorded than timed time stops at
    // 100%. The finiteness test comes before the clamp because std::clamp would let a NaN through
    // to the cast.
    const double percent = accounting.recordedDuration / accounting.timerDuration * 100.0;
    return coverageText(std::clamp(std::isfinite(percent) ? percent : 0.0, 0.0, 100.0));
}

// Time missing from the record and time beyond the timer are both measured against the tolerance,
// and the larger one decides. A difference equal to the tolerance gives no warning.
bool showsGapWarning(const SessionAccounting& accounting)
{
    return std::max(accounting.uncoveredDuration, accounting.overrunDuration) > accounting.timingTolerance;
}

bool canCreateReceipt(const SessionAccounting& accounting)
{
    return accounting.hasValidTiming();
}

QString receiptHelp(bool canCreate)
{
    return canCreate
        ? QStringLiteral("Create a locally generated session receipt")
        : QStringLiteral("Receipt unavailable because the session activity record is incomplete");
}

// Marks a score that rests on less than half of the accounted time: once the scored minimum is
// met, 600 s scored of 1500 s accounted is 40% and secondary, while exactly 50% is not. Without a
// score to show, the tile is not secondary.
bool focusTileIsSecondary(const SessionBreakdown& breakdown)
{
    const double scored = breakdown.scoredDuration();
    const double accounted = breakdown.accountedDuration();
    if (scored >= scoredMinimum && breakdown.focusScore() && accounted > 0)
        return scored / accounted * 100.0 < 50.0;
    return false;
}

// Uses the same minimum as focusTileIsSecondary(), so a tile whose score is withheld is not also
// marked for low coverage.
QString focusTileValue(const SessionBreakdown& breakdown)
{
    return VTFormat::percentText(
        breakdown.scoredDuration() >= scoredMinimum ? breakdown.focusScore() : std::optional<double>());
}

// The strings are positional: a key, the title, a symbol name and the explanation. Swapping two
// would still compile.
KindPresentation kindPresentation(SessionBreakdown::Kind kind)
{
    using K = SessionBreakdown::Kind;
    switch (kind) {
    case K::focused:
        return {QStringLiteral("focused"), QStringLiteral("Focused"), QStringLiteral("target"),
            QStringLiteral("Computer activity you classified as focused.")};
    case K::distracted:
        return {QStringLiteral("distracted"), QStringLiteral("Distracted"),
            QStringLiteral("exclamationmark.triangle.fill"),
            QStringLiteral("Computer activity you classified as distracting.")};
    case K::neutral:
        return {QStringLiteral("neutral"), QStringLiteral("Neutral"), QStringLiteral("circle.dashed"),
            QStringLiteral("Computer activity that is neither focused nor distracting.")};
    case K::unclassified:
        return {QStringLiteral("unclassified"), QStringLiteral("Unclassified"),
            QStringLiteral("questionmark.circle.fill"),
            QStringLiteral("Computer activity you have not classified yet.")};
    case K::passiveStudy:
        return {QStringLiteral("passiveStudy"), QStringLiteral("Studying away from computer"),
            QStringLiteral("book.closed"),
            QStringLiteral("Studying away from your computer while the session continued.")};
    case K::confirmedBreak:
        return {QStringLiteral("confirmedBreak"), QStringLiteral("Break"), QStringLiteral("cup.and.saucer"),
            QStringLiteral("Time you intentionally were not studying.")};
    case K::unconfirmedNoInput:
        return {QStringLiteral("unconfirmedNoInput"), QStringLiteral("Unconfirmed"),
            QStringLiteral("moon.zzz.fill"),
            QStringLiteral(
                "Vantorelle detected no computer activity but does not know what you were doing.")};
    case K::systemExcluded:
        return {QStringLiteral("systemExcluded"), QStringLiteral("Computer unavailable"),
            QStringLiteral("powersleep"),
            QStringLiteral(
                "Your computer was asleep, locked, or switched to another user, so nothing could be "
                "observed.")};
    case K::ignored:
        return {QStringLiteral("ignored"), QStringLiteral("Ignored"), QStringLiteral("eye.slash"),
            QStringLiteral("Activity you asked Vantorelle to leave out.")};
    }
    return {};
}

double breakdownTotal(const SessionBreakdown& breakdown)
{
    double total = 0;
    for (const auto& row : breakdown.allRows())
        total += std::max(0.0, row.duration);
    return total;
}

QString headerTitle(const QString& subject)
{
    return subject.isEmpty() ? QStringLiteral("Untitled session") : subject;
}

QString headerSubtitle(const QString& goal)
{
    return goal.isEmpty() ? QStringLiteral("No study goal") : goal;
}

// The flag is set for an interrupted session alone; a completed one has no badge.
std::optional<StatusBadgeText> statusBadge(StudySessionStatus status)
{
    switch (status) {
    case StudySessionStatus::running:
        return StatusBadgeText {QStringLiteral("Recording"), false};
    case StudySessionStatus::paused:
        return StatusBadgeText {QStringLiteral("Paused"), false};
    case StudySessionStatus::interrupted:
        return StatusBadgeText {QStringLiteral("Interrupted"), true};
    case StudySessionStatus::completed:
        break;
    }
    return std::nullopt;
}

bool isActive(StudySessionStatus status)
{
    return status == StudySessionStatus::running || status == StudySessionStatus::paused;
}

namespace {

// Converts before date and time are split, so both belong to the same zone: 23:30 UTC becomes
// 01:30 on the following day at UTC+2.
QDateTime local(Date moment, const QTimeZone& zone)
{
    return moment.toQDateTime().toTimeZone(zone);
}

} // namespace

QString pickerOptionLabel(const QString& subject, Date start, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime at = local(start, zone);
    return text::isolated(subject) + QStringLiteral(" \u2014 ")
        + dateStyle::abbreviatedDate(at.date(), locale) + QStringLiteral(", ")
        + timeStyle::shortTime(at.time(), locale);
}

QString summaryDateText(Date start, const QLocale& locale, const QTimeZone& zone)
{
    const QDateTime at = local(start, zone);
    return dateStyle::longDate(at.date(), locale) + QStringLiteral(", ")
        + timeStyle::shortTime(at.time(), locale);
}

bool showsNotes(const std::optional<QString>& notes)
{
    return notes && !notes->isEmpty();
}

// Gives three lines: the subject, the date with the duration, and the warning about the segments.
// The duration is passed in as seconds of running time, not derived from start and end.
QString deleteConfirmationMessage(
    const QString& subject, Date start, double timerDuration, const QLocale& locale, const QTimeZone& zone)
{
    return text::isolated(subject) + QLatin1Char('\n')
        + dateStyle::longDate(local(start, zone).date(), locale) + QStringLiteral(" \u00B7 ")
        + VTFormat::compactDuration(timerDuration) + QLatin1Char('\n')
        + QStringLiteral("The recorded activity segments will also be deleted.");
}

QString timeRangeText(Date start, Date end, const QLocale& locale, const QTimeZone& zone)
{
    return timeStyle::mediumTime(start, locale, zone) + QStringLiteral("\u2013")
        + timeStyle::mediumTime(end, locale, zone);
}

// Gives one text for a grouped row made up wholly of inactive segments. Two "Break" states give
// "Break"; "Break" and "Unconfirmed" give the mixed text. A row with some active segment, or with
// no states, has no away state.
std::optional<QString> awayStateText(const std::vector<QString>& rawStates, bool allInactive)
{
    if (!allInactive || rawStates.empty())
        return std::nullopt;
    const QString& first = rawStates.front();
    const bool same
        = std::all_of(rawStates.begin(), rawStates.end(), [&](const QString& s) { return s == first; });
    return same ? first : mixedAwayStatesText;
}

StateTone groupedStateTone(
    const std::optional<QString>& awayState, bool allInactive, std::optional<ActivityClassification> dominant)
{
    // Has to be tested before allInactive: awayStateText() gives a text only for wholly inactive
    // rows, so passive study would otherwise turn gold.
    if (awayState && *awayState == passiveStudyStateText)
        return StateTone::green;
    if (allInactive)
        return StateTone::gold;
    // An active row takes its classification's colour only if there is a dominant one.
    return dominant ? StateTone::classification : StateTone::secondary;
}

QString groupedAccessibilityLabel(const QString& title, const QString& timeRange, const QString& total,
    const QString& state, std::size_t rawCount)
{
    // The noun follows the count, so a single segment is read as "1 raw segment". The title is
    // isolated because it is recorded text placed among the app's own.
    const QString count = text::counted(static_cast<qint64>(rawCount), u"raw segment", u"raw segments");
    return QStringList {text::isolated(title), timeRange, total, state, count}.join(QStringLiteral(", "));
}

qsizetype graphemeCount(const QString& text)
{
    return text::graphemeCount(text);
}

// Counts graphemes, so a letter with a combining accent is one character to the user: twelve of
// them read "12/5000". The limit is just text here; nothing in this function shortens the notes.
QString notesCounterText(const QString& notes)
{
    return QString::number(graphemeCount(notes)) + QStringLiteral("/5000");
}

} // namespace replay
