/*
 * Shows a long list of runs with widgets for only part of it and places the rest by arithmetic.
 * setDerivation builds the entries, placeRows gives them their tops, and makeRowsInView searches
 * those tops for the rows to create or drop. Scrolling, resizing, showing and layout requests lead
 * back into the same cycle. m_tops runs parallel to m_rows, so it must be brought up to date
 * before it is searched.
 */
#include "app/review/view/GroupedActivityList.h"

#include "app/review/view/ReplayDisplaySegmentRow.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHash>
#include <QScrollBar>
#include <algorithm>

namespace {

// Rows are made this far above and below what is in view, so that a
// scroll of a few rows finds them ready.
constexpr int viewMargin = 600;
// What is made before the list knows where it is shown.
constexpr int firstExtent = 1200;

} // namespace

GroupedActivityList::GroupedActivityList(std::shared_ptr<const ReplayDerivation> derivation,
    const QLocale& locale, const QTimeZone& zone, QWidget* parent)
    : QWidget(parent)
    , m_locale(locale)
    , m_zone(zone)
{
    setObjectName(QStringLiteral("review.groupedList"));
    // The height is fixed because sizeHint reports the exact sum of the rows, which a layout
    // should neither stretch nor squeeze.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setDerivation(std::move(derivation));
}

void GroupedActivityList::setDerivation(std::shared_ptr<const ReplayDerivation> derivation)
{
    // Rows of the old figures that show exactly the same are kept as they are.
    QHash<QUuid, Entry> old;
    for (Entry& entry : m_rows) {
        // The widget knows whether the user has opened the row, so its state is copied before the
        // widget can be deleted.
        if (entry.widget)
            entry.expanded = entry.widget->isExpanded();
        old.insert(entry.id, entry);
    }
    // The old figures stay alive in this local because their state texts are compared below.
    const auto previous = std::move(m_derivation);
    m_derivation = std::move(derivation);
    m_rows.clear();
    if (m_derivation) {
        m_rows.reserve(m_derivation->groupedRows.size());
        for (const auto& run : m_derivation->groupedRows) {
            Entry entry;
            entry.id = run.id;
            const auto it = old.find(run.id);
            if (it != old.end()) {
                entry.expanded = it->expanded;
                // Equal runs are not enough to keep a widget: the state texts come from the
                // derivation, so they can differ while the run stays the same.
                if (it->widget && previous && it->widget->displaySegment() == run) {
                    bool sameStates = true;
                    for (const auto& raw : run.rawSegments)
                        sameStates = sameStates && previous->stateText(raw) == m_derivation->stateText(raw);
                    if (sameStates) {
                        entry.widget = it->widget;
                        entry.height = it->height;
                        // Clearing the old pointer keeps the clean-up loop below from deleting the
                        // widget that was just taken over.
                        it->widget = nullptr;
                    }
                }
            }
            m_rows.push_back(entry);
        }
    }
    for (const Entry& entry : std::as_const(old)) {
        if (entry.widget)
            delete entry.widget.data();
    }
    // Opened rows are made even out of view, since their own heights decide where the rows below
    // them go.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].expanded && !m_rows[i].widget)
            makeRow(static_cast<int>(i));
    }
    // Placing comes first because the search for rows in view reads the tops. The tab order is set
    // here as well, since makeRowsInView does so only when it made a row.
    placeRows();
    makeRowsInView();
    orderTabStops();
}

void GroupedActivityList::orderTabStops()
{
    // After the control before the list (the mode switch), in list order.
    QWidget* previous = previousInFocusChain();
    // Walks back past widgets that take no focus and past the list's own children, to find the
    // control that Tab should leave from.
    while (previous && previous != this && (previous->focusPolicy() == Qt::NoFocus || isAncestorOf(previous)))
        previous = previous->previousInFocusChain();
    if (!previous || previous == this || previous->isWindow())
        return;
    for (const Entry& entry : m_rows) {
        // The value returned by one row becomes the starting point of the next, which chains the
        // rows in list order.
        if (entry.widget)
            previous = entry.widget->followInTabOrder(previous);
    }
}

int GroupedActivityList::rowCount() const
{
    return static_cast<int>(m_rows.size());
}

ReplayDisplaySegmentRow* GroupedActivityList::rowWidget(int index) const
{
    if (index < 0 || index >= rowCount())
        return nullptr;
    return m_rows[static_cast<std::size_t>(index)].widget;
}

QRect GroupedActivityList::rowRect(int index) const
{
    if (index < 0 || index >= rowCount())
        return {};
    const auto i = static_cast<std::size_t>(index);
    return QRect(0, m_tops[i], width(), heightOf(m_rows[i]));
}

int GroupedActivityList::heightOf(const Entry& entry) const
{
    if (entry.widget && entry.widget->isExpanded()) {
        // Before the first layout the width may be 0, and then the size hint stands in for the
        // height at that width.
        return entry.widget->hasHeightForWidth() && width() > 0 ? entry.widget->heightForWidth(width())
                                                                : entry.widget->sizeHint().height();
    }
    return m_closedHeight;
}

void GroupedActivityList::makeRow(int index)
{
    Entry& entry = m_rows[static_cast<std::size_t>(index)];
    if (entry.widget)
        return;
    // The lambda shares ownership of the figures, so copies of it stay valid after setDerivation
    // has replaced m_derivation.
    std::shared_ptr<const ReplayDerivation> keep = m_derivation;
    auto stateOf = [keep](const ActivitySegmentSnapshot& s) { return keep->stateText(s); };
    auto* row = new ReplayDisplaySegmentRow(
        m_derivation->groupedRows[static_cast<std::size_t>(index)], stateOf, m_locale, m_zone, this);
    // Measured before the row is opened below; an opened row would give a wrong height for the
    // closed ones.
    if (m_closedHeight == 0)
        m_closedHeight = row->sizeHint().height();
    if (entry.expanded)
        row->setExpanded(true);
    entry.widget = row;
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    if (isVisible())
        row->show();
}

// Spacing goes between rows only: three closed rows of 40 get the tops 0, 44 and 88 and a total of
// 128.
void GroupedActivityList::placeRows()
{
    m_tops.resize(m_rows.size());
    int y = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Entry& entry = m_rows[i];
        if (i > 0)
            y += rowSpacing;
        m_tops[i] = y;
        const int h = heightOf(entry);
        if (entry.widget)
            entry.widget->setGeometry(0, y, width(), h);
        y += h;
    }
    // The layout is told only of a real change in height, so that placing rows in answer to a
    // layout request does not keep asking for another.
    if (y != m_totalHeight) {
        m_totalHeight = y;
        updateGeometry();
    }
}

QRect GroupedActivityList::areaInView() const
{
    // While hidden there is no visible region to go by. The width is at least 1 because an empty
    // rectangle would make the caller stop.
    if (!isVisible())
        return QRect(0, 0, std::max(1, width()), firstExtent);
    const QRect shown = visibleRegion().boundingRect();
    if (shown.isEmpty())
        return {};
    return shown.adjusted(0, -viewMargin, 0, viewMargin);
}

void GroupedActivityList::makeRowsInView()
{
    if (m_rows.empty())
        return;
    const QRect area = areaInView();
    if (area.isEmpty())
        return;
    // With a closed height of 0 the tops would lie only 4 apart, and an extent of 1200 would take
    // in 300 rows.
    if (m_closedHeight == 0) {
        // The first row tells how tall a closed row is.
        makeRow(0);
        placeRows();
    }
    // Finds the first top below the area's upper edge and steps back one, to the row that may
    // reach across it. With tops 0, 44, 88 and 132 and an edge at 100, the search gives index 3
    // and the loop starts at 2.
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end(), area.top());
    std::size_t from = first == m_tops.begin() ? 0 : static_cast<std::size_t>(first - m_tops.begin()) - 1;
    bool made = false;
    for (std::size_t i = from; i < m_rows.size() && m_tops[i] <= area.bottom(); ++i) {
        if (!m_rows[i].widget) {
            makeRow(static_cast<int>(i));
            made = true;
        }
    }
    // Closed rows far out of view go, so that scrolling through a long list
    // does not end up holding all of it.
    const QRect kept = area.adjusted(0, -viewMargin, 0, viewMargin);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        Entry& entry = m_rows[i];
        // The row with the keyboard stays, scrolled away or not.
        if (!entry.widget || entry.widget->isExpanded() || entry.widget->hasFocus())
            continue;
        // A row is made up to the area's edge but dropped only 600 beyond it, so small scrolls do
        // not make and delete it repeatedly. The QPointer turns null, and since closed rows share
        // one height the tops stay right.
        if (m_tops[i] + m_closedHeight < kept.top() || m_tops[i] > kept.bottom())
            delete entry.widget.data();
    }
    if (made) {
        placeRows();
        orderTabStops();
    }
}

// Runs its body once, so later shows do not connect twice. Each enclosing scroll area is watched,
// since any of them can change what is visible; its viewport is filtered because a resize can
// reveal rows without moving the scroll bar.
void GroupedActivityList::watchScrollAreas()
{
    if (m_watching)
        return;
    m_watching = true;
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &GroupedActivityList::makeRowsInView);
            area->viewport()->installEventFilter(this);
        }
    }
}

QSize GroupedActivityList::sizeHint() const
{
    return QSize(400, m_totalHeight);
}

QSize GroupedActivityList::minimumSizeHint() const
{
    return QSize(0, m_totalHeight);
}

bool GroupedActivityList::event(QEvent* event)
{
    // A row opened or closed: the rows below it move.
    if (event->type() == QEvent::LayoutRequest) {
        placeRows();
        makeRowsInView();
    }
    return QWidget::event(event);
}

// The event is only observed and is passed on to the base class, so the viewport still handles its
// own resize.
bool GroupedActivityList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched != this)
        makeRowsInView();
    return QWidget::eventFilter(watched, event);
}

// A new width can change the height of opened rows, so the tops are recomputed before the search.
void GroupedActivityList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRows();
    makeRowsInView();
}

void GroupedActivityList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchScrollAreas();
    makeRowsInView();
}
