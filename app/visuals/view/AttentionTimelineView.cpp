/*
 * Draws a strip of coloured time pieces with three times and a legend below, and lets pieces be
 * hovered, selected and read by assistive technologies. New input goes through recompute, which
 * derives the pieces, raises a generation number and refreshes the child widgets. The track turns
 * mouse and keyboard events into calls on the view; the view holds hover and selection, asks the
 * track to repaint and supplies the snapshot it draws from. Painting, hit tests, tooltips and
 * accessibility share pieceRect, so they agree on where a piece lies.
 */
#include "app/visuals/view/AttentionTimelineView.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTStateChip.h"
#include "app/design/controls/VTTextBlock.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTLook.h"
#include "app/format/TimeStyle.h"
#include "app/visuals/AttentionTimeline.h"

#include <QAbstractScrollArea>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCursor>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace {

// Used both for the fixed height of the label row and for painting it, so the two agree. Digits of
// equal width keep a label from shifting as its time changes.
QFont timeLabelFont()
{
    VTFont::Spec spec = VTFont::spec(VTFont::Token::footnote);
    spec.monospacedDigits = true;
    return VTFont::system(spec);
}

// Tooltips take rich text when a text looks like it; an application name
// such as "<b>Notes</b>" must show as typed.
QString plainToolTip(const QString& text)
{
    // The paragraph makes the text rich in every case, so escaping it is right for every name;
    // "pre" keeps its line breaks and stops wrapping.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

// The track: the rounded background, the pieces and the border, with the
// pointer handling of selectable pieces. Where pieces can be selected the
// track is one stop of the keyboard: Left and Right move a ring from piece
// to piece, Space or Return selects the piece in the ring (or clears it when
// it is the selected one).
class AttentionTimelineTrack : public QWidget
{
public:
    explicit AttentionTimelineTrack(AttentionTimelineView* view)
        : QWidget(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("attentionTimelineTrack"));
        // Without tracking, move events come only while a button is held, and hovering would go
        // unnoticed.
        setMouseTracking(true);
        setFixedHeight(static_cast<int>(std::ceil(view->options().trackHeight)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        vtFollowAppearance(this);
        VTFocusRing::track(this);
        // The view's piece list is still empty while its constructor builds the track, so this
        // gives no focus yet; piecesChanged sets the policy again once recompute has filled the
        // list.
        updateFocusPolicy();
    }

    QSize sizeHint() const override { return {240, height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

    // Reports the ring as the cursor's place. A QScrollArea asks for this rectangle when it brings
    // a focused widget into view, so it can scroll to the piece in the ring and not just to the
    // track.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImCursorRectangle) {
            if (const int piece = keyPiece(); piece >= 0)
                return ringRect(piece).toAlignedRect();
        }
        return QWidget::inputMethodQuery(query);
    }

    // The piece the pointer is over, as far as hover goes: a selectable one.
    void pointerMoved(const QPointF& point)
    {
        const int index = m_view->pieceAt(point);
        std::optional<QString> over;
        if (index >= 0 && m_view->isSelectable(m_view->m_pieces[index]))
            over = m_view->m_pieces[index].id;
        // Moves within one piece end here, and so do moves across gaps and unselectable pieces
        // while nothing is lit. The hover animation starts only on a real change.
        if (over == m_pointerPiece)
            return;
        // Entering the new piece before leaving the old one: the hover moves
        // straight from one to the other instead of passing through none.
        const std::optional<QString> left = m_pointerPiece;
        m_pointerPiece = over;
        if (over)
            m_view->updateHover(true, m_view->m_pieces[index]);
        // After a move from A to B the view already has B as its hover, so leaving A changes
        // nothing there. Only a move to no piece lets this call clear the hover.
        if (left)
            exitPiece(*left);
    }

    // The page scrolled under a pointer that stayed where it was (the
    // wheel, a key, a scroll bar): what is lit follows the pointer, which
    // Qt reports only once it moves again.
    void pointerStayed()
    {
        if (!isVisible())
            return;
        const QPoint global = QCursor::pos(screen());
        const QPoint local = mapFromGlobal(global);
        // The rectangle alone is not enough: a track scrolled out of its viewport or covered by
        // another widget still has its full rectangle, so the topmost widget at the pointer has to
        // be this one.
        if (rect().contains(local) && QApplication::widgetAt(global) == this)
            pointerMoved(local);
        else
            leave();
    }

    void leave()
    {
        if (!m_pointerPiece)
            return;
        const QString left = *m_pointerPiece;
        m_pointerPiece.reset();
        exitPiece(left);
    }

    void piecesChanged()
    {
        // The index belongs to the old list and could now name another piece, so a press under way
        // is given up and its release selects nothing.
        m_pressedPiece = -1;
        updateFocusPolicy();
        // A running session's pieces change every second, mostly by less
        // than a pixel at this width: the track is drawn again once an edge
        // has moved by one, or a piece came, went or changed its class.
        if (m_painted && looksAlike(*m_painted, currentLook()))
            return;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        Q_ASSERT(QThread::currentThread() == thread());
        QPainter painter(this);
        AttentionTimelineView::paintTrack(painter, m_view->trackDrawing());
        // Recorded when drawn, not when compared, so small moves add up. An edge that drifts 0.3
        // pixels per change is left alone three times and redrawn at the fourth, 1.2 pixels from
        // where it was painted.
        m_painted = currentLook();
        if (const int piece = keyPiece(); piece >= 0 && VTFocusRing::isVisible(this)) {
            const QRectF ring = ringRect(piece);
            VTFocusRing::paint(painter, ring, focusRingRadius);
            // A line of the card's colour inside keeps the ring apart from
            // pieces of every colour, the accent's own among them.
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(VTPalette::cardBackground.resolved(), 1.5));
            painter.setBrush(Qt::NoBrush);
            // The pen is 1.5 wide and centred on this rectangle, so the line covers the span from
            // 2 to 3.5 pixels inside the ring's rectangle.
            const QRectF gap = ring.adjusted(2.75, 2.75, -2.75, -2.75);
            painter.drawRoundedRect(gap, focusRingRadius - 2, focusRingRadius - 2);
            painter.restore();
        }
    }

    void focusInEvent(QFocusEvent* event) override
    {
        QWidget::focusInEvent(event);
        const bool byTab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        // Focus that returns in another way, such as with the window's activation, keeps the ring
        // where it was, as long as its piece is still there and selectable.
        if (byTab || keyPiece() < 0) {
            // Tab comes to the selected piece, else the first.
            int chosen = -1;
            for (int i = 0; i < pieceCount() && chosen < 0; ++i) {
                if (selectable(i) && m_view->isSelected(piece(i).segmentID))
                    chosen = i;
            }
            if (chosen < 0)
                chosen = nextPiece(-1, true);
            m_keyPiece = chosen >= 0 ? std::optional<QString>(piece(chosen).id) : std::nullopt;
        }
        update();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const int current = keyPiece();
        const int key = event->key();
        // Keys with a modifier are left to the base class, as are all keys while no piece is in
        // the ring. The keypad flag is masked out because Enter on the keypad carries it.
        if (current < 0 || (event->modifiers() & ~Qt::KeypadModifier)) {
            QWidget::keyPressEvent(event);
            return;
        }
        // In a right-to-left layout Left means later: both comparisons below are then false, and
        // so equal.
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // In time order, drawn from the trailing edge right to left.
            const bool later = (key == Qt::Key_Right) == (layoutDirection() == Qt::LeftToRight);
            // The ring does not wrap round. At the last piece it stays put, and the key is still
            // used up, so it does not move something else.
            if (const int next = nextPiece(current, later); next >= 0) {
                m_keyPiece = piece(next).id;
                update();
            }
            return;
        }
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // keyPiece yields selectable pieces only, and those have a segment, so segmentID can
            // be dereferenced.
            const TimelinePiece& chosen = piece(current);
            m_view->toggleSelection(*chosen.segmentID, m_view->isSelected(chosen.segmentID));
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // Done at each show and not in the constructor, since the track may be placed in a scrolling
    // area later. m_scrollBars keeps a bar from being connected twice.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        // Every scrolling area the track lies in moves it under the pointer.
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up);
            if (!area)
                continue;
            for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()}) {
                if (m_scrollBars.contains(bar))
                    continue;
                // Held through QPointer: the entry of a destroyed bar turns null, so a new bar at
                // the same address is not taken for a known one.
                m_scrollBars << bar;
                connect(bar, &QScrollBar::valueChanged, this, [this] { pointerStayed(); });
            }
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        pointerMoved(event->position());
        QWidget::mouseMoveEvent(event);
    }

    void leaveEvent(QEvent* event) override
    {
        leave();
        QWidget::leaveEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // Starts clean on every press, so a piece from an earlier press whose release never came
        // cannot count as clicked.
        m_pressedPiece = -1;
        if (event->button() == Qt::LeftButton) {
            const int index = m_view->pieceAt(event->position());
            if (index >= 0 && m_view->isSelectable(m_view->m_pieces[index])) {
                m_pressedPiece = index;
                event->accept();
                return;
            }
        }
        // The base class ignores the press, which lets it go on to the parent when no selectable
        // piece was hit.
        QWidget::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Taken and cleared first, so any release ends the press, also one on another piece or of
        // another button.
        const int pressed = m_pressedPiece;
        m_pressedPiece = -1;
        // A click: pressed and released on the same piece.
        if (event->button() == Qt::LeftButton && pressed >= 0
            && m_view->pieceAt(event->position()) == pressed) {
            const TimelinePiece& piece = m_view->m_pieces[pressed];
            // Only selectable pieces are recorded on a press, and a changed list forgets the
            // record, so the segment is present here.
            m_view->toggleSelection(*piece.segmentID, m_view->isSelected(piece.segmentID));
            event->accept();
            return;
        }
        QWidget::mouseReleaseEvent(event);
    }

    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const int index = m_view->pieceAt(help->pos());
            const QString text = index >= 0 ? m_view->pieceToolTip(m_view->m_pieces[index]) : QString();
            // Empty over a gap between pieces and anywhere on a compact track. A tip still showing
            // from another piece is hidden, not left to time out.
            if (text.isEmpty()) {
                QToolTip::hideText();
                event->ignore();
            } else {
                // The piece's rectangle bounds the tip: Qt hides it once the pointer leaves that
                // area, so a neighbour's tip does not come up late.
                QToolTip::showText(help->globalPos(), plainToolTip(text), this,
                    AttentionTimelineView::pieceRect(
                        m_view->m_pieces[index], width(), height(), layoutDirection())
                        .toAlignedRect());
            }
            return true;
        }
        return QWidget::event(event);
    }

private:
    // What the pieces' drawing depends on: each one's class, its segment
    // (the selection marker) and where it lies on the track.
    struct PieceLook
    {
        ReceiptEffectiveClassification classification;
        std::optional<QUuid> segmentID;
        QRectF rect;
    };
    struct Look
    {
        QSize size;
        std::vector<PieceLook> pieces;
    };

    // Uses the same pieceRect as the painting, in fractional pixels before any rounding, so
    // looksAlike can measure how far an edge has moved.
    Look currentLook() const
    {
        Look look {size(), {}};
        look.pieces.reserve(m_view->m_pieces.size());
        for (const TimelinePiece& piece : m_view->m_pieces)
            look.pieces.push_back({piece.classification, piece.segmentID,
                AttentionTimelineView::pieceRect(piece, width(), height(), layoutDirection())});
        return look;
    }

    static bool looksAlike(const Look& a, const Look& b)
    {
        if (a.size != b.size || a.pieces.size() != b.pieces.size())
            return false;
        const auto near = [](qreal x, qreal y) { return std::abs(x - y) < 1.0; };
        for (std::size_t i = 0; i < a.pieces.size(); ++i) {
            const PieceLook& p = a.pieces[i];
            const PieceLook& q = b.pieces[i];
            // Only left and right need comparing: each rectangle starts at y 0 and has the track's
            // height, which the size check has covered.
            if (p.classification != q.classification || p.segmentID != q.segmentID
                || !near(p.rect.left(), q.rect.left()) || !near(p.rect.right(), q.rect.right()))
                return false;
        }
        return true;
    }

    static constexpr qreal focusRingRadius = 5;
    // The ring is at least this wide round a piece of a few pixels.
    static constexpr qreal narrowestRing = 16;

    int pieceCount() const { return static_cast<int>(m_view->m_pieces.size()); }
    const TimelinePiece& piece(int index) const { return m_view->m_pieces[static_cast<std::size_t>(index)]; }
    bool selectable(int index) const { return m_view->isSelectable(piece(index)); }

    void updateFocusPolicy()
    {
        // Without selection (a running session's card) no piece can be
        // chosen, which the running tick need not find out piece by piece.
        bool any = false;
        if (m_view->m_options.hasSelection && !m_view->isCompact()) {
            for (int i = 0; i < pieceCount() && !any; ++i)
                any = selectable(i);
        }
        // Focus by Tab only: a click selects a piece without taking the keyboard from where it
        // was.
        setFocusPolicy(any ? Qt::TabFocus : Qt::NoFocus);
    }

    // The piece in the ring, found again by its identifier as pieces change.
    int keyPiece() const
    {
        // Returns an index that is good for the present list only, or -1. m_keyPiece is not
        // cleared when its piece is missing or no longer selectable, so the ring comes back if
        // such a piece returns.
        if (!m_keyPiece)
            return -1;
        for (int i = 0; i < pieceCount(); ++i) {
            if (piece(i).id == *m_keyPiece && selectable(i))
                return i;
        }
        return -1;
    }

    // The nearest selectable piece beyond `from`, which is itself skipped, or -1 when there is
    // none. A negative `from` starts at the outer end: at index 0 going later, at the last index
    // going earlier.
    int nextPiece(int from, bool later) const
    {
        const int step = later ? 1 : -1;
        for (int i = from < 0 ? (later ? 0 : pieceCount() - 1) : from + step; i >= 0 && i < pieceCount();
             i += step) {
            if (selectable(i))
                return i;
        }
        return -1;
    }

    // A piece 4 wide at x 100 has its centre at 102 and gets a ring from 94 to 110. At x 0 the
    // ring is cut at the track's edge and runs from 0 to 10. The centre is taken first because
    // setLeft changes the width.
    QRectF ringRect(int index) const
    {
        QRectF rect = AttentionTimelineView::pieceRect(piece(index), width(), height(), layoutDirection());
        if (rect.width() < narrowestRing) {
            const qreal centre = rect.center().x();
            rect.setLeft(std::max<qreal>(0, centre - narrowestRing / 2));
            rect.setRight(std::min<qreal>(width(), centre + narrowestRing / 2));
        }
        return rect;
    }

    // On leaving, updateHover reads nothing but the identifier, so a bare piece will do. The real
    // one may have gone from the list meanwhile.
    void exitPiece(const QString& id)
    {
        TimelinePiece left;
        left.id = id;
        m_view->updateHover(false, left);
    }

    AttentionTimelineView* m_view;
    // Kept by identifier, like m_keyPiece, so it survives a new list; m_pressedPiece is an index
    // and has to be reset.
    std::optional<QString> m_pointerPiece;
    QList<QPointer<QScrollBar>> m_scrollBars;
    int m_pressedPiece = -1;
    std::optional<QString> m_keyPiece;
    // As last drawn.
    std::optional<Look> m_painted;
};

// Start, middle and end of the time range, in three equal thirds of the row.
class AttentionTimelineTimeLabels : public QWidget
{
public:
    explicit AttentionTimelineTimeLabels(AttentionTimelineView* view)
        : QWidget(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("attentionTimelineTimeLabels"));
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(timeLabelFont()).height())));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        vtFollowAppearance(this);
    }

    QSize sizeHint() const override { return {240, height()}; }
    QSize minimumSizeHint() const override { return {0, height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QStringList texts = m_view->timeLabelTexts();
        // The list is empty when the pieces span no time range; the row then stays blank.
        if (texts.size() != 3)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(timeLabelFont());
        painter.setPen(VTPalette::tertiaryText.resolved());
        const qreal third = width() / 3.0;
        const Qt::Alignment alignments[] = {Qt::AlignLeading, Qt::AlignHCenter, Qt::AlignTrailing};
        for (int i = 0; i < 3; ++i) {
            const Qt::Alignment shown = QStyle::visualAlignment(layoutDirection(), alignments[i]);
            // The painter does not mirror coordinates, so the slots are turned here: right to
            // left, the start (i = 0) goes to slot 2, the rightmost third.
            const int slot = layoutDirection() == Qt::RightToLeft ? 2 - i : i;
            painter.drawText(QRectF(slot * third, 0, third, height()),
                shown | Qt::AlignVCenter | Qt::TextSingleLine, texts[i]);
        }
    }

private:
    AttentionTimelineView* m_view;
};

// The legend: state chips in as many columns of at least 104 as fit.
class AttentionTimelineLegend : public QWidget
{
public:
    explicit AttentionTimelineLegend(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("attentionTimelineLegend"));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    void setItems(const std::vector<AttentionTimelineView::LegendItem>& items)
    {
        // Keeps the chips when nothing changed, which matters because every new input comes
        // through here, in a running session once a second.
        if (items == m_items)
            return;
        m_items = items;
        qDeleteAll(m_chips);
        m_chips.clear();
        for (const auto& item : items) {
            auto* chip = new VTStateChip(item.title, item.systemImage, item.color, std::nullopt, this);
            chip->setObjectName(QStringLiteral("attentionTimelineLegendItem"));
            // A child made after its parent was shown stays hidden until it is shown itself.
            chip->show();
            m_chips << chip;
        }
        // A resize event comes only with a new size, so new chips at an unchanged width must be
        // placed here. updateGeometry then has the layout ask for the height again, as the number
        // of rows may differ.
        placeChips(width());
        updateGeometry();
    }

    // Solves n × minimum + (n - 1) × spacing ≤ width for n. Were the minimum 104 and the spacing
    // 8, a width of 440 would give 448 / 112 = 4 columns and 439 only 3. A width below one column
    // still gives 1.
    static int columnsFor(qreal width)
    {
        using V = AttentionTimelineView;
        return std::max(1,
            static_cast<int>(std::floor(
                (width + V::legendColumnSpacing) / (V::legendColumnMinimum + V::legendColumnSpacing))));
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Without this check zero rows would give a negative height, by the one spacing taken off
        // below.
        if (m_chips.isEmpty())
            return 0;
        const int columns = columnsFor(width);
        // Rounds up: 7 chips in 3 columns give (7 + 2) / 3 = 3 rows, the last one not full.
        const int rows = (static_cast<int>(m_chips.size()) + columns - 1) / columns;
        const int row = rowHeight();
        return rows * row + (rows - 1) * static_cast<int>(AttentionTimelineView::legendRowSpacing);
    }
    QSize sizeHint() const override
    {
        const int width = static_cast<int>(
            4 * AttentionTimelineView::legendColumnMinimum + 3 * AttentionTimelineView::legendColumnSpacing);
        return {width, heightForWidth(width)};
    }
    // At the minimum width columnsFor gives exactly one column, so this is the height with every
    // chip in its own row.
    QSize minimumSizeHint() const override
    {
        return {static_cast<int>(AttentionTimelineView::legendColumnMinimum),
            heightForWidth(static_cast<int>(AttentionTimelineView::legendColumnMinimum))};
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        placeChips(width());
        QWidget::resizeEvent(event);
    }

private:
    // The tallest chip sets the height of every row. heightForWidth and placeChips both build on
    // it, so the chips fit the height that was asked for.
    int rowHeight() const
    {
        int row = 0;
        for (const VTStateChip* chip : m_chips)
            row = std::max(row, chip->sizeHint().height());
        return row;
    }

    void placeChips(int width)
    {
        if (m_chips.isEmpty())
            return;
        const int columns = columnsFor(width);
        // The width left over after the minimum is shared out, so the columns fill the row evenly.
        const qreal column = (width - (columns - 1) * AttentionTimelineView::legendColumnSpacing)
            / static_cast<qreal>(columns);
        const int row = rowHeight();
        const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
        for (int i = 0; i < m_chips.size(); ++i) {
            VTStateChip* chip = m_chips[i];
            const int c = i % columns;
            const int r = i / columns;
            const QSize size = chip->sizeHint();
            const qreal left = c * (column + AttentionTimelineView::legendColumnSpacing);
            // `left` is the distance from the leading edge. Right to left it counts from the
            // right, less the chip's own width: in a width of 400, a chip 80 wide at 100 starts at
            // x = 220.
            const int x = static_cast<int>(std::round(rightToLeft ? width - left - size.width() : left));
            chip->setGeometry(x, r * (row + static_cast<int>(AttentionTimelineView::legendRowSpacing)),
                size.width(), size.height());
        }
    }

    std::vector<AttentionTimelineView::LegendItem> m_items;
    // The chips are children of the legend; setItems deletes them itself when the items change.
    QList<VTStateChip*> m_chips;
};

// One piece as assistive technologies see it: a button with its selected
// state when it can be selected, otherwise a static text.
class AttentionTimelinePieceAccessible : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    // The index means something only together with the generation it was made for. An assistive
    // technology may keep this object longer than the list lasts, so both are stored and checked.
    AttentionTimelinePieceAccessible(AttentionTimelineView* view, int index, int generation)
        : m_view(view)
        , m_index(index)
        , m_generation(generation)
    { }

    // False for good once recompute has raised the view's generation, even if the new list has a
    // piece at this index. Everything that reads the piece asks this first.
    bool isValid() const override
    {
        return m_view && m_view->m_generation == m_generation && m_index >= 0
            && m_index < static_cast<int>(m_view->m_pieces.size());
    }
    // No QObject stands behind a piece, so Qt cannot find its interface from an object; the
    // timeline's interface registers it by id instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_view ? m_view->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return QAccessible::queryAccessibleInterface(m_view.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override { }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        return m_view->pieceAccessibilityLabel(piece());
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // Pieces are placed relative to the track, not the view, so the track does the mapping to
        // the screen.
        QWidget* track = m_view->track();
        const QRect local = AttentionTimelineView::pieceRect(
            piece(), track->width(), track->height(), track->layoutDirection())
                                .toAlignedRect();
        return QRect(track->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        return isValid() && m_view->isSelectable(piece()) ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        // An interface from an older list tells its client so, instead of describing whichever
        // piece now has the index.
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        if (m_view->isSelectable(piece())) {
            s.selectable = true;
            s.selected = m_view->isSelected(piece().segmentID);
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast is needed: the action interface is the second base and lies at another address
        // than the object's first base, which a plain `this` would give.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }
    QStringList actionNames() const override
    {
        return isValid() && m_view->isSelectable(piece()) ? QStringList {pressAction()} : QStringList {};
    }
    void doAction(const QString& name) override
    {
        // Checked again, since the list may have changed after the names were read. The action
        // takes the same path as a click or a key, so selectionChanged is emitted here as well.
        if (name == pressAction() && isValid() && m_view->isSelectable(piece()))
            m_view->toggleSelection(*piece().segmentID, m_view->isSelected(piece().segmentID));
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Needs isValid to have been true: neither the view pointer nor the index is checked here.
    const TimelinePiece& piece() const { return m_view->m_pieces[static_cast<std::size_t>(m_index)]; }

    QPointer<AttentionTimelineView> m_view;
    int m_index;
    int m_generation;
};

// The whole timeline: one element named by the summary, its pieces as children.
class AttentionTimelineAccessible : public QAccessibleWidget
{
public:
    explicit AttentionTimelineAccessible(AttentionTimelineView* view)
        : QAccessibleWidget(view, QAccessible::Graphic)
    { }
    // The children are registered with Qt by id and would stay there after the timeline's own
    // interface had gone.
    ~AttentionTimelineAccessible() override { dropChildren(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return view()->accessibilitySummary();
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return static_cast<int>(view()->pieces().size()); }
    QAccessibleInterface* child(int index) const override
    {
        syncChildren();
        if (index < 0 || index >= static_cast<int>(m_children.size()))
            return nullptr;
        // An id of 0 marks a child not asked for yet. Interfaces are made one by one on demand,
        // and registering one hands it to Qt, which is why dropChildren goes through
        // deleteAccessibleInterface.
        if (!m_children[index]) {
            auto* piece = new AttentionTimelinePieceAccessible(view(), index, view()->m_generation);
            m_children[index] = QAccessible::registerAccessibleInterface(piece);
        }
        return QAccessible::accessibleInterface(m_children[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        syncChildren();
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            if (m_children[i] && QAccessible::accessibleInterface(m_children[i]) == child)
                return static_cast<int>(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QWidget* track = view()->track();
        // The point comes in screen coordinates. Going through `child` returns the registered
        // interface of that piece, so a hit test and a walk through the children give the same
        // object.
        const int index = view()->pieceAt(track->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }

private:
    // The constructor accepts nothing but an AttentionTimelineView, so the cast holds.
    AttentionTimelineView* view() const { return static_cast<AttentionTimelineView*>(widget()); }

    // Child interfaces belong to one list of pieces; a new list gets new ones.
    void syncChildren() const
    {
        if (m_childGeneration == view()->m_generation && m_children.size() == view()->pieces().size())
            return;
        // Deletes the old interfaces before the list is sized anew; otherwise their ids would be
        // lost and they could no longer be removed.
        dropChildren();
        m_children.assign(view()->pieces().size(), 0);
        m_childGeneration = view()->m_generation;
    }
    void dropChildren() const
    {
        for (const QAccessible::Id id : m_children) {
            if (id)
                QAccessible::deleteAccessibleInterface(id);
        }
        m_children.clear();
    }

    // Mutable because child and indexOfChild are const but fill this list when asked.
    mutable std::vector<QAccessible::Id> m_children;
    mutable int m_childGeneration = -1;
};

namespace {

QAccessibleInterface* timelineAccessibleFactory(const QString&, QObject* object)
{
    // Null for any other object lets Qt go on to the other factories.
    if (auto* view = qobject_cast<AttentionTimelineView*>(object))
        return new AttentionTimelineAccessible(view);
    return nullptr;
}

void installAccessibleFactory()
{
    // A static local runs this once, however many timelines are created.
    static const bool installed = [] {
        QAccessible::installFactory(timelineAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

AttentionTimelineView::AttentionTimelineView(
    AttentionTimelineInput input, AttentionTimelineOptions options, QWidget* parent)
    : QWidget(parent)
    , m_input(std::move(input))
    , m_options(options)
    , m_zone(QTimeZone::systemTimeZone())
    , m_hoverProgress(new VTNumberTransition(this, hoverAnimationMs, QEasingCurve::OutQuad))
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    installAccessibleFactory();
    setObjectName(QStringLiteral("attentionTimeline"));
    // Starts as a finished transition, so pieceOpacity gives the final values until the first
    // hover.
    m_hoverProgress->setValueNow(1.0);

    // Added from top to bottom. All four parts exist from the start; rebuildBelowTrack only shows
    // and hides them, and the layout leaves hidden ones out.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(static_cast<int>(rowSpacing(options.trackHeight)));
    m_track = new AttentionTimelineTrack(this);
    m_layout->addWidget(m_track);

    m_emptyText = new VTTextBlock(this);
    m_emptyText->setObjectName(QStringLiteral("attentionTimelineEmptyText"));
    m_emptyText->setLines({VTTextLine::of(
        QStringLiteral("No recorded activity yet"), VTFont::caption(), VTPalette::secondaryText)});
    m_layout->addWidget(m_emptyText);

    m_timeLabels = new AttentionTimelineTimeLabels(this);
    m_layout->addWidget(m_timeLabels);

    m_legend = new AttentionTimelineLegend(this);
    m_layout->addWidget(m_legend);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Comes last because it uses the track, the texts and the legend made above.
    recompute();
}

AttentionTimelineView::~AttentionTimelineView() = default;

void AttentionTimelineView::setInput(AttentionTimelineInput input)
{
    // Equal input also keeps the generation, so interfaces held by assistive technologies stay
    // valid.
    if (input == m_input)
        return;
    m_input = std::move(input);
    recompute();
}

void AttentionTimelineView::setTimeZone(const QTimeZone& zone)
{
    // Only the labels need a refresh: tooltips and accessibility labels read the zone when they
    // are asked for.
    m_zone = zone;
    refreshTimeLabels();
}

void AttentionTimelineView::changeEvent(QEvent* event)
{
    // Times of day follow the locale.
    if (event->type() == QEvent::LocaleChange)
        refreshTimeLabels();
    QWidget::changeEvent(event);
}

void AttentionTimelineView::recompute()
{
    m_pieces = AttentionTimeline::pieces(m_input);
    m_summary = AttentionTimeline::accessibilitySummary(m_pieces);
    // Raised with each new list, even one of the same length: this is what makes accessibility
    // interfaces of the former list invalid.
    ++m_generation;
    setAccessibleName(m_summary);
    rebuildBelowTrack();
    // Called after the list and the parts below are up to date, since the track reads the pieces
    // to set its focus policy and to decide whether to draw again.
    static_cast<AttentionTimelineTrack*>(m_track)->piecesChanged();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void AttentionTimelineView::rebuildBelowTrack()
{
    const bool empty = m_pieces.empty();
    BelowTrack below;
    // A compact track has no room for text and stays an empty strip. Labels and legend give way
    // when there is nothing to label.
    below.emptyText = empty && !isCompact();
    below.timeLabels = m_options.showsTimeLabels && !empty;
    below.legend = m_options.showsLegend && !empty;
    if (below.legend)
        below.legendItems = legendItems(m_pieces);
    m_emptyText->setVisible(below.emptyText);
    m_timeLabels->setVisible(below.timeLabels);
    refreshTimeLabels();
    // With the legend off the items are empty, so this also removes chips left from before.
    static_cast<AttentionTimelineLegend*>(m_legend)->setItems(below.legendItems);
    m_legend->setVisible(below.legend);
    // A running session's timeline changes every second; what lies below
    // the track, and with it the height, seldom.
    if (below != m_shownBelowTrack) {
        m_shownBelowTrack = std::move(below);
        updateGeometry();
    }
}

void AttentionTimelineView::refreshTimeLabels()
{
    // The times shown change once a minute at most, the pieces every second.
    if (QStringList texts = timeLabelTexts(); texts != m_shownTimeLabelTexts) {
        m_shownTimeLabelTexts = std::move(texts);
        m_timeLabels->update();
    }
}

std::optional<std::pair<Date, Date>> AttentionTimelineView::timeRange() const
{
    return AttentionTimeline::timeRange(m_pieces);
}

// Half the height makes the ends of a compact track full half circles; a taller track has fixed
// corners of 7.
qreal AttentionTimelineView::cornerRadius(qreal trackHeight)
{
    return isCompact(trackHeight) ? trackHeight * 0.5 : 7.0;
}

qreal AttentionTimelineView::rowSpacing(qreal trackHeight)
{
    return isCompact(trackHeight) ? 0.0 : 10.0;
}

// Emits no signal: a selection set from outside is not reported back, so an owner that sets it on
// selectionChanged causes no loop. Choices by the user go through toggleSelection, which does
// emit.
void AttentionTimelineView::setSelection(const std::optional<QUuid>& selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_track->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&event);
    }
}

bool AttentionTimelineView::isSelected(const std::optional<QUuid>& segmentID) const
{
    // The middle test matters: with nothing selected, a piece without a segment would otherwise
    // equal the empty selection and count as selected.
    return m_options.hasSelection && segmentID && m_selection == segmentID;
}

void AttentionTimelineView::toggleSelection(const QUuid& segmentID, bool isSelected)
{
    if (!m_options.hasSelection)
        return;
    // A copy made before the signal: `segmentID` may refer into the piece list, which a listener
    // is free to replace.
    const std::optional<QUuid> next = isSelected ? std::nullopt : std::optional<QUuid>(segmentID);
    setSelection(next);
    emit selectionChanged(next);
}

// True guarantees a segment. The callers dereference segmentID on the strength of this alone, so
// that condition has to stay.
bool AttentionTimelineView::isSelectable(const TimelinePiece& piece) const
{
    return m_options.hasSelection && piece.segmentID && !isCompact();
}

void AttentionTimelineView::updateHover(bool isOver, const TimelinePiece& piece)
{
    // Leaving clears the hover only if it is still on that piece, so the order in which enter and
    // leave arrive does no harm.
    std::optional<QString> next = m_hoveredID;
    if (isOver)
        next = piece.id;
    else if (m_hoveredID == piece.id)
        next.reset();
    if (next == m_hoveredID)
        return;
    // The drawn opacities move from what the old hover gave to what the new
    // one gives.
    m_previousHoveredID = m_hoveredID;
    m_hoveredID = next;
    // Jumps to 0 and then runs to 1. From A to B, A fades to dimmed and B back to full, while
    // other selectable pieces stay dimmed.
    m_hoverProgress->setValueNow(0.0);
    m_hoverProgress->setValue(1.0);
    m_track->update();
}

// Offset and fraction are shares of the track: on 200 pixels, offset 0.1 and fraction 0.25 give x
// 20 and width 50, or x 130 right to left. The width is at least 1, so a very short piece can
// still be seen and hit, though it may then overlap its neighbour.
QRectF AttentionTimelineView::pieceRect(
    const TimelinePiece& piece, qreal trackWidth, qreal trackHeight, Qt::LayoutDirection direction)
{
    const qreal width = std::max<qreal>(1.0, piece.fraction * trackWidth);
    const qreal offset = piece.offset * trackWidth;
    const qreal x = direction == Qt::RightToLeft ? trackWidth - offset - width : offset;
    return QRectF(x, 0, width, trackHeight);
}

int AttentionTimelineView::pieceAt(const QPointF& trackPoint) const
{
    const qreal w = m_track->width();
    const qreal h = m_track->height();
    if (trackPoint.y() < 0 || trackPoint.y() >= h)
        return -1;
    // Later pieces lie above earlier ones.
    for (int i = static_cast<int>(m_pieces.size()) - 1; i >= 0; --i) {
        const QRectF rect
            = pieceRect(m_pieces[static_cast<std::size_t>(i)], w, h, m_track->layoutDirection());
        // The right edge is excluded, so a point on the border of two pieces belongs to one of
        // them only.
        if (trackPoint.x() >= rect.left() && trackPoint.x() < rect.right())
            return i;
    }
    return -1;
}

// The opacity once the hover has settled; pieceOpacity gives the value on the way there.
// Unselectable pieces do not dim.
qreal AttentionTimelineView::targetPieceOpacity(const TimelinePiece& piece) const
{
    if (!isSelectable(piece) || !m_hoveredID || *m_hoveredID == piece.id)
        return 1.0;
    return dimmedOpacity;
}

qreal AttentionTimelineView::pieceOpacity(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_pieces.size()))
        return 1.0;
    const TimelinePiece& piece = m_pieces[static_cast<std::size_t>(index)];
    if (!isSelectable(piece))
        return 1.0;
    // One rule for both ends of the fade: no hover leaves everything at full, otherwise only the
    // hovered piece is.
    const auto opacityUnder = [&](const std::optional<QString>& hover) {
        return !hover || *hover == piece.id ? 1.0 : dimmedOpacity;
    };
    const qreal t = m_hoverProgress->current();
    const qreal to = opacityUnder(m_hoveredID);
    if (t >= 1.0)
        return to;
    const qreal from = opacityUnder(m_previousHoveredID);
    // Halfway through the fade, at t = 0.5, a piece that is being dimmed lies midway between 1 and
    // dimmedOpacity.
    return from + (to - from) * t;
}

QStringList AttentionTimelineView::timeLabelTexts() const
{
    const auto range = timeRange();
    if (!range)
        return {};
    const auto [start, end] = *range;
    // Halfway by the clock: 10:00 and 11:00 give 10:30, however the pieces are spread in between.
    const Date middle = start.addingSeconds(end.secondsSince(start) * 0.5);
    const QLocale shown = locale();
    return {timeStyle::shortTime(start, shown, m_zone), timeStyle::shortTime(middle, shown, m_zone),
        timeStyle::shortTime(end, shown, m_zone)};
}

QString AttentionTimelineView::pieceToolTip(const TimelinePiece& piece) const
{
    if (isCompact())
        return {};
    return piece.tooltip(locale(), m_zone);
}

QString AttentionTimelineView::pieceAccessibilityLabel(const TimelinePiece& piece) const
{
    return piece.accessibilityLabel(locale(), m_zone);
}

VTColor AttentionTimelineView::pieceColor(ReceiptEffectiveClassification classification)
{
    switch (classification) {
    case ReceiptEffectiveClassification::focused:
        return VTPalette::focused;
    case ReceiptEffectiveClassification::distracting:
        return VTPalette::distracted;
    case ReceiptEffectiveClassification::neutral:
        return VTPalette::neutral;
    case ReceiptEffectiveClassification::unclassified:
        return VTPalette::unclassified;
    case ReceiptEffectiveClassification::ignored:
        return VTPalette::ignored.withOpacity(0.68f);
    // Named one by one and not left to a default, so a compiler that warns about unhandled
    // enumerators points here when a class is added.
    case ReceiptEffectiveClassification::inactive:
    case ReceiptEffectiveClassification::passiveStudy:
    case ReceiptEffectiveClassification::confirmedBreak:
    case ReceiptEffectiveClassification::systemExcluded:
        break;
    }
    return VTPalette::inactive.withOpacity(0.72f);
}

std::vector<AttentionTimelineView::LegendItem> AttentionTimelineView::legendItems(
    const std::vector<TimelinePiece>& pieces)
{
    const auto has = [&](ReceiptEffectiveClassification c) {
        return std::any_of(pieces.begin(), pieces.end(),
            [c](const TimelinePiece& piece) { return piece.classification == c; });
    };
    // These four stand in the legend whether or not they occur, as do the last two below. The two
    // in between come only with a matching piece; they share the inactive colour, so symbol and
    // title tell them apart.
    std::vector<LegendItem> items {
        {QStringLiteral("Focused"), QStringLiteral("checkmark.circle.fill"), VTPalette::focused},
        {QStringLiteral("Distracted"), QStringLiteral("exclamationmark.circle.fill"), VTPalette::distracted},
        {QStringLiteral("Neutral"), QStringLiteral("circle.lefthalf.filled"), VTPalette::neutral},
        {QStringLiteral("Unclassified"), QStringLiteral("questionmark.circle.fill"), VTPalette::unclassified},
    };
    if (has(ReceiptEffectiveClassification::passiveStudy))
        items.push_back(
            {QStringLiteral("Studying Away"), QStringLiteral("book.closed.fill"), VTPalette::inactive});
    if (has(ReceiptEffectiveClassification::confirmedBreak))
        items.push_back(
            {QStringLiteral("Break"), QStringLiteral("cup.and.saucer.fill"), VTPalette::inactive});
    items.push_back({QStringLiteral("Unconfirmed"), QStringLiteral("moon.zzz.fill"), VTPalette::inactive});
    items.push_back({QStringLiteral("Ignored"), QStringLiteral("eye.slash.fill"), VTPalette::ignored});
    return items;
}

AttentionTimelineView::TrackDrawing AttentionTimelineView::trackDrawing() const
{
    TrackDrawing drawing;
    drawing.size = m_track->size();
    drawing.trackHeight = m_options.trackHeight;
    // A pointer, not a copy: the drawing must be used before the list changes, as paintEvent does
    // by passing it straight on.
    drawing.pieces = &m_pieces;
    // The earlier hover counts too, since pieces are still fading back after the pointer has left.
    // With neither, the list stays empty and paintTrack draws every piece at full opacity.
    if (m_hoveredID || m_previousHoveredID) {
        drawing.opacities.reserve(m_pieces.size());
        for (std::size_t i = 0; i < m_pieces.size(); ++i)
            drawing.opacities.push_back(pieceOpacity(static_cast<int>(i)));
    }
    if (m_options.hasSelection && !isCompact())
        drawing.markedSegment = m_selection;
    drawing.direction = m_track->layoutDirection();
    drawing.scheme = VTAppearance::instance().effectiveScheme();
    drawing.increasedContrast = VTAppearance::instance().increasedContrast();
    return drawing;
}

void AttentionTimelineView::paintTrack(QPainter& painter, const TrackDrawing& drawing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything but the border inside the rounded shape.
    painter.save();
    const qreal w = drawing.size.width();
    const qreal h = drawing.size.height();
    const QRectF bounds(0, 0, w, h);
    const qreal radius = cornerRadius(drawing.trackHeight);
    // Intersecting keeps a clip the painter already has, such as the region being repainted.
    painter.setClipPath(vtRoundedPath(bounds, radius), Qt::IntersectClip);
    painter.fillRect(bounds, VTPalette::mutedFill.withOpacity(0.7f).resolved(drawing.scheme));

    // Resolved once per class and looked up by its enumerator, instead of once for every piece.
    std::array<QColor, receiptEffectiveClassificationCount> colors;
    for (const auto c : allReceiptEffectiveClassifications)
        colors[static_cast<std::size_t>(c)] = pieceColor(c).resolved(drawing.scheme);
    const QColor marker = VTPalette::primaryText.resolved(drawing.scheme);
    // Pieces between the rounded ends snap to whole pixels and need no clip:
    // neighbours meet without a seam where two translucent edges would each
    // half-cover one pixel, and plain rectangles fill fastest. Only pieces
    // reaching into an end are drawn smooth and clipped, to follow the curve.
    bool atEnds = true;
    if (drawing.pieces) {
        const auto& pieces = *drawing.pieces;
        // Opacities are used only when there is one for each piece, which guards the indexing
        // below.
        const bool dimming = drawing.opacities.size() == pieces.size();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const TimelinePiece& piece = pieces[i];
            QRectF rect = pieceRect(piece, w, h, drawing.direction);
            // With a radius of 7 on a width of 200, this holds for pieces that begin before 7 or
            // end after 193.
            const bool atAnEnd = rect.left() < radius || rect.right() > w - radius;
            // `atEnds` mirrors the painter's present mode, so the switches are made only when the
            // kind of piece changes.
            if (atAnEnd != atEnds) {
                atEnds = atAnEnd;
                painter.setRenderHint(QPainter::Antialiasing, atEnds);
                painter.setClipping(atEnds);
            }
            if (!atEnds) {
                // Both edges are rounded from the track's start, not the width on its own. A piece
                // from 10.4 to 20.6 fills 10 to 21, and the next, starting at 20.6, begins at 21.
                const int left = qRound(rect.left());
                rect = QRect(left, 0, std::max(1, qRound(rect.right()) - left), qRound(h));
            }
            QColor color = colors[static_cast<std::size_t>(piece.classification)];
            // Multiplied with the colour's own alpha, so a translucent class dims in proportion.
            if (dimming && drawing.opacities[i] < 1.0)
                color.setAlphaF(static_cast<float>(color.alphaF() * drawing.opacities[i]));
            painter.fillRect(rect, color);
            // Without the first test an empty selection would equal the missing segment of a
            // piece, and that piece would be marked.
            if (drawing.markedSegment && piece.segmentID == drawing.markedSegment)
                painter.fillRect(QRectF(rect.x(), 0, rect.width(), markerHeight), marker);
        }
    }
    // Ends the clip and the changed antialiasing before the border, which would otherwise be cut
    // along its outer half.
    painter.restore();
    vtPaintShape(painter, bounds, radius, Qt::transparent,
        (drawing.increasedContrast ? VTPalette::strongBorder : VTPalette::hairline).resolved(drawing.scheme),
        1);
    painter.restore();
}

int AttentionTimelineView::heightForWidth(int width) const
{
    // Without the legend nothing depends on the width.
    const int height = m_layout->totalHeightForWidth(width);
    // A layout in which no visible part depends on the width answers -1; its plain size hint then
    // holds for every width.
    return height >= 0 ? height : m_layout->totalSizeHint().height();
}
