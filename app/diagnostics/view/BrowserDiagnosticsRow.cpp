/*
 * Shows one browser's connection state as a header that folds a block of details open and shut.
 * present fills both parts from a status and can be called again at each change, folded or not,
 * while setExpanded decides whether the details are visible. The row performs no check or repair
 * itself: its buttons and menu emit signals, and a test result is shown once present receives one.
 * The header is a single button that paints its own chevron and focus ring around its child
 * widgets.
 */
#include "app/diagnostics/view/BrowserDiagnosticsRow.h"

#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/diagnostics/BrowserDiagnosticsTexts.h"
#include "app/diagnostics/RelativeTimeText.h"
#include "app/diagnostics/view/DiagnosticsViewParts.h"
#include "app/visuals/view/ActivityIconView.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace Texts = BrowserDiagnosticsTexts;

namespace {

// Groups the five row states into two tones. The final return answers a value outside the
// enumeration with a warning, so an unknown state is not shown as a success.
QuellmarchStatusTone badgeTone(BrowserDiagnosticRowState state)
{
    // A connection problem is a warning, not a danger: nothing is lost.
    switch (state) {
    case BrowserDiagnosticRowState::ready:
    case BrowserDiagnosticRowState::recording:
        return QuellmarchStatusTone::success;
    case BrowserDiagnosticRowState::setupRequired:
    case BrowserDiagnosticRowState::paused:
    case BrowserDiagnosticRowState::connectionProblem:
        return QuellmarchStatusTone::warning;
    }
    return QuellmarchStatusTone::warning;
}

class Divider final : public QWidget
{
public:
    explicit Divider(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    // The colour is resolved at each paint instead of being stored, so a repaint picks up whatever
    // the palette then gives.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), VTPalette::divider.resolved()); }
};

QFont caption()
{
    return VTFont::textStyle(VTFont::TextStyle::caption);
}

} // namespace

BrowserDiagnosticsRowHeader::BrowserDiagnosticsRowHeader(
    bridge::SupportedBrowser browser, ApplicationIconCache* icons, QWidget* parent)
    : QAbstractButton(parent)
    , m_browser(browser)
    , m_icon(new ActivityIconView(ActivitySourceType::application, bridge::bundleIdentifier(browser),
          std::nullopt, bridge::displayName(browser), 24, this, icons))
    , m_texts(new VTTextBlock(this))
    , m_badge(new StatusBadge(QString(), QString(), QuellmarchStatusTone::warning, this))
{
    setObjectName(QStringLiteral("browserRowHeader"));
    setCursor(Qt::PointingHandCursor);
    VTFocusRing::track(this);
    m_texts->setSpacing(2);
    auto* row = new QHBoxLayout(this);
    // The left margin reserves the strip in which paintEvent draws the chevron. The chevron is not
    // a widget, so the layout would otherwise put the icon over it.
    row->setContentsMargins(chevronWidth + 6, 4, 0, 4);
    row->setSpacing(10);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    row->addWidget(m_texts, 1, Qt::AlignVCenter);
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
}

void BrowserDiagnosticsRowHeader::setState(const QString& sentence, BrowserDiagnosticRowState state)
{
    m_texts->setLines({VTTextLine::of(bridge::displayName(m_browser), VTFont::body()),
        VTTextLine::of(sentence, caption(), VTPalette::secondaryText)});
    m_badge->setTitle(Texts::badgeText(state));
    m_badge->setSystemImage(Texts::badgeSymbol(state));
    m_badge->setTone(badgeTone(state));
    // The button sets no text of its own, so name, sentence and badge are joined for screen
    // readers. The name has to be rebuilt with each state, or it would announce the previous one.
    setAccessibleName(bridge::displayName(m_browser) + QStringLiteral(", ") + sentence + QStringLiteral(", ")
        + Texts::badgeText(state));
}

void BrowserDiagnosticsRowHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    // The chevron is drawn from m_expanded, so a repaint has to be requested.
    update();
}

void BrowserDiagnosticsRowHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, (height() - chevronWidth) / 2.0, chevronWidth, chevronWidth);
    // Moving the origin to the centre of the box makes the chevron turn in place; rotating about
    // the widget's corner would swing it out of its strip. When expanded, the 90 degrees turn it
    // from pointing right to pointing down.
    painter.translate(box.center());
    painter.rotate(m_expanded ? 90 : 0);
    painter.translate(-box.center());
    VTSymbol::paint(painter, box, QStringLiteral("chevron.right"), VTPalette::secondaryText.resolved(), 11,
        VTFont::Weight::semibold);
    // Without the reset, the focus ring would be rotated too while the row is expanded.
    painter.resetTransform();
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(painter, QRectF(rect()), 6);
}

// ---------------------------------------------------------------------------

BrowserDiagnosticsRow::BrowserDiagnosticsRow(
    bridge::SupportedBrowser browser, QWidget* parent, ApplicationIconCache* icons)
    : QWidget(parent)
    , m_browser(browser)
    , m_header(new BrowserDiagnosticsRowHeader(browser, icons, this))
    , m_content(new QWidget(this))
    , m_values(new LabelledValueList(m_content))
    , m_liveBlock(new QWidget(m_content))
    , m_liveValues(new LabelledValueList(m_liveBlock))
    , m_lastValid(new LabelledValueList(m_content))
    , m_issueLine(new VTTextBlock(m_content))
    , m_testResultLine(new VTTextBlock(m_content))
    , m_testConnection(new VTButton(VTButton::Kind::secondary, Texts::testConnectionTitle))
    , m_extensionsPage(new VTButton(VTButton::Kind::secondary, Texts::extensionsPageTitle))
    , m_nativeHost(new VTButton(VTButton::Kind::secondary, Texts::nativeHostTitle))
    , m_nativeHostMenu(new VTMenu(this))
    , m_controlsLayout(nullptr)
{
    setObjectName(QStringLiteral("browserRow:") + toRawValue(browser));
    m_testConnection->setObjectName(QStringLiteral("testConnectionButton"));
    m_extensionsPage->setObjectName(QStringLiteral("extensionsPageButton"));
    m_nativeHost->setObjectName(QStringLiteral("nativeHostButton"));
    m_nativeHost->setSystemImage(QStringLiteral("chevron.up.chevron.down"));
    m_issueLine->setObjectName(QStringLiteral("issueLine"));
    m_testResultLine->setObjectName(QStringLiteral("testResultLine"));
    m_liveBlock->setObjectName(QStringLiteral("liveBlock"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_content);

    auto* content = new QVBoxLayout(m_content);
    // Repeats the header's left margin, so the details line up with the browser icon.
    content->setContentsMargins(BrowserDiagnosticsRowHeader::chevronWidth + 6, 6, 0, 0);
    content->setSpacing(8);
    content->addWidget(m_values);

    auto* live = new QVBoxLayout(m_liveBlock);
    live->setContentsMargins(0, 0, 0, 0);
    live->setSpacing(8);
    live->addWidget(new Divider(m_liveBlock));
    auto* heading = new VTTextBlock(m_liveBlock);
    heading->setLines({VTTextLine::of(
        Texts::liveHeading, VTFont::textStyle(VTFont::TextStyle::caption, VTFont::Weight::semibold))});
    live->addWidget(heading);
    live->addWidget(m_liveValues);
    content->addWidget(m_liveBlock);
    content->addWidget(m_lastValid);
    content->addWidget(m_issueLine);
    content->addWidget(m_testResultLine);

    auto* controlsRow = new QWidget(m_content);
    m_controlsLayout = new InlineOrStackedLayout(controlsRow, 8);
    m_controlsLayout->addWidget(m_testConnection);
    m_controlsLayout->addWidget(m_extensionsPage);
    m_controlsLayout->addWidget(m_nativeHost);
    content->addWidget(controlsRow);

    auto* check = m_nativeHostMenu->addAction(Texts::checkRegistrationTitle);
    auto* repair = m_nativeHostMenu->addAction(Texts::repairRegistrationTitle);
    m_nativeHostMenu->addSeparator();
    auto* remove = m_nativeHostMenu->addAction(Texts::removeRegistrationTitle);
    remove->setObjectName(QStringLiteral("removeRegistrationAction"));
    VTMenu::markDestructive(remove);
    // Check is forwarded directly to the row's signal, while repair and remove go through lambdas
    // that add m_browser, since a menu action does not carry it.
    connect(check, &QAction::triggered, this, &BrowserDiagnosticsRow::checkRegistrationRequested);
    connect(repair, &QAction::triggered, this, [this] { emit repairRegistrationRequested(m_browser); });
    connect(remove, &QAction::triggered, this, [this] { emit removeRegistrationRequested(m_browser); });
    // The menu opens at the button's lower left corner. popup needs screen coordinates, hence the
    // mapping.
    connect(m_nativeHost, &QAbstractButton::clicked, this,
        [this] { m_nativeHostMenu->popup(m_nativeHost->mapToGlobal(QPoint(0, m_nativeHost->height()))); });
    connect(m_testConnection, &QAbstractButton::clicked, this,
        [this] { emit testConnectionRequested(m_browser); });
    connect(m_extensionsPage, &QAbstractButton::clicked, this,
        [this] { emit extensionsPageRequested(m_browser); });
    // Goes through setExpanded so that the flag, the chevron and the content change together.
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });

    // The details start hidden, and present can fill them in that state without showing them.
    m_content->setVisible(false);
}

void BrowserDiagnosticsRow::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_header->setExpanded(expanded);
    m_content->setVisible(expanded);
}

// Each optional part is shown or hidden on every call, so nothing from an earlier status stays on
// screen. Its contents are replaced only when there is a value, so a hidden part may keep its old
// ones. The folding state is left alone, and a refresh does not close an open row.
void BrowserDiagnosticsRow::present(const BrowserDiagnosticStatus& status,
    std::optional<BrowserConnectionTestResult> testResult, bool testing, Date now)
{
    m_header->setState(Texts::rowSentence(status), status.rowState());
    m_values->setValues(Texts::statusValues(status));

    m_liveBlock->setVisible(status.liveDiagnostic.has_value());
    if (status.liveDiagnostic)
        m_liveValues->setValues(Texts::liveValues(*status.liveDiagnostic));

    // The text is relative to the now passed in and does not age by itself; it moves on with the
    // next call.
    m_lastValid->setVisible(status.lastEvent.has_value());
    if (status.lastEvent)
        m_lastValid->setValues(
            {{Texts::lastValidEventLabel, RelativeTimeText::text(*status.lastEvent, now)}});

    m_issueLine->setVisible(status.issue.has_value());
    if (status.issue) {
        VTTextLine line
            = VTTextLine::of(bridge::message(*status.issue), caption(), DiagnosticsColors::orange);
        line.systemImage = Texts::issueSymbol;
        m_issueLine->setLines({line});
    }

    m_testResultLine->setVisible(testResult.has_value());
    if (testResult) {
        // Any result other than successful gets orange, so one added to the enumeration later is
        // not coloured as a success by default.
        const bool success = *testResult == BrowserConnectionTestResult::successful;
        VTTextLine line = VTTextLine::of(Texts::testResultText(*testResult),
            VTFont::textStyle(VTFont::TextStyle::caption, VTFont::Weight::semibold),
            success ? DiagnosticsColors::green : DiagnosticsColors::orange);
        line.systemImage = Texts::testResultSymbol(*testResult);
        m_testResultLine->setLines({line});
    }
    // A running test disables the button against a second start, but a result passed in the same
    // call is still shown.
    m_testConnection->setEnabled(!testing);
}
