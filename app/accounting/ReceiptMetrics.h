#pragma once

#include "app/accounting/ReceiptEffectiveClassification.h"
#include "app/accounting/TrackingCalculationVersion.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct ActivitySegmentFields;
class StudySession;
struct SessionSnapshot;
struct StoredSessionTotals;

// The one metrics record of a session, a day or a week: accounted time per
// effective class, the focus score, the longest focus block, interruptions,
// and how well the recorded activity covers the timer. Every duration is in
// seconds within 0 ... duration::maximumDuration.
struct ReceiptMetrics
{
    double timerDuration = 0.0;
    double focusedDuration = 0.0;
    double distractedDuration = 0.0;
    double neutralDuration = 0.0;
    double unclassifiedDuration = 0.0;
    double ignoredDuration = 0.0;
    double inactiveDuration = 0.0;
    double passiveStudyDuration = 0.0;
    double confirmedBreakDuration = 0.0;
    double systemExcludedDuration = 0.0;
    std::optional<double> focusScore; // absent when focused plus distracted time is under 1 s
    double longestFocusBlock = 0.0;
    std::int64_t meaningfulInterruptions = 0;
    double recordedDuration = 0.0; // total of the nine class durations
    double uncoveredDuration = 0.0; // timer time no accounted activity covers
    double overrunDuration = 0.0; // recorded activity beyond the timer before the cut
    TrackingCalculationVersionSet calculationVersions;

    friend bool operator==(const ReceiptMetrics&, const ReceiptMetrics&) = default;

    double classDuration(ReceiptEffectiveClassification c) const;
    void setClassDuration(ReceiptEffectiveClassification c, double seconds);

    // The focus score rule: 100 × focused ÷ (focused + distracted), clamped to
    // 0 ... 100, only when that sum (saturated) is at least one second.
    static std::optional<double> focusScoreFor(double focused, double distracted);

    // Sum of the nine class durations in field order, saturating.
    double totalOfClassDurations() const;

    // The metrics of a session snapshot: the calculation under its resolved
    // version, or its stored totals when the version is unknown.
    static ReceiptMetrics forSession(const SessionSnapshot& session);
    // Metrics from stored totals alone (no longest block, no interruptions,
    // no versions).
    static ReceiptMetrics fromStoredTotals(const StoredSessionTotals& totals, double timerDuration);

    // The same for a stored session (main thread; reads the record and its children).
    static ReceiptMetrics forSession(const StudySession& session);
    // The same with the segments' values as a whole-store read gives them
    // (see SessionSnapshot::fromSession).
    static ReceiptMetrics forSession(
        const StudySession& session, const std::vector<ActivitySegmentFields>& segments);
    static ReceiptMetrics fromStoredTotals(const StudySession& session);

    // The metrics as bytes to keep in the store beside their session, every
    // value exactly; fromKeptForm() gives them back, or nothing for bytes of
    // another form.
    QByteArray keptForm() const;
    static std::optional<ReceiptMetrics> fromKeptForm(const QByteArray& bytes);
    // Names how kept metrics were worked out: a digest of the sources of
    // the calculation, the records it reads and this form, so that figures
    // kept by another build are never taken for this build's.
    static QString keptFormRevision();
};
