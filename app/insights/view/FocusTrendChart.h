#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/view/InsightsChartView.h"

#include <QLocale>

class QBarCategoryAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;

// The daily focus scores of the days that have one, as points joined by a
// smooth centripetal Catmull-Rom curve, on a fixed 0–100 % scale. Days
// without a score are left out, so the curve joins their neighbours.
class FocusTrendChart final : public InsightsChartView
{
    Q_OBJECT

public:
    FocusTrendChart(const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar,
        const QLocale& locale, QWidget* parent = nullptr);

    QLineSeries* curve() const { return m_curve; }
    QScatterSeries* points() const { return m_points; }
    QBarCategoryAxis* dayAxis() const { return m_days; }
    QValueAxis* scoreAxis() const { return m_scores; }

    // Score units the scale reaches past 0 and 100: more than a point's
    // radius at the chart's height.
    static constexpr double scorePadding = 5.0;

protected:
    void applySeriesPalette() override;

private:
    QLineSeries* m_curve;
    QScatterSeries* m_points;
    QBarCategoryAxis* m_days;
    QValueAxis* m_scores;
};
