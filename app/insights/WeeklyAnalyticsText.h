#pragma once

#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

class AnalyticsCalendar;
class WeeklyHighlight;
struct WeeklyComparison;

// The sentences and figures that the Insights page shows for highlights and
// for the comparison with last week. Pure; the screens only lay them out.
namespace WeeklyAnalyticsText {

// "Tuesday was the strongest day — 2h 5m focused across 3 sessions." and the
// like; the weekday is the highlight's local day in `calendar`, named in `locale`.
QString highlightText(
    const WeeklyHighlight& highlight, const AnalyticsCalendar& calendar, const QLocale& locale = QLocale());

// Whether a compared figure got better, worse, or stayed (within 0.0001).
enum class ComparisonChange { improved, worsened, unchanged };

struct ComparisonRow
{
    QString label;
    QString valueText;
    ComparisonChange change = ComparisonChange::unchanged;

    friend bool operator==(const ComparisonRow&, const ComparisonRow&) = default;
};

// The five rows "Study time", "Focused time", "Focus score", "Interruptions",
// "Sessions", in that order.
std::vector<ComparisonRow> comparisonRows(const WeeklyComparison& comparison);

// "+5 points", "−1 point", "+0": the sign ("+" from 0 up, U+2212 below),
// the size rounded half away from zero, then, when nouns are given, a blank
// and the noun that agrees with the size.
QString signedWholeNumberText(double change, QStringView singular = {}, QStringView plural = {});

// "+1h 5m", "−30s", "+0s": the sign, then the compact duration of the size.
QString signedDurationText(double change);

} // namespace WeeklyAnalyticsText
