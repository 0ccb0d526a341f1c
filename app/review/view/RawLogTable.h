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

// The raw log: a header and one ActivitySegmentRow per segment with a
// positive duration, earliest first, with dividers between rows. A session
// of many hours holds thousands of rows, so the table is one widget that
// makes and paints only the rows in view and builds a row's classification
// menu only when it opens. It likes 820 points; narrower, the Activity column
// gives way first, below its 260 points down to a narrowest width, then the
// Classification and State columns, so that every column stays in view down
// to the main window's narrowest. A text cut short shows whole in a tooltip.
class RawLogTable : public QWidget
{
    Q_OBJECT

public:
    RawLogTable(std::shared_ptr<const ReplayDerivation> derivation, ActivitySegmentRowActions actions,
        QString ownBundleIdentifier, QWidget* parent = nullptr);

    static constexpr int preferredTableWidth = 820;
    static constexpr int headerHeight = 30;
    static constexpr int rowHeight = 54;
    static constexpr int columnSpacing = 12;
    static constexpr int horizontalInset = 9;
    static constexpr int startWidth = 88;
    // The Activity column's width when there is room for it; with less it
    // gives way down to the narrowest (its icon and a few characters).
    static constexpr int activityMinimumWidth = 260;
    static constexpr int activityNarrowestWidth = 96;
    // The state column is this wide, or as wide as its widest badge (such as
    // "Studying Away from Computer") up to the widest it may take: a longer
    // state (a mixed one names several) is shortened, whole in its tooltip.
    static constexpr int stateWidth = 90;
    static constexpr int stateMaximumWidth = 160;
    static constexpr int classificationWidth = 190;
    // Where the Activity column cannot give more, Classification and then
    // State give way down to these (their texts still read whole).
    static constexpr int classificationNarrowestWidth = 128;
    static constexpr int stateNarrowestWidth = 76;
    static constexpr int durationWidth = 76;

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
    // The menu last opened by a click.
    QMenu* openMenu() const { return m_openMenu; }
    // Start column text: hour, minute and second in the locale.
    QString startText(const ActivitySegmentSnapshot& segment) const;

    int stateColumnWidth() const { return m_stateWidth; }
    // The five columns where they are drawn now: Start, Activity, State,
    // Classification, Duration.
    QList<QRect> columnRects() const;
    // What the tooltip at `at` says: the whole text of a part cut short to
    // fit there, else nothing.
    QString toolTipAt(const QPoint& at) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void segmentChosen(const QUuid& id);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Columns
    {
        int start, activity, activityWidth, state, stateWidth, classification, classificationWidth, duration;
    };
    Columns columns() const;
    int fixedColumnsWidth() const;
    int rowAt(const QPoint& at) const;
    QPixmap icon(const ActivitySegmentSnapshot& segment);
    void paintRow(QPainter& painter, int index, const Columns& c);
    void measureStates();

    std::shared_ptr<const ReplayDerivation> m_derivation;
    ActivitySegmentRowActions m_actions;
    QString m_ownBundleIdentifier;
    std::optional<QUuid> m_selected;
    QLocale m_locale;
    QTimeZone m_zone;
    QHash<QString, QPixmap> m_icons;
    QPointer<QMenu> m_openMenu;
    int m_stateWidth = stateWidth;
    int m_shortStateWidth = stateWidth;
};
