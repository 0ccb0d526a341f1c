// The post-session summary and its celebration: the texts, notes, rows and
// gates as tables over stored sessions, and the sheet driven through its
// widgets over the real engine (SQLite in a temporary folder, fake clocks).
#include "app/accounting/FocusCalculator.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTMetric.h"
#include "app/design/panels/FileChooser.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/preferences/PreferenceKeys.h"
#include "app/receipts/preview/ReceiptPreviewView.h"
#include "app/session/view/PersonalBestBadge.h"
#include "app/session/view/PostSessionSummaryView.h"
#include "app/session/view/VantorelleConfettiOverlay.h"
#include "common/values/Uuid.h"
#include "tests/engine/EngineHarness.h"
#include "tests/engine/SessionManagerTestAccess.h"
#include "tests/session/StoredSessionShape.h"

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace enginetest;
using namespace sessiontest;

namespace {

class PostSessionSummaryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.context);
        h.useMemoryCheckpoints = true;
        h.preferences.setOnboardingCompletedVersion(1);
        h.build();
        // Fixed to false so that the motion setting of the machine cannot suppress the
        // celebration. The appearance object is shared by the whole process, which is why
        // TearDown() removes the override again.
        VTAppearance::instance().setReduceMotion(false);
    }
    void TearDown() override { VTAppearance::instance().setReduceMotion(std::nullopt); }

    SessionManager& m() { return *h.manager; }

    std::shared_ptr<StudySession> stored(const SessionShape& shape)
    {
        // The date lies one minute further back than the timer is long, so a session of any length
        // fits before the fake present.
        auto session = insertSession(*h.context, h.wall.now().addingSeconds(-shape.timer - 60), shape);
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(h.context->save());
        return session;
    }

    // Celebrations are off unless a test asks for them, so tests about other things start no
    // confetti and record no session as celebrated.
    std::unique_ptr<PostSessionSummaryView> sheet(const std::shared_ptr<StudySession>& session,
        std::vector<VantorellePersonalBest> bests = {}, bool allowsCelebration = false, int width = 680)
    {
        auto view = std::make_unique<PostSessionSummaryView>(
            m(), session, std::move(bests), allowsCelebration, [this] { ++reviews; }, [this] { ++dones; });
        // The view's own minimum size would keep it from shrinking to the narrow width, so it is
        // lifted for the tests of the narrow layout.
        if (width < 600)
            view->setMinimumSize(0, 0);
        view->resize(width, 620);
        view->show();
        QApplication::setActiveWindow(view.get());
        QCoreApplication::processEvents();
        return view;
    }

    QStringList celebrated() const
    {
        // A missing key reads as an empty list. A test that has to tell "missing" from "empty"
        // asks the defaults directly.
        return h.defaults.stringListValue(preferenceKeys::celebratedSessionIDs).value_or(QStringList());
    }

    EngineHarness h;
    // Counted by the two callbacks given to the view. They belong to the test and not to one
    // sheet, so a test that opens several sheets resets them itself.
    int reviews = 0;
    int dones = 0;
};

// ---- texts and rows -----------------------------------------------------------

TEST_F(PostSessionSummaryTest, theSubtitleJoinsSubjectGoalAndEndDate)
{
    struct Case
    {
        QString subject;
        QString goal;
        bool ended;
        QStringList expectedParts; // "<end>" stands for the formatted end date
    };
    // Text typed by the user is wrapped in the marks U+2066 and U+2069, which keep right-to-left
    // text from reordering its neighbours; the app's own "Untitled session" needs none. An empty
    // goal or a missing end date leaves out its part together with the separator, and the spaces
    // around " spaced " are kept.
    const std::vector<Case> cases {
        {QString(), QString(), true, {u"Untitled session"_qs, u"<end>"_qs}},
        {u"Physics"_qs, u"Chapter 2"_qs, true,
            {u"\u2066Physics\u2069"_qs, u"\u2066Chapter 2\u2069"_qs, u"<end>"_qs}},
        {u"Physics"_qs, QString(), false, {u"\u2066Physics\u2069"_qs}},
        {u" spaced "_qs, u"Read"_qs, false, {u"\u2066 spaced \u2069"_qs, u"\u2066Read\u2069"_qs}},
    };
    for (const Case& c : cases) {
        SessionShape shape;
        shape.subject = c.subject;
        shape.goal = c.goal;
        shape.ended = c.ended;
        const auto session = stored(shape);
        const QStringList parts = PostSessionSummaryView::subtitle(*session).split(u" \u00B7 "_qs);
        ASSERT_EQ(parts.size(), c.expectedParts.size()) << c.subject.toStdString();
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // How the date is written can differ between systems, so the test asks only that the
            // part is there.
            if (c.expectedParts[i] == u"<end>"_qs) {
                EXPECT_FALSE(parts[i].isEmpty());
            } else {
                EXPECT_EQ(parts[i], c.expectedParts[i]);
            }
        }
    }
}

TEST_F(PostSessionSummaryTest, mostDistractingSumsLabelsAndKeepsTheFirstOnATie)
{
    const auto web = [](double from, double to, const QString& host) {
        Stretch s {from, to, u"distracting"_qs, u"Firefox"_qs};
        s.source = u"website"_qs;
        s.hostname = host;
        return s;
    };
    struct Case
    {
        const char* name;
        std::vector<Stretch> stretches;
        std::optional<QString> expected;
    };
    // A PDF that has an identifier but no label is named "Local PDF"; the copy below without the
    // identifier falls back to the application, Firefox.
    Stretch pdfWithout {300, 400, u"distracting"_qs, u"Firefox"_qs};
    pdfWithout.source = u"localPDF"_qs;
    pdfWithout.pdf = true;
    Stretch pdfNoId = pdfWithout;
    pdfNoId.pdf = false;
    Stretch hostless {0, 100, u"distracting"_qs, u"Chrome"_qs};
    hostless.source = u"website"_qs;
    Stretch inactive {0, 500, u"distracting"_qs, u"Games"_qs};
    inactive.inactive = true;
    // Time is summed for each label: a.com has 50 + 50 = 100 s and beats b.com with one stretch of
    // 90 s. With 100 s each, the label met first wins, even though "late.com" sorts after
    // "early.com". In the last case 500 inactive seconds and a stretch of no length lose to 10 s
    // of Mail.
    const std::vector<Case> cases {
        {"two segments beat one larger",
            {web(0, 50, u"a.com"_qs), web(50, 140, u"b.com"_qs), web(140, 190, u"a.com"_qs), {190, 600}},
            u"a.com"_qs},
        {"no distracting activity", {{0, 600}}, std::nullopt},
        {"a tie keeps the label met first", {web(0, 100, u"late.com"_qs), web(100, 200, u"early.com"_qs)},
            u"late.com"_qs},
        {"a PDF without a label", {pdfWithout}, u"Local PDF"_qs},
        {"a PDF without an identifier", {pdfNoId}, u"Firefox"_qs},
        {"a website without a host", {hostless}, u"Chrome"_qs},
        {"an empty application name", {{0, 100, u"distracting"_qs, QString()}}, u"Unknown application"_qs},
        {"inactive and empty segments count for nothing",
            {inactive, {500, 500, u"distracting"_qs, u"Zero"_qs}, {500, 510, u"distracting"_qs, u"Mail"_qs}},
            u"Mail"_qs},
    };
    for (const Case& c : cases) {
        SessionShape shape;
        shape.stretches = c.stretches;
        const auto session = stored(shape);
        EXPECT_EQ(PostSessionSummaryView::mostDistractingLabel(*session), c.expected) << c.name;
    }
}

TEST_F(PostSessionSummaryTest, notesAndTheReceiptFollowTheRecordAndTheStoredTotals)
{
    struct Case
    {
        const char* name;
        double timer;
        double recordedUntil; // the last stretch ends here
        std::optional<double> ignored;
        std::optional<double> unclassified;
        bool canCreateReceipt;
        QStringList noteSymbols;
        QString recorded;
    };
    // A gap of 1.25 s is still accepted and 1.26 s is not, although 998.74 of 1000 s also rounds
    // to 100%. With 300 s ignored, 0.5 s of other activity brings the note and 2 s does not. Of
    // 1000 s, 60 s unclassified (6%) is noted and 40 s (4%) is not. Without running time there is
    // no percentage to show, only a dash.
    const std::vector<Case> cases {
        {"complete", 1000, 1000, 0.0, 0.0, true, {}, u"100%"_qs},
        {"1.25 s missing is tolerated", 1000, 998.75, 0.0, 0.0, true, {}, u"100%"_qs},
        {"1.26 s missing is not", 1000, 998.74, 0.0, 0.0, false, {u"exclamationmark.triangle.fill"_qs},
            u"100%"_qs},
        {"half recorded", 1000, 500, 0.0, 0.0, false, {u"exclamationmark.triangle.fill"_qs}, u"50%"_qs},
        {"no running time", 0, 0, 0.0, 0.0, false, {}, u"\u2014"_qs},
        {"only the app itself", 300.5, 300.5, 300.0, 0.0, true, {u"eye.slash"_qs}, u"100%"_qs},
        {"more than the app itself", 302, 302, 300.0, 0.0, true, {}, u"100%"_qs},
        {"4.9 s unclassified", 1000, 1000, 0.0, 4.9, true, {}, u"100%"_qs},
        {"60 s of 1000 unclassified", 1000, 1000, 0.0, 60.0, true, {u"tag"_qs}, u"100%"_qs},
        {"40 s of 1000 unclassified", 1000, 1000, 0.0, 40.0, true, {}, u"100%"_qs},
    };
    for (const Case& c : cases) {
        SessionShape shape;
        shape.timer = c.timer;
        shape.ignored = c.ignored;
        // The stretches below contain no unclassified one, so the note about it has to come from
        // this stored total.
        shape.unclassified = c.unclassified;
        // A record that ends at 0 gets no stretch at all instead of one of no length.
        shape.stretches
            = c.recordedUntil > 0 ? std::vector<Stretch> {{0, c.recordedUntil}} : std::vector<Stretch> {};
        // The ignored seconds come first, as use of the app itself, and the rest up to the end of
        // the record is ordinary activity. The stretches then agree with the stored total.
        if (c.ignored && *c.ignored > 0)
            shape.stretches
                = {{0, *c.ignored, u"ignored"_qs, u"Vantorelle"_qs}, {*c.ignored, c.recordedUntil}};
        const auto session = stored(shape);
        // The second argument is the tolerance in seconds that the cases around 1.25 s test.
        const SessionAccounting accounting = FocusCalculator::accounting(*session, 1.25);
        EXPECT_EQ(PostSessionSummaryView::canCreateReceipt(*session, accounting), c.canCreateReceipt)
            << c.name;
        // Collected in order, so a missing, an extra or a misplaced note makes the comparison
        // fail.
        QStringList symbols;
        for (const auto& note : PostSessionSummaryView::notes(*session, accounting))
            symbols << note.systemImage;
        EXPECT_EQ(symbols, c.noteSymbols) << c.name;
        EXPECT_EQ(PostSessionSummaryView::recordedActivityText(accounting), c.recorded) << c.name;
    }
}

TEST_F(PostSessionSummaryTest, theCalculationMethodNamesEveryVersion)
{
    struct Case
    {
        std::optional<int> stored;
        QString method;
        QString explanationStart;
    };
    // A session without a stored version is treated as version 1, while an unknown one such as 7
    // is called unavailable and is not read as the nearest known version.
    const std::vector<Case> cases {
        {1, u"Calculation v1"_qs, u"This session keeps the original"_qs},
        {2, u"Calculation v2"_qs, u"Calculation v2 reconciles"_qs},
        {3, u"Calculation v3"_qs, u"Calculation v3 keeps"_qs},
        {std::nullopt, u"Calculation v1"_qs, u"This session keeps the original"_qs},
        {7, u"Unavailable"_qs, u"This session uses a calculation method that this version"_qs},
    };
    for (const Case& c : cases) {
        SessionShape shape;
        shape.version = c.stored;
        const auto session = stored(shape);
        const auto accounting = FocusCalculator::accounting(*session, 1.25);
        const auto rows = PostSessionSummaryView::detailRows(*session, accounting);
        ASSERT_FALSE(rows.empty());
        // The method is expected as the last row, so a new detail row has to go above it.
        EXPECT_EQ(rows.back().first, u"Calculation method"_qs);
        EXPECT_EQ(rows.back().second, c.method);
        // Only the beginning is compared: enough to tell the explanations apart while the rest can
        // be reworded.
        EXPECT_TRUE(PostSessionSummaryView::methodExplanation(accounting.calculationVersion)
                        .startsWith(c.explanationStart))
            << c.method.toStdString();
    }
}

TEST_F(PostSessionSummaryTest, theSheetShowsTheFiguresRowsAndCoverage)
{
    // 10 min focused, 2 min distracted, 20 min neutral: the score covers 37.5 %.
    SessionShape shape;
    shape.timer = 1920;
    shape.stretches
        = {{0, 600}, {600, 720, u"distracting"_qs, u"Video"_qs}, {720, 1920, u"neutral"_qs, u"Finder"_qs}};
    const auto session = stored(shape);
    auto view = sheet(session);
    // 600 s focused of 720 s scored is 83.3%, shown as 83%. The neutral 1200 s lower the coverage
    // and not the score.
    EXPECT_EQ(view->focusScoreMetric()->value(), u"83%"_qs);
    EXPECT_TRUE(PostSessionSummaryView::isLowCoverage(view->breakdown()));
    QStringList rows;
    // Rows are recognised by the prefix of their object names, so renaming one breaks this test
    // without changing what the user sees. The whole list is compared, so an unexpected row fails
    // too.
    for (auto* row : view->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(u"row."_qs))
            rows << row->objectName();
    }
    EXPECT_EQ(rows,
        (QStringList {u"row.studyTime"_qs, u"row.accounted"_qs, u"row.focused"_qs, u"row.distracted"_qs,
            u"row.neutral"_qs}));
    // The rows are ordered by their place in the column.
    EXPECT_FALSE(view->showsDetails());
    // Clicks the header as a user would; view and disclosure must then agree that the details are
    // open.
    view->detailsDisclosure()->header()->click();
    EXPECT_TRUE(view->showsDetails());
    EXPECT_TRUE(view->detailsDisclosure()->isExpanded());
}

TEST_F(PostSessionSummaryTest, underAMinuteOfScoredTimeShowsADashWithThePrimaryProminence)
{
    SessionShape shape;
    shape.timer = 50;
    // 40 s and 10 s make 50 s of scored time, under the minute needed for a score, so a dash
    // stands in its place and not the 80% the figures would give.
    shape.stretches = {{0, 40}, {40, 50, u"distracting"_qs, u"Video"_qs}};
    auto view = sheet(stored(shape));
    EXPECT_EQ(view->focusScoreMetric()->value(), u"\u2014"_qs);
    // The scored 50 s are the whole timer, so the sheet must not blame low coverage for the
    // missing score.
    EXPECT_FALSE(PostSessionSummaryView::isLowCoverage(view->breakdown()));
}

// ---- actions and keys -----------------------------------------------------------

TEST_F(PostSessionSummaryTest, escapeIsDoneInBothLayoutsAndReturnCreatesTheReceiptOnlyWhenWide)
{
    const auto session = stored(SessionShape {});
    for (const int width : {680, 300}) {
        // Reset in each round, because the counter belongs to the test and would otherwise show 2
        // after the second width.
        dones = 0;
        auto view = sheet(session, {}, false, width);
        EXPECT_EQ(view->isWideLayout(), width == 680);
        QTest::keyClick(view.get(), Qt::Key_Return);
        // Return opens the receipt at 680 and does nothing at 300, while Escape below must work at
        // both widths.
        EXPECT_EQ(view->isReceiptOpen(), width == 680) << width;
        // An open receipt would keep the keyboard, so it is closed and the summary activated again
        // before Escape is sent.
        if (view->receiptSheet())
            view->receiptSheet()->close();
        QApplication::setActiveWindow(view.get());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_EQ(dones, 1) << width;
    }
}

// Made as small as the sheet goes, its content scrolls in one area and its
// actions stay in view.
TEST_F(PostSessionSummaryTest, atItsSmallestTheSheetScrollsInOneAreaWithItsActionsInView)
{
    // Subject, goal, a note on unclassified time, a badge and the opened details together make the
    // content tall enough to need scrolling.
    SessionShape shape;
    shape.subject = u"Organic chemistry"_qs;
    shape.goal = u"Chapters 4 and 5"_qs;
    shape.unclassified = 600.0;
    shape.stretches = {{0, 1200}, {1200, 2400, u"unclassified"_qs, u"Notes"_qs}};
    shape.timer = 2400;
    // Created without an owner, because vtMakeSheet() takes the view into the dialog, which
    // deletes it.
    auto* view = new PostSessionSummaryView(
        m(), stored(shape), {VantorellePersonalBest::longestFocus}, false, [] {}, [] {});
    view->detailsDisclosure()->setExpanded(true);
    std::unique_ptr<QDialog> sheet(vtMakeSheet(nullptr, view, u"summarySheet"_qs));
    // The unique pointer deletes the dialog; deleting it on close as well would free it twice.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    QCoreApplication::processEvents();
    // Qt raises a height below the minimum to that minimum, so asking for 120 yields the smallest
    // sheet allowed, whatever that is; 400 asks for a second height.
    for (const QSize size : {QSize(614, 120), QSize(614, 400)}) {
        SCOPED_TRACE(size.height());
        sheet->resize(size);
        // One layout pass can post events for the next, so several rounds are run before anything
        // is measured.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // The sheet has a scroll area of its own around the view; if that one scrolled as well,
        // there would be two bars and the buttons could move out of sight.
        EXPECT_FALSE(vtSheetScrollArea(sheet.get())->verticalScrollBar()->isVisible());
        int scrolling = 0;
        for (const QScrollArea* area : sheet->findChildren<QScrollArea*>())
            scrolling += area->verticalScrollBar()->isVisible() ? 1 : 0;
        // At most one and not exactly one, since at a height that fits the content no bar is
        // needed.
        EXPECT_LE(scrolling, 1);
        const QList<QWidget*> actions {
            view->doneButton(), view->receiptButton(), view->findChild<QWidget*>(u"summary.review"_qs)};
        for (const QWidget* button : actions) {
            ASSERT_TRUE(button);
            // Converted to the coordinates of the sheet, because a button's own position is
            // relative to its direct parent and says nothing about whether the sheet cuts it off.
            const QRect shown(button->mapTo(sheet.get(), QPoint(0, 0)), button->size());
            EXPECT_TRUE(sheet->rect().contains(shown))
                << button->objectName().toStdString() << " at " << shown.y() << " in " << sheet->height();
        }
    }
}

TEST_F(PostSessionSummaryTest, anIncompleteRecordDisablesTheReceiptWithItsHelp)
{
    SessionShape shape;
    // Far less than the timer of the default shape, so the record is incomplete by more than the
    // tolerance.
    shape.stretches = {{0, 300}};
    auto view = sheet(stored(shape));
    EXPECT_FALSE(view->receiptButton()->isEnabled());
    EXPECT_EQ(view->receiptButton()->toolTip(), PostSessionSummaryView::receiptUnavailableHelp);
    // At this width Return would open the receipt, so this shows that the key respects the
    // disabled button.
    QTest::keyClick(view.get(), Qt::Key_Return);
    EXPECT_FALSE(view->isReceiptOpen());
}

TEST_F(PostSessionSummaryTest, anEndedSessionIsSummarisedAndDoneClearsThePendingValues)
{
    StartSessionRequest request;
    request.subject = u"Organic chemistry"_qs;
    request.timingMode = SessionTimingMode::openEnded;
    ASSERT_TRUE(m().startSession(request));
    // Ten minutes in steps of one second. Both clocks move before each tick, so the measured time
    // and the dates stay in agreement.
    for (int i = 0; i < 600; ++i) {
        h.monotonic.advance(1);
        h.wall.setNow(h.wall.now().addingSeconds(1));
        SessionManagerTestAccess::tick(m());
    }
    m().endSession();
    ASSERT_TRUE(m().pendingPostSession());
    ASSERT_TRUE(m().pendingPostSessionAllowsCelebration());
    // The view gets the pending values as they are now. Its Done callback goes to the manager,
    // which clears them; the view itself does not.
    auto view = std::make_unique<PostSessionSummaryView>(
        m(), m().pendingPostSession(), m().pendingPostSessionPersonalBests(),
        m().pendingPostSessionAllowsCelebration(), [] {}, [this] { m().dismissPostSessionSummary(); });
    view->show();
    // One badge for each reported best, compared with the manager and not with a fixed number, so
    // the test does not depend on which bests such a session earns.
    EXPECT_EQ(view->findChildren<PersonalBestBadge*>().size(), m().pendingPostSessionPersonalBests().size());
    view->doneButton()->click();
    EXPECT_FALSE(m().pendingPostSession());
    EXPECT_FALSE(m().pendingPostSessionAllowsCelebration());
    EXPECT_TRUE(m().pendingPostSessionPersonalBests().empty());
}

TEST_F(PostSessionSummaryTest, anEndedSessionsReceiptIsSavedAsAPngFromTheSummary)
{
    StartSessionRequest request;
    request.subject = u"Organic chemistry"_qs;
    request.timingMode = SessionTimingMode::openEnded;
    ASSERT_TRUE(m().startSession(request));
    // Two minutes, recorded without a gap, so the receipt button is enabled afterwards.
    for (int i = 0; i < 120; ++i) {
        h.monotonic.advance(1);
        h.wall.setNow(h.wall.now().addingSeconds(1));
        SessionManagerTestAccess::tick(m());
    }
    m().endSession();
    ASSERT_TRUE(m().pendingPostSession());
    auto view = sheet(m().pendingPostSession());
    ASSERT_TRUE(view->receiptButton()->isEnabled());
    view->receiptButton()->click();
    ASSERT_TRUE(view->receiptSheet());
    auto* preview = view->receiptSheet()->findChild<ReceiptPreviewView*>();
    ASSERT_TRUE(preview);
    // Checked first because the title below is read through it.
    ASSERT_TRUE(preview->model().content());
    EXPECT_EQ(preview->model().content()->title, u"Organic chemistry"_qs);

    FakeFileChooser chooser;
    // Replaces the chooser before the click, so that saving opens no real dialog and the test can
    // supply the path.
    preview->model().setFileChooser(&chooser);
    preview->findChild<QAbstractButton*>(u"receiptPreview.savePNG"_qs)->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(chooser.isOpen());
    qmtest::TemporaryFolder folder;
    // Uses the suggested name, so a suggestion that is no usable file name would fail when the
    // file is written.
    const QString target = folder.filePath(chooser.lastRequest().suggestedName);
    ASSERT_TRUE(chooser.answer(target));
    QImage saved;
    // The format is given explicitly, so a file in another format under a .png name does not pass.
    ASSERT_TRUE(saved.load(target, "png"));
    EXPECT_EQ(saved.width(), 660);
    EXPECT_EQ(preview->model().feedbackMessage(), u"PNG saved"_qs);
    // The chooser is destroyed before the view, so the preview is closed while the chooser it was
    // given still exists.
    view->receiptSheet()->close();
}

TEST_F(PostSessionSummaryTest, badgesShowInTheReportedOrderReadAsTheirTitles)
{
    auto none = sheet(stored(SessionShape {}));
    // Without bests the whole container is missing, so it leaves no empty space in the sheet.
    EXPECT_FALSE(none->findChild<QWidget*>(u"personalBests"_qs));
    auto two = sheet(
        stored(SessionShape {}), {VantorellePersonalBest::longestSession, VantorellePersonalBest::dailyGoal});
    const auto badges = two->findChildren<PersonalBestBadge*>();
    ASSERT_EQ(badges.size(), 2);
    EXPECT_EQ(badges[0]->accessibleName(), u"New longest session"_qs);
    EXPECT_EQ(badges[1]->accessibleName(), u"Daily goal complete"_qs);
    // The positions are compared as well, since the order of the child objects alone does not
    // prove the order on screen.
    EXPECT_LT(badges[0]->x(), badges[1]->x());
}

// ---- celebration ------------------------------------------------------------------

TEST_F(PostSessionSummaryTest, theHeadlineUsesTheNormalisedFirstName)
{
    const auto session = stored(SessionShape {});
    // Spaces at the ends are removed and runs inside are reduced to one; a name of spaces only
    // counts as none. Of 45 letters 40 remain. The name is wrapped in direction marks so that it
    // cannot reorder the sentence around it.
    const std::vector<std::pair<QString, QString>> cases {
        {u"  Ada   Maria  "_qs, u"Nice work, \u2066Ada Maria\u2069."_qs},
        {u"   "_qs, u"Nice work."_qs},
        {QString(), u"Nice work."_qs},
        {QString(45, u'x'), u"Nice work, \u2066"_qs + QString(40, u'x') + u"\u2069."_qs},
    };
    for (const auto& [name, headline] : cases)
        EXPECT_EQ(PostSessionSummaryView::headline(*session, name), headline) << name.toStdString();
}

TEST_F(PostSessionSummaryTest, theCelebrationRunsOncePerSessionAndEndsOnTheBootClock)
{
    const auto session = stored(SessionShape {});
    auto first = sheet(session, {}, true);
    EXPECT_TRUE(first->showsConfetti());
    EXPECT_TRUE(first->confettiOverlay()->isVisible());
    // The overlay lies over the sheet and must let clicks through to the buttons below.
    EXPECT_TRUE(first->confettiOverlay()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The session is recorded when the celebration begins. Closing the sheet halfway therefore
    // does not earn a second one.
    EXPECT_EQ(celebrated(), QStringList {uuid::toText(session->id())});
    // The end is narrowed from both sides: at 1.0 s the confetti still runs, and at 1.06 s it is
    // over.
    h.monotonic.advance(1.0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(first->showsConfetti());
    h.monotonic.advance(0.06);
    // The clock is fake but the view's timer runs on real time, so a short real wait lets it fire
    // and read the moved clock.
    QTest::qWait(20);
    EXPECT_FALSE(first->showsConfetti());
    EXPECT_FALSE(first->isCelebrationRunning());
    first.reset();
    // The first sheet is gone, so only the stored list can tell this one that the session has been
    // celebrated.
    auto second = sheet(session, {}, true);
    EXPECT_FALSE(second->showsConfetti());
    EXPECT_EQ(celebrated().size(), 1);
}

TEST_F(PostSessionSummaryTest, closingEarlyCancelsTheTimerAndChangesNothingLater)
{
    auto view = sheet(stored(SessionShape {}), {}, true);
    ASSERT_TRUE(view->isCelebrationRunning());
    h.monotonic.advance(0.5);
    // Half a second in, the celebration is still running, so it is hiding the view that stops it
    // and not its normal end.
    view->hide();
    EXPECT_FALSE(view->isCelebrationRunning());
    h.monotonic.advance(2);
    QTest::qWait(20);
    EXPECT_TRUE(view->showsConfetti()); // the state stays as it was
}

TEST_F(PostSessionSummaryTest, theGateSkipsReducedMotionDisabledCelebrationsAndDisallowedSessions)
{
    struct Case
    {
        const char* name;
        bool allows;
        bool reduceMotion;
        bool enabled;
    };
    // Each case fails exactly one condition and meets the other two, so it shows that this
    // condition alone is enough to stop the celebration.
    const std::vector<Case> cases {
        {"not allowed", false, false, true},
        {"reduce motion", true, true, true},
        {"celebrations off", true, false, false},
    };
    for (const Case& c : cases) {
        // Removed so that the check below sees only what this round wrote.
        h.defaults.removeValue(preferenceKeys::celebratedSessionIDs);
        VTAppearance::instance().setReduceMotion(c.reduceMotion);
        h.preferences.setSessionCelebrationsEnabled(c.enabled);
        auto view = sheet(stored(SessionShape {}), {}, c.allows);
        // The gate holds back only the celebration; the rest of the presentation is still
        // prepared.
        EXPECT_TRUE(view->hasPreparedPresentation()) << c.name;
        EXPECT_FALSE(view->showsConfetti()) << c.name;
        // A skipped celebration is not recorded: the key itself must stay absent, not merely hold
        // an empty list.
        EXPECT_FALSE(h.defaults.contains(preferenceKeys::celebratedSessionIDs)) << c.name;
    }
}

TEST_F(PostSessionSummaryTest, theConfettiKeepsItsPiecesSizesAndTurns)
{
    const QSizeF area(600, 400);
    // At progress 0 the piece is at half the width and 22% of the height: (300, 88) in an area of
    // 600 by 400.
    const auto stacked = VantorelleConfettiOverlay::particle(0, area, 0);
    EXPECT_EQ(stacked.rect.center(), QPointF(300, 88));
    EXPECT_DOUBLE_EQ(stacked.opacity, 0.92);
    EXPECT_EQ(stacked.rect.size(), QSizeF(7, 12));
    // At progress 1 piece 0 has moved 0.34 of the width to the left and 0.22 of the height down,
    // to (96, 176), and has faded out completely.
    const auto zero = VantorelleConfettiOverlay::particle(0, area, 1);
    EXPECT_DOUBLE_EQ(zero.angle, 0);
    EXPECT_DOUBLE_EQ(zero.opacity, 0);
    EXPECT_NEAR(zero.rect.center().x(), 300 - 0.34 * 600, 1e-9);
    EXPECT_NEAR(zero.rect.center().y(), 88 + 0.22 * 400, 1e-9);
    const auto eight = VantorelleConfettiOverlay::particle(8, area, 1);
    EXPECT_DOUBLE_EQ(eight.angle, 376);
    // The size follows from the index: piece 0 is 7 by 12, piece 8 is narrower at 5 by 12 and
    // piece 9 is shorter at 7 by 8.
    EXPECT_EQ(eight.rect.size(), QSizeF(5, 12));
    EXPECT_EQ(VantorelleConfettiOverlay::particle(9, area, 0).rect.size(), QSizeF(7, 8));
    EXPECT_EQ(VantorelleConfettiOverlay::particleColor(7), VTPalette::blue);
    EXPECT_EQ(VantorelleConfettiOverlay::particleColor(10), VTPalette::amber);
}

} // namespace

// The sheet opens as tall as what it shows (no blank above its actions, no
// scroll bar), and grows by what "Session details" adds when it opens.
TEST_F(PostSessionSummaryTest, theSheetOpensAtItsContentsHeightAndGrowsWhenTheDetailsOpen)
{
    SessionShape shape;
    shape.subject = u"Organic chemistry"_qs;
    shape.goal = u"Chapters 4 and 5"_qs;
    shape.unclassified = 600.0;
    shape.stretches = {{0, 1200}, {1200, 2400, u"unclassified"_qs, u"Notes"_qs}};
    shape.timer = 2400;
    auto* view = new PostSessionSummaryView(
        m(), stored(shape), {}, false, [] {}, [] {});
    std::unique_ptr<QDialog> sheet(vtMakeSheet(nullptr, view, u"summarySheet"_qs));
    // As above, the unique pointer owns the dialog, so closing it must not delete it.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->show();
    auto* area = view->findChild<QScrollArea*>(u"summaryScroll"_qs);
    ASSERT_TRUE(area);
    // What the area holds, whole, against the room the area gives it.
    const auto blank = [area] {
        // Room minus need: more than 0 is blank space below the content, less than 0 means that
        // part of it is cut off. The height is asked for the current width because wrapped text
        // grows taller as it gets narrower.
        return area->viewport()->height() - area->widget()->heightForWidth(area->viewport()->width());
    };
    const auto shownWhole = [&] { return blank() == 0 && !area->verticalScrollBar()->isVisible(); };
    // Measures at the moment of failure, so the message shows the heights that were wrong.
    const auto explain = [&] {
        return "sheet " + std::to_string(sheet->height()) + " px tall, the area shows "
            + std::to_string(area->viewport()->height()) + " px of "
            + std::to_string(area->widget()->heightForWidth(area->viewport()->width()));
    };
    // Shorter than its smallest size: what it holds is at least this tall.
    ASSERT_GT(area->widget()->heightForWidth(area->viewport()->width()) + 200, view->minimumHeight());
    (void)QTest::qWaitFor(shownWhole, 20000);
    // The result of the wait is dropped and the condition tested again here, so a timeout fails
    // with the measured heights in its message.
    ASSERT_TRUE(shownWhole()) << "waited for the sheet to show its content whole, no taller: " << explain();
    // Taken only after the sheet has settled; an earlier height could make the growth below look
    // real when it was just the first layout finishing.
    const int closedHeight = sheet->height();
    EXPECT_GE(closedHeight, view->minimumHeight());

    view->detailsDisclosure()->setExpanded(true);
    (void)QTest::qWaitFor([&] { return sheet->height() > closedHeight && shownWhole(); }, 20000);
    // Checked apart from the fit: a sheet that kept its height and scrolled the details would fail
    // here.
    EXPECT_GT(sheet->height(), closedHeight);
    EXPECT_TRUE(shownWhole()) << "waited for the sheet to grow to show the details whole: " << explain();
}
