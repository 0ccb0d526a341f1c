/*
 * Turns seconds and percentages into display text. Durations are sanitised, then reduced to one
 * whole count before being split into units, so a carry reaches the larger unit. Score coverage is
 * the scored share of a base time: scoreCoverage computes it together with its low flag, and the
 * text functions take that result or its separate values.
 */
#include "app/format/VTFormat.h"

#include "common/values/Duration.h"
#include "common/values/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace VTFormat {

namespace {

// Sanitised durations stay below 3.2e9, so every whole count fits in 64 bits.
std::int64_t roundedWhole(double v)
{
    return static_cast<std::int64_t>(rounding::halfAwayFromZero(v));
}

QString number(std::int64_t v)
{
    return QString::number(v);
}

// Percentages handed in from outside are meant to lie in 0–100; anything else
// is pinned there rather than converted out of range.
std::int64_t roundedPercent(double v)
{
    // Tested before the clamp because std::clamp passes NaN through, and converting NaN to an
    // integer is undefined. Infinity also gives 0 here, not 100.
    if (!std::isfinite(v))
        return 0;
    return roundedWhole(std::clamp(v, 0.0, 100.0));
}

QString twoDigits(std::int64_t v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

const QString middleDotSeparator = QStringLiteral(" \u00B7 ");

} // namespace

QString compactDuration(double seconds)
{
    const double s = duration::sanitizedDuration(seconds);
    // Exactly 0 is left out and prints "0s".
    if (s > 0.0 && s < 1.0)
        return QStringLiteral("<1s");
    // Rounded before the unit is chosen: 59.6 becomes 60 and prints "1m", never "60s".
    const std::int64_t t = roundedWhole(s);
    if (t < 60)
        return number(t) + QLatin1Char('s');
    if (t < 3600) {
        const std::int64_t m = t / 60;
        const std::int64_t r = t % 60;
        if (r == 0)
            return number(m) + QLatin1Char('m');
        return number(m) + QStringLiteral("m ") + number(r) + QLatin1Char('s');
    }
    // From an hour on the seconds are cut, not rounded: 3659 prints "1h" and 7384 prints "2h 3m".
    const std::int64_t h = t / 3600;
    const std::int64_t m = (t % 3600) / 60;
    if (m == 0)
        return number(h) + QLatin1Char('h');
    return number(h) + QStringLiteral("h ") + number(m) + QLatin1Char('m');
}

QString minutesDuration(double seconds)
{
    // Rounds to whole minutes before splitting, so 3599 seconds become 60 minutes and print "1h
    // 0m"; unlike compactDuration, zero minutes stay.
    const std::int64_t m = roundedWhole(duration::sanitizedDuration(seconds) / 60.0);
    if (m < 60)
        return number(m) + QLatin1Char('m');
    return number(m / 60) + QStringLiteral("h ") + number(m % 60) + QLatin1Char('m');
}

QString clockDuration(double seconds)
{
    // Floors, so a running clock never shows a second that has not fully passed: 59.9 gives
    // "00:59", 3661 gives "1:01:01".
    const auto t = static_cast<std::int64_t>(std::floor(duration::sanitizedDuration(seconds)));
    if (t < 3600)
        return twoDigits(t / 60) + QLatin1Char(':') + twoDigits(t % 60);
    return number(t / 3600) + QLatin1Char(':') + twoDigits((t % 3600) / 60) + QLatin1Char(':')
        + twoDigits(t % 60);
}

QString percentText(std::optional<double> percent)
{
    if (!percent || !std::isfinite(*percent))
        return QStringLiteral("\u2014");
    return number(roundedPercent(*percent)) + QLatin1Char('%');
}

QString scoreCoverageText(double coverage)
{
    return number(roundedPercent(coverage)) + QStringLiteral("% score coverage");
}

ScoreCoverage scoreCoverage(double scoredDuration, double baseDuration, bool hasFocusScore)
{
    ScoreCoverage result;
    result.scoredDuration = duration::sanitizedDuration(scoredDuration);
    const double base = duration::sanitizedDuration(baseDuration);
    // With no base time the coverage stays absent, which the texts keep apart from 0%.
    if (base > 0.0) {
        double c = result.scoredDuration / base * 100.0;
        if (std::isnan(c) || c < 0.0)
            c = 0.0;
        else if (c > 100.0)
            c = 100.0;
        result.coverage = c;
    }
    // The flag compares the unrounded coverage: 49.7 is low although it prints as "50%", and
    // exactly 50 is not. With 90 of 300 seconds scored, coverage is 30 and low; with 45 of 300 it
    // is 15 but unflagged, as under 60 seconds are scored.
    result.isLow = hasFocusScore && result.scoredDuration >= 60.0 && base > 0.0 && result.coverage
        && *result.coverage < 50.0;
    return result;
}

ScoreCoverage scoreCoverageOfClasses(double focused, double distracted, double neutral, double unclassified,
    double passiveStudy, bool hasFocusScore)
{
    const double scored = duration::saturatingAdd(focused, distracted);
    // The base contains the scored time itself, so the share cannot pass 100: 100 focused, 50
    // distracted and 150 of the rest give 150 of 300, or 50%.
    const double base = duration::saturatingAdd(
        duration::saturatingAdd(duration::saturatingAdd(scored, neutral), unclassified), passiveStudy);
    return scoreCoverage(scored, base, hasFocusScore);
}

QString scoreCoverageExplanation(std::optional<double> coverage, bool isLow, double scoredDuration)
{
    QString text = QStringLiteral("Based on ") + minutesDuration(scoredDuration)
        + QStringLiteral(" of Focused + Distracted activity. ");
    text += coverage ? scoreCoverageText(*coverage) : QStringLiteral("Score coverage unavailable");
    if (isLow)
        text += middleDotSeparator + QStringLiteral("Low coverage");
    text += QLatin1Char('.');
    return text;
}

QString scoreCoverageExplanation(const ScoreCoverage& coverage)
{
    return scoreCoverageExplanation(coverage.coverage, coverage.isLow, coverage.scoredDuration);
}

std::optional<QString> lowCoverageSummary(std::optional<double> coverage, bool isLow, double scoredDuration)
{
    if (!isLow || !coverage)
        return std::nullopt;
    return QStringLiteral("Low coverage") + middleDotSeparator + number(roundedPercent(*coverage))
        + QLatin1Char('%') + middleDotSeparator + minutesDuration(scoredDuration)
        + QStringLiteral(" score data");
}

std::optional<QString> lowCoverageSummary(const ScoreCoverage& coverage)
{
    return lowCoverageSummary(coverage.coverage, coverage.isLow, coverage.scoredDuration);
}

} // namespace VTFormat
