#pragma once

#include <QString>
#include <optional>

// Short texts for durations and percentages, shared by every screen, receipt
// and summary. Pure functions: no locale, no settings, same text on any thread.
// Every duration is sanitised first (negative or non-finite is 0, capped at
// about one hundred years); "nearest" rounds halves away from zero.
namespace VTFormat {

// "<1s", "42s", "5m", "5m 3s", "2h", "2h 5m" (seconds are dropped from one hour on).
QString compactDuration(double seconds);

// Whole minutes: "45m", and from one hour on "1h 0m" (minutes always written).
QString minutesDuration(double seconds);

// Running clock, rounded down: "05:03" below one hour, "1:02:03" from one hour
// on (hours unpadded and not limited to 24).
QString clockDuration(double seconds);

// "87%", clamped to 0–100; "—" (em dash) when absent or not finite.
QString percentText(std::optional<double> percent);

// "<n>% score coverage" for a coverage between 0 and 100.
QString scoreCoverageText(double coverage);

// On how much of the accounted time a focus score rests. Derived on demand,
// never stored.
struct ScoreCoverage
{
    // Focused plus Distracted seconds.
    double scoredDuration = 0.0;
    // scored / base × 100 clamped to 0–100; absent when the base is 0.
    std::optional<double> coverage;
    // A real score that rests on at least a minute but on under half the base.
    bool isLow = false;

    friend bool operator==(const ScoreCoverage&, const ScoreCoverage&) = default;
};

// `base` is scored plus Neutral, Unclassified and passive-study time; breaks,
// no-input, system-excluded and ignored time never enter it.
ScoreCoverage scoreCoverage(double scoredDuration, double baseDuration, bool hasFocusScore);

// The same from the per-class durations of a metrics record (sums saturate).
ScoreCoverage scoreCoverageOfClasses(double focused, double distracted, double neutral, double unclassified,
    double passiveStudy, bool hasFocusScore);

// The same from a metrics record (`ReceiptMetrics` or any record with those
// five durations and an optional `focusScore`); its two texts follow from
// scoreCoverageExplanation and lowCoverageSummary below.
template<typename Metrics> ScoreCoverage scoreCoverageOfMetrics(const Metrics& metrics)
{
    return scoreCoverageOfClasses(metrics.focusedDuration, metrics.distractedDuration,
        metrics.neutralDuration, metrics.unclassifiedDuration, metrics.passiveStudyDuration,
        metrics.focusScore.has_value());
}

// "Based on 12m of Focused + Distracted activity. 80% score coverage · Low coverage."
QString scoreCoverageExplanation(std::optional<double> coverage, bool isLow, double scoredDuration);
QString scoreCoverageExplanation(const ScoreCoverage& coverage);

// "Low coverage · 38% · 1m score data", only for a low coverage that exists.
std::optional<QString> lowCoverageSummary(std::optional<double> coverage, bool isLow, double scoredDuration);
std::optional<QString> lowCoverageSummary(const ScoreCoverage& coverage);

} // namespace VTFormat
