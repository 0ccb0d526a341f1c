#pragma once

#include "app/insights/AnalyticsCalendar.h"
#include "app/insights/AnalyticsModels.h"
#include "app/insights/view/InsightsChartView.h"

#include <QLocale>

class QBarSet;
class QBarCategoryAxis;
class QStackedBarSeries;
class QValueAxis;

// The week's study time per day: focused minutes and minutes studied away
// from the computer stacked in one bar per day, a narrow weekday under each.
class StudyTimeChart final : public InsightsChartView
{
    Q_OBJECT

public:
    StudyTimeChart(const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar, const QLocale& locale,
        QWidget* parent = nullptr);

    QStackedBarSeries* series() const { return m_series; }
    QBarSet* focusedSet() const { return m_focused; }
    QBarSet* awaySet() const { return m_away; }
    QBarCategoryAxis* dayAxis() const { return m_days; }
    QValueAxis* minutesAxis() const { return m_minutes; }

    // Both bars are drawn at this opacity of their colour.
    static constexpr float barOpacity = 0.82f;

protected:
    void applySeriesPalette() override;

private:
    QStackedBarSeries* m_series;
    QBarSet* m_focused;
    QBarSet* m_away;
    QBarCategoryAxis* m_days;
    QValueAxis* m_minutes;
};
