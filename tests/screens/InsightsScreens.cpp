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

// Lies in an unnamed namespace, so the constant of the same name in the History screens does not
// clash with it.
const QString area = QStringLiteral("insights");

// The page on the main window's content background with its padding.
class PageBackdrop : public QWidget
{
public:
    // The layout makes the backdrop the page's parent, which deletes it. The margins take 80
    // pixels, so a backdrop of 820 leaves the page 740. The stretch takes spare height, which
    // keeps the page at the top at its own height.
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
        // The height of 400 is provisional: the widget is shown once so that its texts wrap at the
        // real width before the height is asked for. It is hidden again afterwards.
        resize(width, 400);
        show();
        QApplication::processEvents();
        const int height
            = layout()->hasHeightForWidth() ? layout()->heightForWidth(width) : sizeHint().height();
        hide();
        return {width, std::max(height, sizeHint().height())};
    }

    // Owned by the backdrop; kept so that a caller can open parts of the page before it is
    // measured.
    WeeklyAnalyticsView* page;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is resolved at each paint, so one backdrop serves both looks.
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
        // Spans are seconds from the session's start and meet end to end: 3000, then 900
        // distracting, then the rest up to 7200.
        sessions.push_back(session(at(2026, 3, 3 + d, 10), hours(2),
            {Act {0, 3000},
                Act {3000, 3900, AC::distracting, Src::website, QStringLiteral("video.example"),
                    QStringLiteral("Browser"), QStringLiteral("video.example")},
                Act {3900, hours(2)}},
            QStringLiteral("Biology")));
        sessions.push_back(session(at(2026, 3, 4 + d, 14), hours(1),
            {Act {0, 1800}, Act {1800, 2400, AC::neutral}, Act {2400, 3600}},
            QStringLiteral("Organic chemistry")));
        // The only session that differs between the weeks: 1.25 hours, then 1.75. The last span
        // ends by the same expression, so it still reaches the session's end.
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

// The second week is the one shown and the first is what it is compared with. Both calls below
// take the current week before the previous one; swapped, a gain would read as a loss.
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

// Monday 6 to Sunday 12 December 2021 in Berlin as a student studies it,
// after a lighter week: two to five hours on most days, one all-focused
// morning (a score of 100 %), a long Saturday and a Sunday off; the minute
// scale reaches past 300.
std::vector<AnalyticsSessionInput> decemberWeeks()
{
    std::vector<AnalyticsSessionInput> sessions;
    // Two hours with 900 seconds distracted become 0 to 2880, distracting to 3780, on to 6600, and
    // neutral to 7200. The distracted time plus 600 must stay below three fifths of the length, or
    // the third span would end before it starts.
    const auto mixed = [](double length, double distracted, const QString& host) {
        return std::vector<Act> {Act {0, length * 0.4},
            Act {length * 0.4, length * 0.4 + distracted, AC::distracting, Src::website, host,
                QStringLiteral("Firefox"), host},
            Act {length * 0.4 + distracted, length - 600}, Act {length - 600, length, AC::neutral}};
    };
    // The lighter week begins on Monday 29 November, so it crosses a month's end. It holds 9 hours
    // against about 17.4 in the week shown.
    for (const int day : {29, 30})
        sessions.push_back(session(at(2021, 11, day, 9), hours(1.5), {}, QStringLiteral("Linear algebra")));
    for (const int day : {1, 2, 4})
        sessions.push_back(session(at(2021, 12, day, 16), hours(2), mixed(hours(2), 900, u"news.example"_qs),
            QStringLiteral("Organic chemistry")));
    sessions.push_back(session(at(2021, 12, 6, 9), hours(2.5), mixed(hours(2.5), 1200, u"video.example"_qs),
        QStringLiteral("Organic chemistry")));
    sessions.push_back(session(at(2021, 12, 7, 10), hours(3.67), mixed(hours(3.67), 1500, u"chat.example"_qs),
        QStringLiteral("Linear algebra")));
    // The day's only session, with no distracting span: this is the day at 100 %. A second, mixed
    // session on it would lose that.
    sessions.push_back(session(at(2021, 12, 8, 8), hours(1.25), {}, QStringLiteral("History of science")));
    sessions.push_back(session(at(2021, 12, 9, 9), hours(2), mixed(hours(2), 600, u"news.example"_qs),
        QStringLiteral("Organic chemistry")));
    sessions.push_back(session(at(2021, 12, 9, 15), hours(2.08), mixed(hours(2.08), 900, u"video.example"_qs),
        QStringLiteral("Statistics and probability for the life sciences")));
    sessions.push_back(session(at(2021, 12, 10, 17), hours(0.75), {}, QStringLiteral("Linear algebra")));
    // Together with the afternoon session this makes 5.17 hours, about 310 minutes, which takes
    // the minute scale past 300.
    sessions.push_back(session(at(2021, 12, 11, 9), hours(3), mixed(hours(3), 1200, u"video.example"_qs),
        QStringLiteral("Organic chemistry")));
    sessions.push_back(session(at(2021, 12, 11, 14), hours(2.17), mixed(hours(2.17), 600, u"chat.example"_qs),
        QStringLiteral("Linear algebra")));
    return sessions;
}

WeeklyAnalyticsViewInputs decemberWeek()
{
    const auto sessions = decemberWeeks();
    // Any day picks its week: the 1st falls in 29 November to 5 December, the 8th in 6 to 12
    // December. The last argument, the morning of the 13th, lies after both.
    const auto week = [&](int day) {
        return AnalyticsCalculator::weeklyAnalytics(
            AnalyticsWeek::containing(at(2021, 12, day, 12), berlin()), sessions, berlin(),
            at(2021, 12, 13, 8));
    };
    const WeeklyAnalytics previous = week(1);
    const WeeklyAnalytics current = week(8);
    WeeklyAnalyticsViewInputs inputs = inputsFor(current, 10);
    inputs.comparison = WeeklyComparison::between(current, previous);
    inputs.localInsights = LocalInsightEngine::weeklyInsights(current, previous, {}, berlin(), usEnglish());
    return inputs;
}

// On a real display the page is scrolled to the part named `reveal`.
void writePage(ScreenshotWriter& writer, const QString& name, WeeklyAnalyticsViewInputs inputs,
    int width = 820, const std::function<void(WeeklyAnalyticsView&)>& prepare = {},
    const QString& reveal = QString())
{
    // A new page for each picture, so nothing opened or set in one shows up in the next.
    PageBackdrop backdrop(std::move(inputs));
    // Runs before sizeFor(), so that the height includes whatever it opens. An empty function is
    // skipped.
    if (prepare)
        prepare(*backdrop.page);
    writer.writeLightAndDark(area, name, &backdrop, backdrop.sizeFor(width), reveal);
}

} // namespace

void writeInsightsScreens(ScreenshotWriter& writer)
{
    // The week shown has sessions each time; only the number of study days handed in changes.
    for (const std::int64_t days : {0, 1, 2}) {
        writePage(
            writer, QStringLiteral("locked-%1-days").arg(days), inputsFor(computedWeek(twoWeeks(), 1), days));
    }
    // Week 2 lies after both weeks that have sessions, so it has none.
    writePage(writer, QStringLiteral("empty-week"), inputsFor(computedWeek(twoWeeks(), 2)));

    writePage(
        writer, QStringLiteral("full-week-detail-open"), fullWeek(), 820, [](WeeklyAnalyticsView& page) {
            if (auto* card = page.findChild<QWidget*>(QStringLiteral("insights.card.focusTrend"))) {
                // Searched within the card and not the whole page, because the name does not say
                // which card a detail belongs to.
                if (auto* detail = card->findChild<VTDisclosure*>(QStringLiteral("insights.card.detail")))
                    detail->setExpanded(true);
            }
            if (auto* method = page.findChild<VTDisclosure*>(QStringLiteral("insights.summary.method")))
                method->setExpanded(true);
        });

    // The figures are overwritten in a finished week, so its comparison and patterns stay those of
    // the full one. The uncovered 754 seconds are 12 minutes 34.
    WeeklyAnalyticsViewInputs low = fullWeek();
    low.analytics.metrics.neutralDuration = 6 * 3600;
    low.analytics.metrics.unclassifiedDuration = 2 * 3600;
    low.analytics.metrics.uncoveredDuration = 754;
    low.analytics.sessionsWithUnclassified = 2;
    writePage(writer, QStringLiteral("low-coverage-warning"), low);

    // 440 less the margins leaves the page 360 pixels.
    writePage(writer, QStringLiteral("full-week-narrow"), fullWeek(), 440);

    // Both charts of a realistic week with its minute scale past 300 and a
    // day at 100 %: every label whole, every point whole.
    writePage(writer, QStringLiteral("december-week"), decemberWeek(), 820, {},
        QStringLiteral("insights.studyChart"));
    writePage(writer, QStringLiteral("december-week-focus"), decemberWeek(), 820, {},
        QStringLiteral("insights.trendChart"));
    // The same week at 360 pixels for the page, where seven days of labels have the least room.
    writePage(writer, QStringLiteral("december-week-narrow"), decemberWeek(), 440, {},
        QStringLiteral("insights.trendChart"));

    // The facts stay in the list and are only marked, which is a different state from a week in
    // which no pattern was found.
    WeeklyAnalyticsViewInputs dismissed = fullWeek();
    for (auto& fact : dismissed.localInsights)
        fact.isDismissed = true;
    writePage(writer, QStringLiteral("all-patterns-dismissed"), dismissed);
}
