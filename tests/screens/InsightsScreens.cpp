// The Insights page in light and dark: locked after 0, 1 and 2 study days,
// an empty week, a full week with a card's detail open, a week of low
// coverage with the uncovered-time warning, the full week in a narrow window
// and a week whose patterns are all dismissed.
#include "app/design/controls/VTDisclosure.h"
#include "app/design/tokens/VTPalette.h"
#include "app/insights/facts/LocalInsightEngine.h"
#include "tests/insights/view/InsightsViewTestSupport.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

using namespace insightsviewtest;

const QString area = QStringLiteral("insights");

// The page on the main window's content background with its padding.
class PageBackdrop : public QWidget
{
public:
    explicit PageBackdrop(WeeklyAnalyticsViewInputs inputs)
        : page(new WeeklyAnalyticsView(std::move(inputs)))
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(40, 40, 40, 40);
        layout->addWidget(page);
        layout->addStretch(1);
    }

    // Tall enough for the whole page at `width`.
    QSize sizeFor(int width)
    {
        resize(width, 400);
        show();
        QApplication::processEvents();
        const int height
            = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
        hide();
        return {width, std::max(height, sizeHint().height())};
    }

    WeeklyAnalyticsView* page;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), VTPalette::contentBackground.resolved());
    }
};

std::vector<AnalyticsSessionInput> twoWeeks()
{
    std::vector<AnalyticsSessionInput> sessions;
    for (int week = 0; week < 2; ++week) {
        const int d = 7 * week;
        sessions.push_back(
            session(at(2026, 3, 2 + d, 9), hours(1.5), {}, QStringLiteral("Organic chemistry")));
        sessions.push_back(session(at(2026, 3, 3 + d, 10), hours(2),
            {Act {0, 3000},
                Act {3000, 3900, AC::distracting, Src::website, QStringLiteral("video.example"),
                    QStringLiteral("Browser"), QStringLiteral("video.example")},
                Act {3900, hours(2)}},
            QStringLiteral("Biology")));
        sessions.push_back(session(at(2026, 3, 4 + d, 14), hours(1),
            {Act {0, 1800}, Act {1800, 2400, AC::neutral}, Act {2400, 3600}},
            QStringLiteral("Organic chemistry")));
        sessions.push_back(session(at(2026, 3, 6 + d, 16), hours(1.25 + 0.5 * week),
            {Act {0, 2000},
                Act {2000, 2700, AC::distracting, Src::application, QStringLiteral("com.example.Mail"),
                    QStringLiteral("Mail")},
                Act {2700, hours(1.25 + 0.5 * week)}},
            QStringLiteral("History")));
        sessions.push_back(
            session(at(2026, 3, 7 + d, 11), hours(0.75), {}, QStringLiteral("Linear algebra")));
    }
    return sessions;
}

WeeklyAnalyticsViewInputs fullWeek()
{
    const auto sessions = twoWeeks();
    const WeeklyAnalytics previous = computedWeek(sessions, 0);
    const WeeklyAnalytics current = computedWeek(sessions, 1);
    WeeklyAnalyticsViewInputs inputs = inputsFor(current, 8);
    inputs.comparison = WeeklyComparison::between(current, previous);
    inputs.localInsights = LocalInsightEngine::weeklyInsights(current, previous, {}, berlin(), usEnglish());
    inputs.canGoNext = true;
    return inputs;
}

void writePage(ScreenshotWriter& writer, const QString& name, WeeklyAnalyticsViewInputs inputs,
    int width = 820, const std::function<void(WeeklyAnalyticsView&)>& prepare = {})
{
    PageBackdrop backdrop(std::move(inputs));
    if (prepare)
        prepare(*backdrop.page);
    writer.writeLightAndDark(area, name, &backdrop, backdrop.sizeFor(width));
}

} // namespace

void writeInsightsScreens(ScreenshotWriter& writer)
{
    for (const std::int64_t days : {0, 1, 2}) {
        writePage(
            writer, QStringLiteral("locked-%1-days").arg(days), inputsFor(computedWeek(twoWeeks(), 1), days));
    }
    writePage(writer, QStringLiteral("empty-week"), inputsFor(computedWeek(twoWeeks(), 2)));

    writePage(
        writer, QStringLiteral("full-week-detail-open"), fullWeek(), 820, [](WeeklyAnalyticsView& page) {
            if (auto* card = page.findChild<QWidget*>(QStringLiteral("insights.card.focusTrend"))) {
                if (auto* detail = card->findChild<VTDisclosure*>(QStringLiteral("insights.card.detail")))
                    detail->setExpanded(true);
            }
            if (auto* method = page.findChild<VTDisclosure*>(QStringLiteral("insights.summary.method")))
                method->setExpanded(true);
        });

    WeeklyAnalyticsViewInputs low = fullWeek();
    low.analytics.metrics.neutralDuration = 6 * 3600;
    low.analytics.metrics.unclassifiedDuration = 2 * 3600;
    low.analytics.metrics.uncoveredDuration = 754;
    low.analytics.sessionsWithUnclassified = 2;
    writePage(writer, QStringLiteral("low-coverage-warning"), low);

    writePage(writer, QStringLiteral("full-week-narrow"), fullWeek(), 440);

    WeeklyAnalyticsViewInputs dismissed = fullWeek();
    for (auto& fact : dismissed.localInsights)
        fact.isDismissed = true;
    writePage(writer, QStringLiteral("all-patterns-dismissed"), dismissed);
}
