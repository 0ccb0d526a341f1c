#pragma once

#include "app/design/tokens/VTAppearance.h"
#include "app/design/tokens/VTPalette.h"
#include "app/visuals/AttentionTimelineInput.h"
#include "app/visuals/TimelinePiece.h"

#include <QTimeZone>
#include <QUuid>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class QPainter;
class QVBoxLayout;
class VTNumberTransition;
class VTTextBlock;

// How a screen shows a session's attention timeline. A track of 12 or less is
// the compact form: no empty-state text, no tooltips and nothing to select.
struct AttentionTimelineOptions
{
    bool showsLegend = false;
    qreal trackHeight = 6;
    bool showsTimeLabels = false;
    // Whether the screen takes part in a selection of segments: pieces of a
    // full-size track can then be clicked to select the segment they came from.
    bool hasSelection = false;

    static AttentionTimelineOptions sessionReview() { return {true, 46, true, true}; }
    static AttentionTimelineOptions todayRow() { return {false, 6, false, false}; }
    static AttentionTimelineOptions liveCard() { return {false, 8, false, false}; }
    static AttentionTimelineOptions historyRow() { return {false, 5, false, false}; }
};

// One study session drawn as a horizontal track of coloured pieces, with
// optional time labels and legend below it. The pieces are computed when the
// input changes, never while painting. On a full-size track every piece has
// a tooltip; with a selection, the pointer dims the pieces it is not over and
// a click selects (or, on the selected one, clears) the piece's segment. One
// accessibility element named by the spoken summary, whose children are the
// pieces (buttons, with their selected state, when selectable).
class AttentionTimelineView : public QWidget
{
    Q_OBJECT

public:
    AttentionTimelineView(
        AttentionTimelineInput input, AttentionTimelineOptions options, QWidget* parent = nullptr);
    ~AttentionTimelineView() override;

    // Computes the pieces again when the input differs from the current one.
    void setInput(AttentionTimelineInput input);
    const AttentionTimelineInput& input() const { return m_input; }
    const AttentionTimelineOptions& options() const { return m_options; }
    const std::vector<TimelinePiece>& pieces() const { return m_pieces; }
    std::optional<std::pair<Date, Date>> timeRange() const;
    const QString& accessibilitySummary() const { return m_summary; }

    // The zone whose clock the texts use; the system's by default.
    void setTimeZone(const QTimeZone& zone);
    const QTimeZone& timeZone() const { return m_zone; }

    bool isCompact() const { return isCompact(m_options.trackHeight); }
    static bool isCompact(qreal trackHeight) { return trackHeight <= 12; }
    static qreal cornerRadius(qreal trackHeight);
    static qreal rowSpacing(qreal trackHeight);

    // The segment selected on the screen; absent: none. The screen sets it
    // when its own selection changes; a click changes it and emits
    // selectionChanged.
    const std::optional<QUuid>& selection() const { return m_selection; }
    void setSelection(const std::optional<QUuid>& selection);
    bool isSelected(const std::optional<QUuid>& segmentID) const;
    // Clears the selection when the piece was selected, else selects its segment.
    void toggleSelection(const QUuid& segmentID, bool isSelected);
    bool isSelectable(const TimelinePiece& piece) const;

    // The piece under the pointer; only selectable pieces set it.
    const std::optional<QString>& hoveredID() const { return m_hoveredID; }
    // The pointer entered (`isOver`) or left `piece`. Leaving clears the
    // hover only while it still names that piece, so an exit reported after
    // the entry into the next piece keeps the next one.
    void updateHover(bool isOver, const TimelinePiece& piece);

    // Where a piece lies on a track `trackWidth` wide, from the left; at
    // least 1 wide.
    static QRectF pieceRect(const TimelinePiece& piece, qreal trackWidth, qreal trackHeight,
        Qt::LayoutDirection direction = Qt::LeftToRight);
    // The topmost piece at a point of the track, or -1.
    int pieceAt(const QPointF& trackPoint) const;
    // The opacity a piece is drawn with now (1, or 0.38 while another piece is
    // under the pointer, with the change animated unless motion is reduced).
    qreal pieceOpacity(int index) const;
    // The opacity the piece settles at.
    qreal targetPieceOpacity(const TimelinePiece& piece) const;
    // The texts under the track: start, middle and end of the time range.
    QStringList timeLabelTexts() const;
    // The tooltip of a piece on a full-size track; empty on a compact one.
    QString pieceToolTip(const TimelinePiece& piece) const;
    QString pieceAccessibilityLabel(const TimelinePiece& piece) const;

    static VTColor pieceColor(ReceiptEffectiveClassification classification);

    struct LegendItem
    {
        QString title;
        QString systemImage;
        VTColor color;
        friend bool operator==(const LegendItem&, const LegendItem&) = default;
    };
    // Studying away and breaks are listed only where the pieces have them;
    // system-excluded time never.
    static std::vector<LegendItem> legendItems(const std::vector<TimelinePiece>& pieces);
    static constexpr qreal legendColumnMinimum = 104;
    static constexpr qreal legendColumnSpacing = 8;
    static constexpr qreal legendRowSpacing = 6;
    static constexpr qreal dimmedOpacity = 0.38;
    static constexpr qreal markerHeight = 3;
    static constexpr int hoverAnimationMs = 120;

    // Everything the track's drawing depends on.
    struct TrackDrawing
    {
        QSizeF size;
        qreal trackHeight = 46;
        const std::vector<TimelinePiece>* pieces = nullptr;
        // The opacity of each piece as drawn; empty: all 1.
        std::vector<qreal> opacities;
        // Pieces of this segment carry the selection marker.
        std::optional<QUuid> markedSegment;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        VTColorScheme scheme = VTColorScheme::light;
        bool increasedContrast = false;
    };
    // Draws the track: the rounded background, the pieces in order (later
    // ones above earlier ones), the markers and the border.
    static void paintTrack(QPainter& painter, const TrackDrawing& drawing);
    // What the track draws now.
    TrackDrawing trackDrawing() const;

    QWidget* track() const { return m_track; }

    // The height at a width (the legend's rows depend on it; without a
    // legend it is the height of what is shown).
    int heightForWidth(int width) const override;

signals:
    void selectionChanged(const std::optional<QUuid>& selection);

protected:
    void changeEvent(QEvent* event) override;

private:
    void recompute();
    void rebuildBelowTrack();
    // Repaints the time labels when their texts changed.
    void refreshTimeLabels();

    friend class AttentionTimelineTrack;
    friend class AttentionTimelineAccessible;
    friend class AttentionTimelinePieceAccessible;

    AttentionTimelineInput m_input;
    AttentionTimelineOptions m_options;
    QTimeZone m_zone;
    std::vector<TimelinePiece> m_pieces;
    QString m_summary;
    int m_generation = 0;
    // What was last shown below the track (none before the first time).
    struct BelowTrack
    {
        bool emptyText = false;
        bool timeLabels = false;
        bool legend = false;
        std::vector<LegendItem> legendItems;
        friend bool operator==(const BelowTrack&, const BelowTrack&) = default;
    };
    std::optional<BelowTrack> m_shownBelowTrack;
    // The time labels' texts when they were last asked to repaint.
    QStringList m_shownTimeLabelTexts;
    std::optional<QUuid> m_selection;
    std::optional<QString> m_hoveredID;
    std::optional<QString> m_previousHoveredID;
    VTNumberTransition* m_hoverProgress;

    QVBoxLayout* m_layout;
    QWidget* m_track;
    VTTextBlock* m_emptyText;
    QWidget* m_timeLabels;
    QWidget* m_legend;
};
