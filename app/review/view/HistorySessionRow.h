#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/review/HistoryTexts.h"
#include "app/visuals/TimelinePiece.h"

#include <QPointer>
#include <memory>
#include <optional>
#include <vector>

class HoverableRowModifier;
class StatusBadge;
class StudySession;
class VTButton;

// One stored session in the history list: selection indicator, subject with
// status badge and method note, goal, a small attention timeline, score with
// coverage, duration, start (or, under the pointer, "Create Receipt") and a
// chevron. Two arrangements: one wide row from 720 points where every
// column fits at its size, the timeline at 120 points or more; else two
// stacked rows. The list recycles these widgets, so a row holds only what it
// shows: its session, its texts and its timeline pieces. Painted by hand
// apart from the badge and the link; clicks and the context menu are
// reported to the list.
class HistorySessionRow : public VTWidget
{
    Q_OBJECT

public:
    enum class Arrangement { wide, compact };
    static constexpr int wideMinimum = 720;
    static constexpr int titleWidth = 260;
    static constexpr int timelineMinimum = 120;
    static constexpr int timelineMaximum = 260;
    static constexpr int scoreWidth = 72;
    static constexpr int durationWidth = 72;
    static constexpr int trailingWidth = 132;
    // The start text's column: 132 points, widened where the font needs more
    // for a long date and time.
    static int trailingColumnWidth();
    static constexpr int chevronWidth = 14;
    static constexpr int indicatorSize = 22;
    static constexpr int spacing = 10;
    static constexpr int horizontalInset = 12;
    static constexpr int verticalInset = 11;
    static constexpr qreal timelineOpacity = 0.66;
    static constexpr qreal trackHeight = 5;

    explicit HistorySessionRow(QWidget* parent = nullptr);
    ~HistorySessionRow() override;

    struct Content
    {
        std::shared_ptr<StudySession> session;
        HistoryRowValues values;
        bool isSelecting = false;
        bool isSelected = false;
        bool showsChevron = true;
        bool hasReceiptAction = false;
    };
    void setContent(Content content);
    const Content& content() const { return m_content; }
    // The timeline's pieces; none: the session has no segments ("No timeline").
    void setPieces(std::optional<std::vector<TimelinePiece>> pieces);
    const std::optional<std::vector<TimelinePiece>>& pieces() const { return m_pieces; }
    // "No timeline" stands only for a session without segments; one whose
    // segments last no time shows its (empty) track.
    bool showsNoTimeline() const { return !m_pieces.has_value(); }
    // Where the timeline or "No timeline" is drawn, in the row's coordinates.
    QRect timelineSlot() const { return layoutGeometry().timeline; }

    // The narrowest row that holds the wide arrangement: its columns at their
    // widths and the timeline at its minimum, beside the selection indicator
    // while selecting.
    static int wideWidthNeeded(bool isSelecting);
    static Arrangement arrangementFor(int width, bool isSelecting);
    Arrangement arrangement() const { return arrangementFor(width(), m_content.isSelecting); }
    static int heightFor(Arrangement arrangement);

    bool isHovering() const { return m_hovering; }
    // The list moves and recycles rows under a pointer that stays where it
    // is; Qt then sends no enter or leave, so the list says where it is.
    void setPointerInside(bool inside);
    bool showsReceiptLink() const;
    // The keyboard's ring round the row: the list's current row while the
    // list shows keyboard focus.
    void setShowsFocusRing(bool shows);
    bool showsFocusRing() const { return m_focusRing; }
    // What is drawn where the start text sits: the start text unless the link shows.
    bool showsStartText() const { return !showsReceiptLink(); }
    StatusBadge* badge() const { return m_badge; }
    VTButton* receiptLink() const { return m_receipt; }

    QString vtAccessibleValue() const override { return {}; }
    bool vtIsSingleElement() const override { return true; }
    bool vtIsSelected() const override { return m_content.isSelected; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Button; }

signals:
    void clicked();
    void contextMenuRequested(const QPoint& globalPosition);
    void receiptRequested();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Geometry
    {
        QRect indicator;
        QRect titleLine;
        QRect goalLine;
        QRect timeline;
        QRect score;
        QRect duration;
        QRect trailing;
        QRect chevron;
    };
    Geometry layoutGeometry() const;
    void placeChildren();
    void setHovering(bool hovering);

    Content m_content;
    std::optional<std::vector<TimelinePiece>> m_pieces;
    bool m_hovering = false;
    bool m_pressed = false;
    bool m_focusRing = false;
    StatusBadge* m_badge;
    VTButton* m_receipt;
    HoverableRowModifier* m_hover;
};
