#include "app/insights/view/FocusTrendChart.h"

#include "app/insights/view/InsightsPageText.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

FocusTrendChart::FocusTrendChart(const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar,
    const QLocale& locale, QWidget* parent)
    : InsightsChartView(QStringLiteral("Daily focus score trend"),
        InsightsPageText::trendAccessibilityValue(analytics, calendar, locale), parent)
    , m_curve(new QLineSeries)
    , m_points(new QScatterSeries)
    , m_days(new QBarCategoryAxis)
    , m_scores(new QValueAxis)
{
    setObjectName(QStringLiteral("insights.trendChart"));
    std::vector<QPointF> points;
    for (const int i : InsightsPageText::trendPointIndexes(analytics))
        points.emplace_back(i, analytics.days[static_cast<std::size_t>(i)].metrics.focusScore.value_or(0.0));
    // The smooth curve may swing past a score of 0 or 100 between two
    // points; the scale stops there, so the curve does too.
    for (const QPointF& p : InsightsPageText::catmullRom(points))
        m_curve->append(p.x(), std::clamp(p.y(), 0.0, 100.0));
    for (const QPointF& p : points)
        m_points->append(p);
    m_curve->setName(QStringLiteral("Focus score"));
    m_points->setName(QStringLiteral("Focus score"));
    m_points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    m_points->setMarkerSize(7.0);
    chart()->addSeries(m_curve);
    chart()->addSeries(m_points);

    m_days->append(InsightsPageText::narrowWeekdayCategories(analytics, calendar, locale));
    m_days->setGridLineVisible(false);
    chart()->addAxis(m_days, Qt::AlignBottom);
    m_curve->attachAxis(m_days);
    m_points->attachAxis(m_days);

    // The scale reaches a little past 0 and 100, so that a point at either
    // end is drawn whole rather than cut by the plot's edge; its ticks
    // still read 0 to 100 in steps of 25.
    m_scores->setRange(-scorePadding, 100.0 + scorePadding);
    m_scores->setTickType(QValueAxis::TicksDynamic);
    m_scores->setTickAnchor(0.0);
    m_scores->setTickInterval(25.0);
    m_scores->setLabelFormat(QStringLiteral("%d%"));
    chart()->addAxis(m_scores, Qt::AlignLeft);
    m_curve->attachAxis(m_scores);
    m_points->attachAxis(m_scores);

    chart()->legend()->setVisible(false);
    applyPalette();
}

void FocusTrendChart::applySeriesPalette()
{
    const QColor amber = VTPalette::amber.resolved();
    QPen pen(amber);
    pen.setWidthF(2.0);
    pen.setCapStyle(Qt::RoundCap);
    m_curve->setPen(pen);
    m_points->setColor(amber);
    m_points->setBorderColor(amber);
}
