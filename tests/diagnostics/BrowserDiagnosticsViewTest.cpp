/*
 * Drives the diagnostics view the way a user does, by showing it, clicking buttons and triggering
 * menu actions, then reads the widgets and what reached the clipboard, the application catalog and
 * the manifest. The world is set up before show(), because showing the view runs the first refresh
 * and that creates the rows. Tests of a state that lasts only while work is running sample it from
 * a view model signal, since the work is over when the click returns. Feedback mail is tested
 * apart from the view, with callbacks in place of the desktop.
 */
#include "app/diagnostics/view/BrowserDiagnosticsView.h"

#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTPalette.h"
#include "app/diagnostics/DiagnosticReportBuilder.h"
#include "app/diagnostics/view/BrowserDiagnosticsRow.h"
#include "app/diagnostics/view/DiagnosticsViewParts.h"
#include "app/diagnostics/view/FeedbackMail.h"
#include "tests/diagnostics/DiagnosticsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QUrlQuery>
#include <algorithm>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace diagnosticstest;
using bridge::SupportedBrowser;

namespace {

// A line past the end gives a default entry and so an empty text, which fails a comparison instead
// of stopping the run.
QString textOf(const VTTextBlock* block, int line = 0)
{
    return block->lines().value(line).text;
}

// Reads the pairs held by the row's widget, not the model's record, so it also proves that a
// refresh reached the screen.
QString valueOf(const BrowserDiagnosticsRow* row, const QString& label)
{
    for (const auto& [name, value] : row->statusValues()->values()) {
        if (name == label)
            return value;
    }
    return QStringLiteral("<none>");
}

// Matches the full title and returns null if there is none, so callers check the result before
// they trigger it.
QAction* menuAction(QMenu* menu, const QString& title)
{
    for (auto* action : menu->actions()) {
        if (action->text() == title)
            return action;
    }
    return nullptr;
}

// Holds the view by value and works on the caller's world, so the world must be declared first and
// outlive it.
struct Screen
{
    explicit Screen(DiagnosticsWorld& world)
        : view(*world.coordinator, world.environment())
    {
        // A fixed starting size keeps layout results independent of the view's own size hint.
        view.resize(720, 600);
    }
    // Null until the first refresh has made a row, because value(0) on an empty list of pointers
    // gives null. Look it up after show().
    BrowserDiagnosticsRow* chromeRow() const { return view.rows().value(0); }
    BrowserDiagnosticsView view;
};

} // namespace

// Building the view must not start a refresh; only showing it does.
TEST(BrowserDiagnosticsView, BeforeItIsShownThereIsNoRowAndNothingToCopy)
{
    DiagnosticsWorld world;
    Screen screen(world);
    EXPECT_TRUE(screen.view.rows().isEmpty());
    // isHidden() reads the widget's own flag. isVisible() would be false for everything here,
    // since the window itself is not shown, and so would prove nothing.
    EXPECT_TRUE(screen.view.firstLoadRow()->isHidden());
    EXPECT_FALSE(screen.view.copySummaryButton()->isEnabled());
    EXPECT_TRUE(screen.view.refreshButton()->isEnabled());
    EXPECT_TRUE(screen.view.busyIndicator()->isHidden());
    EXPECT_TRUE(screen.view.messageLine()->isHidden());
}

// The refresh starts and ends inside show(), so its busy state can be seen only from the signal
// handler.
TEST(BrowserDiagnosticsView, TheFirstLoadRowShowsOnlyWhileTheFirstRefreshRuns)
{
    DiagnosticsWorld world;
    world.installChrome();
    Screen screen(world);
    QList<std::pair<bool, bool>> seen; // first-load row shown, bottom spinner shown
    // Connected after the view is built. Qt calls slots in the order of connection, so this
    // handler reads the widgets after any slot the view connected to the signal in its
    // constructor.
    QObject::connect(
        &screen.view.viewModel(), &BrowserDiagnosticsViewModel::isRefreshingChanged, &screen.view, [&] {
            // The signal fires at the start and at the end of a refresh. Recording only while it
            // runs adds one pair for each refresh: 1 after show(), 2 after the button.
            if (screen.view.viewModel().isRefreshing())
                seen.append(
                    {!screen.view.firstLoadRow()->isHidden(), !screen.view.busyIndicator()->isHidden()});
        });
    screen.view.show();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen.at(0).first);
    EXPECT_TRUE(seen.at(0).second);
    EXPECT_TRUE(screen.view.firstLoadRow()->isHidden());
    ASSERT_EQ(screen.view.rows().size(), 1);
    // A new row starts collapsed, even when it has an issue to report.
    EXPECT_FALSE(screen.chromeRow()->isExpanded());
    EXPECT_TRUE(screen.view.copySummaryButton()->isEnabled());

    // A later refresh with rows shown: only the bottom spinner.
    screen.view.refreshButton()->click();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_FALSE(seen.at(1).first);
    EXPECT_TRUE(seen.at(1).second);
}

// Follows one row whose manifest is missing. The same issue has to appear in the header, in the
// issue line of the expanded content and, in its own words, in the result of a connection test.
TEST(BrowserDiagnosticsView, TheRowShowsReadinessTheIssueAndTheTestResult)
{
    DiagnosticsWorld world;
    world.installChrome(std::nullopt);
    Screen screen(world);
    screen.view.show();
    auto* row = screen.chromeRow();
    ASSERT_TRUE(row);
    EXPECT_EQ(textOf(row->header()->texts(), 0), QStringLiteral("Google Chrome"));
    EXPECT_EQ(textOf(row->header()->texts(), 1), QStringLiteral("The native host is not registered"));
    EXPECT_EQ(row->header()->badge()->title(), QStringLiteral("Setup required"));
    EXPECT_EQ(row->header()->badge()->systemImage(), QStringLiteral("exclamationmark.triangle.fill"));
    EXPECT_EQ(row->header()->badge()->tone(), QuellmarchStatusTone::warning);

    // Expands the row as a click would; the content stays hidden before that.
    row->header()->click();
    EXPECT_TRUE(row->isExpanded());
    EXPECT_FALSE(row->content()->isHidden());
    EXPECT_EQ(valueOf(row, QStringLiteral("Browser")), QStringLiteral("Detected"));
    EXPECT_EQ(valueOf(row, QStringLiteral("Native host")), QStringLiteral("Missing"));
    EXPECT_EQ(valueOf(row, QStringLiteral("Vantorelle readiness")), QStringLiteral("Setup required"));
    EXPECT_FALSE(row->issueLine()->isHidden());
    EXPECT_EQ(textOf(row->issueLine()), QStringLiteral("The native host is not registered"));
    EXPECT_EQ(row->issueLine()->lines().at(0).systemImage, QStringLiteral("wrench.and.screwdriver"));
    EXPECT_EQ(row->issueLine()->lines().at(0).color, DiagnosticsColors::orange);
    // No live verdict and no answer yet.
    EXPECT_TRUE(row->liveBlock()->isHidden());
    EXPECT_TRUE(row->lastValidEvent()->isHidden());
    EXPECT_TRUE(row->testResultLine()->isHidden());

    // While the test runs the button is off, on every row.
    std::optional<bool> enabledWhileTesting;
    // Takes the button's state in the middle of the test. The optional stays empty if the signal
    // never comes with a browser set, so the comparison with false below also fails when no test
    // ran.
    QObject::connect(
        &screen.view.viewModel(), &BrowserDiagnosticsViewModel::testingBrowserChanged, &screen.view, [&] {
            if (screen.view.viewModel().testingBrowser())
                enabledWhileTesting = row->testConnectionButton()->isEnabled();
        });
    row->testConnectionButton()->click();
    EXPECT_EQ(enabledWhileTesting, false);
    EXPECT_FALSE(row->testResultLine()->isHidden());
    EXPECT_EQ(textOf(row->testResultLine()), QStringLiteral("Native host registration missing"));
    EXPECT_EQ(row->testResultLine()->lines().at(0).color, DiagnosticsColors::orange);
    // The button must come back once the test has ended, or the browser could not be tested again.
    EXPECT_TRUE(row->testConnectionButton()->isEnabled());
}

// Finds the exact width at which the controls change from one line to a stack, first by asking the
// layout and then by resizing the window. No browser is installed, but the view still has a first
// row to use.
TEST(BrowserDiagnosticsView, TheControlsStackWhenTheRowIsNarrow)
{
    DiagnosticsWorld world;
    Screen screen(world);
    screen.view.show();
    auto* row = screen.chromeRow();
    // Collapsed content is hidden, and Qt layouts give hidden widgets no new geometry, so the
    // positions below would mean nothing.
    row->setExpanded(true);
    auto* layout = row->controlsLayout();
    // The width the buttons need side by side. It is the limit itself: this width fits and one
    // pixel less does not.
    const int inline_ = layout->sizeHint().width();
    EXPECT_TRUE(layout->fitsInline(inline_));
    EXPECT_FALSE(layout->fitsInline(inline_ - 1));
    EXPECT_GT(layout->heightForWidth(inline_ - 1), layout->heightForWidth(inline_));

    // The extra 200 pixels make room for the margins around the controls.
    screen.view.resize(inline_ + 200, 700);
    // Layout requests are posted events, so positions are read only after they have been handled.
    QApplication::processEvents();
    EXPECT_FALSE(layout->isStacked());
    EXPECT_EQ(row->testConnectionButton()->y(), row->nativeHostButton()->y());

    // Just above the narrowest width the controls accept, and too narrow for one line.
    screen.view.resize(layout->minimumSize().width() + 40, 900);
    QApplication::processEvents();
    EXPECT_TRUE(layout->isStacked());
    EXPECT_LT(row->testConnectionButton()->y(), row->extensionsPageButton()->y());
    EXPECT_LT(row->extensionsPageButton()->y(), row->nativeHostButton()->y());
    // Stacked controls share a left edge; the y checks above fix their order from top to bottom.
    EXPECT_EQ(row->testConnectionButton()->x(), row->nativeHostButton()->x());
}

// Goes through the three ways out of the confirmation: cancel, dismissal and confirm. Only the
// last may touch the manifest. trigger() returns with the dialog still open, so the test can
// inspect it and press its buttons.
TEST(BrowserDiagnosticsView, RemovalAsksFirstAndCancelRemovesNothing)
{
    DiagnosticsWorld world;
    world.installChrome();
    world.registerChrome();
    Screen screen(world);
    screen.view.show();
    auto* row = screen.chromeRow();
    auto* remove = menuAction(row->nativeHostMenu(), QStringLiteral("Remove Registration"));
    ASSERT_TRUE(remove);

    remove->trigger();
    ASSERT_TRUE(screen.view.removalConfirmation());
    EXPECT_EQ(screen.view.registrationToRemove(), SupportedBrowser::googleChrome);
    EXPECT_EQ(screen.view.removalConfirmation()->title(), QStringLiteral("Remove Native Host Registration?"));
    EXPECT_EQ(screen.view.removalConfirmation()->message(),
        QStringLiteral("The extension will not connect until the native host is registered again."));
    EXPECT_EQ(screen.view.removalConfirmation()->windowModality(), Qt::WindowModal);
    // Buttons are found by object name, so renaming one in the dialog breaks this lookup.
    screen.view.removalConfirmation()
        ->findChild<QAbstractButton*>(QStringLiteral("cancelRemoveButton"))
        ->click();
    // Lets the closing of the dialog finish before the pending browser is checked and the dialog
    // is asked for again.
    QApplication::processEvents();
    EXPECT_FALSE(screen.view.registrationToRemove());
    EXPECT_TRUE(QFile::exists(world.manifestPath()));

    // Dismissed without a button: nothing is removed either.
    remove->trigger();
    ASSERT_TRUE(screen.view.removalConfirmation());
    // reject() is also what Escape leads to in a Qt dialog.
    screen.view.removalConfirmation()->reject();
    QApplication::processEvents();
    EXPECT_FALSE(screen.view.registrationToRemove());
    EXPECT_TRUE(QFile::exists(world.manifestPath()));

    remove->trigger();
    ASSERT_TRUE(screen.view.removalConfirmation());
    screen.view.removalConfirmation()
        ->findChild<QAbstractButton*>(QStringLiteral("confirmRemoveButton"))
        ->click();
    // Also runs the refresh that the removal queued, which the row check below depends on.
    QApplication::processEvents();
    EXPECT_FALSE(screen.view.registrationToRemove());
    EXPECT_FALSE(QFile::exists(world.manifestPath()));
    EXPECT_EQ(textOf(screen.view.messageLine()), QStringLiteral("Native host registration removed"));
    // The row pointer was taken before the refresh, so a refresh has to update the existing row
    // and not replace it.
    EXPECT_EQ(valueOf(row, QStringLiteral("Native host")), QStringLiteral("Missing"));

    // Repair from the same menu puts it back.
    menuAction(row->nativeHostMenu(), QStringLiteral("Repair Registration"))->trigger();
    // Repair asks nothing: one trigger writes the manifest, and this turn of the loop brings the
    // row up to date.
    QApplication::processEvents();
    EXPECT_TRUE(QFile::exists(world.manifestPath()));
    EXPECT_EQ(valueOf(row, QStringLiteral("Native host")), QStringLiteral("Registered"));
}

TEST(BrowserDiagnosticsView, BottomRowAndRowControlsDoWhatTheySay)
{
    DiagnosticsWorld world;
    world.installChrome();
    Screen screen(world);
    int setupRequests = 0;
    QObject::connect(&screen.view, &BrowserDiagnosticsView::setupTestRequested, [&] { ++setupRequests; });
    screen.view.show();

    screen.view.copySummaryButton()->click();
    EXPECT_EQ(textOf(screen.view.messageLine()), QStringLiteral("Diagnostic summary copied"));
    EXPECT_FALSE(screen.view.messageLine()->isHidden());
    EXPECT_EQ(
        world.clipboard.copied, screen.view.viewModel().summaryText(screen.view.viewModel().statuses()));

    screen.chromeRow()->extensionsPageButton()->click();
    // The catalog in the test world records what was to be opened, so the application and the
    // address can be compared exactly.
    EXPECT_EQ(world.catalog.openedApplications(), QStringList {QStringLiteral("com.google.Chrome")});
    EXPECT_EQ(
        world.catalog.openedApplicationUrls().value(0), QStringList {QStringLiteral("chrome://extensions")});

    screen.view.runSetupTestButton()->click();
    // The view only emits the request. Whoever owns it runs the setup test and reports back
    // through setSetupTestRunning.
    EXPECT_EQ(setupRequests, 1);
    screen.view.setSetupTestRunning(true);
    EXPECT_FALSE(screen.view.runSetupTestButton()->isEnabled());
    // The spinner that marks a refresh also marks the setup test.
    EXPECT_FALSE(screen.view.busyIndicator()->isHidden());
    screen.view.setSetupTestRunning(false);
    EXPECT_TRUE(screen.view.runSetupTestButton()->isEnabled());
    EXPECT_TRUE(screen.view.busyIndicator()->isHidden());
}

// Takes the link apart again and compares the decoded body with the one the builder makes, so an
// error in either the encoding or the assembly shows.
TEST(FeedbackMail, TheDesktopGetsAMailtoLinkThatDecodesBackExactlyAndItsAnswerComesThrough)
{
    const SystemDescription system {
        QStringLiteral("Linux debian 12 (kernel 6.1.0)"), QStringLiteral("x86-64 (x86_64)")};
    QStringList links;
    // Empty means that no answer came through, which differs from the answer false.
    std::optional<bool> opened;
    openFeedbackMail(
        QStringLiteral("1.4.0"), std::nullopt, system,
        [&](const QString& link, std::function<void(bool)> answered) {
            links << link;
            answered(false);
        },
        [&](bool answer) { opened = answer; });
    EXPECT_EQ(opened, false);
    ASSERT_EQ(links.size(), 1);
    // Strict mode refuses malformed input where the default mode would repair it, so bad encoding
    // cannot slip past.
    const QUrl url(links.front(), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
        QStringLiteral("Vantorelle Feedback"));
    const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_EQ(body, DiagnosticReportBuilder::feedbackMailBody(QStringLiteral("1.4.0"), std::nullopt, system));
    EXPECT_TRUE(body.contains(QStringLiteral("Vantorelle 1.4.0 (Development)\n")));
    // Two characters here need encoding: a bare "&" would end the body early, and the arrow is
    // outside ASCII and travels as %E2%86%92.
    EXPECT_TRUE(body.contains(QStringLiteral("Settings \u2192 Data & Privacy")));
    // Handed over as plain ASCII: no shell or opener reinterprets a byte.
    EXPECT_TRUE(std::all_of(links.front().cbegin(), links.front().cend(), [](QChar c) {
        return c.unicode() < 0x80;
    })) << links.front().toStdString();
}

// Judges the menu by its pixels, because the color of a single item is not something a QAction can
// be asked for.
TEST(BrowserDiagnosticsView, TheNativeHostMenuDrawsRemoveRegistrationAsDestructive)
{
    DiagnosticsWorld world;
    world.installChrome();
    world.registerChrome();
    Screen screen(world);
    screen.view.show();
    QMenu* menu = screen.chromeRow()->nativeHostMenu();
    auto* check = menuAction(menu, QStringLiteral("Check Registration"));
    auto* remove = menuAction(menu, QStringLiteral("Remove Registration"));
    ASSERT_TRUE(check && remove);
    // The items as drawn: only the removal's text is red.
    menu->ensurePolished();
    // Gives the menu its final size without popping it up; the item rectangles and the grabbed
    // image depend on it.
    menu->adjustSize();
    const QImage image = menu->grab().toImage();
    const QColor red = VTPalette::red.resolved();
    // Counts pixels near the palette's red within one item. The three channel differences are
    // added, and the sum must stay below 60: 20, 20 and 19 count, 20, 20 and 20 do not. The
    // comparison binds looser than the additions, so each pixel adds 0 or 1.
    const auto redPixels = [&](QAction* action) {
        const QRect item = menu->actionGeometry(action);
        int count = 0;
        // QRect's bottom() and right() are the last pixels inside the rectangle, hence <= in both
        // loops.
        for (int y = item.top(); y <= item.bottom(); ++y) {
            for (int x = item.left(); x <= item.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                count += std::abs(c.red() - red.red()) + std::abs(c.green() - red.green())
                        + std::abs(c.blue() - red.blue())
                    < 60;
            }
        }
        return count;
    };
    // Smoothed glyph edges blend into the background and miss the tolerance, so a small number is
    // enough here, while the ordinary item must have none at all.
    EXPECT_GT(redPixels(remove), 10);
    EXPECT_EQ(redPixels(check), 0);
}
