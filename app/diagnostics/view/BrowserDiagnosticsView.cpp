/*
 * Builds the diagnostics screen, keeps its widgets in step with the model and turns clicks into
 * model calls. Model signals and the setup test's running state all lead to updateFromModel(),
 * which reads the model again and sets the widgets from it. Rows send their requests up as
 * signals; tests, refreshes and repairs go to the model directly, while a removal passes through a
 * confirmation first. The setup test does nothing here until enableSetupTest() has created its
 * model; after that the button, the sheet and two of its actions lead to runSetupTest().
 */
#include "app/diagnostics/view/BrowserDiagnosticsView.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/diagnostics/BrowserDiagnosticsTexts.h"
#include "app/diagnostics/ExtensionsPage.h"
#include "app/diagnostics/view/BrowserDiagnosticsRow.h"
#include "app/diagnostics/view/DiagnosticsViewParts.h"
#include "app/diagnostics/view/SetupTestResultsView.h"
#include "app/services/notifications/QuellmarchNotificationService.h"
#include "common/time/WallClockProviding.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace Texts = BrowserDiagnosticsTexts;

// The model is a child of the screen, so Qt deletes it with the screen. It has to exist before the
// body runs, because the connections at the end need it. The closing call to updateFromModel()
// brings the widgets in line with the model before any signal has fired.
BrowserDiagnosticsView::BrowserDiagnosticsView(BrowserTrackingCoordinator& coordinator,
    BrowserDiagnosticsViewModel::Environment environment, QWidget* parent, ApplicationIconCache* icons)
    : QWidget(parent)
    , m_model(new BrowserDiagnosticsViewModel(coordinator, std::move(environment), this))
    , m_icons(icons)
    , m_firstLoadRow(new QWidget(this))
    , m_rowsLayout(new QVBoxLayout)
    , m_runSetupTest(new VTButton(VTButton::Kind::primary, Texts::runSetupTestTitle, this))
    , m_refresh(new VTButton(VTButton::Kind::secondary, Texts::refreshStatusTitle, this))
    , m_busy(new BusyIndicator(this))
    , m_copySummary(new VTButton(VTButton::Kind::secondary, Texts::copySummaryTitle, this))
    , m_messageLine(new VTTextBlock(this))
{
    setObjectName(QStringLiteral("browserDiagnosticsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new VTTextBlock(this);
    header->setObjectName(QStringLiteral("diagnosticsHeader"));
    header->setLines({VTTextLine::of(
        Texts::header, VTFont::textStyle(VTFont::TextStyle::callout), VTPalette::secondaryText)});
    column->addWidget(header);

    // Read as one element: the spinner and its sentence.
    m_firstLoadRow->setObjectName(QStringLiteral("firstLoadRow"));
    m_firstLoadRow->setAccessibleName(Texts::refreshingText);
    auto* firstLoad = new QHBoxLayout(m_firstLoadRow);
    firstLoad->setContentsMargins(0, 0, 0, 0);
    firstLoad->setSpacing(10);
    // No pointer is kept: this spinner starts and stops with the visibility of the row around it.
    firstLoad->addWidget(new BusyIndicator(m_firstLoadRow));
    auto* refreshing = new VTTextBlock(m_firstLoadRow);
    refreshing->setLines({VTTextLine::of(Texts::refreshingText, VTFont::body(), VTPalette::secondaryText)});
    firstLoad->addWidget(refreshing, 1);
    column->addWidget(m_firstLoadRow);

    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(12);
    // Browser rows go into this nested layout and not into the column itself, so rows added later
    // still land above the bottom buttons.
    column->addLayout(m_rowsLayout);

    m_runSetupTest->setObjectName(QStringLiteral("runSetupTestButton"));
    m_runSetupTest->setSystemImage(QStringLiteral("checklist"));
    m_refresh->setObjectName(QStringLiteral("refreshStatusButton"));
    m_busy->setObjectName(QStringLiteral("bottomBusyIndicator"));
    m_copySummary->setObjectName(QStringLiteral("copySummaryButton"));
    m_messageLine->setObjectName(QStringLiteral("messageLine"));
    // The buttons in a row, then the message at the far end; where the pane
    // is too narrow the buttons stack and the message goes under them.
    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("bottomRow"));
    auto* buttons = new QWidget(bottom);
    auto* buttonsLayout = new InlineOrStackedLayout(buttons, 8);
    for (QWidget* control : {static_cast<QWidget*>(m_runSetupTest), static_cast<QWidget*>(m_refresh),
             static_cast<QWidget*>(m_busy), static_cast<QWidget*>(m_copySummary)}) {
        // The buttons were created as children of the screen. A Qt layout manages children of the
        // widget it is set on, so they move there first.
        control->setParent(buttons);
        buttonsLayout->addWidget(control);
    }
    m_messageLine->setParent(bottom);
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 8;
    metrics.narrowSpacing = 8;
    new VTFitLayout(buttons, m_messageLine, metrics, bottom);
    column->addWidget(bottom);
    // Takes up the spare height, so the content stays at the top of a tall pane.
    column->addStretch(1);

    // One click fires both connections, in the order they were made. The signal goes out even
    // without a setup model, so an owner can run a test of its own and report it through
    // setSetupTestRunning().
    connect(m_runSetupTest, &QAbstractButton::clicked, this, &BrowserDiagnosticsView::setupTestRequested);
    connect(m_runSetupTest, &QAbstractButton::clicked, this, [this] {
        if (!m_setupModel)
            return;
        // The sheet first, so the running state shows while the test waits.
        if (!m_setupTestSheet) {
            // The sheet is held in a QPointer, which turns null when the dialog is destroyed. A
            // click then builds a new sheet, while a click with a sheet still alive only starts
            // another run.
            m_setupTestSheet = SetupTestResultsView::present(
                this, *m_setupModel, [this] { runSetupTest(); },
                [this](SetupTestAction action) { performSetupAction(action); });
        }
        runSetupTest();
    });
    connect(m_refresh, &QAbstractButton::clicked, m_model, &BrowserDiagnosticsViewModel::refresh);
    connect(m_copySummary, &QAbstractButton::clicked, m_model, &BrowserDiagnosticsViewModel::copySummary);
    // The loop works because these signals share one pointer type; a signal with other parameters
    // cannot join the list. As the slot reads everything again, it does not matter which signal
    // arrives first.
    for (auto signal :
        {&BrowserDiagnosticsViewModel::statusesChanged, &BrowserDiagnosticsViewModel::isRefreshingChanged,
            &BrowserDiagnosticsViewModel::testingBrowserChanged,
            &BrowserDiagnosticsViewModel::testResultsChanged, &BrowserDiagnosticsViewModel::messageChanged})
        connect(m_model, signal, this, &BrowserDiagnosticsView::updateFromModel);
    updateFromModel();
}

BrowserDiagnosticsView::~BrowserDiagnosticsView() = default;

QList<BrowserDiagnosticsRow*> BrowserDiagnosticsView::rows() const
{
    return m_rows;
}

// A spontaneous event comes from the window system, for example when a minimised window is
// restored. Those are passed over, so only a show made by the application itself starts a refresh.
void BrowserDiagnosticsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Every time the screen comes into view; there is no periodic refresh.
    if (!event->spontaneous())
        m_model->refresh();
}

// Called when the setup model starts or stops, or by an owner that runs the test itself. It goes
// through the full update so that the run button and the busy indicator are worked out in one
// place.
void BrowserDiagnosticsView::setSetupTestRunning(bool running)
{
    m_setupTestRunning = running;
    updateFromModel();
}

void BrowserDiagnosticsView::updateFromModel()
{
    const auto& statuses = m_model->statuses();
    const bool refreshing = m_model->isRefreshing();
    // Shown only while the first records are awaited. Refreshing with no records shows the line;
    // refreshing with one record already there leaves it hidden, and the bottom spinner alone
    // tells of the work.
    m_firstLoadRow->setVisible(refreshing && statuses.isEmpty());

    // Only Google Chrome's records get a row; a row keeps its expansion
    // across refreshes.
    QList<BrowserDiagnosticStatus> shown;
    for (const auto& status : statuses) {
        if (status.browser == bridge::SupportedBrowser::googleChrome)
            shown << status;
    }
    // Rows are dropped or added at the end until the counts match, and the others are kept, since
    // a rebuilt row would lose its expansion. With one row and no record left the row is deleted;
    // with no row and one record a single row is built.
    while (m_rows.size() > shown.size())
        delete m_rows.takeLast();
    while (m_rows.size() < shown.size()) {
        // The current row count is the index of the first record without a row, and the loop
        // condition keeps it in range.
        auto* row = new BrowserDiagnosticsRow(shown.at(m_rows.size()).browser, this, m_icons);
        connect(row, &BrowserDiagnosticsRow::testConnectionRequested, m_model,
            &BrowserDiagnosticsViewModel::testConnection);
        // The catalog is read when the button is clicked, not when the row is built, so the page
        // opened follows the model's current catalog.
        connect(row, &BrowserDiagnosticsRow::extensionsPageRequested, this,
            [this](bridge::SupportedBrowser browser) { openExtensionsPage(browser, m_model->catalog()); });
        connect(row, &BrowserDiagnosticsRow::checkRegistrationRequested, m_model,
            &BrowserDiagnosticsViewModel::refresh);
        connect(row, &BrowserDiagnosticsRow::repairRegistrationRequested, this,
            [this](bridge::SupportedBrowser browser) { m_model->repairRegistration(browser); });
        connect(row, &BrowserDiagnosticsRow::removeRegistrationRequested, this,
            [this](bridge::SupportedBrowser browser) { askToRemove(browser); });
        m_rowsLayout->addWidget(row);
        m_rows << row;
    }
    // Read once, so that all rows measure from the same moment.
    const Date now = m_model->wallClock().now();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const auto& status = shown.at(i);
        const auto result = m_model->testResults().find(status.browser);
        // A browser without a stored result gets an empty optional. The testing flag is set while
        // any browser is under test, not just this row's own.
        m_rows.at(i)->present(status,
            result == m_model->testResults().end() ? std::nullopt : std::optional(result->second),
            m_model->testingBrowser().has_value(), now);
    }

    m_runSetupTest->setEnabled(!m_setupTestRunning);
    m_refresh->setEnabled(!refreshing);
    m_busy->setVisible(refreshing || m_setupTestRunning);
    // Counts all records, not only those with a row, so the summary can be copied even when no row
    // is shown.
    m_copySummary->setEnabled(!statuses.isEmpty());
    m_messageLine->setVisible(m_model->message().has_value());
    m_messageLine->setLines({VTTextLine::of(m_model->message().value_or(QString()),
        VTFont::textStyle(VTFont::TextStyle::caption), VTPalette::secondaryText)});
}

SetupDiagnosticsViewModel& BrowserDiagnosticsView::enableSetupTest(
    SetupDiagnosticsViewModel::Environment environment)
{
    // A second model would replace the pointer while the first stayed alive and connected as a
    // child of the screen. Q_ASSERT checks this only in builds with assertions.
    Q_ASSERT(!m_setupModel);
    // Built on the coordinator the screen's own model uses, so both read the same tracking state.
    m_setupModel = new SetupDiagnosticsViewModel(m_model->coordinator(), std::move(environment), this);
    connect(m_setupModel, &SetupDiagnosticsViewModel::isRunningChanged, this,
        [this] { setSetupTestRunning(m_setupModel->isRunning()); });
    return *m_setupModel;
}

void BrowserDiagnosticsView::runSetupTest()
{
    if (m_setupModel)
        m_setupModel->run();
}

// A repair runs the test again at once, and a notification request does so after its answer. The
// two actions that open something start no run; the sheet's own button is there for that.
void BrowserDiagnosticsView::performSetupAction(SetupTestAction action)
{
    if (!m_setupModel)
        return;
    switch (action) {
    case SetupTestAction::repairNativeHost:
        // The repair comes before the run, so that the test looks at the registration after the
        // repair call.
        m_model->repairRegistration(bridge::SupportedBrowser::googleChrome);
        runSetupTest();
        return;
    case SetupTestAction::openChromeExtensions:
        openExtensionsPage(bridge::SupportedBrowser::googleChrome, m_model->catalog());
        return;
    // The callback holds a QPointer because the answer may come after the screen is gone; the
    // pointer is then null and nothing is touched.
    case SetupTestAction::requestNotifications:
        // The answer is not looked at: the test tells what came of it.
        m_setupModel->notificationService().requestAuthorization([view = QPointer(this)](bool) {
            if (view)
                view->runSetupTest();
        });
        return;
    case SetupTestAction::openNotificationSettings:
        // The desktop has no notification settings page to open: the service
        // answers false and nothing opens.
        m_setupModel->notificationService().openNotificationSettings();
        return;
    }
}

// Opens the question without blocking; the answer arrives in answerRemoval(). If another request
// comes while the question is open, no second box appears and the remembered browser becomes the
// newest one.
void BrowserDiagnosticsView::askToRemove(bridge::SupportedBrowser browser)
{
    m_registrationToRemove = browser;
    if (m_removalConfirmation)
        return;
    auto* box = new VTAlert(this, QStringLiteral("removeRegistrationConfirmation"), Texts::removalQuestion,
        Texts::removalExplanation);
    VTButton* remove = box->addButton(
        Texts::removeRegistrationTitle, VTAlert::Role::destructive, QStringLiteral("confirmRemoveButton"));
    VTButton* cancel = box->addButton(
        QStringLiteral("Cancel"), VTAlert::Role::reject, QStringLiteral("cancelRemoveButton"));
    // Cancel takes both Enter and Escape, so a stray key press does not remove the registration.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Any way the question goes away (a button, Escape, closing the window)
    // ends in one answer; only the destructive button removes.
    connect(box, &VTAlert::finished, this,
        [this, box, remove] { answerRemoval(box->clickedButton() == remove); });
    m_removalConfirmation = box;
    box->open();
}

// The remembered browser is copied and the pending state cleared before the model is called, so
// code reached from removeRegistration() already finds no question open. Without a remembered
// browser nothing is removed.
void BrowserDiagnosticsView::answerRemoval(bool remove)
{
    const auto browser = m_registrationToRemove;
    m_registrationToRemove.reset();
    m_removalConfirmation = nullptr;
    if (remove && browser)
        m_model->removeRegistration(*browser);
}
