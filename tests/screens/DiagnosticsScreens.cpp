// The browser diagnostics screen over real browser tracking in a temporary
// folder (first load, Chrome not installed, narrow with stacked controls),
// and its Google Chrome row in every state it can show, in light and dark.
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/diagnostics/view/BrowserDiagnosticsRow.h"
#include "app/diagnostics/view/BrowserDiagnosticsView.h"
#include "tests/diagnostics/DiagnosticsFixture.h"
#include "tests/screens/ScreenshotWriter.h"

#include <QPainter>
#include <QVBoxLayout>
#include <unistd.h>

namespace {

const QString area = QStringLiteral("diagnostics");

// The screen sits on the settings pane's card.
class Card : public QWidget
{
public:
    Card()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->setSpacing(16);
    }
    // The cast holds because the constructor installs a QVBoxLayout. Adding the widget also makes
    // it a child of the card, which then deletes it.
    void add(QWidget* content) { static_cast<QVBoxLayout*>(layout())->addWidget(content); }
    // Call after the last add(): the stretch takes the spare height and keeps the content at the
    // top.
    void finish() { static_cast<QVBoxLayout*>(layout())->addStretch(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The colour is resolved at each paint, so one card can be drawn in light and then in
        // dark.
        painter.fillRect(rect(), VTPalette::cardBackground.resolved());
    }
};

// The state in which each check passes and no session runs. The cases below copy it and change a
// few fields, so a picture shows what those fields do.
BrowserDiagnosticStatus working()
{
    BrowserDiagnosticStatus s;
    s.browserInstalled = true;
    s.browserVersion = QStringLiteral("120.0.6099.109");
    s.extensionConnected = true;
    s.nativeHostRegistered = true;
    s.bridgeAvailable = true;
    s.bridgeFresh = true;
    s.compatibility = BrowserVersionCompatibility::compatible;
    s.lastResource = bridge::BrowserDiagnosticResource::website;
    // Rows are presented with start as the current time, so the last event is always 125 seconds
    // old, that is 2 minutes and 5 seconds.
    s.lastEvent = diagnosticstest::start.addingSeconds(-125);
    return s;
}

// Rows given their records, each expanded, in one card.
void writeRows(ScreenshotWriter& writer, const QString& name,
    const QList<std::pair<BrowserDiagnosticStatus, std::optional<BrowserConnectionTestResult>>>& rows,
    int height, int width = 640)
{
    // Rows are created as children of the card and go with it when the function returns.
    Card card;
    for (const auto& [status, result] : rows) {
        auto* row = new BrowserDiagnosticsRow(status.browser, &card);
        // A fixed time instead of the clock keeps the ages shown the same from run to run.
        row->present(status, result, false, diagnosticstest::start);
        row->setExpanded(true);
        card.add(row);
    }
    card.finish();
    writer.writeLightAndDark(area, name, &card, QSize(width, height));
}

void writeScreens(ScreenshotWriter& writer)
{
    using diagnosticstest::DiagnosticsWorld;
    // First load: drawn while the first refresh runs.
    {
        // Declared before the cards, here and in the blocks below, because the view works on the
        // world's coordinator and must be destroyed first.
        DiagnosticsWorld world;
        world.installChrome();
        // Each mode gets a new card and view, since a view has its first load once. For the same
        // reason the picture is not left to writeLightAndDark.
        for (const auto mode : {VTAppearance::Mode::light, VTAppearance::Mode::dark}) {
            VTAppearance::instance().setMode(mode);
            Card card;
            auto* view = new BrowserDiagnosticsView(*world.coordinator, world.environment(), &card);
            card.add(view);
            card.finish();
            card.resize(720, 240);
            // Connected before show(), so a refresh that begins as the card appears is not missed.
            // The card is the context object, which ends the connection when the card is
            // destroyed.
            QObject::connect(
                &view->viewModel(), &BrowserDiagnosticsViewModel::isRefreshingChanged, &card, [&] {
                    // The signal also comes when a refresh ends; the check leaves that one out, so
                    // the picture shows the loading state.
                    if (view->viewModel().isRefreshing())
                        writer.write(area,
                            QStringLiteral("first-load-")
                                + (mode == VTAppearance::Mode::light ? QStringLiteral("light")
                                                                     : QStringLiteral("dark")),
                            ScreenshotWriter::png(&card));
                });
            card.show();
            card.hide();
        }
        // The loop ends in dark, and the mode is shared by the whole process.
        VTAppearance::instance().setMode(VTAppearance::Mode::light);
    }
    // Chrome not installed, nothing registered, the app's own bridge fresh.
    {
        // Neither installChrome() nor registerChrome() is called, which is what makes this the
        // case without a browser.
        DiagnosticsWorld world;
        Card card;
        auto* view = new BrowserDiagnosticsView(*world.coordinator, world.environment(), &card);
        card.add(view);
        card.finish();
        card.show();
        view->rows().value(0)->setExpanded(true);
        // Clicking the real button sends the test through the screen's own handler, so the result
        // shown comes from this world and is not made up by hand.
        view->rows().value(0)->testConnectionButton()->click();
        writer.writeLightAndDark(area, QStringLiteral("not-installed"), &card, QSize(720, 560));
        card.hide();
    }
    // Installed and registered, narrow: the row controls stack.
    {
        DiagnosticsWorld world;
        world.installChrome();
        world.registerChrome();
        Card card;
        auto* view = new BrowserDiagnosticsView(*world.coordinator, world.environment(), &card);
        card.add(view);
        card.finish();
        card.show();
        view->rows().value(0)->setExpanded(true);
        view->viewModel().copySummary();
        // At 380 wide against 720 in the picture before, the controls no longer fit side by side,
        // and the extra height leaves room for the stack.
        writer.writeLightAndDark(area, QStringLiteral("stacked-controls"), &card, QSize(380, 820));
        card.hide();
    }

    auto ready = working();
    auto recording = working();
    recording.sessionRunning = true;
    // A pause is shown within a running session, so sessionRunning is set as well as
    // trackingPaused.
    auto paused = working();
    paused.sessionRunning = true;
    paused.trackingPaused = true;
    paused.issue = bridge::BrowserDiagnosticIssue::trackingPaused;
    // Just the compatibility differs and no issue is set, so the row has to find the problem from
    // that field.
    auto problem = working();
    problem.compatibility = BrowserVersionCompatibility::appUpdateRequired;
    auto setup = working();
    setup.nativeHostRegistered = false;
    setup.issue = bridge::BrowserDiagnosticIssue::nativeHostNotRegistered;
    writeRows(writer, QStringLiteral("row-ready-recording"),
        {{ready, std::nullopt}, {recording, std::nullopt}}, 900);
    writeRows(writer, QStringLiteral("row-paused-problem-setup"),
        {{paused, std::nullopt}, {problem, std::nullopt}, {setup, std::nullopt}}, 1300);

    // An issue from the bridge, with a long browser version.
    auto stale = working();
    // The bridge still counts as available; it is its freshness that is lost.
    stale.bridgeFresh = false;
    stale.browserVersion = QStringLiteral("131.0.6778.139-1~deb12u1+really.long.distribution.build.suffix");
    stale.issue = bridge::BrowserDiagnosticIssue::bridgeStale;
    // Narrower than the usual 640, so that the long version has to wrap or be cut.
    writeRows(writer, QStringLiteral("row-issue-long-version"),
        {{stale, BrowserConnectionTestResult::bridgeUnavailable}}, 560, 460);

    // Live verdicts: accepted and rejected.
    auto accepted = recording;
    // Copied from the recording state, so the verdict belongs to a running session. The last
    // resource is changed below to the local PDF that the verdict names.
    accepted.liveDiagnostic
        = bridge::BrowserLiveDiagnostic {diagnosticstest::start, bridge::SupportedBrowser::googleChrome,
            bridge::BrowserDiagnosticResource::localPDF, true, std::nullopt, true, true, true};
    accepted.lastResource = bridge::BrowserDiagnosticResource::localPDF;
    auto rejected = recording;
    rejected.liveDiagnostic = bridge::BrowserLiveDiagnostic {diagnosticstest::start,
        bridge::SupportedBrowser::googleChrome, bridge::BrowserDiagnosticResource::unavailable, false,
        bridge::BrowserDiagnosticIssue::browserNotFrontmost, true, false, false};
    // The same issue stands in the verdict and in the status, so the two parts of the row agree.
    // The last resource remains the website from working().
    rejected.issue = bridge::BrowserDiagnosticIssue::browserNotFrontmost;
    writeRows(writer, QStringLiteral("row-live-accepted-rejected"),
        {{accepted, BrowserConnectionTestResult::successful}, {rejected, std::nullopt}}, 1200);

    // Every test result on its row's result line.
    Card results;
    for (const auto result :
        {BrowserConnectionTestResult::successful, BrowserConnectionTestResult::browserNotInstalled,
            BrowserConnectionTestResult::nativeHostMissing, BrowserConnectionTestResult::bridgeUnavailable,
            BrowserConnectionTestResult::extensionDidNotRespond, BrowserConnectionTestResult::versionMismatch,
            BrowserConnectionTestResult::permissionRequired}) {
        // A row is built for each result just to produce its result line, and is then thrown away.
        auto* row = new BrowserDiagnosticsRow(bridge::SupportedBrowser::googleChrome, &results);
        row->present(working(), result, false, diagnosticstest::start);
        auto* line = row->testResultLine();
        // The line must leave the row before the row is deleted, or it would be deleted with it.
        // Changing the parent hides a widget, hence the explicit setVisible() that follows.
        line->setParent(&results);
        line->setVisible(true);
        results.add(line);
        // Deleted at once, because the row is a child of the card too and would otherwise remain
        // there outside the layout.
        delete row;
    }
    results.finish();
    writer.writeLightAndDark(area, QStringLiteral("test-results"), &results, QSize(480, 260));
}

} // namespace

void writeDiagnosticsScreens(ScreenshotWriter& writer)
{
    writeScreens(writer);
}
