/*
 * Drives the receipt preview as a user would, with clicks and keys on a real sheet over a real
 * window, and checks what the widgets, the model, the clipboard and the file chooser then show.
 * Each sheet comes from the Opened fixture, which owns the services, the parent window and a count
 * of dismissals; widgets are found by object names under "receiptPreview.". Clipboard and
 * VTAppearance are shared by the whole process, so tests set the clipboard before relying on its
 * old content and give the motion setting back. Many checks run pending events first, because
 * layout and dialogs may need the event loop.
 */
#include "app/receipts/preview/ReceiptPreviewPresenter.h"

#include "app/design/containers/QuellmarchEmptyState.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/receipts/preview/ReceiptPreviewView.h"
#include "tests/receipts/PreviewTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace qmtest;
using namespace previewtest;

namespace {

// Opens a sheet on construction and holds all it depends on. The services are declared before the
// window, so they are destroyed after it.
struct Opened
{
    Services s;
    QWidget window;
    // Turns null when the sheet deletes itself, which the destructor relies on to avoid deleting
    // it twice.
    QPointer<QDialog> sheet;
    int dismissed = 0;

    explicit Opened(ReceiptPreviewSource source = SessionReceiptSource {finishedInput()})
    {
        window.resize(1000, 900);
        window.show();
        sheet = ReceiptPreviewPresenter::present(
            &window, std::move(source), s.services(), [this] { ++dismissed; });
        // Qt delivers shortcuts only in the active window, so without this the key tests could
        // miss their target.
        QApplication::setActiveWindow(sheet);
    }
    ~Opened()
    {
        // Deleted here, while every member still exists: the dismissal callback holds this and
        // counts in a member. Left to the window, the deletion would come after the counter's
        // lifetime had ended.
        if (sheet)
            delete sheet.data();
    }
    // Needs a living sheet; once the deferred deletion has run, the pointer is null and must not
    // be followed.
    ReceiptPreviewView* view() const { return sheet->findChild<ReceiptPreviewView*>(); }
    template<typename T = QWidget> T* find(const QString& name) const { return sheet->findChild<T*>(name); }
    // Takes the name without its prefix: "style.dark" finds receiptPreview.style.dark. An unknown
    // name gives null, which most callers use unchecked, so a renamed button crashes the test.
    QAbstractButton* button(const char* name) const
    {
        return find<QAbstractButton>(u"receiptPreview."_qs + QString::fromLatin1(name));
    }
};

// Gives the first line only, and an empty string for null, for a widget of another type or for a
// block without lines.
QString textOf(const QWidget* block)
{
    const auto* text = qobject_cast<const VTTextBlock*>(block);
    return text && !text->lines().isEmpty() ? text->lines().front().text : QString();
}

} // namespace

// Default-constructed sources are enough, as the title depends on the kind of source and not on
// its content.
TEST(ReceiptPreviewPresenter, titlesFollowTheKindOfReceipt)
{
    EXPECT_EQ(ReceiptPreviewPresenter::title(SessionReceiptSource {}), QStringLiteral("Session Receipt"));
    EXPECT_EQ(ReceiptPreviewPresenter::title(DailyReceiptSource {}), QStringLiteral("Daily Receipt"));
    EXPECT_EQ(ReceiptPreviewPresenter::title(WeeklyReceiptSource {}), QStringLiteral("Weekly Receipt"));
}

TEST(ReceiptPreviewPresenter, opensTheWindowInAWindowModalSheetAndReportsItsDismissalOnce)
{
    Opened o;
    ASSERT_TRUE(o.sheet);
    EXPECT_EQ(o.sheet->parentWidget(), &o.window);
    EXPECT_EQ(o.sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(o.sheet->isVisible());
    EXPECT_EQ(o.sheet->windowTitle(), u"Session Receipt"_qs);
    ASSERT_TRUE(o.view());
    // Its ideal size where the screen has room for it, else as large as the
    // screen allows with the window's frame.
    const QSize largest = vtLargestOnScreen(o.sheet);
    // On a screen that allows a width of 800 the sheet must be 800 wide; from 900 up it stays at
    // 900.
    EXPECT_EQ(o.sheet->width(), std::min(900, largest.width()));
    if (largest.height() >= 860) {
        EXPECT_EQ(o.sheet->height(), 860);
    }
    EXPECT_LE(o.sheet->height(), largest.height());
    EXPECT_EQ(o.sheet->minimumSize(), QSize(760, 720));

    QTest::keyClick(o.sheet, Qt::Key_Escape);
    EXPECT_EQ(o.dismissed, 1);
    // No event loop is running to carry out the deferred deletion, so it is delivered by hand. The
    // count is read again afterwards because deletion must not report a second dismissal.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(o.sheet); // deleted once closed
    EXPECT_EQ(o.dismissed, 1);
}

// Each way of closing gets its own fixture, so each count starts from zero.
TEST(ReceiptPreviewPresenter, doneAndTheTitleBarCloseActAsDone)
{
    {
        Opened o;
        o.button("done")->click();
        EXPECT_EQ(o.dismissed, 1);
    }
    {
        Opened o;
        o.sheet->close();
        EXPECT_EQ(o.dismissed, 1);
    }
}

TEST(ReceiptPreviewView, whileASaveIsUnderWayOnlyTheSecondExportAndDoneAreRefused)
{
    Opened o;
    o.view()->setShowsInspector(true);
    o.button("savePNG")->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(o.s.chooser.isOpen());
    EXPECT_FALSE(o.button("savePNG")->isEnabled());
    EXPECT_FALSE(o.button("exportPDF")->isEnabled());
    EXPECT_FALSE(o.button("done")->isEnabled());
    EXPECT_TRUE(o.button("copy")->isEnabled());
    EXPECT_TRUE(o.button("share")->isEnabled());

    // Escape, the title bar's close and Ctrl+S do nothing meanwhile.
    QTest::keyClick(o.sheet, Qt::Key_Escape);
    o.sheet->close();
    QTest::keyClick(o.view(), Qt::Key_S, Qt::ControlModifier);
    // Running the events brings out a close or a second chooser request that was merely posted,
    // before the checks below look for one.
    QCoreApplication::processEvents();
    EXPECT_TRUE(o.sheet->isVisible());
    EXPECT_EQ(o.dismissed, 0);
    // Still the one request from the button, so Ctrl+S was refused like the disabled button.
    EXPECT_EQ(o.s.chooser.requestCount(), 1);

    // Style and toggles still work.
    o.button("style.dark")->click();
    EXPECT_EQ(o.view()->model().theme(), ReceiptTheme::dark);
    auto* times = o.find<QCheckBox>(u"receiptPreview.include.exactTimes"_qs);
    ASSERT_TRUE(times);
    times->click();
    EXPECT_TRUE(o.view()->model().options().includeExactTimes);
    o.button("copy")->click();
    EXPECT_EQ(textOf(o.find(u"receiptPreview.feedback"_qs)), u"High-resolution image copied"_qs);

    // Cancelling ends the save and lifts the block. The count then reaches one, not more, so the
    // closes refused earlier are not made up for later.
    o.s.chooser.cancel();
    EXPECT_TRUE(o.button("savePNG")->isEnabled());
    EXPECT_TRUE(o.button("done")->isEnabled());
    QTest::keyClick(o.sheet, Qt::Key_Escape);
    EXPECT_EQ(o.dismissed, 1);
}

TEST(ReceiptPreviewView, shortcutsSaveAndCopyWithTheirButtonsEnabling)
{
    Opened o;
    // A known text goes in first, so a PNG found afterwards can only come from the shortcut.
    QGuiApplication::clipboard()->setText(u"before"_qs);
    QTest::keyClick(o.view(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData* held = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->hasFormat(u"image/png"_qs));
    QTest::keyClick(o.view(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(o.s.chooser.isOpen());
    // The label shows that the key started the PNG save and not the PDF export.
    EXPECT_EQ(o.s.chooser.lastRequest().acceptLabel, u"Save PNG"_qs);
    o.s.chooser.cancel();

    // Without a receipt neither key does anything.
    SessionReceiptInput active = finishedInput();
    active.status = StudySessionStatus::paused;
    // A second fixture has its own services, so its chooser starts with no requests, and its sheet
    // becomes the active one that gets the keys.
    Opened none {SessionReceiptSource {active}};
    QGuiApplication::clipboard()->setText(u"before"_qs);
    QTest::keyClick(none.view(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(none.view(), Qt::Key_S, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_qs);
    EXPECT_EQ(none.s.chooser.requestCount(), 0);
}

TEST(ReceiptPreviewView, offersTheIncludeTogglesOfItsKind)
{
    struct Row
    {
        const char* name;
        ReceiptPreviewSource source;
        QString title;
        QStringList toggles;
    };
    const Row rows[] = {
        {"session", SessionReceiptSource {finishedInput()}, u"Session Receipt"_qs,
            {u"studyGoal"_qs, u"exactTimes"_qs, u"branding"_qs}},
        {"daily", DailyReceiptSource {morning, {finishedInput()}, StudyCalendar(zone("UTC"))},
            u"Daily Receipt"_qs, {u"exactTimes"_qs, u"subjects"_qs, u"branding"_qs}},
        {"weekly", WeeklyReceiptSource {week(2)}, u"Weekly Receipt"_qs,
            {u"exactTimes"_qs, u"subjects"_qs, u"branding"_qs}},
    };
    for (const Row& row : rows) {
        Opened o {row.source};
        QStringList shown;
        // Collects each check box in the sheet, so one added anywhere in it has to be listed in
        // the table. For receiptPreview.include.exactTimes, section 2 is exactTimes. The lists are
        // compared in order, so the order of the toggles counts too.
        for (QCheckBox* box : o.sheet->findChildren<QCheckBox*>())
            shown << box->objectName().section(u'.', 2);
        EXPECT_EQ(shown, row.toggles) << row.name;
        EXPECT_EQ(textOf(o.find(u"receiptPreview.title"_qs)), row.title) << row.name;
        // Each toggle changes its own flag and keeps the others.
        for (QCheckBox* box : o.sheet->findChildren<QCheckBox*>()) {
            // Taken as a copy, so that the click can't change it.
            const ReceiptContentOptions before = o.view()->model().options();
            box->click();
            const ReceiptContentOptions after = o.view()->model().options();
            EXPECT_NE(after, before) << row.name << " " << box->objectName().toStdString();
            // The right side is true when a flag changed and is now on. If exact times go from off
            // to on, the second term holds and the box must be checked; if they go from on to off,
            // no term holds and it must be unchecked.
            EXPECT_EQ(box->isChecked(),
                (after.includeStudyGoal != before.includeStudyGoal && after.includeStudyGoal)
                    || (after.includeExactTimes != before.includeExactTimes && after.includeExactTimes)
                    || (after.includeSubjectSummary != before.includeSubjectSummary
                        && after.includeSubjectSummary)
                    || (after.includeBranding != before.includeBranding && after.includeBranding))
                << row.name;
        }
    }
}

TEST(ReceiptPreviewView, aReceiptThatCannotBeBuiltShowsTheEmptyStateAndDisablesTheActions)
{
    SessionReceiptInput active = finishedInput();
    active.status = StudySessionStatus::running;
    Opened o {SessionReceiptSource {active}};
    const QString sentence = u"Finish the study session before creating its receipt."_qs;
    auto* empty = o.find<QuellmarchEmptyState>(u"receiptPreview.emptyState"_qs);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(textOf(empty->titleText()), u"Receipt unavailable"_qs);
    // The same sentence is expected twice, in the empty state and in the error line.
    EXPECT_EQ(textOf(empty->messageText()), sentence);
    EXPECT_TRUE(o.find(u"receiptPreview.error"_qs)->isVisible());
    EXPECT_EQ(textOf(o.find(u"receiptPreview.error"_qs)), sentence);
    EXPECT_FALSE(o.find(u"receiptPreview.feedback"_qs)->isVisible());
    for (const char* name : {"copy", "share", "exportPDF", "savePNG"}) {
        EXPECT_FALSE(o.button(name)->isEnabled()) << name;
    }
    // Done must stay usable, so that a sheet without a receipt can still be left.
    EXPECT_TRUE(o.button("done")->isEnabled());

    // A built receipt shows no empty state.
    Opened built;
    auto* none = built.find<QuellmarchEmptyState>(u"receiptPreview.emptyState"_qs);
    // Passes both when the empty state was never created and when it is only hidden.
    EXPECT_TRUE(!none || !none->isVisible());
    EXPECT_FALSE(built.find(u"receiptPreview.error"_qs)->isVisible());
}

TEST(ReceiptPreviewView, aFeedbackAndAnErrorStandSideBySide)
{
    Opened o;
    o.button("copy")->click();
    // Called on the model with null to bring about the sharing error. The feedback from the copy
    // before it must survive.
    o.view()->model().share(nullptr);
    EXPECT_TRUE(o.find(u"receiptPreview.feedback"_qs)->isVisible());
    EXPECT_TRUE(o.find(u"receiptPreview.error"_qs)->isVisible());
    EXPECT_EQ(
        textOf(o.find(u"receiptPreview.error"_qs)), u"The receipt could not be prepared for sharing."_qs);
}

TEST(ReceiptPreviewView, theInspectorOpensWithMotionUnlessMotionIsReduced)
{
    for (const bool reduce : {false, true}) {
        // Set before the sheet opens, so the whole pass runs under one setting.
        VTAppearance::instance().setReduceMotion(reduce);
        Opened o;
        EXPECT_FALSE(o.view()->showsInspector());
        auto* options = o.button("optionsButton");
        EXPECT_EQ(options->toolTip(), u"Show options"_qs);
        EXPECT_EQ(options->accessibleName(), u"Show receipt options"_qs);
        options->click();
        EXPECT_TRUE(o.view()->showsInspector());
        EXPECT_EQ(options->toolTip(), u"Hide options"_qs);
        EXPECT_EQ(options->accessibleName(), u"Hide receipt options"_qs);
        // Read straight after the click: with reduced motion the change must already be complete,
        // otherwise the animation must be under way. The tool tip and the accessible name have
        // changed by then in both cases.
        EXPECT_EQ(o.view()->isInspectorAnimating(), !reduce) << reduce;
        if (!reduce) {
            EXPECT_TRUE(waitUntil([&] { return !o.view()->isInspectorAnimating(); }));
        }
        EXPECT_TRUE(o.view()->inspector()->isVisible());
        options->click();
        EXPECT_EQ(o.view()->isInspectorAnimating(), !reduce) << reduce;
        if (!reduce) {
            EXPECT_TRUE(waitUntil([&] { return !o.view()->isInspectorAnimating(); }));
        }
        // Checked only after the closing animation has ended, since the inspector may stay visible
        // while it runs.
        EXPECT_FALSE(o.view()->inspector()->isVisible());
    }
    // The last pass leaves reduced motion on in the shared instance, which would carry over into
    // later tests.
    VTAppearance::instance().setReduceMotion(std::nullopt);
}

TEST(ReceiptPreviewView, atTheMinimumSizeWithTheInspectorTheReceiptKeepsItsArea)
{
    // Without motion the inspector has its full width at once, so the sizes below are final ones.
    VTAppearance::instance().setReduceMotion(true);
    Opened o;
    o.view()->setShowsInspector(true);
    o.sheet->resize(760, 720);
    QCoreApplication::processEvents();
    // The exact size shows that the layout, inspector included, doesn't force the sheet to grow.
    // Of the 760 pixels the inspector takes 244, which leaves 516 for the receipt area and its
    // margins.
    EXPECT_EQ(o.sheet->size(), QSize(760, 720));
    EXPECT_GE(o.view()->receiptArea()->width(), 380);
    EXPECT_GE(o.view()->receiptArea()->height(), 560);
    EXPECT_EQ(o.view()->inspector()->width(), 244);
    VTAppearance::instance().setReduceMotion(std::nullopt);
}

TEST(ReceiptPreviewView, atTheMinimumWidthTheErrorStillReadsWholeUnderTheFeedback)
{
    Opened o;
    o.button("copy")->click();
    o.view()->model().share(nullptr);
    auto* feedback = qobject_cast<VTTextBlock*>(o.find(u"receiptPreview.feedback"_qs));
    auto* error = qobject_cast<VTTextBlock*>(o.find(u"receiptPreview.error"_qs));
    ASSERT_TRUE(feedback && error);
    for (const int width : {900, 760}) {
        SCOPED_TRACE(width);
        o.sheet->resize(width, 860);
        QCoreApplication::processEvents();
        // The first round can post new layout requests, for instance when wrapped text needs
        // another height; the second lets them settle.
        QCoreApplication::processEvents();
        EXPECT_TRUE(feedback->isVisible());
        EXPECT_TRUE(error->isVisible());
        EXPECT_FALSE(feedback->isWrappingTextCut());
        EXPECT_FALSE(error->isWrappingTextCut());
        // value(0) gives a default line when there are none, where an index would be out of range.
        EXPECT_LE(error->lines().value(0).style.maxLines, 2);
        // Both rectangles are brought into the view's coordinates, as the blocks' own positions
        // are relative to their parents.
        const QRect f(feedback->mapTo(o.view(), QPoint()), feedback->size());
        const QRect e(error->mapTo(o.view(), QPoint()), error->size());
        // Side by side where both have room, else the error below.
        if (width == 900) {
            // QRect's right() is the last pixel inside: a block at 10 with width 100 ends at 109,
            // so an error starting at 110 passes.
            EXPECT_LT(f.right(), e.left());
        } else {
            EXPECT_LE(f.bottom(), e.top());
        }
    }
}
