#pragma once

#include "app/receipts/ReceiptBuildError.h"
#include "app/receipts/ReceiptContent.h"
#include "app/receipts/SessionReceiptInput.h"
#include "app/receipts/WeeklyReceiptInput.h"
#include "common/Result.h"

#include <span>

class StudyCalendar;
class StudySession;

// The builders of receipt content: pure functions of value snapshots. All
// figures come from the tracking calculation, never from stored totals. Each
// builder gives the built receipt or the reason it cannot be built; nothing
// partial is returned.
namespace ReceiptBuilder {

// Uncovered or overrun timer time beyond this makes a receipt incomplete.
inline constexpr double timingTolerance = 1.25;
// A session may start this far after "now" and still be on a daily receipt.
inline constexpr double futureStartAllowance = 300.0;
inline constexpr qsizetype maximumTitleLength = 180;
inline constexpr qsizetype maximumGoalLength = 400;
inline constexpr qsizetype maximumFileNameLength = 80;

// A finished session's receipt; refused for an active session
// (activeSession), an unknown calculation version (unavailableSession) or an
// incomplete activity record (incompleteSession), checked in that order.
Result<ReceiptContent, ReceiptBuildError> sessionReceipt(
    const SessionReceiptInput& input, const ReceiptContentOptions& options);

// The receipt of the calendar day that contains `day`, from those inputs that
// are daily candidates; refused with noSessionsForDay, unavailableSession or
// incompleteSession, checked in that order.
Result<ReceiptContent, ReceiptBuildError> dailyReceipt(Date day, std::span<const SessionReceiptInput> inputs,
    const ReceiptContentOptions& options, Date now, const StudyCalendar& calendar);

// A week's receipt; refused with noSessionsForWeek, then incompleteSession.
Result<ReceiptContent, ReceiptBuildError> weeklyReceipt(
    const WeeklyReceiptInput& week, const ReceiptContentOptions& options);

// Not active, started at a finite moment no more than 300 s after `now`, on
// the same calendar day as `day`.
bool isDailyReceiptCandidate(
    const SessionReceiptInput& input, Date now, const StudyCalendar& calendar, Date day);
// The same rule read from a stored session (main thread).
bool isFinishedSession(const StudySession& session, Date now, const StudyCalendar& calendar, Date day);
// Whether the first session started before the second (main thread).
bool startsEarlier(const StudySession& first, const StudySession& second);

// "Recording", "Paused", "Completed", "Interrupted": a status as receipts word it.
QString statusWord(StudySessionStatus status);

// The sum of two durations in seconds, each negative or non-finite term
// counting 0 and each term and the sum capped at the maximum duration: the
// weekly distraction analysis totals each bucket with it.
double saturatingSum(double a, double b);

// Runs of white space and line breaks become one space; the ends are trimmed.
QString collapsingWhitespace(const QString& text);
// The title of a session receipt and the key of a subject row: collapsed,
// "Study Session" when empty, at most 180 characters.
QString normalizedSubject(const QString& subject);
// Collapsed, absent when empty, at most 400 characters.
std::optional<QString> normalizedGoal(const QString& goal);

// One row per normalised subject (exact text), with the focused plus
// passive-study time of its sessions; `metrics` pairs with `inputs` by index.
// Sorted by sortSubjectSummaries.
std::vector<ReceiptSubjectSummary> subjectSummaries(
    std::span<const SessionReceiptInput> inputs, std::span<const ReceiptMetrics> metrics);
// Longest first; equal durations by subject text in code point order (so
// upper-case letters come before lower-case ones).
void sortSubjectSummaries(std::vector<ReceiptSubjectSummary>& rows);

// Whether a character may appear in a file name part: not / : \ ? % * | " < >
// and no control or format character.
bool keepsFileNameScalar(char32_t scalar);
QString filterScalars(const QString& text);
// The receipt's part of a file name: collapsed, forbidden characters removed,
// trimmed, leading dots removed (no hidden or "." / ".." names), `fallback`
// when nothing remains, at most 80 characters.
QString fileNameComponent(const QString& text, const QString& fallback);

} // namespace ReceiptBuilder
