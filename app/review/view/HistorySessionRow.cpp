/*
 * Lays out and paints one history session as a single wide row or as two stacked lines, by hand
 * except for a badge and a link, which are child widgets. layoutGeometry() is the one source of
 * positions: placeChildren() puts the two children by it, paintEvent() draws by it and the tooltip
 * tests against it. setContent() stores the values and places the children, while setPieces()
 * brings the timeline separately. New content or a new size must go through placeChildren() before
 * the next paint, because painting reads back where the badge sits.
 */
#include "app/review/view/HistorySessionRow.h"

#include "app/design/controls/StatusBadge.h"
#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTText.h"
#include "app/design/rows/HoverableRowModifier.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"
#include "app/design/tokens/VTSymbol.h"
#include "app/visuals/view/AttentionTimelineView.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

// Rounded up to whole pixels, since a box cut down to the integer part would be too short for the
// line: a height of 16.2 gives 17.
int lineHeight(const QFont& font)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).height()));
}

// The 2 is the gap between subject and goal. layoutGeometry() uses the same 2 to place goalLine,
// so the two change together.
int titleBlockHeight()
{
    return lineHeight(VTFont::bodyMedium()) + 2 + lineHeight(VTFont::caption());
}

// Counts the low-coverage line even for a session without one, so that a row's height depends on
// the fonts and the arrangement but not on its content.
int scoreColumnHeight()
{
    return lineHeight(VTFont::metricSecondary()) + 1 + lineHeight(VTFont::footnote());
}

int contentHeight()
{
    return std::max(titleBlockHeight(), scoreColumnHeight());
}

int textWidth(const QString& text, const QFont& font)
{
    return static_cast<int>(std::ceil(QFontMetricsF(font).horizontalAdvance(text)));
}

// Draws one line of text, centred vertically in its box. A box without width or an empty text
// draws nothing, so callers can pass the zero-width rectangles that layoutGeometry() gives in a
// narrow row.
void drawLine(QPainter& painter, const QRect& box, const QString& text, const QFont& font,
    const QColor& color, Qt::Alignment alignment = Qt::AlignLeft, qreal minimumScale = 1.0)
{
    if (box.width() <= 0 || text.isEmpty())
        return;
    VTText::Style style;
    style.font = font;
    style.maxLines = 1;
    style.minimumScale = minimumScale;
    const VTText::Layout laid = VTText::layout(text, style, box.width());
    const QPointF topLeft(box.left(), box.top() + (box.height() - laid.height) / 2.0);
    VTText::draw(painter, topLeft, box.width(), laid, color, alignment);
}

QuellmarchStatusTone tone(HistoryRowValues::BadgeTone tone)
{
    return tone == HistoryRowValues::BadgeTone::success ? QuellmarchStatusTone::success
                                                        : QuellmarchStatusTone::warning;
}

} // namespace

// Both children start hidden and belong to this row as their Qt parent. The badge stays empty
// until setContent() fills it; the link waits for showsReceiptLink().
HistorySessionRow::HistorySessionRow(QWidget* parent)
    : VTWidget(parent)
    , m_badge(new StatusBadge(QString(), QString(), QuellmarchStatusTone::warning, this))
    , m_receipt(new VTButton(VTButton::Kind::link, QStringLiteral("Create Receipt"), this))
{
    setObjectName(QStringLiteral("history.row"));
    setMouseTracking(true);
    m_badge->setObjectName(QStringLiteral("history.row.badge"));
    m_badge->hide();
    m_receipt->setObjectName(QStringLiteral("history.row.receipt"));
    m_receipt->setTint(VTPalette::amber);
    // Shown only under the pointer; the keyboard reaches the same action
    // through the row's menu.
    m_receipt->setFocusPolicy(Qt::NoFocus);
    m_receipt->hide();
    connect(m_receipt, &QAbstractButton::clicked, this, &HistorySessionRow::receiptRequested);
    // setContent() and setPointerInside() use m_hover without a null check, so it has to be set
    // before the constructor ends.
    m_hover = HoverableRowModifier::apply(this, false);
}

HistorySessionRow::~HistorySessionRow() = default;

int HistorySessionRow::trailingColumnWidth()
{
    // Measured on the first call and kept, so the columns of different rows line up. The sample
    // text stands for a long date, and the 4 adds some slack.
    static const int width = std::max(
        trailingWidth, textWidth(QStringLiteral("Sep 30, 2026 at 12:59 PM"), VTFont::caption()) + 4);
    return width;
}

// With the trailing column at its 132 points the sum is 744, or 776 while selecting, where the
// indicator adds 22 + 10. The terms follow the columns that layoutGeometry() places, so a new
// column must be added in both.
int HistorySessionRow::wideWidthNeeded(bool isSelecting)
{
    const int indicator = isSelecting ? indicatorSize + spacing : 0;
    return 2 * horizontalInset + indicator + titleWidth + spacing + timelineMinimum + spacing + scoreWidth
        + spacing + durationWidth + spacing + trailingColumnWidth() + spacing + chevronWidth;
}

// Selection can change the arrangement without a resize: with a 132-point trailing column, a row
// 750 wide is wide at first (744 needed) and compact once selecting starts (776 needed).
HistorySessionRow::Arrangement HistorySessionRow::arrangementFor(int width, bool isSelecting)
{
    // Past 720 points the wide row still needs room for every column: a
    // timeline squeezed below its minimum would cut "No timeline" short.
    return width >= std::max(wideMinimum, wideWidthNeeded(isSelecting)) ? Arrangement::wide
                                                                        : Arrangement::compact;
}

// Mirrors the vertical steps of layoutGeometry(): the compact form adds a gap of 6 and a second
// line at least 14 high. With a content height of 36 and a caption line of 15, wide gives 36 + 22
// = 58 and compact 36 + 6 + 15 + 22 = 79.
int HistorySessionRow::heightFor(Arrangement arrangement)
{
    const int content = arrangement == Arrangement::wide
        ? contentHeight()
        : contentHeight() + 6 + std::max(14, lineHeight(VTFont::caption()));
    return content + 2 * verticalInset;
}

void HistorySessionRow::setContent(Content content)
{
    m_content = std::move(content);
    const auto& v = m_content.values;
    // Title and tone are set before placeChildren() runs, as that asks the badge for its
    // sizeHint(). Without a title the badge is hidden and keeps its former text.
    if (v.badgeTitle) {
        m_badge->setTitle(*v.badgeTitle);
        m_badge->setTone(tone(v.badgeTone));
    }
    m_badge->setVisible(v.badgeTitle.has_value());
    m_hover->setSelected(m_content.isSelected);
    setAccessibleName(v.accessibilityLabel);
    placeChildren();
    update();
}

// A repaint is enough here, because the timeline's slot doesn't depend on the pieces.
void HistorySessionRow::setPieces(std::optional<std::vector<TimelinePiece>> pieces)
{
    m_pieces = std::move(pieces);
    update();
}

bool HistorySessionRow::showsReceiptLink() const
{
    return arrangement() == Arrangement::wide && m_hovering && !m_content.isSelecting
        && m_content.hasReceiptAction;
}

// Computes the rectangles afresh on each call from the width, the content and the fonts; nothing
// is cached that could go stale. Outside selection mode the indicator stays a null rectangle and
// the title starts at the inset.
HistorySessionRow::Geometry HistorySessionRow::layoutGeometry() const
{
    Geometry g;
    const int left = horizontalInset;
    const int right = width() - horizontalInset;
    const int top = verticalInset;
    const int content = contentHeight();
    const int titleLine = lineHeight(VTFont::bodyMedium());
    const int goalLine = lineHeight(VTFont::caption());
    const int blockTop = top + (content - titleBlockHeight()) / 2;
    int x = left;
    if (m_content.isSelecting) {
        g.indicator = QRect(x, top + (content - indicatorSize) / 2, indicatorSize, indicatorSize);
        x += indicatorSize + spacing;
    }
    if (arrangement() == Arrangement::wide) {
        // Columns are placed from the right edge inwards, and the timeline gets what is left. With
        // a 132-point trailing column, a row 900 wide has the chevron at 874, trailing at 732,
        // duration at 650 and score at 568; the timeline starts at 282 and is 568 - 10 - 282 = 276
        // wide.
        g.chevron = QRect(right - chevronWidth, top, chevronWidth, content);
        g.trailing
            = QRect(g.chevron.left() - spacing - trailingColumnWidth(), top, trailingColumnWidth(), content);
        g.duration = QRect(g.trailing.left() - spacing - durationWidth, top, durationWidth, content);
        g.score = QRect(g.duration.left() - spacing - scoreWidth, top, scoreWidth, content);
        g.titleLine = QRect(x, blockTop, titleWidth, titleLine);
        g.goalLine = QRect(x, blockTop + titleLine + 2, titleWidth, goalLine);
        const int timelineLeft = x + titleWidth + spacing;
        g.timeline = QRect(
            timelineLeft, top + (content - 14) / 2, std::max(0, g.score.left() - spacing - timelineLeft), 14);
        return g;
    }
    // Compact: title block, score, duration and chevron; below them the
    // timeline and the start text.
    const QString& score = m_content.values.scoreText;
    // Compact columns are as wide as their own text, so the title gets the rest and shrinks to 0
    // rather than going negative.
    const int scoreW = std::max(textWidth(score, VTFont::metricSecondary()),
        m_content.values.lowCoverageText ? textWidth(*m_content.values.lowCoverageText, VTFont::footnote())
                                         : 0);
    const int durationW = textWidth(m_content.values.durationText, VTFont::metricSecondary());
    g.chevron = QRect(right - chevronWidth, top, chevronWidth, content);
    g.duration = QRect(g.chevron.left() - spacing - durationW, top, durationW, content);
    g.score = QRect(g.duration.left() - spacing - scoreW, top, scoreW, content);
    const int titleW = std::max(0, g.score.left() - spacing - x);
    g.titleLine = QRect(x, blockTop, titleW, titleLine);
    g.goalLine = QRect(x, blockTop + titleLine + 2, titleW, goalLine);
    const int secondTop = top + content + 6;
    const int secondHeight = std::max(14, goalLine);
    // The start text gives way before the timeline goes below its minimum.
    const int startW = std::min({textWidth(m_content.values.startText, VTFont::caption()), (right - left) / 2,
        std::max(0, right - left - spacing - timelineMinimum)});
    // In a row 250 wide, 226 remain between the insets: half is 113, but 226 - 10 - 120 allows 96,
    // so a long start text gets 96 and the timeline exactly 120.
    g.trailing = QRect(right - startW, secondTop, startW, secondHeight);
    g.timeline = QRect(
        left, secondTop + (secondHeight - 14) / 2, std::max(0, g.trailing.left() - spacing - left), 14);
    return g;
}

// Sets the badge and the link by the current geometry. It must run after each change that moves
// them, which is why both setContent() and resizeEvent() call it.
void HistorySessionRow::placeChildren()
{
    const Geometry g = layoutGeometry();
    const auto& v = m_content.values;
    // The badge follows the subject on the title line.
    int x = g.titleLine.left();
    // The same offset as paintEvent() gives the warning symbol; if they differ, the badge drifts
    // from the subject.
    if (v.isInterrupted)
        x += lineHeight(VTFont::footnote()) + 6;
    const QSize badge = m_badge->sizeHint();
    const int noteW = v.showsMethodNote ? textWidth(historyText::methodNote, VTFont::footnote()) + 12 + 6 : 0;
    // The subject gives way first: badge and method note keep their width and it takes what
    // remains. The + 1 is there because QRect::right() is left + width - 1.
    const int subjectRoom
        = std::max(0, g.titleLine.right() + 1 - x - (v.badgeTitle ? badge.width() + 6 : 0) - noteW);
    const int subjectW = std::min(textWidth(v.title, VTFont::bodyMedium()), subjectRoom);
    m_badge->setGeometry(x + subjectW + 6, g.titleLine.top() + (g.titleLine.height() - badge.height()) / 2,
        badge.width(), badge.height());
    const QSize link = m_receipt->sizeHint();
    m_receipt->setGeometry(g.trailing.right() + 1 - std::min(link.width(), g.trailing.width()),
        g.trailing.top() + (g.trailing.height() - link.height()) / 2,
        std::min(link.width(), g.trailing.width()), link.height());
    m_receipt->setVisible(showsReceiptLink());
}

void HistorySessionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry g = layoutGeometry();
    const auto& v = m_content.values;
    const QColor primary = VTPalette::primaryText.resolved();
    const QColor secondary = VTPalette::secondaryText.resolved();
    const QColor tertiary = VTPalette::tertiaryText.resolved();

    if (m_content.isSelecting) {
        if (m_content.isSelected)
            VTSymbol::paint(painter, g.indicator, QStringLiteral("checkmark.circle.fill"),
                VTPalette::amber.resolved(), 17);
        else
            VTSymbol::paint(painter, g.indicator, QStringLiteral("circle"), secondary, 17);
    }

    // Title line: warning symbol, subject, (badge), method note.
    int x = g.titleLine.left();
    if (v.isInterrupted) {
        const int size = lineHeight(VTFont::footnote());
        VTSymbol::paint(painter, QRect(x, g.titleLine.top(), size, g.titleLine.height()),
            QStringLiteral("exclamationmark.circle.fill"), VTPalette::gold.resolved(), 11);
        x += size + 6;
    }
    // With a badge, the subject ends where placeChildren() left it: a subject 100 wide starting at
    // 12 puts the badge at 118, and 118 - 6 = 112 is its right end again. Without one, 18 is the
    // note's padding of 12 plus its gap of 6.
    const int subjectRight = v.badgeTitle.has_value() ? m_badge->geometry().left() - 6
                                                      : g.titleLine.right() + 1
            - (v.showsMethodNote ? textWidth(historyText::methodNote, VTFont::footnote()) + 18 : 0);
    const int subjectW = std::min(textWidth(v.title, VTFont::bodyMedium()), std::max(0, subjectRight - x));
    drawLine(painter, QRect(x, g.titleLine.top(), std::max(0, subjectRight - x), g.titleLine.height()),
        v.title, VTFont::bodyMedium(), primary);
    if (v.showsMethodNote) {
        const int noteLeft = (v.badgeTitle.has_value() ? m_badge->geometry().right() + 1 : x + subjectW) + 6;
        const int noteW = textWidth(historyText::methodNote, VTFont::footnote()) + 12;
        const int noteH = lineHeight(VTFont::footnote()) + 4;
        // The capsule is narrowed to the room left on the title line, down to no width at all.
        const QRect note(noteLeft, g.titleLine.top() + (g.titleLine.height() - noteH) / 2,
            std::min(noteW, std::max(0, g.titleLine.right() + 1 - noteLeft)), noteH);
        QPainterPath capsule;
        capsule.addRoundedRect(note, noteH / 2.0, noteH / 2.0);
        painter.fillPath(capsule, VTPalette::mutedFill.resolved());
        drawLine(painter, note.adjusted(6, 0, -6, 0), historyText::methodNote, VTFont::footnote(), secondary);
    }
    drawLine(painter, g.goalLine, v.goalLine, VTFont::caption(), secondary);

    // Timeline slot, content at its trailing edge.
    if (showsNoTimeline()) {
        drawLine(
            painter, g.timeline, QStringLiteral("No timeline"), VTFont::footnote(), tertiary, Qt::AlignRight);
    } else if (g.timeline.width() > 0) {
        // A slot wider than 260 keeps the track at 260 against its right edge: a slot of 276
        // leaves 16 free on the left.
        const int w = std::min(timelineMaximum, g.timeline.width());
        const QRectF track(g.timeline.right() + 1 - w,
            g.timeline.top() + (g.timeline.height() - trackHeight) / 2.0, w, trackHeight);
        AttentionTimelineView::TrackDrawing drawing;
        drawing.size = track.size();
        drawing.trackHeight = trackHeight;
        // This branch runs only when m_pieces holds a value, since showsNoTimeline() tests just
        // that. The pointer is used within this paint, so nothing is copied.
        drawing.pieces = &*m_pieces;
        drawing.direction = layoutDirection();
        drawing.scheme = VTAppearance::instance().effectiveScheme();
        drawing.increasedContrast = VTAppearance::instance().increasedContrast();
        // Saved and restored so that the shift and the reduced opacity don't reach the score and
        // texts drawn next.
        painter.save();
        painter.translate(track.topLeft());
        painter.setOpacity(timelineOpacity);
        AttentionTimelineView::paintTrack(painter, drawing);
        painter.restore();
    }

    // Score column.
    const QColor scoreColor = v.lowCoverage ? secondary : primary;
    const int scoreLine = lineHeight(VTFont::metricSecondary());
    const int lowLine = lineHeight(VTFont::footnote());
    // Centres one line or two: without the coverage text the score stands alone in the middle of
    // the column.
    const int scoreTop
        = g.score.top() + (g.score.height() - (v.lowCoverageText ? scoreLine + 1 + lowLine : scoreLine)) / 2;
    drawLine(painter, QRect(g.score.left(), scoreTop, g.score.width(), scoreLine), v.scoreText,
        VTFont::metricSecondary(), scoreColor, Qt::AlignRight);
    if (v.lowCoverageText) {
        drawLine(painter, QRect(g.score.left(), scoreTop + scoreLine + 1, g.score.width(), lowLine),
            *v.lowCoverageText, VTFont::footnote(), scoreColor, Qt::AlignRight);
    }
    drawLine(painter, g.duration, v.durationText, VTFont::metricSecondary(), primary, Qt::AlignRight);
    if (showsStartText()) {
        drawLine(painter, g.trailing, v.startText, VTFont::caption(), secondary, Qt::AlignRight, 0.85);
    }
    if (m_content.showsChevron) {
        VTSymbol::paint(
            painter, g.chevron, QStringLiteral("chevron.right"), tertiary, 12, VTFont::Weight::semibold);
    }
    // Painted last, so that the ring lies over the row's own drawing.
    if (m_focusRing)
        VTFocusRing::paint(painter, QRectF(rect()), HoverableRowModifier::cornerRadius);
}

void HistorySessionRow::setShowsFocusRing(bool shows)
{
    if (m_focusRing == shows)
        return;
    m_focusRing = shows;
    update();
}

bool HistorySessionRow::event(QEvent* event)
{
    // The score column explains on what the score rests.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (layoutGeometry().score.contains(help->pos()))
            QToolTip::showText(help->globalPos(), m_content.values.scoreTooltip, this);
        else
            QToolTip::hideText();
        // Reported as handled in both cases, so the base class shows no tooltip of its own
        // elsewhere on the row.
        return true;
    }
    return VTWidget::event(event);
}

void HistorySessionRow::resizeEvent(QResizeEvent* event)
{
    VTWidget::resizeEvent(event);
    placeChildren();
}

// The link was already positioned by placeChildren(), so a hover change only toggles it and
// repaints the start text it replaces.
void HistorySessionRow::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    m_receipt->setVisible(showsReceiptLink());
    update();
}

// Unlike the enter and leave handlers, which set the row's own flag alone, this also tells the
// hover modifier.
void HistorySessionRow::setPointerInside(bool inside)
{
    setHovering(inside);
    m_hover->setHovered(inside);
}

void HistorySessionRow::enterEvent(QEnterEvent* event)
{
    VTWidget::enterEvent(event);
    setHovering(true);
}

void HistorySessionRow::leaveEvent(QEvent* event)
{
    VTWidget::leaveEvent(event);
    setHovering(false);
}

void HistorySessionRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    VTWidget::mousePressEvent(event);
}

// Counts as a click only if the press began here and the release falls inside the row, so dragging
// off cancels it. m_pressed is cleared before the signal goes out.
void HistorySessionRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pressed) {
        m_pressed = false;
        if (rect().contains(event->position().toPoint()))
            emit clicked();
        event->accept();
        return;
    }
    VTWidget::mouseReleaseEvent(event);
}

void HistorySessionRow::contextMenuEvent(QContextMenuEvent* event)
{
    emit contextMenuRequested(event->globalPos());
    event->accept();
}
