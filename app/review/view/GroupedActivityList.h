#pragma once

#include "app/review/ReplayDerivation.h"

#include <QLocale>
#include <QPointer>
#include <QTimeZone>
#include <QUuid>
#include <QWidget>
#include <memory>
#include <vector>

class ReplayDisplaySegmentRow;

// The grouped activity: one ReplayDisplaySegmentRow per grouped run, 4
// points apart, earliest first. A long session has thousands of runs, so
// the list makes row widgets only for the runs in view (and a margin around
// them) and places the others by the height a closed row has; an opened row
// keeps its widget and its own height. Opening a row survives scrolling it
// away and new figures of the same session.
class GroupedActivityList : public QWidget
{
    Q_OBJECT

public:
    GroupedActivityList(std::shared_ptr<const ReplayDerivation> derivation, const QLocale& locale,
        const QTimeZone& zone, QWidget* parent = nullptr);

    static constexpr int rowSpacing = 4;

    // New figures of the same session: rows are made again, opened ones stay open.
    void setDerivation(std::shared_ptr<const ReplayDerivation> derivation);

    int rowCount() const;
    // The widget of the row at `index` when it is made (in view), else null.
    ReplayDisplaySegmentRow* rowWidget(int index) const;
    // Where the row at `index` sits, in the list's coordinates.
    QRect rowRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The rows made so far take Tab in list order, wherever they were made.
    void orderTabStops();
    struct Entry
    {
        QUuid id;
        QPointer<ReplayDisplaySegmentRow> widget;
        bool expanded = false;
        // The measured height of an opened row; closed rows share one height.
        int height = 0;
    };

    void makeRowsInView();
    void makeRow(int index);
    void placeRows();
    int heightOf(const Entry& entry) const;
    QRect areaInView() const;
    void watchScrollAreas();

    std::shared_ptr<const ReplayDerivation> m_derivation;
    QLocale m_locale;
    QTimeZone m_zone;
    std::vector<Entry> m_rows;
    std::vector<int> m_tops;
    int m_closedHeight = 0;
    int m_totalHeight = 0;
    bool m_watching = false;
};
