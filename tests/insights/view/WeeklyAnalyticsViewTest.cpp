// The Insights page offscreen, found by objectName: which of locked, empty
// week and sections shows; the header and its week arrows; the summary
// section's sentence, note and warning; highlights; the subject list; and
// the insight cards with the state the page keeps across weeks.
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTProportionBar.h"
#include "app/design/rows/VTValueRow.h"
#include "app/insights/facts/LocalInsightEngine.h"
#include "app/insights/view/InsightsLockedState.h"
#include "app/insights/view/InsightsPageText.h"
#include "app/insights/view/InsightsSymbolButton.h"
#include "app/services/commands/CommandBus.h"
#include "tests/insights/view/InsightsViewTestSupport.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace insightsviewtest;

namespace {

// The fact identifiers of the cards shown, in order.
QStringList cardIds(const ShownPage& page)
{
    QStringList ids;
    // The list is empty both when the patterns container is missing and when it holds no cards, so
    // a check for no cards does not tell those two apart.
    const auto* patterns = page.find(u"insights.patterns"_qs);
    if (!patterns)
        return ids;
    // Widgets inside a card have names such as insights.card.texts and insights.card.dismiss,
    // which share the prefix tested below. Looking at direct children alone keeps them from being
    // counted as cards.
    for (QWidget* child : patterns->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The prefix with its final dot is 14 characters long, so insights.card.focusTrend gives
        // focusTrend. That dot also keeps out insights.cardDivider, which sits among the cards.
        if (child->objectName().startsWith(u"insights.card."_qs))
            ids << child->objectName().mid(14);
    }
    return ids;
}

QStringList sectionOrder(const ShownPage& page)
{
    QStringList names;
    auto* sections = page.find(u"insights.sections"_qs);
    if (!sections)
        return names;
    // The order is read from the layout's items and not from the list of child widgets, because
    // the layout decides what stands above what on the page.
    for (int i = 0; i < sections->layout()->count(); ++i) {
        // An item that is a spacer or a nested layout has no widget and is skipped. section()
        // counts dot-separated fields from zero, so the first two fields of the object name are
        // dropped and the rest is returned.
        if (QWidget* w = sections->layout()->itemAt(i)->widget())
            names << w->objectName().section(u'.', 2);
    }
    return names;
}

// Three weeks of study: Maths, Biology and History sessions with distractions
// on a site and in an app, so that every section and most facts have data.
std::vector<AnalyticsSessionInput> studyWeeks()
{
    std::vector<AnalyticsSessionInput> sessions;
    for (int week = 0; week < 2; ++week) {
        // The offset is 0 or 7 days, so each pass adds four sessions, Monday to Thursday, to
        // marchWeek(0) and then to marchWeek(1). Nothing falls in marchWeek(2), which the last
        // test uses as a week without sessions.
        const int d = 7 * week;
        sessions.push_back(session(at(2026, 3, 2 + d, 9), hours(1), {}, u"Maths"_qs));
        // The session lasts 5400 seconds, and its three activities meet end to end: 0 to 3000, ten
        // minutes on a distracting site, then 3600 to 5400. A new length needs a new last activity
        // to match.
        sessions.push_back(session(at(2026, 3, 3 + d, 10), hours(1.5),
            {Act {0, 3000},
                Act {3000, 3600, AC::distracting, Src::website, u"video.example"_qs, u"Browser"_qs,
                    u"video.example"_qs},
                Act {3600, hours(1.5)}},
            u"Biology"_qs));
        sessions.push_back(session(at(2026, 3, 4 + d, 14), hours(1),
            {Act {0, 2400},
                Act {2400, 3000, AC::distracting, Src::application, u"com.example.Mail"_qs, u"Mail"_qs},
                Act {3000, 3600}},
            u"Maths"_qs));
        // History runs 2 hours in the first week and 1.5 in the second, so the weekly totals
        // differ (5.5 and 5 hours) and comparing the two weeks has something to find.
        sessions.push_back(session(at(2026, 3, 5 + d, 16), hours(2 - 0.5 * week), {}, u"History"_qs));
    }
    return sessions;
}

// Both weeks are calculated from the same full list of sessions; the week passed to the calculator
// picks out which of them count. The second serves as the current week and the first as the one
// before it.
struct Weeks
{
    WeeklyAnalytics first = computedWeek(studyWeeks(), 0);
    WeeklyAnalytics second = computedWeek(studyWeeks(), 1);
};

// Runs the real insight engine, so tests built on this depend on which facts it finds in the given
// weeks and in what order. With the default empty key set, no dismissal is passed to the engine.
WeeklyAnalyticsViewInputs withFacts(const WeeklyAnalytics& current,
    const std::optional<WeeklyAnalytics>& previous, const InsightDismissalKeySet& dismissed = {})
{
    WeeklyAnalyticsViewInputs inputs = inputsFor(current);
    inputs.localInsights
        = LocalInsightEngine::weeklyInsights(current, previous, dismissed, berlin(), usEnglish());
    return inputs;
}

} // namespace

// ---- Which content shows ----------------------------------------------------------------

TEST(InsightsPageContent, aFullWeekStaysLockedWhileTheHistoryHasFewerThanThreeStudyDays)
{
    // The week shown has four sessions on four days, so a locked page here can only come from the
    // study day count given as availability, not from a lack of data in the week.
    const Weeks weeks;
    for (const std::int64_t days : {0, 1, 2}) {
        ShownPage page(inputsFor(weeks.first, days));
        SCOPED_TRACE(days);
        EXPECT_EQ(page.view.content(), WeeklyAnalyticsView::Content::locked);
        ASSERT_TRUE(page.find(u"insights.locked"_qs));
        EXPECT_FALSE(page.find(u"insights.sections"_qs));
        EXPECT_FALSE(page.find(u"insights.emptyWeek"_qs));
        // The header and its arrows still show.
        EXPECT_TRUE(page.find(u"insights.previousWeek"_qs)->isVisible());
        const InsightsAvailability availability {days, days};
        EXPECT_EQ(textOf(page.find(u"insights.locked.texts"_qs)),
            availability.title() + u'\n' + availability.message());
        auto* bar = page.find<InsightsProgressBar>(u"insights.locked.progress"_qs);
        ASSERT_TRUE(bar);
        // The bar fills by thirds: 0 for no study days, 1/3 for one and 2/3 for two. A third day
        // would unlock the page.
        EXPECT_DOUBLE_EQ(bar->fraction(), days / 3.0);
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(bar);
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->text(QAccessible::Name), u"Progress toward enough study days for insights"_qs);
        EXPECT_EQ(spoken->text(QAccessible::Value), QString::number(days) + u" of 3 study days"_qs);
    }
}

// The start button exists in both the locked and the empty state under different names, so the
// same checks run once for each. It must work through the command bus, without touching the
// callbacks given in the inputs.
TEST(InsightsPageContent, startASessionPostsTodayOncePerPressAndCallsNoAction)
{
    int actions = 0;
    auto count = [&actions] { ++actions; };
    for (const bool locked : {true, false}) {
        // Neither week has sessions; the study day count alone picks the state. Two days keep the
        // page locked, three reach the empty week.
        WeeklyAnalyticsViewInputs inputs = inputsFor(handWeek(0, 0), locked ? 2 : 3);
        // All four callbacks raise one shared counter, so the single check after the loop covers
        // both states and catches a call to whichever of them.
        inputs.onPrevious = count;
        inputs.onNext = count;
        inputs.onReviewUnclassified = count;
        inputs.onDismissInsight = [&actions](const LocalInsightFact&) { ++actions; };
        ShownPage page(inputs);
        const QString button = locked ? u"insights.locked.start"_qs : u"insights.emptyWeek.start"_qs;
        ASSERT_TRUE(page.find(button)) << button.toStdString();
        // CommandBus is one shared instance, so a new spy in each pass makes the count start from
        // zero. It is attached after the page is built and records just what the two clicks post.
        QSignalSpy posted(&CommandBus::instance(), &CommandBus::posted);
        QTest::mouseClick(page.find<QAbstractButton>(button), Qt::LeftButton);
        QTest::mouseClick(page.find<QAbstractButton>(button), Qt::LeftButton);
        ASSERT_EQ(posted.size(), 2);
        EXPECT_EQ(posted.at(0).at(0).toString(), u"Quellmarch.Navigate.Today"_qs);
    }
    EXPECT_EQ(actions, 0);
}

TEST(InsightsPageContent, anEmptyWeekAfterThreeStudyDaysShowsTheEmptyStateAndStillMovesBetweenWeeks)
{
    int previous = 0;
    // No completed sessions in the week, together with the default of three study days, is what
    // selects the empty state over the locked one.
    WeeklyAnalyticsViewInputs inputs = inputsFor(handWeek(0, 0));
    inputs.onPrevious = [&previous] { ++previous; };
    ShownPage page(inputs);
    EXPECT_EQ(page.view.content(), WeeklyAnalyticsView::Content::emptyWeek);
    ASSERT_TRUE(page.find(u"insights.emptyWeek"_qs));
    EXPECT_FALSE(page.find(u"insights.locked"_qs));
    EXPECT_FALSE(page.find(u"insights.sections"_qs));
    QTest::mouseClick(page.find<QAbstractButton>(u"insights.previousWeek"_qs), Qt::LeftButton);
    EXPECT_EQ(previous, 1);
}

TEST(InsightsPageContent, sectionsFollowInOrderAndWhatStoodOutOnlyWithHighlights)
{
    const Weeks weeks;
    ShownPage full(inputsFor(weeks.first));
    EXPECT_EQ(sectionOrder(full),
        (QStringList {
            u"summary"_qs, u"highlights"_qs, u"studyTime"_qs, u"focus"_qs, u"subjects"_qs, u"patterns"_qs}));

    // One session, one subject, no focus block and no distraction: nothing stands out.
    WeeklyAnalytics quiet = handWeek(1, 1);
    // The subject has 1800 seconds studied, none of them focused, no score and one session. The
    // passive time set below is the same 1800 seconds, so the week's figures agree with its only
    // subject.
    quiet.subjects.push_back(SubjectAnalytics {u"Reading"_qs, 1800, 0, std::nullopt, 1});
    quiet.metrics.passiveStudyDuration = 1800;
    // Checks the premise first: if the calculator began to find a highlight in this week, the test
    // stops here and does not blame the page for the extra section.
    ASSERT_TRUE(AnalyticsCalculator::highlights(quiet).empty());
    ShownPage plain(inputsFor(quiet));
    EXPECT_EQ(sectionOrder(plain),
        (QStringList {u"summary"_qs, u"studyTime"_qs, u"focus"_qs, u"subjects"_qs, u"patterns"_qs}));
}

TEST(InsightsPageContent, highlightRowsReadTheirSentencesWithTheirSymbols)
{
    WeeklyAnalytics week = handWeek(4, 2);
    // days starts on Monday, so index 1 is Tuesday and index 2 is Wednesday. Tuesday's 7500
    // focused seconds read as 2h 5m and beat Wednesday's 600.
    week.days[1].sessionCount = 3;
    week.days[1].metrics.focusedDuration = 2 * 3600 + 300;
    week.days[2].sessionCount = 1;
    week.days[2].metrics.focusedDuration = 600;
    week.metrics.longestFocusBlock = 48 * 60;
    week.metrics.timerDuration = 3 * 3600;
    // The 15000 seconds studied read as 4h 10m. The 3600 focused seconds do not appear in the
    // sentence, which goes by the subject's whole time.
    week.subjects.push_back(SubjectAnalytics {u"Biology"_qs, 4 * 3600 + 600, 3600, std::nullopt, 4});
    ShownPage page(inputsFor(week));
    EXPECT_EQ(textOf(page.find(u"insights.highlight.strongestDay"_qs)),
        u"Tuesday was the strongest day \u2014 2h 5m focused across 3 sessions."_qs);
    // The subject name stands between the invisible characters U+2066 and U+2069, which isolate
    // its text direction from the sentence around it. An expected string without them does not
    // match, though it looks the same.
    EXPECT_EQ(textOf(page.find(u"insights.highlight.topSubject"_qs)),
        u"\u2066Biology\u2069 took the most time \u2014 4h 10m across 4 sessions."_qs);
    EXPECT_EQ(textOf(page.find(u"insights.highlight.longestFocus"_qs)),
        u"The longest unbroken stretch of Focused work was 48m."_qs);
    auto* bolt = page.find<VTTextBlock>(u"insights.highlight.longestFocus"_qs);
    ASSERT_TRUE(bolt);
}

// ---- Header and week arrows -------------------------------------------------------------

TEST(InsightsPageHeader, namesTheWeekToItsLastDayAndDisablesNextInTheCurrentWeek)
{
    int previous = 0;
    int next = 0;
    WeeklyAnalyticsViewInputs inputs = inputsFor(handWeek(0, 0));
    inputs.onPrevious = [&previous] { ++previous; };
    inputs.onNext = [&next] { ++next; };
    // canGoNext has not been set yet, so this page shows the default, in which the next arrow is
    // disabled.
    ShownPage page(inputs);
    // The week ends at Monday 9 March 00:00; its last day is Sunday the 8th.
    EXPECT_EQ(textOf(page.find(u"insights.header.title"_qs)), u"Insights\nMar 2, 2026 \u2013 Mar 8, 2026"_qs);
    auto* previousButton = page.find<InsightsSymbolButton>(u"insights.previousWeek"_qs);
    auto* nextButton = page.find<InsightsSymbolButton>(u"insights.nextWeek"_qs);
    EXPECT_EQ(previousButton->accessibleName(), u"Previous week"_qs);
    EXPECT_EQ(previousButton->toolTip(), u"Previous week"_qs);
    EXPECT_EQ(previousButton->systemImage(), u"chevron.left"_qs);
    EXPECT_EQ(nextButton->accessibleName(), u"Next week"_qs);
    EXPECT_EQ(nextButton->systemImage(), u"chevron.right"_qs);
    EXPECT_TRUE(previousButton->isEnabled());
    EXPECT_FALSE(nextButton->isEnabled());
    // A disabled button ignores the click, so the counter for next must still be 0 below, while
    // the same click on the previous arrow counts once.
    QTest::mouseClick(nextButton, Qt::LeftButton);
    QTest::mouseClick(previousButton, Qt::LeftButton);
    EXPECT_EQ(next, 0);
    EXPECT_EQ(previous, 1);

    // An earlier week may move forward.
    inputs.canGoNext = true;
    // The button pointers found before this call are used again after it, so the page has to
    // update its header in place. Rebuilding the header on new inputs would leave nextButton
    // dangling.
    page.view.setInputs(inputs);
    EXPECT_TRUE(nextButton->isEnabled());
    QTest::mouseClick(nextButton, Qt::LeftButton);
    EXPECT_EQ(next, 1);

    // The title block is one heading.
    QAccessibleInterface* heading
        = QAccessible::queryAccessibleInterface(page.find(u"insights.header.title"_qs));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    // With no children, a screen reader meets the title and the dates as one heading and not as
    // two separate texts.
    EXPECT_EQ(heading->childCount(), 0);
}

TEST(InsightsPageHeader, theArrowsMoveUnderTheTitleWhenBothDoNotFitSideBySide)
{
    ShownPage wide(inputsFor(handWeek(0, 0)), {900, 600});
    EXPECT_EQ(wide.view.headerLayout()->currentArrangement(), VTFitLayout::Arrangement::wide);
    // Only the width differs in a way that matters: 230 pixels cannot hold the title and the
    // arrows in one row, 900 can.
    ShownPage narrow(inputsFor(handWeek(0, 0)), {230, 600});
    EXPECT_EQ(narrow.view.headerLayout()->currentArrangement(), VTFitLayout::Arrangement::narrow);
    auto* title = narrow.find(u"insights.header.title"_qs);
    auto* controls = narrow.find(u"insights.weekControls"_qs);
    // QRect::bottom() is the top plus the height minus one, so controls placed directly under the
    // title with no gap pass. Both positions are relative to a parent widget, so the comparison
    // holds only while the title and the controls share one.
    EXPECT_GE(controls->y(), title->geometry().bottom());
    EXPECT_EQ(controls->x(), title->x());
}

// ---- Summary section --------------------------------------------------------------------

TEST(InsightsPageSummary, sentenceScoreNoteAndUncoveredWarning)
{
    struct Row
    {
        const char* name;
        double focused;
        double distracted;
        double neutral;
        double passive;
        // The score is set by hand and not calculated from the durations. That lets a row pair
        // 84.7 with just 59 scored seconds, which shows that the page itself holds back a score
        // below one minute.
        std::optional<double> score;
        // The rows sit on both sides of the limit: 1.25 seconds gives no warning, 1.3 seconds
        // gives one, and the warning then reads 1s.
        double uncovered;
        double overrun;
        std::int64_t sessions;
        std::int64_t days;
        QString sentence;
        bool note;
        QString warning; // empty: none
    };
    const QString dot = u" \u00b7 "_qs;
    // Coverage is scored time (focused plus distracted) against scored plus neutral time. 600 of
    // 1200 is exactly 50% and passes. 496 of 1000 is 49.6%, which counts as low although it is
    // printed as 50%, so the limit applies before rounding; its 496 seconds read as 8m. A score
    // needs both a value and 60 scored seconds: 60 seconds without a value still bring the note.
    const std::vector<Row> rows {
        {"one session on one day", 600, 0, 0, 0, std::nullopt, 0, 0, 1, 1,
            u"of study across 1 session on 1 day."_qs, true, {}},
        {"59 seconds of scored time", 50, 9, 0, 0, 84.7, 0, 0, 2, 1,
            u"of study across 2 sessions on 1 day."_qs, true, {}},
        {"a minute but no score", 60, 0, 0, 0, std::nullopt, 0, 0, 2, 2,
            u"of study across 2 sessions on 2 days."_qs, true, {}},
        {"coverage of exactly 50", 600, 0, 600, 0, 100.0, 0, 0, 4, 3,
            u"of study across 4 sessions on 3 days"_qs + dot + u"100% focus."_qs, false, {}},
        {"coverage of 49.6 is low", 496, 0, 504, 0, 100.0, 0, 0, 5, 4,
            u"of study across 5 sessions on 4 days"_qs + dot
                + u"100% focus, based on 8m of score data (50% coverage \u00b7 Low coverage)."_qs,
            false, {}},
        {"nothing but scored time", 3000, 600, 0, 0, 82.0, 0, 0, 4, 3,
            u"of study across 4 sessions on 3 days"_qs + dot + u"82% focus."_qs, false, {}},
        {"uncovered time of exactly 1.25 s", 600, 0, 0, 0, std::nullopt, 1.25, 0, 1, 1,
            u"of study across 1 session on 1 day."_qs, true, {}},
        {"uncovered time of 1.3 s", 600, 0, 0, 0, std::nullopt, 1.3, 0, 1, 1,
            u"of study across 1 session on 1 day."_qs, true,
            u"1s of session time has no recorded activity. Vantorelle leaves that time uncovered rather than guessing."_qs},
        // Overrun alone leaves nothing uncovered, so there is nothing to warn about.
        {"overrun alone", 600, 0, 0, 0, std::nullopt, 0, 30, 1, 1, u"of study across 1 session on 1 day."_qs,
            true, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WeeklyAnalytics week = handWeek(row.sessions, row.days);
        week.metrics.focusedDuration = row.focused;
        week.metrics.distractedDuration = row.distracted;
        week.metrics.neutralDuration = row.neutral;
        week.metrics.passiveStudyDuration = row.passive;
        week.metrics.focusScore = row.score;
        week.metrics.uncoveredDuration = row.uncovered;
        week.metrics.overrunDuration = row.overrun;
        ShownPage page(inputsFor(week));
        EXPECT_EQ(textOf(page.find(u"insights.summary.sentence"_qs)), row.sentence);
        // The note and the score exclude each other in these rows: where the note is expected, the
        // sentence ends after the days with no focus figure.
        EXPECT_EQ(page.find(u"insights.summary.scoreNote"_qs) != nullptr, row.note);
        if (row.note) {
            EXPECT_EQ(textOf(page.find(u"insights.summary.scoreNote"_qs)),
                u"Record at least one minute of Focused + Distracted activity to show a focus score."_qs);
        }
        auto* warning = page.find<VTTextBlock>(u"insights.summary.warning"_qs);
        // textOf gives an empty string for a null widget, so this one comparison also covers the
        // rows in which no warning may exist.
        EXPECT_EQ(textOf(warning), row.warning);
        if (warning) {
            EXPECT_EQ(warning->lines().front().color, VTPalette::gold);
            EXPECT_EQ(warning->lines().front().systemImage, u"exclamationmark.triangle"_qs);
        }
    }
}

TEST(InsightsPageSummary, headlineFigureAndMeasurementDetail)
{
    WeeklyAnalytics week = handWeek(2, 2);
    // The headline adds focused and passive time: 3000 + 1200 = 4200 seconds, or 1h 10m. The timer
    // and recorded values are chosen to differ, as they would read 1h 6m and 1h 13m, so using
    // either by mistake fails the test.
    week.metrics.focusedDuration = 3000;
    week.metrics.passiveStudyDuration = 1200;
    week.metrics.timerDuration = 4000;
    // 4400 recorded over 4000 timed seconds would be 110%, so this pair exercises the upper limit
    // of the coverage figure.
    week.metrics.recordedDuration = 4400;
    week.metrics.calculationVersions = {TrackingCalculationVersion::v3};
    ShownPage page(inputsFor(week));
    auto* figure = page.find(u"insights.summary.figure"_qs);
    EXPECT_EQ(textOf(figure), u"1h 10m"_qs);
    EXPECT_EQ(figure->accessibleName(), u"Studied this week, 1h 10m"_qs);
    auto* method = page.find<VTDisclosure>(u"insights.summary.method"_qs);
    ASSERT_TRUE(method);
    EXPECT_FALSE(method->isExpanded());
    // Recorded time beyond the timer reads as full coverage.
    auto* coverage = page.find<VTValueRow>(u"insights.summary.activityCoverage"_qs);
    EXPECT_EQ(
        coverage->accessibleName(), VTValueRow::accessibilityLabel(u"Activity coverage"_qs, u"100%"_qs));
    auto* calculation = page.find<VTValueRow>(u"insights.summary.calculationMethod"_qs);
    EXPECT_EQ(calculation->accessibleName(),
        VTValueRow::accessibilityLabel(u"Calculation method"_qs, u"Calculation v3"_qs));

    // Without timer time there is nothing to divide by, so the row stays in place and shows a dash
    // where the percentage would be.
    week.metrics.timerDuration = 0;
    ShownPage untimed(inputsFor(week));
    EXPECT_EQ(untimed.find(u"insights.summary.activityCoverage"_qs)->accessibleName(),
        VTValueRow::accessibilityLabel(u"Activity coverage"_qs, u"\u2014"_qs));
}

// ---- Subject list -----------------------------------------------------------------------

namespace {

// Studied time, focused time and score all fall with the index, so Subject 1 leads whichever of
// them is compared. The sixth has 2100 seconds studied, 800 focused and a score of 75. Focused
// time reaches 0 at the tenth subject and would turn negative beyond it.
WeeklyAnalytics withSubjects(int count, int weeksLater = 0)
{
    WeeklyAnalytics week = handWeek(count, 3, weeksLater);
    for (int i = 0; i < count; ++i) {
        week.subjects.push_back(SubjectAnalytics {u"Subject "_qs + QString::number(i + 1), 3600.0 - i * 300,
            1800.0 - i * 200, 80.0 - i, i == 0 ? 1 : 2});
    }
    return week;
}

// findChildren also returns hidden widgets, so a size of 5 for six subjects means the sixth row is
// not in the page at all, not merely invisible.
QStringList subjectNames(const ShownPage& page)
{
    QStringList names;
    for (QWidget* name : page.all(u"insights.subject.name"_qs))
        names << textOf(name);
    return names;
}

} // namespace

TEST(InsightsPageSubjects, sixSubjectsCollapseToFiveUntilShownAllAndCollapseAgainOnAnotherWeek)
{
    ShownPage five(inputsFor(withSubjects(5)));
    EXPECT_EQ(subjectNames(five).size(), 5);
    EXPECT_FALSE(five.find(u"insights.subjectToggle"_qs));

    ShownPage page(inputsFor(withSubjects(6)));
    EXPECT_EQ(subjectNames(page).size(), 5);
    auto* toggle = page.find<VTButton>(u"insights.subjectToggle"_qs);
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), u"Show all 6"_qs);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Lets events queued by the click run before the rows are counted again.
    page.settle();
    EXPECT_EQ(subjectNames(page).size(), 6);
    EXPECT_TRUE(page.view.showsAllSubjects());
    // The toggle is looked up again by name, since the earlier pointer may not outlive a rebuild
    // of the list.
    EXPECT_EQ(page.find<VTButton>(u"insights.subjectToggle"_qs)->text(), u"Show fewer"_qs);

    // New inputs for the same week (a dismissal, a reload) keep it open...
    WeeklyAnalyticsViewInputs same = inputsFor(withSubjects(6));
    // Changes something other than the week, so the page gets inputs that really differ while the
    // week that governs the open list stays the same.
    same.canGoNext = true;
    page.view.setInputs(same);
    EXPECT_EQ(subjectNames(page).size(), 6);
    // ...another week shows at most five again.
    page.view.setInputs(inputsFor(withSubjects(6, -1)));
    EXPECT_FALSE(page.view.showsAllSubjects());
    EXPECT_EQ(subjectNames(page).size(), 5);
    EXPECT_EQ(page.find<VTButton>(u"insights.subjectToggle"_qs)->text(), u"Show all 6"_qs);
}

TEST(InsightsPageSubjects, rowsSayTheirCountsAndShareOneScale)
{
    WeeklyAnalytics week = handWeek(3, 3);
    week.subjects.push_back(SubjectAnalytics {u"Biology"_qs, 4 * 3600.0, 3 * 3600.0, 91.4, 2});
    // All of it studied away from the computer, and no score.
    week.subjects.push_back(SubjectAnalytics {u"Reading"_qs, 3600.0, 0.0, std::nullopt, 1});
    ShownPage page(inputsFor(week));
    const auto rows = page.all(u"insights.subject"_qs);
    ASSERT_EQ(rows.size(), 2);
    // The score of 91.4 is shown as the whole number 91. A missing score, as in the second row,
    // becomes a dash and not 0%.
    EXPECT_EQ(textOf(rows[0]->findChild<QWidget*>(u"insights.subject.detail"_qs)),
        u"2 sessions \u00b7 91% focus"_qs);
    EXPECT_EQ(textOf(rows[1]->findChild<QWidget*>(u"insights.subject.detail"_qs)),
        u"1 session \u00b7 \u2014 focus"_qs);
    EXPECT_EQ(textOf(rows[1]->findChild<QWidget*>(u"insights.subject.time"_qs)), u"1h"_qs);
    // The spoken label names the subject apart from the figures around it.
    EXPECT_EQ(rows[1]->accessibleName(), u"\u2066Reading\u2069, 1h, 0s focused, 1 session"_qs);
    EXPECT_EQ(rows[0]->accessibleName(), u"\u2066Biology\u2069, 4h, 3h focused, 2 sessions"_qs);

    const auto* top = rows[0]->findChild<VTProportionBar*>(u"insights.subject.bar"_qs);
    const auto* away = rows[1]->findChild<VTProportionBar*>(u"insights.subject.bar"_qs);
    ASSERT_TRUE(top && away);
    // The three segments are focused time, the rest of the studied time, and a clear filler up to
    // the longest subject. For Reading that is 0 + 3600 + 10800 = 14400 seconds, Biology's whole
    // time, so equal lengths mean equal time in both bars. The longest subject itself needs a
    // filler of 0.
    ASSERT_EQ(away->segments().size(), 3);
    EXPECT_EQ(away->segments()[0].id, u"focused"_qs);
    EXPECT_EQ(away->segments()[0].value, 0.0);
    EXPECT_EQ(away->segments()[1].id, u"away"_qs);
    EXPECT_EQ(away->segments()[1].value, 3600.0);
    EXPECT_EQ(away->segments()[1].color, VTPalette::blue);
    EXPECT_EQ(away->segments()[2].value, 3 * 3600.0);
    EXPECT_TRUE(away->segments()[2].color.isClear());
    EXPECT_EQ(top->segments()[2].value, 0.0);
    EXPECT_EQ(top->segments()[0].color, VTPalette::green);
}

// ---- Insight cards ----------------------------------------------------------------------

TEST(InsightsPageCards, emptyTextsSayWhetherNothingWasFoundOrEverythingWasDismissed)
{
    const Weeks weeks;
    // inputsFor leaves the list of facts empty, which selects the text about waiting for a sample.
    ShownPage none(inputsFor(weeks.first));
    EXPECT_EQ(textOf(none.find(u"insights.patternsEmpty"_qs)),
        u"Vantorelle waits for each pattern\u2019s minimum sample before showing it."_qs);

    WeeklyAnalyticsViewInputs inputs = withFacts(weeks.second, weeks.first);
    ASSERT_FALSE(inputs.localInsights.empty());
    // The facts stay in the list and are only marked, so the page can tell a week whose patterns
    // were all dismissed from one in which none was found.
    for (auto& fact : inputs.localInsights)
        fact.isDismissed = true;
    ShownPage dismissed(inputs);
    EXPECT_TRUE(cardIds(dismissed).isEmpty());
    EXPECT_EQ(textOf(dismissed.find(u"insights.patternsEmpty"_qs)),
        u"Dismissed patterns stay hidden while their evidence is unchanged."_qs);
}

TEST(InsightsPageCards, visibleFactsShowAsCardsBetweenDividersAndDismissHandsTheFactOver)
{
    const Weeks weeks;
    WeeklyAnalyticsViewInputs inputs = withFacts(weeks.second, weeks.first);
    // With at least four facts, hiding one leaves three or more cards and so two or more dividers,
    // enough to test what stands between cards.
    ASSERT_GE(inputs.localInsights.size(), 4u);
    // A fact from the middle is hidden, so a divider left behind for it would make the count below
    // one too high.
    inputs.localInsights[1].isDismissed = true;
    std::vector<LocalInsightFact> handed;
    inputs.onDismissInsight = [&handed](const LocalInsightFact& fact) { handed.push_back(fact); };
    ShownPage page(inputs);
    const QStringList cards = cardIds(page);
    QStringList expected;
    for (const auto& fact : inputs.localInsights) {
        if (!fact.isDismissed)
            expected << fact.id;
    }
    EXPECT_EQ(cards, expected);
    EXPECT_EQ(page.all(u"insights.cardDivider"_qs).size(), expected.size() - 1);

    auto* card = page.find(u"insights.card."_qs + expected.front());
    EXPECT_EQ(textOf(card->findChild<QWidget*>(u"insights.card.texts"_qs)),
        inputs.localInsights.front().title + u'\n' + inputs.localInsights.front().statement);
    auto* dismiss = card->findChild<InsightsSymbolButton*>(u"insights.card.dismiss"_qs);
    EXPECT_EQ(dismiss->accessibleName(), u"Dismiss"_qs);
    EXPECT_EQ(dismiss->toolTip(), u"Dismiss until the evidence changes"_qs);
    EXPECT_EQ(dismiss->systemImage(), u"xmark"_qs);
    QTest::mouseClick(dismiss, Qt::LeftButton);
    ASSERT_EQ(handed.size(), 1u);
    // The first fact is not the dismissed one, so it is also the first card. The callback has to
    // receive the whole fact, not just its identifier.
    EXPECT_EQ(handed.front(), inputs.localInsights.front());
}

TEST(InsightsPageText, everyCountAgreesWithItsNoun)
{
    struct Case
    {
        std::int64_t count;
        const char* sessions;
        const char* samples;
    };
    for (const Case& c : {Case {0, "0 sessions", "0 samples"}, Case {1, "1 session", "1 sample"},
             Case {2, "2 sessions", "2 samples"}}) {
        SCOPED_TRACE(c.count);
        const SubjectAnalytics subject {u"Maths"_qs, 3600, 1800, 50.0, c.count};
        EXPECT_EQ(InsightsPageText::subjectDetailText(subject),
            QString::fromUtf8(c.sessions) + u" \u00b7 50% focus"_qs);
        // The spoken label ends with the session count, so comparing the ending checks the noun
        // without fixing the name and times before it.
        EXPECT_TRUE(InsightsPageText::subjectAccessibilityLabel(subject).endsWith(
            u", "_qs + QString::fromUtf8(c.sessions)));
        LocalInsightFact fact;
        fact.period = LocalInsightPeriod {marchWeek().start, marchWeek().end};
        fact.sampleSize = c.count;
        fact.evidenceQuality = InsightEvidenceQuality::limited;
        const QString line = InsightsPageText::insightSummaryLine(
            fact, berlin(), QLocale(QLocale::English, QLocale::UnitedStates));
        // Only the start is compared, because the period and the parts after it do not depend on
        // the count.
        EXPECT_TRUE(
            line.startsWith(u"Early pattern \u00b7 "_qs + QString::fromUtf8(c.samples) + u" \u00b7 "_qs))
            << line.toStdString();
    }
}

TEST(InsightsPageCards, detailSummaryLineAndRevisionPrefix)
{
    LocalInsightFact fact;
    fact.id = u"longestFocusBlock"_qs;
    fact.kind = LocalInsightKind::longestFocusBlock;
    fact.period = LocalInsightPeriod {marchWeek().start, marchWeek().end};
    fact.sampleSize = 9;
    fact.evidenceQuality = InsightEvidenceQuality::strong;
    fact.privacyClassification = InsightPrivacyClassification::aggregateOnly;
    fact.calculationVersions = {TrackingCalculationVersion::v3};
    // The revision is 16 + 48 = 64 characters long. The card shows the first ten and an ellipsis,
    // so the digits before the zeros make a wrong cut visible.
    fact.evidenceRevision = u"0123456789abcdef"_qs + QString(48, u'0');
    fact.title = u"Longest focus block"_qs;
    fact.explanation = u"How it was worked out."_qs;
    fact.minimumDataRule.explanation = u"At least two completed sessions."_qs;
    // The value is a plain number and its unit decides how it reads: 2880 seconds becomes 48m in
    // the cell.
    fact.evidenceValues.push_back(InsightEvidenceValue {u"longestFocusBlock"_qs, u"Longest block"_qs, 2880.0,
        std::nullopt, InsightEvidenceUnit::seconds, {}});
    WeeklyAnalyticsViewInputs inputs = inputsFor(handWeek(2, 2));
    // The fact is put in directly, without the engine, so each text below can be traced to a field
    // set above.
    inputs.localInsights = {fact};
    ShownPage page(inputs);
    EXPECT_EQ(textOf(page.find(u"insights.card.summary"_qs)),
        u"Stronger evidence \u00b7 9 samples \u00b7 Mar 2, 2026 \u2013 Mar 8, 2026 \u00b7 Calculation v3 "
        u"\u00b7 "
        u"Calculated locally"_qs);
    EXPECT_EQ(textOf(page.find(u"insights.card.revision"_qs)), u"Evidence revision 0123456789\u2026"_qs);
    EXPECT_EQ(textOf(page.find(u"insights.card.minimumData"_qs)),
        u"Minimum data: At least two completed sessions."_qs);
    auto* cell = page.find<VTTextBlock>(u"insights.evidence.longestFocusBlock"_qs);
    ASSERT_TRUE(cell);
    EXPECT_EQ(textOf(cell), u"Longest block\n48m"_qs);
    // Uppercase is a matter of style: the stored text keeps its normal case, which is why the
    // comparison above expects "Longest block".
    EXPECT_TRUE(cell->lines().front().style.uppercase);
    // The value must stay on one line; where space is short it may shrink to three quarters of its
    // size.
    EXPECT_EQ(cell->lines().back().style.maxLines, 1);
    EXPECT_DOUBLE_EQ(cell->lines().back().style.minimumScale, 0.75);
}

TEST(InsightsPageCards, anOpenDetailStaysOpenForItsKindOnAnotherWeekAndSoDoesTheMethodDisclosure)
{
    const Weeks weeks;
    WeeklyAnalyticsViewInputs second = withFacts(weeks.second, weeks.first);
    // The steps below look up this card by its identifier, so the test stops here if the engine no
    // longer puts that fact first.
    ASSERT_EQ(second.localInsights.front().id, u"focusTrend"_qs);
    ShownPage page(second);
    // Each card names its disclosure the same, so the search starts from the one card and not from
    // the page.
    auto* detail
        = page.find(u"insights.card.focusTrend"_qs)->findChild<VTDisclosure*>(u"insights.card.detail"_qs);
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->isExpanded());
    QTest::mouseClick(detail->header(), Qt::LeftButton);
    EXPECT_TRUE(page.view.expandedInsightIDs().contains(u"focusTrend"_qs));
    QTest::mouseClick(page.find<VTDisclosure>(u"insights.summary.method"_qs)->header(), Qt::LeftButton);
    EXPECT_TRUE(page.view.showsMethodDetail());

    // Away to a week without sessions and back: the page rebuilds its
    // sections but keeps what was opened.
    WeeklyAnalyticsViewInputs third = withFacts(computedWeek(studyWeeks(), 2), weeks.second);
    page.view.setInputs(third);
    page.view.setInputs(second);
    // Looked up afresh, because the pointer from before the two changes of inputs may belong to a
    // card that is gone. What is tested is that the new card opens from the identifiers the page
    // has kept.
    auto* again
        = page.find(u"insights.card.focusTrend"_qs)->findChild<VTDisclosure*>(u"insights.card.detail"_qs);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isExpanded());
    EXPECT_TRUE(page.find<VTDisclosure>(u"insights.summary.method"_qs)->isExpanded());
    // Other cards stay closed.
    for (auto* other : page.all<VTDisclosure>(u"insights.card.detail"_qs)) {
        // Guards against one open flag shared by the whole page, with which every card would come
        // back open.
        if (other != again) {
            EXPECT_FALSE(other->isExpanded());
        }
    }
}
