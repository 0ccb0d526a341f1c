#pragma once

#include "app/review/ReplayDerivation.h"
#include "app/review/view/ActivitySegmentRow.h"

#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The raw log: a header and one ActivitySegmentRow per segment with a
// positive duration, earliest first, with dividers between rows. A session
// of many hours holds thousands of rows, so the table is one widget that
// makes and paints only the rows in view and builds a row's classification
// menu only when it opens. It likes 820 points; narrower, the Activity column
// gives way first, below its 260 points down to a narrowest width, then the
// Classification and State columns, so that every column stays in view down
// to the main window's narrowest. A stretch's state (its title, its badge
// and the text in place of its menu) takes as many lines as it needs, up to
// a few, and its row grows to hold them: at the main window's usual widths
// even a long mixed state reads whole. A text cut short shows whole in a
// tooltip.
// Each row's classification control is a stop of the keyboard: Tab and
// Shift+Tab go from row to row inside the table before they leave it, the
// page scrolls to the control that has the keyboard, and Space, Down or Up
// open its menu, as Return and keypad Enter do while its ring shows.
class RawLogTable : public QWidget
{
    Q_OBJECT

public:
    RawLogTable(std::shared_ptr<const ReplayDerivation> derivation, ActivitySegmentRowActions actions,
        QString ownBundleIdentifier, QWidget* parent = nullptr);

    static constexpr int preferredTableWidth = 820;
    static constexpr int headerHeight = 30;
    // A row's height, and the least: a row grows for a state on more lines.
    static constexpr int rowHeight = 54;
    static constexpr int rowVerticalInset = 8;
    // The most lines a state takes in each of its three places; longer, it
    // is cut short on the last, whole in its tooltip.
    static constexpr int stateMostLines = 4;
    static constexpr int columnSpacing = 12;
    static constexpr int horizontalInset = 9;
    static constexpr int startWidth = 88;
    // The Activity column's width when there is room for it; with less it
    // gives way down to where its names still read (its icon and about
    // twenty characters), and the table scrolls sideways rather than
    // narrow it further. The narrowest is only passed through while a
    // layout settles.
    static constexpr int activityMinimumWidth = 260;
    static constexpr int activityReadableWidth = 180;
    static constexpr int activityNarrowestWidth = 96;
    // The state column is this wide, or as wide as its widest badge (such as
    // "Studying Away from Computer") up to the widest it may take: a longer
    // state (a mixed one names several) is shortened, whole in its tooltip.
    static constexpr int stateWidth = 90;
    static constexpr int stateMaximumWidth = 232;
    static constexpr int classificationWidth = 190;
    // Classification first gives up the room its labels (and states shown
    // in its place) do not need, down to no less than this.
    static constexpr int classificationNarrowestWidth = 112;
    static constexpr int stateNarrowestWidth = 76;
    static constexpr int durationWidth = 76;
    // The ring around a focused classification control, and the room kept
    // around it when the page scrolls to it.
    static constexpr int focusRingHeight = 32;
    static constexpr qreal focusRingRadius = 8;
    static constexpr int revealMargin = 16;

    void setDerivation(std::shared_ptr<const ReplayDerivation> derivation);
    void setSelectedSegment(const std::optional<QUuid>& id);
    void setLocale(const QLocale& locale, const QTimeZone& zone);

    int rowCount() const;
    // The row as it is painted now.
    ActivitySegmentRow row(int index) const;
    int rowOfSegment(const QUuid& id) const;
    QRect rowRect(int index) const;
    QRect classificationRect(int index) const;
    // A new menu for the row's classification control, filled as it would
    // open (the caller owns it); disabled for a locked row. None for a row
    // that shows its state as text.
    QMenu* makeClassificationMenu(int index, QWidget* parent) const;
    // The menu last opened by a click or a key.
    QMenu* openMenu() const { return m_openMenu; }
    // Opens the row's classification menu as a click on its control does:
    // the row is chosen first, then the menu opens beside its control.
    void openClassificationMenu(int index);

    // Whether Tab stops at the row's control: it offers a menu to open.
    bool isFocusStop(int index) const;
    // The row whose control has the keyboard while the table has it; -1
    // for none.
    int focusedRow() const;
    std::optional<QUuid> focusedSegment() const { return m_focusSegment; }
    // Puts the table's keyboard stop on the row of this segment (when it is
    // a stop), as it will be when the table next gets focus.
    void setFocusedSegment(const std::optional<QUuid>& id);
    // Start column text: hour, minute and second in the locale.
    QString startText(const ActivitySegmentSnapshot& segment) const;

    int stateColumnWidth() const { return m_stateWidth; }
    // The width the Classification column needs for its labels and the
    // states it shows as text.
    int classificationColumnNeed() const { return m_classificationNeed; }
    // The five columns where they are drawn now: Start, Activity, State,
    // Classification, Duration.
    QList<QRect> columnRects() const;
    // What the tooltip at `at` says: the whole text of a part cut short to
    // fit there, else nothing.
    QString toolTipAt(const QPoint& at) const;
    // Whether the row's state is cut short anywhere in it (its title, its
    // badge or the text in its Classification column) at the width the
    // table has now.
    bool isStateCut(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The focused control's rectangle as the cursor's, so that a scroll
    // area showing the table brings that control into view.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    void segmentChosen(const QUuid& id);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Columns
    {
        int start, activity, activityWidth, state, stateWidth, classification, classificationWidth, duration;
    };
    Columns columns() const;
    int fixedColumnsWidth() const;
    static QStringList badgeText(const QString& title, int columnWidth, int maxLines);
    // What a row draws where its texts may take more than a line, at the
    // columns' widths.
    struct RowTexts
    {
        QStringList title, badge, state;
    };
    RowTexts rowTexts(const ActivitySegmentRow& r, const Columns& c) const;
    int heightOf(const RowTexts& texts, bool hasSubtitle) const;
    // Lays the rows out one below the other at the table's width, once per
    // width and record.
    void layoutRows() const;
    void forgetRowLayout();
    int rowAt(const QPoint& at) const;
    // The row at height `y`, or the nearest one.
    int rowNear(int y) const;
    QPixmap icon(const ActivitySegmentSnapshot& segment);
    void paintRow(QPainter& painter, int index, const Columns& c, bool focused);
    void measureStates();
    // The next stop after `from` going down (or up), -1 when there is none;
    // from -1 the first (or last).
    int nextStop(int from, bool forward) const;
    void moveFocusTo(int index);
    // Scrolls the table's scroll areas so the focused control is in view.
    void revealFocusedRow();
    // Taken by Tab only while some row has a menu to open.
    void updateFocusPolicy();
    QRect focusRingRect(int index) const;
    // Return or keypad Enter on a control that shows the ring.
    bool returnOpensMenu(const QKeyEvent* event) const;

    std::shared_ptr<const ReplayDerivation> m_derivation;
    ActivitySegmentRowActions m_actions;
    QString m_ownBundleIdentifier;
    std::optional<QUuid> m_selected;
    QLocale m_locale;
    QTimeZone m_zone;
    QHash<QString, QPixmap> m_icons;
    QPointer<QMenu> m_openMenu;
    std::optional<QUuid> m_focusSegment;
    int m_stateWidth = stateWidth;
    int m_shortStateWidth = stateWidth;
    int m_classificationNeed = classificationWidth;
    // Each row's top and, last, where the last row's divider ends; laid out
    // at m_rowsWidth (-1: not yet).
    mutable std::vector<int> m_rowTops;
    mutable int m_rowsWidth = -1;
};
