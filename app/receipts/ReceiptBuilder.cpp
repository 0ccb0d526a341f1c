/*
 * Builds receipt content from snapshots of sessions or of a week, or returns the first reason that
 * forbids it. Session and daily receipts compute their metrics from samples and intervals, while a
 * weekly one takes metrics that are already summed; each builder tests them before it fills in any
 * content. A day's inputs pass through a filter, a sort by start, the checks and then the totals,
 * and the subject rows rely on the metrics staying in that sorted order. Small text rules for
 * titles, goals and file names complete it, and nothing is kept between calls.
 */
#include "app/receipts/ReceiptBuilder.h"

#include "app/accounting/TrackingCalculationService.h"
#include "app/model/StudySession.h"
#include "app/preferences/StudyCalendar.h"
#include "common/values/Duration.h"
#include "common/values/TextMetrics.h"

#include <QChar>
#include <algorithm>
#include <map>

namespace ReceiptBuilder {

namespace {

ReceiptMetrics metricsOf(const SessionReceiptInput& input, TrackingCalculationVersion version)
{
    return TrackingCalculationService::calculate(version, input.samples, input.startDate, input.endDate,
        input.confirmedIntervals, input.timerDuration);
}

// The two excesses are tested apart, not summed: 1 s uncovered with 1 s overrun passes, 1.3 s of
// either alone does not, and exactly 1.25 s still passes.
bool isIncomplete(const ReceiptMetrics& metrics)
{
    return metrics.uncoveredDuration > timingTolerance || metrics.overrunDuration > timingTolerance;
}

// An end shown on a receipt: present and not before its own start.
std::optional<Date> validEnd(const SessionReceiptInput& input)
{
    if (input.endDate && !(*input.endDate < input.startDate))
        return input.endDate;
    return std::nullopt;
}

// Takes plain values so that snapshots and stored sessions go through one rule.
bool isCandidate(StudySessionStatus status, Date start, Date now, const StudyCalendar& calendar, Date day)
{
    // Testing for a finite start first keeps other values out of the subtraction and the calendar
    // lookup below.
    if (isActive(status) || !start.isFinite())
        return false;
    if (start.secondsSince(now) > futureStartAllowance)
        return false;
    // The start alone decides the day, so a session that runs past the day's end counts wholly for
    // the day it began.
    return calendar.isDateInSameDay(start, day);
}

// Rows of raw subjects paired by index with their sessions' metrics.
std::vector<ReceiptSubjectSummary> summariesOf(
    const std::vector<QString>& subjects, std::span<const ReceiptMetrics> metrics)
{
    // Exact text decides the row: subjects that differ in letter case stay apart.
    std::map<QString, double> totals;
    // Lists of unequal length are cut to the shorter one, so no index runs past either.
    const std::size_t count = std::min(subjects.size(), metrics.size());
    for (std::size_t i = 0; i < count; ++i) {
        const double studied
            = duration::sanitizedDuration(metrics[i].focusedDuration + metrics[i].passiveStudyDuration);
        double& total = totals[normalizedSubject(subjects[i])];
        total = duration::saturatingAdd(total, studied);
    }
    std::vector<ReceiptSubjectSummary> rows;
    rows.reserve(totals.size());
    for (const auto& [subject, total] : totals)
        rows.push_back(ReceiptSubjectSummary {subject, total});
    sortSubjectSummaries(rows);
    return rows;
}

} // namespace

QString statusWord(StudySessionStatus status)
{
    switch (status) {
    case StudySessionStatus::running:
        return QStringLiteral("Recording");
    case StudySessionStatus::paused:
        return QStringLiteral("Paused");
    case StudySessionStatus::completed:
        return QStringLiteral("Completed");
    case StudySessionStatus::interrupted:
        return QStringLiteral("Interrupted");
    }
    // Reached only by a value outside the four cases; without a default label, a compiler can warn
    // when a new status has no word here.
    return QString();
}

double saturatingSum(double a, double b)
{
    return duration::saturatingAdd(a, b);
}

QString collapsingWhitespace(const QString& text)
{
    return text::collapsedWhitespace(text);
}

QString normalizedSubject(const QString& subject)
{
    const QString collapsed = collapsingWhitespace(subject);
    if (collapsed.isEmpty())
        return QStringLiteral("Study Session");
    // Cutting comes after collapsing, so surplus spaces use up none of the limit.
    return text::graphemePrefix(collapsed, maximumTitleLength);
}

std::optional<QString> normalizedGoal(const QString& goal)
{
    const QString collapsed = collapsingWhitespace(goal);
    if (collapsed.isEmpty())
        return std::nullopt;
    return text::graphemePrefix(collapsed, maximumGoalLength);
}

Result<ReceiptContent, ReceiptBuildError> sessionReceipt(
    const SessionReceiptInput& input, const ReceiptContentOptions& options)
{
    if (isActive(input.status))
        return ReceiptBuildError::activeSession;
    if (!input.calculationVersion)
        return ReceiptBuildError::unavailableSession;
    const ReceiptMetrics metrics = metricsOf(input, *input.calculationVersion);
    if (isIncomplete(metrics))
        return ReceiptBuildError::incompleteSession;

    ReceiptContent content;
    content.kind = ReceiptKind::session;
    content.title = normalizedSubject(input.subject);
    if (options.includeStudyGoal)
        content.goal = normalizedGoal(input.goal);
    content.date = input.startDate;
    if (options.includeExactTimes) {
        content.startTime = input.startDate;
        content.endTime = validEnd(input);
    }
    content.status = statusWord(input.status);
    content.sessionCount = 1;
    content.metrics = metrics;
    content.options = options;
    return content;
}

bool isDailyReceiptCandidate(
    const SessionReceiptInput& input, Date now, const StudyCalendar& calendar, Date day)
{
    return isCandidate(input.status, input.startDate, now, calendar, day);
}

bool isFinishedSession(const StudySession& session, Date now, const StudyCalendar& calendar, Date day)
{
    return isCandidate(session.status(), session.startDate(), now, calendar, day);
}

bool startsEarlier(const StudySession& first, const StudySession& second)
{
    return isEarlierNaNLast(first.startDate(), second.startDate());
}

Result<ReceiptContent, ReceiptBuildError> dailyReceipt(Date day, std::span<const SessionReceiptInput> inputs,
    const ReceiptContentOptions& options, Date now, const StudyCalendar& calendar)
{
    std::vector<const SessionReceiptInput*> kept;
    for (const auto& input : inputs) {
        if (isDailyReceiptCandidate(input, now, calendar, day))
            kept.push_back(&input);
    }
    std::stable_sort(
        kept.begin(), kept.end(), [](const SessionReceiptInput* a, const SessionReceiptInput* b) {
            return isEarlierNaNLast(a->startDate, b->startDate);
        });

    if (kept.empty())
        return ReceiptBuildError::noSessionsForDay;
    // All versions are checked before any metrics: a day with both an unknown version and an
    // incomplete session reports unavailableSession, whichever began first.
    for (const auto* input : kept) {
        if (!input->calculationVersion)
            return ReceiptBuildError::unavailableSession;
    }
    // metrics[i] belongs to kept[i]; the subject rows below depend on this pairing.
    std::vector<ReceiptMetrics> metrics;
    metrics.reserve(kept.size());
    for (const auto* input : kept)
        metrics.push_back(metricsOf(*input, *input->calculationVersion));
    for (const auto& m : metrics) {
        if (isIncomplete(m))
            return ReceiptBuildError::incompleteSession;
    }

    ReceiptContent content;
    content.kind = ReceiptKind::daily;
    content.title = QStringLiteral("Daily Study Summary");
    content.date = calendar.startOfDay(day).value_or(day);
    if (options.includeExactTimes) {
        content.startTime = kept.front()->startDate;
        // The session that began last need not end last: 09:00 to 12:00 and 10:00 to 11:00 give
        // 12:00. Sessions with no usable end are skipped, and endTime stays unset if none has one.
        for (const auto* input : kept) {
            const auto end = validEnd(*input);
            if (end && (!content.endTime || *content.endTime < *end))
                content.endTime = end;
        }
    }
    content.sessionCount = static_cast<std::int64_t>(kept.size());
    content.metrics = TrackingCalculationService::aggregateBreakdown(metrics);
    if (options.includeSubjectSummary) {
        std::vector<QString> subjects;
        subjects.reserve(kept.size());
        for (const auto* input : kept)
            subjects.push_back(input->subject);
        content.subjects = summariesOf(subjects, metrics);
    }
    content.options = options;
    return content;
}

Result<ReceiptContent, ReceiptBuildError> weeklyReceipt(
    const WeeklyReceiptInput& week, const ReceiptContentOptions& options)
{
    if (week.completedSessionCount < 1)
        return ReceiptBuildError::noSessionsForWeek;
    if (isIncomplete(week.metrics))
        return ReceiptBuildError::incompleteSession;

    ReceiptContent content;
    content.kind = ReceiptKind::weekly;
    content.title = QStringLiteral("Weekly Study Summary");
    content.date = week.weekStart;
    // The last moment that still belongs to the week.
    content.dateRangeEnd = week.weekEnd.addingSeconds(-1);
    content.sessionCount = week.completedSessionCount;
    content.activeStudyDays = week.activeStudyDays;
    content.metrics = week.metrics;
    // Rows are taken as they come, with no merging or sorting here.
    if (options.includeSubjectSummary)
        content.subjects = week.subjects;
    content.options = options;
    return content;
}

// Inputs beyond the end of a shorter metrics list get no row.
std::vector<ReceiptSubjectSummary> subjectSummaries(
    std::span<const SessionReceiptInput> inputs, std::span<const ReceiptMetrics> metrics)
{
    std::vector<QString> subjects;
    subjects.reserve(inputs.size());
    for (const auto& input : inputs)
        subjects.push_back(input.subject);
    return summariesOf(subjects, metrics);
}

void sortSubjectSummaries(std::vector<ReceiptSubjectSummary>& rows)
{
    // Compared by code points of the composed form, not by UTF-16 units,
    // so that characters beyond the basic plane sort after the rest.
    const auto codePoints
        = [](const QString& s) { return s.normalized(QString::NormalizationForm_C).toUcs4(); };
    std::stable_sort(
        rows.begin(), rows.end(), [&](const ReceiptSubjectSummary& a, const ReceiptSubjectSummary& b) {
            if (a.duration != b.duration)
                return a.duration > b.duration;
            return codePoints(a.subject) < codePoints(b.subject);
        });
}

bool keepsFileNameScalar(char32_t scalar)
{
    switch (scalar) {
    case U'/':
    case U':':
    case U'\\':
    case U'?':
    case U'%':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>':
        return false;
    default:
        break;
    }
    const auto category = QChar::category(scalar);
    // Format characters include the zero-width joiner, so a joined emoji falls apart into its
    // single pictures.
    return category != QChar::Other_Control && category != QChar::Other_Format;
}

QString filterScalars(const QString& text)
{
    QString result;
    result.reserve(text.size());
    // Going through UCS-4 tests a surrogate pair as one character; unit by unit, its halves would
    // be judged separately.
    for (const char32_t scalar : text.toUcs4()) {
        if (keepsFileNameScalar(scalar))
            result.append(QString::fromUcs4(&scalar, 1));
    }
    return result;
}

QString fileNameComponent(const QString& text, const QString& fallback)
{
    // Collapsing first turns a line break into a space; filtering first would delete it as a
    // control character and join the words. The second trim catches spaces that the filter
    // exposes: "? Maths" becomes " Maths", then "Maths".
    QString name = text::trimmed(filterScalars(collapsingWhitespace(text)));
    // A leading dot would hide the file, and "." or ".." name no file at all.
    qsizetype skip = 0;
    // Spaces count too, so ". .Maths" ends as "Maths".
    while (skip < name.size() && (name.at(skip) == u'.' || name.at(skip).isSpace()))
        ++skip;
    name = name.mid(skip);
    // The fallback bypasses the filter but not the length limit, so it must already suit a file
    // name.
    if (name.isEmpty())
        name = fallback;
    return text::graphemePrefix(name, maximumFileNameLength);
}

} // namespace ReceiptBuilder
