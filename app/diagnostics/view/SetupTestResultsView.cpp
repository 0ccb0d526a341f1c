/*
 * Shows the setup test's progress and its report in a sheet. present() builds the view, puts it
 * into a dialog and opens it; from then on the model's signals lead to update(), which chooses
 * between the running page and the report page and sets the footer. showReport() rebuilds the
 * report's widgets when the report has changed, while the scroll area and footer stay. Running
 * again and carrying out an action go back to the caller through callbacks, whereas copying the
 * report goes straight to the model.
 */
#include "app/diagnostics/view/SetupTestResultsView.h"

#include "app/design/containers/VTModal.h"
#include "app/design/containers/VTSheet.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTDisclosure.h"
#include "app/design/controls/VTFitLayout.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/diagnostics/SetupDiagnosticsViewModel.h"
#include "app/diagnostics/view/DiagnosticsViewParts.h"

#include <QDialog>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QVBoxLayout>

using K = SetupTestKind;
using S = SetupTestStatus;
using A = SetupTestAction;

namespace {

// One symbol at the size of text of `pointSize`, in a box `width` wide.
class SymbolView final : public QWidget
{
public:
    // `width` is a minimum, not a fixed value. The overall card passes 0 and gets the symbol's own
    // width; the check rows pass 22 so that their texts start on the same line, whatever the
    // symbol, as long as none is wider. Sizes are rounded up so that no edge is cut off.
    SymbolView(const QString& name, VTColor color, int pointSize, int width, QWidget* parent)
        : QWidget(parent)
        , m_name(name)
        , m_color(color)
        , m_size(pointSize)
    {
        setObjectName(QStringLiteral("symbol.") + name);
        const QSizeF box = VTSymbol::size(pointSize);
        setFixedSize(std::max(width, int(std::ceil(box.width()))), int(std::ceil(box.height())));
        vtFollowAppearance(this);
    }
    const QString& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour is resolved at each paint, so a repaint after a change between light and dark
        // uses the right one.
        VTSymbol::paint(painter, QRectF(rect()), m_name, m_color.resolved(), m_size);
    }

private:
    QString m_name;
    VTColor m_color;
    int m_size;
};

// A rounded rectangle of 16 pt radius behind its children, with an optional
// 1 pt border.
class RoundedPanel final : public QWidget
{
public:
    RoundedPanel(VTColor fill, std::optional<VTColor> border, QWidget* parent)
        : QWidget(parent)
        , m_fill(fill)
        , m_border(border)
    {
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The border is 1 wide and centred on the path, so half of it falls outside. The
        // half-pixel inset keeps the whole line within the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(box, 16, 16);
        painter.fillPath(path, m_fill.resolved());
        // The overall card has no border and the check list has one, which is why the border is
        // optional.
        if (m_border) {
            painter.setPen(QPen(m_border->resolved(), 1));
            painter.drawPath(path);
        }
    }

private:
    VTColor m_fill;
    std::optional<VTColor> m_border;
};

// A hairline divider from `indent` to the trailing edge.
class Divider final : public QWidget
{
public:
    Divider(int indent, QWidget* parent)
        : QWidget(parent)
        , m_indent(indent)
    {
        setObjectName(QStringLiteral("checkDivider"));
        setFixedHeight(1);
        vtFollowAppearance(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The widget spans the full width and leaves the part before the indent unpainted: with an
        // indent of 42 and a width of 500, the line is 458 long.
        painter.fillRect(QRect(m_indent, 0, width() - m_indent, 1), VTPalette::divider.resolved());
    }

private:
    int m_indent;
};

// Used both to draw the overall status label and to measure its width in showReport(), so the two
// cannot drift apart.
QFont headline()
{
    return VTFont::system(13, VTFont::Weight::semibold);
}

// The parent owns the block. An empty name leaves the object name unset.
VTTextBlock* textBlock(const QList<VTTextLine>& lines, QWidget* parent, const QString& name = {})
{
    auto* block = new VTTextBlock(parent);
    block->setLines(lines);
    if (!name.isEmpty())
        block->setObjectName(name);
    return block;
}

} // namespace

// The switch has no default, so a compiler can warn when a new status is not handled. The last
// case leaves the switch on purpose and shares the return below with any value outside the enum.
QString SetupTestResultsView::symbol(SetupTestStatus status)
{
    switch (status) {
    case S::ready:
        return QStringLiteral("checkmark.circle.fill");
    case S::needsAttention:
        return QStringLiteral("exclamationmark.triangle.fill");
    case S::notEnabled:
        return QStringLiteral("minus.circle.fill");
    case S::unavailable:
        break;
    }
    return QStringLiteral("questionmark.circle.fill");
}

// Sets the look of the badges, while tint() colours the overall card and its symbol.
QuellmarchStatusTone SetupTestResultsView::tone(SetupTestStatus status)
{
    switch (status) {
    case S::ready:
        return QuellmarchStatusTone::success;
    case S::needsAttention:
        return QuellmarchStatusTone::warning;
    case S::notEnabled:
    case S::unavailable:
        break;
    }
    return QuellmarchStatusTone::neutral;
}

// Groups the statuses just as tone() does: ready, needs attention, and the rest neutral. The
// overall card shows both side by side, so a change to one grouping belongs in the other as well.
VTColor SetupTestResultsView::tint(SetupTestStatus status)
{
    switch (status) {
    case S::ready:
        return VTPalette::green;
    case S::needsAttention:
        return VTPalette::gold;
    case S::notEnabled:
    case S::unavailable:
        break;
    }
    return VTPalette::platformSecondaryLabel;
}

// The overall verdict has no symbol of its own and gives an empty string. showReport() leaves that
// kind out of the check rows, and the overall card takes its symbol from the status instead.
QString SetupTestResultsView::symbol(SetupTestKind kind)
{
    switch (kind) {
    case K::applicationTracking:
        return QStringLiteral("macwindow");
    case K::activitySampling:
        return QStringLiteral("waveform.path.ecg");
    case K::sessionPersistence:
        return QStringLiteral("externaldrive");
    case K::chromeApplication:
        return QStringLiteral("globe");
    case K::nativeHost:
        return QStringLiteral("terminal");
    case K::chromeExtension:
        return QStringLiteral("puzzlepiece.extension");
    case K::nativeMessaging:
        return QStringLiteral("arrow.left.arrow.right");
    case K::notifications:
        return QStringLiteral("bell");
    case K::overallReadiness:
        break;
    }
    return {};
}

// Supplies the text of the recommended action's button. A new action needs a case here and in the
// symbol() overload below, or it falls through to the notification settings wording.
QString SetupTestResultsView::title(SetupTestAction action)
{
    switch (action) {
    case A::repairNativeHost:
        return QStringLiteral("Repair Native Host");
    case A::openChromeExtensions:
        return QStringLiteral("Open Chrome Extensions");
    case A::requestNotifications:
        return QStringLiteral("Enable Notifications");
    case A::openNotificationSettings:
        break;
    }
    return QStringLiteral("Open Notification Settings");
}

QString SetupTestResultsView::symbol(SetupTestAction action)
{
    switch (action) {
    case A::repairNativeHost:
        return QStringLiteral("wrench.and.screwdriver");
    case A::openChromeExtensions:
        return QStringLiteral("puzzlepiece.extension");
    case A::requestNotifications:
        return QStringLiteral("bell.badge");
    case A::openNotificationSettings:
        break;
    }
    return QStringLiteral("gear");
}

// Builds the parts that stay for the life of the view; the report column remains empty until
// update() finds a report. The model is kept by reference and must outlive the view. Either
// callback may be empty, as both are checked before they are called.
SetupTestResultsView::SetupTestResultsView(
    SetupDiagnosticsViewModel& model, RunAgain runAgain, Perform perform, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_runAgainCallback(std::move(runAgain))
    , m_perform(std::move(perform))
{
    setObjectName(QStringLiteral("setupTestResultsView"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("setupTestContent"));
    // update() selects pages by number: the running state is page 0 and the report page 1, so the
    // order in which they are added below matters.
    m_stack = new QStackedLayout(content);

    // The running state: read as one element.
    m_running = new QWidget(content);
    m_running->setObjectName(QStringLiteral("setupTestRunning"));
    m_running->setAccessibleName(QStringLiteral("Checking Vantorelle setup…"));
    auto* runningColumn = new QVBoxLayout(m_running);
    runningColumn->setSpacing(14);
    // This stretch and its twin at the end share the spare height equally, which centres the
    // spinner and its texts vertically.
    runningColumn->addStretch(1);
    auto* spinner = new BusyIndicator(m_running);
    runningColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* checking = textBlock({VTTextLine::of(QStringLiteral("Checking Vantorelle setup…"), headline())},
        m_running, QStringLiteral("setupTestRunningTitle"));
    checking->setAlignment(Qt::AlignHCenter);
    runningColumn->addWidget(checking);
    auto* reads
        = textBlock({VTTextLine::of(QStringLiteral("This reads configuration and connection metadata only."),
                        VTFont::textStyle(VTFont::TextStyle::callout), VTPalette::secondaryText)},
            m_running, QStringLiteral("setupTestRunningNote"));
    reads->setAlignment(Qt::AlignHCenter);
    runningColumn->addWidget(reads);
    runningColumn->addStretch(1);
    m_stack->addWidget(m_running);

    // The report: a scroll view without indicators around one column.
    auto* scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("setupTestReportScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The report takes the width of the viewport, so long texts wrap. Without this the column
    // would keep its own width, with no horizontal scroll bar to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    // The sheet opens (and grows as the report comes) as tall as the whole
    // report where the screen has room.
    vtOpenWhole(scroll);
    // Set on the scroll area once and kept. showReport() replaces only the content widget inside
    // its column.
    m_reportView = new QWidget;
    m_reportView->setObjectName(QStringLiteral("setupTestReport"));
    m_reportColumn = new QVBoxLayout(m_reportView);
    m_reportColumn->setContentsMargins(0, 0, 0, 0);
    m_reportColumn->setSpacing(0);
    scroll->setWidget(m_reportView);
    // The scroll view shows the card behind it: setWidget() turned the
    // column's own background on.
    m_reportView->setAutoFillBackground(false);
    m_stack->addWidget(scroll);

    // The footer: the message and the buttons in a row, or the buttons above
    // the message at the trailing edge when the row does not fit.
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("setupTestFooter"));
    // The message line starts at the leading edge.
    footer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* buttons = new QWidget(footer);
    buttons->setObjectName(QStringLiteral("setupTestFooterButtons"));
    auto* buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(12);
    m_runAgain = new VTButton(VTButton::Kind::secondary, QStringLiteral("Run Again"), buttons);
    m_runAgain->setObjectName(QStringLiteral("runAgainButton"));
    m_runAgain->setSystemImage(QStringLiteral("arrow.clockwise"));
    m_copyReport = new VTButton(VTButton::Kind::secondary, QStringLiteral("Copy Report"), buttons);
    m_copyReport->setObjectName(QStringLiteral("copyReportButton"));
    m_copyReport->setSystemImage(QStringLiteral("doc.on.doc"));
    m_busy = new BusyIndicator(buttons);
    m_busy->setObjectName(QStringLiteral("setupTestBusyIndicator"));
    m_done = new VTButton(VTButton::Kind::primary, QStringLiteral("Done"), buttons);
    m_done->setObjectName(QStringLiteral("doneButton"));
    // The casts give the braced list a single element type, which the loop needs because the
    // members point to different classes.
    for (QWidget* w : {static_cast<QWidget*>(m_runAgain), static_cast<QWidget*>(m_copyReport),
             static_cast<QWidget*>(m_busy), static_cast<QWidget*>(m_done)})
        buttonRow->addWidget(w, 0, Qt::AlignVCenter);
    m_message = new VTTextBlock(footer);
    m_message->setObjectName(QStringLiteral("setupTestMessage"));
    m_message->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    VTFitLayout::Metrics metrics;
    metrics.wideSpacing = 12;
    metrics.minimumSpacer = 16;
    metrics.narrowSpacing = 12;
    metrics.narrowTrailingFirst = true;
    m_footerLayout = new VTFitLayout(m_message, buttons, metrics, footer);

    auto* modal = new VTModal(sheetTitle, sheetSubtitle, content, footer, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(modal);

    connect(m_runAgain, &QAbstractButton::clicked, this, [this] {
        if (m_runAgainCallback)
            m_runAgainCallback();
    });
    // Goes to the model without passing through the caller; the model's messageChanged signal then
    // brings any sentence about it to the footer.
    connect(m_copyReport, &QAbstractButton::clicked, &m_model, &SetupDiagnosticsViewModel::copyReport);
    connect(m_done, &QAbstractButton::clicked, this, &SetupTestResultsView::doneRequested);
    // The slot takes no arguments and reads the model itself, so it can serve all of these
    // signals.
    for (auto signal : {&SetupDiagnosticsViewModel::reportChanged,
             &SetupDiagnosticsViewModel::isRunningChanged, &SetupDiagnosticsViewModel::messageChanged})
        connect(&m_model, signal, this, &SetupTestResultsView::update);
    // The first fill. The model may already hold a report from an earlier run, and no signal would
    // announce that one.
    update();
}

// Returns as soon as the sheet is open, because QDialog::open() does not wait for an answer. The
// caller can therefore start the test right afterwards and have its progress shown. The model has
// to outlive the dialog.
QDialog* SetupTestResultsView::present(
    QWidget* anchor, SetupDiagnosticsViewModel& model, RunAgain runAgain, Perform perform)
{
    auto* view = new SetupTestResultsView(model, std::move(runAgain), std::move(perform));
    QDialog* dialog = vtMakeSheet(anchor, view, QStringLiteral("setupTestSheet"));
    dialog->setWindowTitle(sheetTitle);
    dialog->setMinimumSize(620, 560);
    dialog->resize(700, 660);
    // "Done" and Escape both close the sheet through the dialog.
    connect(view, &SetupTestResultsView::doneRequested, dialog, &QDialog::reject);
    dialog->open();
    return dialog;
}

// Hides QWidget::update(): calling update() on this class reads the model again and does not
// merely ask for a repaint.
void SetupTestResultsView::update()
{
    const auto& report = m_model.report();
    const bool running = m_model.isRunning();
    // The page follows the report and not the running flag. If the model still holds a report
    // during a new run, that report stays in view and only the footer's spinner shows the work.
    m_stack->setCurrentIndex(report ? 1 : 0);
    // A change of message or running state also ends up here. Comparing with the report already
    // shown avoids a rebuild, which would throw away widgets the user may be reading or using.
    if (report && report != m_shown)
        showReport(*report);
    m_runAgain->setEnabled(!running);
    // Stays enabled during a new run as long as there is a report to copy.
    m_copyReport->setEnabled(report.has_value());
    m_busy->setVisible(running);
    const auto& message = m_model.message();
    m_message->setVisible(message.has_value());
    m_message->setLines(
        {VTTextLine::of(message.value_or(QString()), VTFont::system(12), VTPalette::secondaryText)});
    // Showing, hiding or changing the message alters what fits beside the buttons, so the layout
    // must measure again.
    m_footerLayout->invalidate();
}

// Replaces the whole report content. It notes whether the privacy part is open, deletes the old
// widgets, then builds the overall card, the check list, the optional action button and the
// privacy statement from top to bottom.
void SetupTestResultsView::showReport(const SetupTestReport& report)
{
    m_shown = report;
    // The disclosure keeps its state across a new report of the same sheet.
    const bool privacyOpen = m_privacy && m_privacy->isExpanded();
    // Takes the old rows, dividers, button and disclosure with it. The disclosure's state
    // therefore has to be read before this line, and the lists of pointers have to be cleared
    // after it.
    delete m_reportContent;
    m_rows.clear();
    m_dividers.clear();
    m_reportContent = new QWidget(m_reportView);
    m_reportContent->setObjectName(QStringLiteral("setupTestReportColumn"));
    auto* column = new QVBoxLayout(m_reportContent);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    // The overall card.
    const SetupTestItem overall = report.overallItem();
    // The fill is the status colour at 8 percent opacity, so the card hints at the verdict while
    // the text on it stays readable.
    auto* card = new RoundedPanel(tint(overall.status).withOpacity(0.08f), std::nullopt, m_reportContent);
    card->setObjectName(QStringLiteral("overallCard"));
    m_overallCard = card;
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 16, 16, 16);
    cardRow->setSpacing(12);
    cardRow->addWidget(
        new SymbolView(symbol(overall.status), tint(overall.status), 22, 0, card), 0, Qt::AlignTop);
    auto* cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(4);
    auto* labelRow = new QHBoxLayout;
    labelRow->setSpacing(8);
    // The minimum width set below is the measured width rounded up plus 2: a label 40.3 wide gets
    // 43, so a lost fraction cannot force a line break.
    auto* statusLabel = textBlock(
        {VTTextLine::of(label(overall.status), headline())}, card, QStringLiteral("overallStatusLabel"));
    // One word or two, never wrapped.
    statusLabel->setMinimumWidth(
        int(std::ceil(QFontMetricsF(headline()).horizontalAdvance(label(overall.status)))) + 2);
    labelRow->addWidget(statusLabel, 0, Qt::AlignVCenter);
    auto* badge = new StatusBadge(label(overall.status), symbol(overall.status), tone(overall.status), card);
    badge->setObjectName(QStringLiteral("overallBadge"));
    labelRow->addWidget(badge, 0, Qt::AlignVCenter);
    labelRow->addStretch(1);
    cardTexts->addLayout(labelRow);
    cardTexts->addWidget(
        textBlock({VTTextLine::of(overall.detail, VTFont::textStyle(VTFont::TextStyle::callout),
                      VTPalette::secondaryText)},
            card, QStringLiteral("overallDetail")));
    cardRow->addLayout(cardTexts, 1);
    column->addWidget(card);

    // The check list: every item but the verdict.
    auto* list
        = new RoundedPanel(VTPalette::mutedFill.withOpacity(0.56f), VTPalette::hairline, m_reportContent);
    list->setObjectName(QStringLiteral("checkList"));
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(16, 0, 16, 0);
    rows->setSpacing(0);
    // Holds pointers into the report's own items, which is fine because they are used only during
    // this call. Collecting them first tells the loop below which row is the last.
    QList<const SetupTestItem*> shown;
    for (const auto& item : report.items) {
        if (item.kind != K::overallReadiness)
            shown << &item;
    }
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const SetupTestItem& item = *shown.at(i);
        auto* row = new QWidget(list);
        // The kind is part of the name, so a given check's row can be found whatever its position.
        row->setObjectName(QStringLiteral("checkRow.") + toRawValue(item.kind));
        // The leading colons pick the free function that names a check. Without them the class's
        // own title(), which takes an action, would hide it. Title, detail and status are joined
        // so that a screen reader can speak the row as one.
        row->setAccessibleName(::title(item.kind) + QStringLiteral(", ") + item.detail + QStringLiteral(", ")
            + label(item.status));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 12, 0, 12);
        rowLayout->setSpacing(12);
        rowLayout->addWidget(
            new SymbolView(symbol(item.kind), VTPalette::secondaryText, 13, 22, row), 0, Qt::AlignTop);
        // Title and detail are two lines of one text block; the block has the stretch, so it takes
        // the width that the symbol and badge leave.
        auto* texts = textBlock({VTTextLine::of(::title(item.kind),
                                     VTFont::textStyle(VTFont::TextStyle::callout, VTFont::Weight::semibold)),
                                    VTTextLine::of(item.detail, VTFont::textStyle(VTFont::TextStyle::caption),
                                        VTPalette::secondaryText)},
            row, QStringLiteral("checkTexts"));
        texts->setSpacing(4);
        rowLayout->addWidget(texts, 1, Qt::AlignTop);
        rowLayout->addSpacing(12);
        auto* rowBadge = new StatusBadge(label(item.status), symbol(item.status), tone(item.status), row);
        rowBadge->setObjectName(QStringLiteral("checkBadge"));
        rowLayout->addWidget(rowBadge, 0, Qt::AlignTop);
        rows->addWidget(row);
        m_rows << row;
        // Dividers stand only between rows: eight rows get seven, and a single row gets none.
        if (i + 1 < shown.size()) {
            auto* divider = new Divider(42, list);
            rows->addWidget(divider);
            m_dividers << divider;
        }
    }
    column->addWidget(list);

    // The recommended action, at its natural width.
    m_actionButton = nullptr;
    // Not every report recommends something. The pointer was reset just before, since the former
    // button was deleted with the old content, so it stays null when there is no action.
    if (report.recommendedAction) {
        const SetupTestAction action = *report.recommendedAction;
        m_actionButton = new VTButton(VTButton::Kind::primary, title(action), m_reportContent);
        m_actionButton->setObjectName(QStringLiteral("recommendedActionButton"));
        m_actionButton->setSystemImage(symbol(action));
        // The action is captured by value because the click comes long after this call, when the
        // report passed in may have been replaced.
        connect(m_actionButton, &QAbstractButton::clicked, this, [this, action] {
            if (m_perform)
                m_perform(action);
        });
        column->addWidget(m_actionButton, 0, Qt::AlignLeft);
    }

    // The privacy statement, collapsed when the sheet opens.
    auto* paragraph = new QLabel(privacyText);
    paragraph->setObjectName(QStringLiteral("privacyParagraph"));
    // Shown literally, so no character in the statement is read as markup.
    paragraph->setTextFormat(Qt::PlainText);
    paragraph->setWordWrap(true);
    paragraph->setTextInteractionFlags(Qt::TextSelectableByMouse);
    paragraph->setFont(VTFont::system(13));
    paragraph->setContentsMargins(0, 8, 0, 0);
    // A plain QLabel takes its colour from its own palette and knows nothing of the design
    // colours, so the colour has to be put there now and again after each change of appearance.
    const auto paint = [paragraph] {
        QPalette palette = paragraph->palette();
        palette.setColor(QPalette::WindowText, VTPalette::secondaryText.resolved());
        paragraph->setPalette(palette);
    };
    paint();
    // The label is the context of the connection, so Qt drops the connection when the label is
    // destroyed with an old report. Without it, a later change of appearance would run the lambda
    // on a deleted label.
    connect(&VTAppearance::instance(), &VTAppearance::changed, paragraph, paint);
    // Starts in the state noted at the top of this method: closed for the first report, and as the
    // user left it for a later one.
    m_privacy = new VTDisclosure(
        QStringLiteral("Privacy details"), std::nullopt, privacyOpen, paragraph, m_reportContent);
    m_privacy->setObjectName(QStringLiteral("privacyDetails"));
    column->addWidget(m_privacy);
    column->addStretch(1);
    // Deleting the former content also took it out of this column, so the column holds one content
    // widget at a time.
    m_reportColumn->addWidget(m_reportContent);
}
