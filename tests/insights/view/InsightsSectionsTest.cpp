// The "Study time" and "Focus" sections offscreen: both charts read back from
// their chart objects (values, categories, axes, colours in light and dark),
// the placeholder and the trend's boundaries, the unclassified review line,
// the rows compared with last week and the distractions.
#include "app/design/rows/VTValueRow.h"
#include "app/insights/view/ComparisonRowView.h"
#include "app/insights/view/FocusTrendChart.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/StudyTimeChart.h"
#include "app/visuals/view/ActivityIconView.h"
#include "tests/insights/view/InsightsViewTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTest>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <gtest/gtest.h>

using namespace insightsviewtest;

namespace {

// Per day: focused and passive-study seconds; a focus score where the day
// has at least a minute of focused plus distracted time.
WeeklyAnalytics weekOfDays(const std::vector<std::pair<double, double>>& days, std::int64_t sessions = 3)
{
    WeeklyAnalytics week = handWeek(sessions, 2);
    // `days` may name fewer than seven days; the others keep what handWeek() gave them. Listing
    // more than the week has would index past its end.
    for (std::size_t i = 0; i < days.size(); ++i) {
        auto& m = week.days[i].metrics;
        m.focusedDuration = days[i].first;
        m.passiveStudyDuration = days[i].second;
        // Without distracted time the score is 100, and a minute is the least scored time a day
        // needs for one. A test that adds distracted time sets the score itself.
        if (days[i].first >= 60)
            m.focusScore = 100.0;
        // The week's totals are kept in step with its days: {3900, 0} and {1800, 900} add 5700
        // focused and 900 passive seconds.
        week.metrics.focusedDuration += days[i].first;
        week.metrics.passiveStudyDuration += days[i].second;
    }
    return week;
}

QStringList visibleCategories(QBarCategoryAxis* axis)
{
    QStringList names;
    // Taken by value because remove() changes the string in place. The zero-width spaces only keep
    // equal letters apart for the axis.
    for (QString name : axis->categories())
        names << name.remove(QChar(0x200B));
    return names;
}

// Puts the shared appearance back to light when a test ends, also when an ASSERT leaves it early,
// so a dark mode does not leak into the next test. It does not remember the mode found before.
struct AppearanceGuard
{
    ~AppearanceGuard() { VTAppearance::instance().setMode(VTAppearance::Mode::light); }
};

// The value each mark of a value axis stands for, bottom to top.
std::vector<double> markValues(const QValueAxis* axis)
{
    // A value axis places its marks in one of two ways. With dynamic ticks they are the multiples
    // of the interval, counted from the anchor, that lie on the scale; otherwise tickCount() marks
    // share the scale evenly, both ends included.
    std::vector<double> values;
    if (axis->tickType() == QValueAxis::TicksDynamic) {
        // The first mark is the first multiple at or above the minimum: with a minimum of -5, an
        // anchor of 0 and an interval of 25, ceil(-0.2) is 0, so the marks start at 0, not at -25.
        const double interval = axis->tickInterval();
        double value
            = axis->tickAnchor() + std::ceil((axis->min() - axis->tickAnchor()) / interval) * interval;
        // The small allowance keeps a mark at the very top, which repeated adding may put a hair
        // above the maximum.
        for (; value <= axis->max() + interval * 1e-9; value += interval)
            values.push_back(value);
    } else {
        // Five marks from 0 to 80 stand at 0, 20, 40, 60 and 80. The divisor relies on there being
        // at least two marks.
        for (int i = 0; i < axis->tickCount(); ++i)
            values.push_back(axis->min() + i * (axis->max() - axis->min()) / (axis->tickCount() - 1));
    }
    return values;
}

// What the chart draws beside a left value axis: each label's text and
// the value of the height it is drawn at, bottom to top. Read from the
// chart's scene, so a label that is hidden, moved or cut shows here.
struct DrawnLabel
{
    QString text;
    double valueAtLabel;
};
std::vector<DrawnLabel> drawnLeftLabels(QChartView* view, const QValueAxis* axis)
{
    const QRectF plot = view->chart()->plotArea();
    std::vector<DrawnLabel> labels;
    for (QGraphicsItem* item : view->scene()->items()) {
        auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        // The title stands on its side; the legend and the days lie below.
        // Items left over from an earlier layout stay, empty.
        if (!text || !text->isVisible() || text->sceneTransform().isRotating()
            || text->toPlainText().isEmpty())
            continue;
        const QRectF box = text->sceneBoundingRect();
        // A label beside the axis ends at the plot's left edge, give or take a pixel, and its
        // centre lies within half its height of the plot, so the labels at the lowest and highest
        // mark are kept.
        if (box.right() > plot.left() + 1 || box.center().y() > plot.bottom() + box.height() / 2
            || box.center().y() < plot.top() - box.height() / 2)
            continue;
        // Scene y grows downwards, so the height is measured from the bottom edge. With the plot
        // from 10 to 110, a centre at 60 gives 0.5, which on a scale from 0 to 80 is the value 40.
        const double fraction = (plot.bottom() - box.center().y()) / plot.height();
        labels.push_back({text->toPlainText(), axis->min() + fraction * (axis->max() - axis->min())});
    }
    // The scene does not list its items by height, and the caller pairs labels with marks by
    // index.
    std::sort(labels.begin(), labels.end(),
        [](const DrawnLabel& a, const DrawnLabel& b) { return a.valueAtLabel < b.valueAtLabel; });
    return labels;
}

// Every mark has a label of its own, drawn at its height and reading its
// value; no two labels read the same.
void expectEachMarkReadsItsOwnValue(QChartView* view, const QValueAxis* axis)
{
    const std::vector<double> marks = markValues(axis);
    ASSERT_GE(marks.size(), 2u);
    const double step = marks[1] - marks[0];
    // The chart places its labels from the event loop.
    qmtest::waitUntil([&] { return drawnLeftLabels(view, axis).size() == marks.size(); });
    // Read again once the wait is over. If the labels did not come in time, the ASSERT on the
    // sizes below reports it, with the texts found in the trace.
    const std::vector<DrawnLabel> labels = drawnLeftLabels(view, axis);
    QStringList texts;
    for (const DrawnLabel& label : labels)
        texts << label.text;
    SCOPED_TRACE(texts.join(u", "_qs).toStdString());
    ASSERT_EQ(labels.size(), marks.size());
    EXPECT_EQ(QSet<QString>(texts.begin(), texts.end()).size(), texts.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // The place may be off by up to 0.3 of a step, which still tells neighbouring marks apart.
        EXPECT_NEAR(labels[i].valueAtLabel, marks[i], step * 0.3) << i;
        QString number = labels[i].text;
        number.remove(u'%');
        bool ok = false;
        const double read = QLocale::c().toDouble(number, &ok);
        EXPECT_TRUE(ok) << labels[i].text.toStdString();
        // Far stricter than the place: with a step of 0.05, a mark at 0.05 labelled "0.1" is off
        // by a whole step and fails, so a label rounded to fewer digits does not pass.
        EXPECT_NEAR(read, marks[i], step * 1e-6) << labels[i].text.toStdString();
    }
}

} // namespace

// ---- Study time -------------------------------------------------------------------------

TEST(InsightsStudyChart, stacksFocusedAndAwayMinutesPerDayUnderNarrowWeekdays)
{
    AppearanceGuard guard;
    VTAppearance::instance().setMode(VTAppearance::Mode::light);
    const WeeklyAnalytics week = weekOfDays({{3900, 0}, {0, 0}, {1800, 900}, {0, 600}});
    ShownPage page(inputsFor(week));
    auto* chart = page.find<StudyTimeChart>(u"insights.studyChart"_qs);
    ASSERT_TRUE(chart);
    EXPECT_FALSE(page.find(u"insights.studyPlaceholder"_qs));
    EXPECT_EQ(chart->height(), 176);
    EXPECT_EQ(chart->focusedSet()->label(), u"Focused"_qs);
    EXPECT_EQ(chart->awaySet()->label(), u"Studying away from computer"_qs);
    // The seconds above in minutes: 3900 is 65, 1800 is 30, 900 is 15 and 600 is 10. The days not
    // given stay at zero.
    const std::vector<double> focused {65, 0, 30, 0, 0, 0, 0};
    const std::vector<double> away {0, 0, 15, 10, 0, 0, 0};
    ASSERT_EQ(chart->focusedSet()->count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_DOUBLE_EQ(chart->focusedSet()->at(i), focused[static_cast<std::size_t>(i)]) << i;
        EXPECT_DOUBLE_EQ(chart->awaySet()->at(i), away[static_cast<std::size_t>(i)]) << i;
    }
    // Repeated letters are kept apart invisibly; the axis refuses duplicates.
    EXPECT_EQ(visibleCategories(chart->dayAxis()),
        (QStringList {u"M"_qs, u"T"_qs, u"W"_qs, u"T"_qs, u"F"_qs, u"S"_qs, u"S"_qs}));
    EXPECT_EQ(chart->dayAxis()->count(), 7);
    EXPECT_EQ(chart->minutesAxis()->titleText(), u"Minutes"_qs);
    EXPECT_GE(chart->minutesAxis()->max(), 65.0);
    // The axes make room for their labels rather than cutting them to "…".
    EXPECT_FALSE(chart->minutesAxis()->truncateLabels());
    EXPECT_FALSE(chart->dayAxis()->truncateLabels());

    EXPECT_EQ(
        chart->focusedSet()->color(), VTPalette::green.withOpacity(0.82f).resolved(VTColorScheme::light));
    EXPECT_EQ(chart->awaySet()->color(), VTPalette::amber.withOpacity(0.82f).resolved(VTColorScheme::light));
    // The same chart is checked again: its colours must follow the change of mode without new
    // inputs.
    VTAppearance::instance().setMode(VTAppearance::Mode::dark);
    EXPECT_EQ(
        chart->focusedSet()->color(), VTPalette::green.withOpacity(0.82f).resolved(VTColorScheme::dark));
    EXPECT_EQ(chart->awaySet()->color(), VTPalette::amber.withOpacity(0.82f).resolved(VTColorScheme::dark));
    EXPECT_EQ(chart->minutesAxis()->labelsColor(), VTPalette::secondaryText.resolved(VTColorScheme::dark));

    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(chart);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), u"Seven-day study time chart"_qs);
    EXPECT_TRUE(
        spoken->text(QAccessible::Value)
            .startsWith(
                u"Monday, focused 1h 5m, studying away from computer 0s. Tuesday, focused 0s, "
                u"studying away from computer 0s. Wednesday, focused 30m, studying away from computer 15m."_qs));
    EXPECT_TRUE(
        spoken->text(QAccessible::Value).endsWith(u"Sunday, focused 0s, studying away from computer 0s"_qs));
}

TEST(InsightsCharts, everyValueMarkReadsItsOwnValueFromSecondsToHoursADayInLightAndDark)
{
    AppearanceGuard guard;
    // The same study on every day of the week, with a minute of scored time
    // or more on each day the focus trend is drawn too.
    for (const double minutes : {0.2, 1.5, 7.0, 45.0, 600.0}) {
        // Each minute of study is split into 45 focused and 15 away seconds, so the column is
        // `minutes` high. From 0.2 to 600 minutes the scale goes from fractions of a minute to
        // hundreds.
        std::vector<std::pair<double, double>> days(7, {minutes * 45, minutes * 15});
        for (const auto mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
            SCOPED_TRACE(::testing::Message()
                << minutes << " minutes a day, " << (mode == VTAppearance::Mode::dark ? "dark" : "light"));
            VTAppearance::instance().setMode(mode);
            WeeklyAnalytics week = weekOfDays(days);
            // With 20 distracted seconds a minute, the scored time is 45 + 20 = 65 seconds per
            // minute and the score 45/65, about 69%. At 0.2 minutes that is 13 seconds, too little
            // for a score; at 1.5 it is 97.5.
            for (DailyAnalytics& day : week.days) {
                day.metrics.distractedDuration = minutes * 20;
                if (minutes * 65 >= 60)
                    day.metrics.focusScore = 69.0;
            }
            ShownPage page(inputsFor(week));
            auto* study = page.find<StudyTimeChart>(u"insights.studyChart"_qs);
            ASSERT_TRUE(study);
            EXPECT_GE(study->minutesAxis()->max(), minutes);
            expectEachMarkReadsItsOwnValue(study, study->minutesAxis());
            auto* trend = page.find<FocusTrendChart>(u"insights.trendChart"_qs);
            // All seven days are alike, so either all are scored and the trend is drawn, or none
            // is and it is missing.
            EXPECT_EQ(trend != nullptr, minutes * 65 >= 60);
            if (trend)
                expectEachMarkReadsItsOwnValue(trend, trend->scoreAxis());
        }
    }
}

TEST(InsightsStudyChart, namesEachDayByALetterAlsoInTheCLocaleOfAPlainSystem)
{
    // LANG=C.UTF-8 gives the C locale, whose narrow day names are digits.
    const WeeklyAnalytics week = weekOfDays({});
    // The letters follow the locale, Tuesday being D for Dienstag in German, but in the C locale
    // they must equal the English ones.
    const std::vector<std::pair<QLocale, QStringList>> cases {
        {QLocale::c(), {u"M"_qs, u"T"_qs, u"W"_qs, u"T"_qs, u"F"_qs, u"S"_qs, u"S"_qs}},
        {usEnglish(), {u"M"_qs, u"T"_qs, u"W"_qs, u"T"_qs, u"F"_qs, u"S"_qs, u"S"_qs}},
        {QLocale(QLocale::German, QLocale::Germany),
            {u"M"_qs, u"D"_qs, u"M"_qs, u"D"_qs, u"F"_qs, u"S"_qs, u"S"_qs}},
    };
    for (const auto& [locale, expected] : cases) {
        QStringList names;
        for (QString name : InsightsPageText::narrowWeekdayCategories(week, berlin(), locale))
            names << name.remove(QChar(0x200B));
        EXPECT_EQ(names, expected) << locale.name().toStdString();
    }
}
TEST(InsightsStudyChart, needsTwoStudyDaysAndAMinuteElseThePlaceholderShows)
{
    struct Row
    {
        const char* name;
        std::vector<std::pair<double, double>> days;
        bool chart;
    };
    // The minute counts focused and away time of the whole week together: 30 + 29 seconds fall
    // short, 30 + 30 are enough. Five hours on a single day do not make up for the missing second
    // day.
    const std::vector<Row> rows {
        {"one long day", {{5 * 3600, 0}}, false},
        {"two days of 59 seconds", {{30, 0}, {0, 29}}, false},
        {"two days of 60 seconds", {{30, 0}, {0, 30}}, true},
        {"studying away alone counts as a study day", {{0, 600}, {600, 0}}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ShownPage page(inputsFor(weekOfDays(row.days)));
        EXPECT_EQ(page.find(u"insights.studyChart"_qs) != nullptr, row.chart);
        EXPECT_EQ(page.find(u"insights.studyPlaceholder"_qs) != nullptr, !row.chart);
    }
}

TEST(InsightsStudyChart, unclassifiedReviewLineAndButtonsCallTheReviewOncePerPress)
{
    struct Row
    {
        const char* name;
        std::int64_t sessionsWithUnclassified;
        double timer;
        QString line; // empty: no line
    };
    // 600 of 3600 seconds is 16.7%, shown as 17%. Without timer time there is nothing to divide
    // by, and a dash takes the place of the percentage.
    const std::vector<Row> rows {
        {"no unclassified sessions", 0, 3600, {}},
        {"one session", 1, 3600, u"17% of session duration across 1 session."_qs},
        {"two sessions", 2, 3600, u"17% of session duration across 2 sessions."_qs},
        {"no timer time", 2, 0, u"\u2014 of session duration across 2 sessions."_qs},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int reviews = 0;
        // One study day: the placeholder with its own review button.
        WeeklyAnalytics week = weekOfDays({{3000, 0}});
        week.sessionsWithUnclassified = row.sessionsWithUnclassified;
        week.metrics.timerDuration = row.timer;
        week.metrics.unclassifiedDuration = 600;
        week.metrics.longestFocusBlock = 1500;
        week.metrics.meaningfulInterruptions = 3;
        WeeklyAnalyticsViewInputs inputs = inputsFor(week);
        inputs.onReviewUnclassified = [&reviews] { ++reviews; };
        ShownPage page(inputs);
        EXPECT_EQ(textOf(page.find(u"insights.unclassifiedLine.text"_qs)), row.line);
        auto* link = page.find<QAbstractButton>(u"insights.unclassifiedReview"_qs);
        auto* placeholderButton = page.find<QAbstractButton>(u"insights.studyPlaceholder.review"_qs);
        EXPECT_EQ(link != nullptr, !row.line.isEmpty());
        EXPECT_EQ(placeholderButton != nullptr, !row.line.isEmpty());
        // An if rather than an ASSERT, so that the value rows further down are also checked in the
        // case without buttons.
        if (link && placeholderButton) {
            EXPECT_EQ(link->accessibleName(), u"Review unclassified activity"_qs);
            QTest::mouseClick(link, Qt::LeftButton);
            EXPECT_EQ(reviews, 1);
            QTest::mouseClick(placeholderButton, Qt::LeftButton);
            EXPECT_EQ(reviews, 2);
        }
        // These rows do not depend on the review line: they show 1500 seconds as 25m and 600 as
        // 10m in each case, with no timer time too.
        EXPECT_EQ(page.find(u"insights.meaningfulInterruptions"_qs)->accessibleName(),
            VTValueRow::accessibilityLabel(u"Meaningful interruptions"_qs, u"3"_qs));
        EXPECT_EQ(page.find(u"insights.longestFocusBlock"_qs)->accessibleName(),
            VTValueRow::accessibilityLabel(u"Longest focus block"_qs, u"25m"_qs));
        EXPECT_EQ(page.find(u"insights.unclassifiedActivity"_qs)->accessibleName(),
            VTValueRow::accessibilityLabel(u"Unclassified activity"_qs, u"10m"_qs));
    }
}

// ---- Focus trend ------------------------------------------------------------------------

TEST(InsightsFocusTrend, needsTwoScoredDaysAndJoinsThemOverTheDaysBetween)
{
    WeeklyAnalytics one = weekOfDays({{1800, 0}});
    ShownPage note(inputsFor(one));
    EXPECT_FALSE(note.find(u"insights.trendChart"_qs));
    EXPECT_EQ(textOf(note.find(u"insights.trendNote"_qs)),
        u"Complete classified activity on at least two days to see a daily trend."_qs);

    // Monday and Sunday scored, Wednesday under a minute of scored time.
    WeeklyAnalytics week = weekOfDays({{1800, 0}, {0, 0}, {59, 0}, {0, 0}, {0, 0}, {0, 0}, {1200, 0}});
    // 1800 / (1800 + 600) is the 75% set below.
    week.days[0].metrics.distractedDuration = 600;
    week.days[0].metrics.focusScore = 75.0;
    // Wednesday gets a score although it has only 59 seconds of scored time, which weekOfDays()
    // left unscored. The chart must leave the day out by its time and not merely by a missing
    // score.
    week.days[2].metrics.focusScore = 100.0;
    week.days[6].metrics.focusScore = 64.4;
    ShownPage page(inputsFor(week));
    auto* chart = page.find<FocusTrendChart>(u"insights.trendChart"_qs);
    ASSERT_TRUE(chart);
    EXPECT_FALSE(page.find(u"insights.trendNote"_qs));
    EXPECT_EQ(chart->height(), 176);
    // x is the day's index, Monday 0 to Sunday 6; the days between have no point of their own.
    EXPECT_EQ(chart->points()->points(), (QList<QPointF> {QPointF(0, 75.0), QPointF(6, 64.4)}));
    const QList<QPointF> curve = chart->curve()->points();
    // More points than the two scores: the curve is filled in between them, but begins and ends
    // exactly on them.
    ASSERT_GT(curve.size(), 2);
    EXPECT_EQ(curve.front(), QPointF(0, 75.0));
    EXPECT_EQ(curve.back(), QPointF(6, 64.4));
    // Ticks from 0 to 100 in steps of 25, on a scale a little wider, so that
    // a point at 0 or 100 is drawn whole inside the plot.
    EXPECT_LT(chart->scoreAxis()->min(), 0.0);
    EXPECT_GT(chart->scoreAxis()->max(), 100.0);
    EXPECT_EQ(chart->scoreAxis()->tickType(), QValueAxis::TicksDynamic);
    EXPECT_DOUBLE_EQ(chart->scoreAxis()->tickAnchor(), 0.0);
    EXPECT_DOUBLE_EQ(chart->scoreAxis()->tickInterval(), 25.0);
    EXPECT_EQ(chart->scoreAxis()->labelFormat(), u"%d%"_qs);
    // A marker at either end of the scale must fit with its whole radius between the plot's edges.
    // y grows downwards, so the top edge has the smaller value.
    const QRectF plot = chart->chart()->plotArea();
    const qreal radius = chart->points()->markerSize() / 2;
    for (const double score : {0.0, 100.0}) {
        const QPointF at = chart->chart()->mapToPosition(QPointF(3, score), chart->points());
        EXPECT_GE(at.y() - radius, plot.top()) << score;
        EXPECT_LE(at.y() + radius, plot.bottom()) << score;
    }
    EXPECT_EQ(visibleCategories(chart->dayAxis()).size(), 7);
    EXPECT_EQ(chart->points()->color(), VTPalette::amber.resolved());
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(chart);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name), u"Daily focus score trend"_qs);
    // Unscored days are left out, and 64.4 is rounded to 64%.
    EXPECT_EQ(spoken->text(QAccessible::Value), u"Monday, 75%. Sunday, 64%"_qs);
}

TEST(InsightsFocusTrend, theCurvePassesThroughEveryPointAndStaysBetweenNeighbours)
{
    // x skips 2, as the trend does over an unscored day, so the curve is also tested on points
    // that are not evenly spaced.
    const std::vector<QPointF> points {{0, 40}, {1, 80}, {3, 60}, {4, 60}};
    const auto curve = InsightsPageText::catmullRom(points, 8);
    for (const QPointF& p : points)
        EXPECT_NE(std::find(curve.begin(), curve.end(), p), curve.end()) << p.x();
    // Two equal neighbours give a flat stretch: a centripetal curve does not
    // overshoot between them.
    for (const QPointF& p : curve) {
        // Only the stretch strictly between the two equal points is tested; up to 1.5 of deviation
        // from 60 is allowed.
        if (p.x() > 3 && p.x() < 4) {
            EXPECT_NEAR(p.y(), 60.0, 1.5);
        }
    }
    EXPECT_TRUE(std::is_sorted(
        curve.begin(), curve.end(), [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
}

// ---- Compared with last week ------------------------------------------------------------

TEST(InsightsComparison, rowsCarryTheirSignSymbolAndColour)
{
    using Change = WeeklyAnalyticsText::ComparisonChange;
    WeeklyComparison comparison;
    comparison.studyTime = 3600;
    comparison.focusedTime = -90;
    // Too little to show after rounding, yet enough for the improved arrow and colour.
    comparison.focusScorePoints = 0.3;
    comparison.interruptions = 1;
    comparison.sessionsCompleted = 0;
    WeeklyAnalyticsViewInputs inputs = inputsFor(weekOfDays({{600, 0}}));
    inputs.comparison = comparison;
    ShownPage page(inputs);
    struct Expected
    {
        QString label;
        QString value;
        Change change;
        QString symbol;
        VTColor color;
    };
    const std::vector<Expected> expected {
        {u"Study time"_qs, u"+1h"_qs, Change::improved, u"arrow.up.right"_qs, VTPalette::green},
        {u"Focused time"_qs, u"\u22121m 30s"_qs, Change::worsened, u"arrow.down.right"_qs, VTPalette::red},
        {u"Focus score"_qs, u"+0 points"_qs, Change::improved, u"arrow.up.right"_qs, VTPalette::green},
        {u"Interruptions"_qs, u"+1"_qs, Change::worsened, u"arrow.down.right"_qs, VTPalette::red},
        {u"Sessions"_qs, u"+0"_qs, Change::unchanged, u"minus"_qs, VTPalette::platformSecondaryLabel},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Rows are found by index, so the order of the table above is the order on the page.
        auto* row = page.find<ComparisonRowView>(u"insights.comparison."_qs + QString::number(i));
        ASSERT_TRUE(row) << i;
        EXPECT_EQ(row->row().label, expected[i].label);
        EXPECT_EQ(row->row().valueText, expected[i].value);
        EXPECT_EQ(row->row().change, expected[i].change);
        EXPECT_EQ(ComparisonRowView::symbol(row->row().change), expected[i].symbol);
        EXPECT_EQ(ComparisonRowView::color(row->row().change), expected[i].color);
        // The accessible name has no word for better or worse; the sign in the value tells the
        // direction.
        EXPECT_EQ(row->accessibleName(), expected[i].label + u", "_qs + expected[i].value);
    }
    EXPECT_FALSE(page.find(u"insights.noComparison"_qs));

    comparison.focusScorePoints.reset();
    inputs.comparison = comparison;
    // The page is given new inputs in place, and the row is looked up afresh afterwards, since the
    // earlier pointer need not be the row now shown.
    page.view.setInputs(inputs);
    auto* score = page.find<ComparisonRowView>(u"insights.comparison.2"_qs);
    EXPECT_EQ(score->row().valueText, u"Not comparable"_qs);
    EXPECT_EQ(score->row().change, Change::unchanged);

    // Without a comparison the heading stays and a sentence takes the place of the rows.
    inputs.comparison.reset();
    page.view.setInputs(inputs);
    EXPECT_TRUE(page.find(u"insights.comparisonHeading"_qs));
    EXPECT_FALSE(page.find(u"insights.comparison.0"_qs));
    EXPECT_EQ(textOf(page.find(u"insights.noComparison"_qs)),
        u"Last week has no completed sessions to compare with."_qs);
}

// ---- Distractions -----------------------------------------------------------------------

TEST(InsightsDistractions, theFirstFourWithASiteIconForHostNames)
{
    WeeklyAnalytics week = weekOfDays({{600, 0}});
    ShownPage none(inputsFor(week));
    EXPECT_FALSE(none.find(u"insights.distractionsHeading"_qs));
    EXPECT_FALSE(none.find(u"insights.distraction.0"_qs));

    const QStringList names {
        u"video.example"_qs, u"Mail"_qs, u"Games"_qs, u"news.example"_qs, u"Chat"_qs, u"Music"_qs};
    // Durations fall from 3000 seconds in steps of 300, so the second row, Mail, has 2700 seconds:
    // the 45m read below.
    for (int i = 0; i < names.size(); ++i)
        week.distractions.push_back(DistractionAnalytics {names[i], 3000.0 - 300 * i, 2});
    ShownPage page(inputsFor(week));
    EXPECT_TRUE(page.find(u"insights.distractionsHeading"_qs));
    for (int i = 0; i < 4; ++i) {
        auto* row = page.find(u"insights.distraction."_qs + QString::number(i));
        ASSERT_TRUE(row) << i;
        auto* icon = row->findChild<ActivityIconView*>(u"insights.distraction.icon"_qs);
        ASSERT_TRUE(icon);
        // A dot in the name stands for a host name here; none of the program names has one. A site
        // passes the name on as its host name, a program leaves that unset.
        const bool site = names[i].contains(u'.');
        EXPECT_EQ(icon->source(), site ? ActivitySourceType::website : ActivitySourceType::application) << i;
        EXPECT_EQ(icon->hostname(), site ? std::optional<QString>(names[i]) : std::nullopt);
        EXPECT_EQ(icon->applicationName(), names[i]);
        // The distraction carries a display name but no identifier, so the icon has none to be
        // found by.
        EXPECT_TRUE(icon->bundleIdentifier().isEmpty());
        EXPECT_EQ(icon->iconSize(), 20);
    }
    EXPECT_EQ(page.find(u"insights.distraction.1"_qs)->accessibleName(), u"Mail, 45m"_qs);
    EXPECT_EQ(page.find<ActivityIconView>(u"insights.distraction.icon"_qs)->shownImage(),
        ActivityIconView::Image::globeTile);
    EXPECT_FALSE(page.find(u"insights.distraction.4"_qs));
}
