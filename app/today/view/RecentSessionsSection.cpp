/*
 * Builds the list of recent sessions: a heading with a history link above a card of rows parted by
 * thin lines. The caller makes the rows first and hands them to the section, which only arranges
 * them. A row draws its texts from ready-made values and reads the session itself just for its
 * timeline and its keyboard place. What a click, key or menu entry leads to is left to callbacks
 * given at construction, and an unset one is skipped.
 */
#include "app/today/view/RecentSessionsSection.h"

#include "app/design/containers/VTScrollReveal.h"
#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTMenu.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/model/StudySession.h"
#include "app/today/view/TodayRoundedBox.h"
#include "app/visuals/AttentionTimelineInput.h"
#include "app/visuals/view/AttentionTimelineView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The card's inset from its edges to the rows' texts: half of it lies
// inside each row, where the row's focus ring goes.
constexpr int cardInset = 16;
// Shared by the row margins, the divider's ends and the card's margins; changing it moves all
// three together, so the texts stay at cardInset.
constexpr int rowInset = 8;

// One pixel high and as wide as a row, but painted short by rowInset at both ends so that it lines
// up with the rows' texts. The colour is resolved at each paint.
class DividerLine final : public QWidget
{
public:
    DividerLine() { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect().adjusted(rowInset, 0, -rowInset, 0), VTPalette::divider.resolved());
    }
};

VTTextLine line(const QString& text, const QFont& font, VTColor color, int maxLines = 1)
{
    VTTextLine l = VTTextLine::of(text, font, color);
    l.style.maxLines = maxLines;
    return l;
}

QFont titleFont()
{
    QFont font = VTFont::body();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

// The session may be null: the row then has no keyboard place and no timeline, and everything else
// comes from the values. The body has to test m_session, since the parameter has been moved from
// by then.
RecentSessionRow::RecentSessionRow(const RecentSessionRowValues& values,
    std::shared_ptr<StudySession> session, Actions actions, const StudyCalendar& calendar, QWidget* parent)
    : QWidget(parent)
    , m_values(values)
    , m_session(std::move(session))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("today.recentRow"));
    // The keyboard comes back to the row of its session once that is
    // restored after a deletion.
    if (m_session)
        setProperty(vtKeyboardPlaceProperty, m_session->id().toString());
    setFocusPolicy(Qt::TabFocus);
    // Goes with the isVisible() check in paintEvent, which draws the ring.
    VTFocusRing::track(this);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(m_values.accessibilityLabel);
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(rowInset, 11, rowInset, 11);
    row->setSpacing(16);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* title = new VTTextBlock;
    title->setObjectName(QStringLiteral("today.recentRow.title"));
    title->setLines({line(m_values.title, titleFont(), VTPalette::primaryText)});
    titleRow->addWidget(title);
    // The badge follows the title, as in History's rows; the title gives way
    // when the line is short of room.
    if (m_values.isInterrupted) {
        auto* badge
            = new StatusBadge(QStringLiteral("Interrupted"), QString(), QuellmarchStatusTone::warning);
        badge->setObjectName(QStringLiteral("today.recentRow.interrupted"));
        titleRow->addWidget(badge);
    }
    // Takes up the spare width, so the badge stays next to the title instead of drifting to the
    // right.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* detail = new VTTextBlock;
    detail->setObjectName(QStringLiteral("today.recentRow.detail"));
    detail->setLines({line(m_values.detail, VTFont::caption(), VTPalette::secondaryText)});
    texts->addWidget(detail);
    // The texts alone stretch. The parts to their right keep fixed widths, so totals and scores
    // line up from row to row, even where a row has no timeline.
    row->addLayout(texts, 1);
    row->addSpacing(10);

    if (m_session) {
        auto* timeline = new AttentionTimelineView(
            AttentionTimelineInput::of(*m_session), AttentionTimelineOptions::todayRow());
        timeline->setObjectName(QStringLiteral("today.recentRow.timeline"));
        timeline->setTimeZone(calendar.timeZone());
        timeline->setFixedWidth(130);
        // Lets clicks and hovering over the timeline reach the row, which opens the session there
        // as it does elsewhere.
        timeline->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(timeline, 0, Qt::AlignVCenter);
    }

    auto* total = new VTTextBlock;
    total->setObjectName(QStringLiteral("today.recentRow.total"));
    total->setLines({line(m_values.totalText, VTFont::metricSecondary(), VTPalette::primaryText)});
    total->setAlignment(Qt::AlignRight);
    total->setFixedWidth(62);
    row->addWidget(total);

    auto* score = new VTTextBlock;
    score->setObjectName(QStringLiteral("today.recentRow.score"));
    // Low coverage dims the score, and the extra line below it, when there is one, uses the same
    // colour.
    const VTColor scoreColor = m_values.lowCoverage ? VTPalette::secondaryText : VTPalette::primaryText;
    QList<VTTextLine> scoreLines {line(m_values.scoreText, VTFont::metricSecondary(), scoreColor)};
    if (m_values.lowCoverageText)
        scoreLines << line(*m_values.lowCoverageText, VTFont::footnote(), scoreColor);
    score->setLines(scoreLines);
    score->setSpacing(1);
    score->setAlignment(Qt::AlignRight);
    score->setFixedWidth(72);
    score->setToolTip(m_values.tooltip);
    row->addWidget(score);

    auto* chevron = new QLabel;
    QFont chevronFont = VTFont::body();
    chevronFont.setPointSizeF(10);
    chevron->setPixmap(VTSymbol::icon(QStringLiteral("chevron.right"), VTPalette::tertiaryText.resolved(), 10)
                           .pixmap(10, 10));
    row->addWidget(chevron);
    vtFollowAppearance(this);
}

namespace {

QIcon menuIcon(const char* symbol)
{
    return VTSymbol::icon(QString::fromLatin1(symbol), VTPalette::primaryText.resolved());
}

} // namespace

// Builds a new menu at each call, so the icon colours and the receipt entry's enabled state are
// those of that moment. The menu is a child of the row and lives as long as the row unless the
// caller arranges otherwise, as contextMenuEvent does.
QMenu* RecentSessionRow::makeContextMenu()
{
    auto* menu = new VTMenu(this);
    menu->setObjectName(QStringLiteral("today.recentRow.menu"));
    QAction* open = menu->addAction(menuIcon("chart.bar.xaxis"), QStringLiteral("Open Session Review"));
    connect(open, &QAction::triggered, this, [this] {
        if (m_actions.open)
            m_actions.open();
    });
    QAction* receipt = menu->addAction(menuIcon("receipt"), QStringLiteral("Create Receipt"));
    receipt->setEnabled(m_actions.canCreateReceipt);
    connect(receipt, &QAction::triggered, this, [this] {
        if (m_actions.createReceipt)
            m_actions.createReceipt();
    });
    QAction* remove = menu->addAction(menuIcon("trash"), QStringLiteral("Delete Session"));
    VTMenu::markDestructive(remove);
    // The row only passes the request on; it removes neither the session nor itself.
    connect(remove, &QAction::triggered, this, [this] {
        if (m_actions.requestDeletion)
            m_actions.requestDeletion();
    });
    return menu;
}

void RecentSessionRow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // The release has to fall inside the row, so dragging off it before letting go cancels the
    // click. Other buttons never open the session.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_actions.open)
        m_actions.open();
}

void RecentSessionRow::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the keypad's key. Without an open callback these keys go to the base class like
    // any other, which leaves them for the parent widget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && m_actions.open) {
        m_actions.open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RecentSessionRow::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu();
    // popup() returns while the menu is still showing, so the menu can't be deleted here. Without
    // this attribute, each right click would leave another menu behind until the row is destroyed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void RecentSessionRow::enterEvent(QEnterEvent* event)
{
    // paintEvent reads this flag, so each change needs the repaint requested next.
    m_hovered = true;
    QWidget::update();
    QWidget::enterEvent(event);
}

void RecentSessionRow::leaveEvent(QEvent* event)
{
    m_hovered = false;
    QWidget::update();
    QWidget::leaveEvent(event);
}

void RecentSessionRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The hover fill goes down first so that it can't cover the focus ring. The ring is drawn
    // inside the row's edges: in a row of 400 by 60 it gets 398 by 56.
    if (m_hovered)
        p.fillRect(rect(), VTPalette::hoverFill.resolved());
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(p, QRectF(rect()).adjusted(1, 2, -1, -2), focusRingRadius);
}

// Adding the rows to the card's layout makes them children of the card, which then owns them, so
// the caller must not delete them afterwards while the card still holds them. The pointers must
// not be null. An empty list leaves a card without rows.
RecentSessionsSection::RecentSessionsSection(
    const std::vector<RecentSessionRow*>& rows, std::function<void()> onViewHistory, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("today.recent"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* eyebrow = new VTTextBlock;
    VTTextLine eyebrowLine
        = VTTextLine::of(QStringLiteral("RECENT"), VTFont::eyebrow(), VTPalette::secondaryText);
    eyebrowLine.style.tracking = 0.6;
    eyebrow->setLines({eyebrowLine});
    // On the link's line, which keeps room round its label for the focus ring.
    header->addWidget(eyebrow, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* all = new VTButton(VTButton::Kind::link, QStringLiteral("All history"));
    all->setObjectName(QStringLiteral("today.allHistory"));
    all->setTint(VTPalette::amber);
    // The callback is captured by copy because the link outlives this constructor's parameter.
    connect(all, &QAbstractButton::clicked, this, [onViewHistory] {
        if (onViewHistory)
            onViewHistory();
    });
    header->addWidget(all);
    column->addLayout(header);

    auto* card = new TodayRoundedBox(12, VTPalette::cardBackground, VTPalette::hairline);
    card->setObjectName(QStringLiteral("today.recentCard"));
    auto* cardLayout = new QVBoxLayout(card);
    // The card gives 16 - 8 = 8 and each row adds its own 8, which puts the texts 16 from the edge
    // while hover fill and ring reach further out.
    cardLayout->setContentsMargins(cardInset - rowInset, 0, cardInset - rowInset, 0);
    cardLayout->setSpacing(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Lines go only between rows: three rows get two, a single row none.
        if (i > 0)
            cardLayout->addWidget(new DividerLine);
        cardLayout->addWidget(rows[i]);
    }
    column->addWidget(card);
}
