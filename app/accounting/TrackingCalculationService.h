#pragma once

#include "app/accounting/ReceiptActivitySample.h"
#include "app/accounting/ReceiptEffectiveClassification.h"
#include "app/accounting/ReceiptMetrics.h"
#include "app/accounting/TrackingActivityContribution.h"
#include "app/accounting/TrackingCalculationVersion.h"
#include "app/model/ConfirmedStudyInterval.h"
#include "common/values/Date.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

// Everything the tracking calculation needs of one session, in one structure
// so that callers cannot mix up the order of arguments.
struct TrackingCalculationInput
{
    TrackingCalculationVersion version = TrackingCalculationVersion::v3;
    // One per recorded activity segment, in the order the session lists them.
    std::vector<ReceiptActivitySample> samples;
    std::optional<Date> sessionStart;
    std::optional<Date> sessionEnd;
    // The session's active no-input labels; normalised again inside.
    std::vector<ConfirmedStudyInterval> confirmedIntervals;
    // Accountable running time (the timer value) in seconds.
    double timerDuration = 0.0;
};

// The tracking calculation: turns a session's recorded activity into its
// effective timeline, per-class totals and focus score. Pure: reads no store
// and no clock, keeps no state.
class TrackingCalculationService
{
public:
    // One interval of the timeline under construction; always ends after it starts.
    struct Interval
    {
        Date start;
        Date end;
        ReceiptEffectiveClassification classification = ReceiptEffectiveClassification::unclassified;
        ActivitySourceType source = ActivitySourceType::application;
        QString stableIdentifier;

        friend bool operator==(const Interval&, const Interval&) = default;
    };

    struct AccountedIntervals
    {
        std::vector<Interval> intervals; // in time order
        double uncutTotal = 0.0; // resolved length before the cut at the timer
    };

    // The effective timeline as contributions, in time order.
    static std::vector<TrackingActivityContribution> effectiveTimeline(const TrackingCalculationInput& input);

    static AccountedIntervals accountedIntervals(const TrackingCalculationInput& input);

    // The metrics of one session.
    static ReceiptMetrics calculate(const TrackingCalculationInput& input);

    // Combines the metrics of several sessions (a day, a week).
    static ReceiptMetrics aggregateBreakdown(std::span<const ReceiptMetrics> records);

    // The same operations over borrowed data (what the session snapshots use,
    // so that a running session's segments are not copied on every tick).
    static AccountedIntervals accountedIntervals(TrackingCalculationVersion version,
        std::span<const ReceiptActivitySample> samples, std::optional<Date> sessionStart,
        std::optional<Date> sessionEnd, std::span<const ConfirmedStudyInterval> confirmedIntervals,
        double timerDuration);
    static ReceiptMetrics calculate(TrackingCalculationVersion version,
        std::span<const ReceiptActivitySample> samples, std::optional<Date> sessionStart,
        std::optional<Date> sessionEnd, std::span<const ConfirmedStudyInterval> confirmedIntervals,
        double timerDuration);
    static std::vector<TrackingActivityContribution> effectiveTimeline(TrackingCalculationVersion version,
        std::span<const ReceiptActivitySample> samples, std::optional<Date> sessionStart,
        std::optional<Date> sessionEnd, std::span<const ConfirmedStudyInterval> confirmedIntervals,
        double timerDuration);

    // The effective timeline with, for each piece, the position in `samples`
    // of the sample it was cut from instead of a copy of its identifier text.
    struct SamplePiece
    {
        std::size_t sample = 0;
        Date start;
        Date end;
        double duration = 0.0; // end minus start, 0 when negative
        ReceiptEffectiveClassification classification = ReceiptEffectiveClassification::unclassified;
        ActivitySourceType source = ActivitySourceType::application;
    };
    static std::vector<SamplePiece> effectiveTimelineBySample(TrackingCalculationVersion version,
        std::span<const ReceiptActivitySample> samples, std::optional<Date> sessionStart,
        std::optional<Date> sessionEnd, std::span<const ConfirmedStudyInterval> confirmedIntervals,
        double timerDuration);

    // The steps, each a pure function.
    static std::optional<Date> windowEnd(std::optional<Date> sessionStart, std::optional<Date> sessionEnd);
    static std::optional<Interval> makeInterval(
        const ReceiptActivitySample& sample, std::optional<Date> sessionStart, std::optional<Date> windowEnd);
    static std::vector<Interval> legacyIntervals(std::vector<Interval> intervals);
    static bool isHigherPriority(const Interval& a, const Interval& b);
    static std::vector<Interval> resolveOverlaps(const std::vector<Interval>& intervals);
    static std::vector<Interval> limitToAccountableDuration(
        const std::vector<Interval>& intervals, double timer);
    static std::vector<Interval> applySystemExclusions(std::vector<Interval> intervals);
    static bool overlaps(const ConfirmedStudyInterval& confirmed, const Interval& interval);
    static std::vector<Interval> applyConfirmedStates(
        std::span<const ConfirmedStudyInterval> confirmed, std::vector<Interval> intervals);

    static double longestFocusBlock(std::span<const Interval> intervals);
    static std::int64_t meaningfulInterruptions(std::span<const Interval> intervals);

    // Identifier order of the tie-break: canonically normalised texts compared
    // by Unicode scalar values; negative, zero or positive like a comparison.
    static int compareStableIdentifiers(const QString& a, const QString& b);

    static int sourceRank(ActivitySourceType source);
    static int classRank(ReceiptEffectiveClassification classification);

    // Pieces of the same owner closer than this are one piece.
    static constexpr double joinTolerance = 0.01;
    // Moments are seconds since 2001 in a double, which rounds at about a
    // tenth of a microsecond: a label that ends where its stretch of no input
    // does may miss that end by a few such steps. Unlabelled time shorter
    // than this beside a label is that rounding, and belongs to the label.
    static constexpr double roundingRemainder = 0.001;
    // A distracting or inactive stretch of at least this length after focused
    // time is a meaningful interruption.
    static constexpr double interruptionMinimum = 2.0;
};
