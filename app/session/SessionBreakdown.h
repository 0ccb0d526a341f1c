#pragma once

// Qt's configuration before the standard headers, so that moc can read them
// when a QObject header includes this one first.
#include "app/accounting/TrackingCalculationVersion.h"
#include "common/RawText.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>
#include <string_view>

struct ReceiptMetrics;
struct SessionAccounting;

// One session's accounted time laid out for display: nine rows in a fixed
// order, one per kind of time, with the session duration, the uncovered time,
// the focus score and the calculation version behind the figures. A plain
// value: every figure it offers is derived from its rows, never from the
// record it was built from.
class SessionBreakdown
{
public:
    // The kinds of time, in row order.
    enum class Kind {
        focused,
        distracted,
        neutral,
        unclassified,
        passiveStudy,
        confirmedBreak,
        unconfirmedNoInput,
        systemExcluded,
        ignored,
    };

    // The palette role a kind is painted in. Only the role is named here; the
    // screens resolve it against the current appearance each time they paint.
    enum class ColorRole { green, red, blue, purple, accent, gold, grey };

    struct Row
    {
        Kind kind = Kind::focused;
        double duration = 0.0;

        friend bool operator==(const Row&, const Row&) = default;
    };

    static constexpr std::size_t kindCount = 9;

    // From one session's metrics and the version resolved from its stored
    // calculation version (absent for an unknown version).
    SessionBreakdown(
        const ReceiptMetrics& metrics, std::optional<TrackingCalculationVersion> calculationVersion);
    // From the session accounting, which carries its own version.
    explicit SessionBreakdown(const SessionAccounting& accounting);

    static ColorRole color(Kind kind);

    const QList<Row>& allRows() const { return m_allRows; }
    double sessionDuration() const { return m_sessionDuration; }
    double uncoveredDuration() const { return m_uncoveredDuration; }
    std::optional<double> focusScore() const { return m_focusScore; }
    std::optional<TrackingCalculationVersion> calculationVersion() const { return m_calculationVersion; }

    // The first row of the kind; 0 when there is none.
    double duration(Kind kind) const;
    // Focused plus studying away from the computer.
    double focusedStudyDuration() const;
    // Focused + distracted + neutral + unclassified.
    double trackedDuration() const;
    // Tracked plus studying away: the "Accounted activity" figure.
    double accountedDuration() const;
    // Focused + distracted: what the focus score is computed from.
    double scoredDuration() const;
    // The rows with more than 0 seconds, in row order.
    QList<Row> rowsWithTime() const;
    // "75% = 10m Focused ÷ 13m 20s Focused + Distracted time"; absent below a
    // minute of scored time or without a score.
    std::optional<QString> focusScoreFormula() const;

    // "Based on 12m of Focused + Distracted activity. 80% score coverage."
    QString scoreCoverageExplanation() const;
    // A short note, only when the score rests on too little of the time.
    std::optional<QString> lowCoverageSummary() const;

    friend bool operator==(const SessionBreakdown&, const SessionBreakdown&) = default;

private:
    SessionBreakdown(const std::array<double, kindCount>& durations, double sessionDuration,
        double uncoveredDuration, std::optional<double> focusScore,
        std::optional<TrackingCalculationVersion> calculationVersion);

    QList<Row> m_allRows;
    double m_sessionDuration = 0.0;
    double m_uncoveredDuration = 0.0;
    std::optional<double> m_focusScore;
    std::optional<TrackingCalculationVersion> m_calculationVersion;
};

template<> struct RawValueTraits<SessionBreakdown::Kind>
{
    using E = SessionBreakdown::Kind;
    static constexpr std::array cases {E::focused, E::distracted, E::neutral, E::unclassified,
        E::passiveStudy, E::confirmedBreak, E::unconfirmedNoInput, E::systemExcluded, E::ignored};
    static constexpr std::array<std::string_view, 9> rawValues {"focused", "distracted", "neutral",
        "unclassified", "passiveStudy", "confirmedBreak", "unconfirmedNoInput", "systemExcluded", "ignored"};
};
