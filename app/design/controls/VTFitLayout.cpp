/*
 * Places a leading and a trailing widget in a row when both fit the width, else in a column. The
 * geometry comes from place, which works from a width and the widgets' own hints: sizeHint and
 * heightForWidth take its height and setGeometry its rectangles, so what is measured is what is
 * laid out. m_items holds the items Qt walks, while m_leading and m_trailing point at the same
 * widgets, so code that adds or removes an item must keep both in step.
 */
#include "app/design/controls/VTFitLayout.h"

#include "app/design/controls/VTWidget.h"

#include <QWidget>

VTFitLayout::VTFitLayout(QWidget* leading, QWidget* trailing, const Metrics& metrics, QWidget* parent)
    : QLayout(parent)
    , m_metrics(metrics)
{
    setContentsMargins(0, 0, 0, 0);
    m_leading = leading;
    if (leading)
        addWidget(leading);
    setTrailing(trailing);
}

VTFitLayout::~VTFitLayout()
{
    // Deleting an item leaves its widget alone, which belongs to its parent widget.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void VTFitLayout::setTrailing(QWidget* trailing)
{
    if (m_trailing == trailing)
        return;
    if (m_trailing) {
        for (int i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->widget() == m_trailing) {
                // Only the layout item goes; the old widget stays a child of its parent, for the
                // caller to hide or delete.
                delete m_items.takeAt(i);
                break;
            }
        }
    }
    m_trailing = trailing;
    if (trailing)
        addWidget(trailing);
    invalidate();
}

void VTFitLayout::replaceTrailing(QPointer<QWidget>& current, QWidget* trailing)
{
    // Deferred, since the old widget may be the one whose signal led here.
    if (current && current != trailing)
        current->deleteLater();
    current = trailing;
    if (trailing) {
        // A change of parent hides a widget, hence the show after it.
        trailing->setParent(parentWidget());
        trailing->show();
    }
    setTrailing(trailing);
}

void VTFitLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int VTFitLayout::count() const
{
    return m_items.size();
}

QLayoutItem* VTFitLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem* VTFitLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    if (item->widget() == m_leading)
        m_leading = nullptr;
    if (item->widget() == m_trailing)
        m_trailing = nullptr;
    return item;
}

bool VTFitLayout::hasTrailing() const
{
    // Unlike isVisible, isHidden can be false while an ancestor is not shown, so sizes can be
    // worked out before the window opens.
    return m_trailing && !m_trailing->isHidden();
}

int VTFitLayout::wideGap() const
{
    if (!hasTrailing())
        return 0;
    if (m_metrics.minimumSpacer < 0)
        return m_metrics.wideSpacing;
    // With the default metrics this is 2 * 16 + 0 = 32; a negative spacer leaves the single
    // spacing of 16.
    return 2 * m_metrics.wideSpacing + m_metrics.minimumSpacer;
}

QSize VTFitLayout::idealSize(const QWidget* widget) const
{
    if (!widget || widget->isHidden())
        return {0, 0};
    // The maximum is applied last and wins: a hint of 80 with a minimum of 100 and a maximum of 90
    // gives 90.
    return widget->sizeHint()
        .expandedTo(widget->minimumSizeHint())
        .expandedTo(widget->minimumSize())
        .boundedTo(widget->maximumSize());
}

int VTFitLayout::heightAt(const QWidget* widget, int width) const
{
    if (!widget || widget->isHidden())
        return 0;
    if (widget->hasHeightForWidth())
        return std::max(widget->heightForWidth(width), widget->minimumHeight());
    return idealSize(widget).height();
}

VTFitLayout::Arrangement VTFitLayout::arrangementFor(int width) const
{
    if (!m_metrics.allowsNarrow || !hasTrailing())
        return Arrangement::wide;
    // The wrap width can lower what the leading child asks for but not raise it. Ideal widths 300
    // and 100 with a gap of 32 need 432; a wrap width of 200 brings that to 332, so a width of 350
    // keeps the row.
    int leading = idealSize(m_leading).width();
    if (m_metrics.leadingWrapWidth > 0)
        leading = std::min(leading, m_metrics.leadingWrapWidth);
    const int needed = leading + wideGap() + idealSize(m_trailing).width();
    return needed <= width ? Arrangement::wide : Arrangement::narrow;
}

VTFitLayout::Placement VTFitLayout::place(int width) const
{
    Placement p;
    p.arrangement = arrangementFor(width);
    const QSize trailingIdeal = idealSize(m_trailing);
    if (p.arrangement == Arrangement::narrow && m_metrics.narrowTrailingFirst) {
        const int trailingWidth = std::min(trailingIdeal.width(), width);
        const int trailingHeight = hasTrailing() ? heightAt(m_trailing, trailingWidth) : 0;
        p.trailing = QRect(width - trailingWidth, 0, trailingWidth, trailingHeight);
        const int leadingWidth = std::min(idealSize(m_leading).width(), width);
        const int leadingHeight = heightAt(m_leading, leadingWidth);
        // The spacing counts only between two children with height, so a hidden leading child
        // leaves no gap. With the trailing child 24 high, the leading one 16 and a spacing of 10,
        // top is 34 and the whole 50.
        const int top = leadingHeight > 0 && trailingHeight > 0 ? trailingHeight + m_metrics.narrowSpacing
                                                                : trailingHeight;
        p.leading = QRect(width - leadingWidth, top, leadingWidth, leadingHeight);
        p.height = top + leadingHeight;
        return p;
    }
    if (p.arrangement == Arrangement::narrow) {
        const int leadingHeight = heightAt(m_leading, width);
        p.leading = QRect(0, 0, width, leadingHeight);
        const int trailingWidth = std::min(trailingIdeal.width(), width);
        const int top = leadingHeight + m_metrics.narrowSpacing;
        p.trailing = QRect(0, top, trailingWidth, heightAt(m_trailing, trailingWidth));
        // QRect's bottom is top + height - 1, hence the 1.
        p.height = p.trailing.bottom() + 1;
        return p;
    }
    const int trailingWidth = hasTrailing() ? trailingIdeal.width() : 0;
    const int leadingWidth = std::max(0, width - wideGap() - trailingWidth);
    const int leadingHeight = heightAt(m_leading, leadingWidth);
    const int trailingHeight = hasTrailing() ? heightAt(m_trailing, trailingWidth) : 0;
    int leadingTop = 0;
    int trailingTop = 0;
    switch (m_metrics.rowAlignment) {
    case RowAlignment::centre: {
        const int row = std::max(leadingHeight, trailingHeight);
        leadingTop = (row - leadingHeight) / 2;
        trailingTop = (row - trailingHeight) / 2;
        break;
    }
    case RowAlignment::firstBaseline: {
        if (hasTrailing()) {
            const int leadingBase = std::max(0, vtFirstBaseline(m_leading, leadingHeight));
            const int trailingBase = std::max(0, vtFirstBaseline(m_trailing, trailingHeight));
            // The child with the higher baseline moves down to meet the other: baselines at 20 and
            // 14 shift the second child by 6.
            const int base = std::max(leadingBase, trailingBase);
            leadingTop = base - leadingBase;
            trailingTop = base - trailingBase;
        }
        break;
    }
    case RowAlignment::top:
        break;
    }
    p.leading = QRect(0, leadingTop, leadingWidth, leadingHeight);
    p.trailing = QRect(width - trailingWidth, trailingTop, trailingWidth, trailingHeight);
    // A shifted child can reach below the taller one, so the lower of the two bottoms counts.
    p.height = std::max(leadingTop + leadingHeight, hasTrailing() ? trailingTop + trailingHeight : 0);
    return p;
}

QSize VTFitLayout::sizeHint() const
{
    const QMargins m = contentsMargins();
    // This width covers what arrangementFor needs, so the hint is the size of the row, not of the
    // column.
    int width = idealSize(m_leading).width();
    if (hasTrailing())
        width += wideGap() + idealSize(m_trailing).width();
    return QSize(width, place(width).height).grownBy(m);
}

QSize VTFitLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    int width = 0;
    if (!m_metrics.allowsNarrow || !hasTrailing()) {
        width = (m_leading ? m_leading->minimumSizeHint().width() : 0) + wideGap()
            + (hasTrailing() ? idealSize(m_trailing).width() : 0);
    } else {
        // Stacked children need only the wider of their minimum widths: 60 and 80 give 80.
        width = std::max(
            m_leading ? m_leading->minimumSizeHint().width() : 0, m_trailing->minimumSizeHint().width());
    }
    width = std::max(width, 0);
    // The height is left at 0 because it depends on the width and comes from heightForWidth.
    return QSize(width, 0).grownBy(m);
}

int VTFitLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return place(width - m.left() - m.right()).height + m.top() + m.bottom();
}

void VTFitLayout::setGeometry(const QRect& rect)
{
    // Comes first because contentsRect reads the rectangle stored here.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const Placement p = place(area.width());
    m_current = p.arrangement;
    // Extra height centres the arrangement.
    const QPoint origin = area.topLeft() + QPoint(0, std::max(0, (area.height() - p.height) / 2));
    if (m_leading && !m_leading->isHidden())
        m_leading->setGeometry(p.leading.translated(origin));
    if (hasTrailing())
        m_trailing->setGeometry(p.trailing.translated(origin));
}
