#pragma once

#include "app/accounting/SessionAccounting.h"

#include <optional>
#include <span>

class ModelContext;
class StudySession;
struct ConfirmedStudyInterval;
struct ReceiptActivitySample;
struct StudySessionFields;
struct SessionSnapshot;
struct StoredSessionTotals;

// The accounting of stored sessions.
namespace FocusCalculator {

// The tolerance every caller passes for uncovered and overrun time.
inline constexpr double timingTolerance = 1.25;

// A session's accounting. For an unknown calculation version the figures are
// its stored totals and the version is absent.
SessionAccounting accounting(const SessionSnapshot& session, double tolerance);

// The totals to store for a session: the accounting's class durations (each
// optional stored total present, 0 included) and its score, or nothing for an
// unknown version, whose stored totals stay as saved.
std::optional<StoredSessionTotals> recalculatedTotals(const SessionSnapshot& session);
// The same over borrowed activity: the session's stored values, its samples
// and its normalised no-input labels.
std::optional<StoredSessionTotals> recalculatedTotals(const StudySessionFields& fields,
    std::span<const ReceiptActivitySample> samples,
    std::span<const ConfirmedStudyInterval> confirmedIntervals);

// The same for a stored session (main thread).
SessionAccounting accounting(const StudySession& session, double tolerance);

// Rewrites a stored session's totals and focus score from its activity, in
// the fixed order focused, distracted, neutral, unclassified, ignored,
// inactive, passive study, confirmed break, system-excluded, then the score.
// Never writes the timer duration or the version; does nothing for an unknown
// version. Saving is the caller's business.
void recalculateTotals(StudySession& session);

// The same with the session's activity given as samples that the caller
// keeps current itself (one per segment, in the order the session's
// segments() list gives them), so that a running session's segments are not
// copied out on every tick. The figures are exactly those of the overload above.
void recalculateTotals(StudySession& session, std::span<const ReceiptActivitySample> samples);

// recalculateTotals() for every session in the store, reading the activity of
// all sessions at once instead of loading each session's segment records.
// Saving is the caller's business. False when the store cannot be read (see
// the context's lastErrorDescription()); the sessions reached before then
// keep their new totals.
bool recalculateAllTotals(ModelContext& context);

} // namespace FocusCalculator
