/*
 * Works out the order in which controls are laid out and uses it to steer the keyboard.
 * collectStops walks the widget tree through childrenInOrder and yields a flat list of Tab stops.
 * A keeper object hung on the root feeds that list to Qt when the root is shown and just before a
 * Tab press is handled. The two lookup functions take the same list to find a new home for focus
 * when its control can't keep it.
 */
#include "app/design/controls/VTTabOrder.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <tuple>

namespace {

// Appends the layout's widgets to `ordered`, going into nested layouts where they stand. Only
// direct children of `owner` count, and `seen` keeps a widget from being listed twice, here or
// among the children placed by hand. Spacers are neither widget nor layout and drop out.
void addLayout(QLayout* layout, QWidget* owner, QList<QWidget*>& ordered, QSet<QWidget*>& seen)
{
    QList<QLayoutItem*> items;
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        // Row by row, whatever order the cells were added in.
        QList<std::tuple<int, int, QLayoutItem*>> cells;
        for (int i = 0; i < grid->count(); ++i) {
            int row = 0;
            int column = 0;
            int rows = 0;
            int columns = 0;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            cells.append({row, column, grid->itemAt(i)});
        }
        // Cells added as (1,0), (0,1), (0,0) come out as (0,0), (0,1), (1,0); cells that start at
        // the same place keep the order they were added in.
        std::stable_sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
            return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
        });
        for (const auto& cell : cells)
            items << std::get<2>(cell);
    } else {
        for (int i = 0; i < layout->count(); ++i)
            items << layout->itemAt(i);
    }
    for (QLayoutItem* item : items) {
        if (QWidget* widget = item->widget()) {
            if (widget->parentWidget() == owner && !seen.contains(widget)) {
                seen.insert(widget);
                ordered << widget;
            }
        } else if (QLayout* inner = item->layout()) {
            addLayout(inner, owner, ordered, seen);
        }
    }
}

// The widget's children as laid out: its layout's items, then the children
// it places itself, from top to bottom and in reading order along a line.
QList<QWidget*> childrenInOrder(QWidget* widget)
{
    QList<QWidget*> ordered;
    QSet<QWidget*> seen;
    if (QLayout* layout = widget->layout())
        addLayout(layout, widget, ordered, seen);
    QList<QWidget*> placed;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // A child that is a window, such as a dialog, is not part of this widget's surface.
        if (child && !child->isWindow() && !seen.contains(child))
            placed << child;
    }
    // Line by line: children that share some height lie on one line, which
    // is read along its direction.
    std::stable_sort(
        placed.begin(), placed.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    const bool rightToLeft = widget->layoutDirection() == Qt::RightToLeft;
    const auto along = [rightToLeft](const QWidget* a, const QWidget* b) {
        return rightToLeft ? a->x() > b->x() : a->x() < b->x();
    };
    // Relies on the sort by top edge above. The line's bottom grows as children join: with spans 0
    // to 29, 10 to 39 and 35 to 60, the third misses the first but joins through the second, so
    // all three are read as one line.
    for (qsizetype start = 0; start < placed.size();) {
        qsizetype end = start + 1;
        int bottom = placed[start]->geometry().bottom();
        while (end < placed.size() && placed[end]->y() <= bottom) {
            bottom = std::max(bottom, placed[end]->geometry().bottom());
            ++end;
        }
        std::stable_sort(placed.begin() + start, placed.begin() + end, along);
        start = end;
    }
    return ordered + placed;
}

// Goes depth first, so a stop comes before the stops inside it. Hidden and disabled controls are
// listed too; callers that need a usable control must check for that themselves.
void collectStops(QWidget* widget, QList<QWidget*>& stops)
{
    for (QWidget* child : childrenInOrder(widget)) {
        if (QWidget* proxy = child->focusProxy()) {
            // A control that hands its focus to a part of its own (a field
            // with arrows) stands for that part. A part that hands it to
            // whatever holds it (a scrolling area's viewport) is no stop,
            // though what it holds may be.
            if (child->isAncestorOf(proxy)) {
                if (proxy->focusPolicy() & Qt::TabFocus)
                    stops << child;
                // The control's inside is not walked, or the part it stands for would be listed a
                // second time.
                continue;
            }
        } else if (child->focusPolicy() & Qt::TabFocus) {
            stops << child;
        }
        collectStops(child, stops);
    }
}

// Marks a root that already has its keeper, so that vtTabFollowsLayout can be called again without
// effect.
const QString keeperName = QStringLiteral("vtTabOrderKeeper");

class TabOrderKeeper final : public QObject
{
public:
    explicit TabOrderKeeper(QWidget* root)
        : QObject(root)
        , m_root(root)
    {
        setObjectName(keeperName);
        // Key presses go to the focused control, not to the root, so the filter has to sit on the
        // application.
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The keeper is the root's child and may still see events while the root is being
        // destroyed, when this pointer is already null.
        if (!m_root)
            return false;
        // As it opens, so that where the keyboard starts is chosen in that
        // order too.
        if (event->type() == QEvent::Show && watched == m_root) {
            reorder();
            return false;
        }
        // A key press that is not accepted is sent on to the parents and passes here again; only
        // its delivery to the focused widget counts. This check also makes the cast of `watched`
        // to a widget below valid.
        if (event->type() != QEvent::KeyPress || watched != QApplication::focusWidget())
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Tab || key == Qt::Key_Backtab)
            && m_root->isAncestorOf(static_cast<QWidget*>(watched)))
            reorder();
        // The event goes on to Qt, which then moves the focus along the order just set.
        return false;
    }

private:
    void reorder()
    {
        QList<QWidget*> stops;
        collectStops(m_root, stops);
        // Links the stops pairwise from the front, A to B and then B to C, since each call places
        // its second widget after its first. Fewer than two stops leave nothing to link.
        for (qsizetype i = 1; i < stops.size(); ++i)
            QWidget::setTabOrder(stops[i - 1], stops[i]);
    }

    QPointer<QWidget> m_root;
};

} // namespace

void vtTabFollowsLayout(QWidget* root)
{
    if (root && !root->findChild<QObject*>(keeperName, Qt::FindDirectChildrenOnly))
        new TabOrderKeeper(root);
}

QWidget* vtNearestTabStop(QWidget* part, const QWidget* place, const QWidget* leaving)
{
    if (!part || !place)
        return nullptr;
    QList<QWidget*> stops;
    collectStops(part, stops);
    // Only a listed stop is found; a part inside a control that stands for it gives -1, unlike in
    // vtStandInAfterRebuild.
    const qsizetype at = stops.indexOf(const_cast<QWidget*>(place));
    if (at < 0)
        return nullptr;
    const auto canHold = [leaving](const QWidget* stop) {
        return stop->isVisible() && stop->isEnabled() && (stop->focusPolicy() & Qt::TabFocus)
            && !(leaving && leaving->isAncestorOf(stop));
    };
    // With stops A, B, C, D, `place` B and C disabled, this gives D; if D can't hold focus either,
    // the loop below gives A.
    for (qsizetype i = at + 1; i < stops.size(); ++i) {
        if (canHold(stops.at(i)))
            return stops.at(i);
    }
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (canHold(stops.at(i)))
            return stops.at(i);
    }
    return nullptr;
}

QWidget* vtStandInAfterRebuild(QWidget* old, QWidget* fresh, const QWidget* place)
{
    if (!old || !fresh || !place)
        return nullptr;
    QList<QWidget*> stops;
    // Needs `old` with its children still in place, so this must run before they are deleted.
    collectStops(old, stops);
    // A part of a control (a field with arrows) stands where its control does.
    const auto at = std::find_if(stops.cbegin(), stops.cend(), [place](const QWidget* stop) {
        return stop == place || stop->isAncestorOf(place);
    }) - stops.cbegin();
    if (at == stops.size())
        return nullptr;
    // Matches by object name alone. findChild gives one match, so a name used twice in `fresh` may
    // hide a usable copy behind an unusable one. As isVisible is tested, `fresh` must already be
    // on screen.
    const auto copy = [fresh](const QWidget* stop) -> QWidget* {
        if (stop->objectName().isEmpty())
            return nullptr;
        QWidget* found = fresh->findChild<QWidget*>(stop->objectName());
        return found && found->isVisible() && found->isEnabled() && (found->focusPolicy() & Qt::TabFocus)
            ? found
            : nullptr;
    };
    // Looks backwards first, the reverse of vtNearestTabStop: from C among A, B, C, D the tries
    // are B, A, then D.
    for (qsizetype i = at - 1; i >= 0; --i) {
        if (QWidget* found = copy(stops.at(i)))
            return found;
    }
    for (qsizetype i = at + 1; i < stops.size(); ++i) {
        if (QWidget* found = copy(stops.at(i)))
            return found;
    }
    return nullptr;
}
