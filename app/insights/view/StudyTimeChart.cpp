#include "app/insights/view/StudyTimeChart.h"

#include "app/insights/view/InsightsPageText.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QLegend>
#include <QtCharts/QStackedBarSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>

StudyTimeChart::StudyTimeChart(const WeeklyAnalytics& analytics, const AnalyticsCalendar& calendar,
    const QLocale& locale, QWidget* parent)
    : InsightsChartView(QStringLiteral("Seven-day study time chart"),
        InsightsPageText::studyChartAccessibilityValue(analytics, calendar, locale), parent)
    , m_series(new QStackedBarSeries)
    , m_focused(new QBarSet(QStringLiteral("Focused")))
    , m_away(new QBarSet(QStringLiteral("Studying away from computer")))
    , m_days(new QBarCategoryAxis)
    , m_minutes(new QValueAxis)
{
    setObjectName(QStringLiteral("insights.studyChart"));
    double highest = 0.0;
    for (const DailyAnalytics& day : analytics.days) {
        const double focused = day.metrics.focusedDuration / 60.0;
        const double away = day.metrics.passiveStudyDuration / 60.0;
        m_focused->append(focused);
        m_away->append(away);
        highest = std::max(highest, focused + away);
    }
    m_series->append(m_focused);
    m_series->append(m_away);
    m_series->setBarWidth(0.55);
    chart()->addSeries(m_series);

    m_days->append(InsightsPageText::narrowWeekdayCategories(analytics, calendar, locale));
    m_days->setGridLineVisible(false);
    chart()->addAxis(m_days, Qt::AlignBottom);
    m_series->attachAxis(m_days);

    m_minutes->setTitleText(QStringLiteral("Minutes"));
    // The library's own round marks over the week's tallest day, however
    // small: a week of seconds a day has marks a few seconds apart.
    m_minutes->setRange(0.0, highest > 0.0 ? highest : 1.0);
    m_minutes->applyNiceNumbers();
    // Each mark reads its own value, with the decimals it needs and no
    // more: whole minutes read "0, 20, 40", fractions "0, 0.5, 1, 1.5". A
    // fixed number of decimals would either show two marks alike or pad
    // every mark with zeros.
    m_minutes->setLabelFormat(QStringLiteral("%g"));
    chart()->addAxis(m_minutes, Qt::AlignLeft);
    m_series->attachAxis(m_minutes);

    chart()->legend()->setVisible(true);
    chart()->legend()->setAlignment(Qt::AlignBottom);
    applyPalette();
}

void StudyTimeChart::applySeriesPalette()
{
    m_focused->setColor(VTPalette::green.withOpacity(barOpacity).resolved());
    m_focused->setBorderColor(Qt::transparent);
    m_away->setColor(VTPalette::amber.withOpacity(barOpacity).resolved());
    m_away->setBorderColor(Qt::transparent);
}
