#include "app/review/view/RawLogScroller.h"

#include "app/review/view/RawLogTable.h"

#include <QKeyEvent>
#include <QScrollBar>

RawLogScroller::RawLogScroller(RawLogTable* table, QWidget* parent)
    : QScrollArea(parent)
    , m_table(table)
{
    setObjectName(QStringLiteral("review.rawLogScroller"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rows' controls take the keyboard and bring themselves into view:
    // the scroller is no stop of its own.
    setFocusPolicy(Qt::NoFocus);
    setWidget(table);
    // The table draws on the section's card, not on a filled scroll area.
    table->setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    fitHeight();
}

void RawLogScroller::fitHeight()
{
    if (!m_table)
        return;
    const int rows = m_table->sizeHint().height();
    const bool sideways = width() < m_table->minimumWidth();
    if (!sideways) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFixedHeight(rows);
        return;
    }
    // The page that shows this part: no taller than what it shows at once.
    int visible = rows;
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* page = qobject_cast<QAbstractScrollArea*>(up)) {
            visible = page->viewport()->height();
            break;
        }
    }
    const int bar = horizontalScrollBar()->sizeHint().height();
    const int height = std::min(rows + bar, std::max(visible, 4 * RawLogTable::rowHeight));
    setVerticalScrollBarPolicy(height < rows + bar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFixedHeight(height);
}

void RawLogScroller::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void RawLogScroller::keyPressEvent(QKeyEvent* event)
{
    // Page Up and Page Down scroll the rows here only where this part
    // scrolls them itself and has room to go; else they go on to the page,
    // as Home and End do, so that they scroll it from a row's control too.
    const QScrollBar* bar = verticalScrollBar();
    const bool pageKey = event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown;
    const bool canMove
        = event->key() == Qt::Key_PageUp ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    if (pageKey && !canMove) {
        event->ignore();
        return;
    }
    QScrollArea::keyPressEvent(event);
}
