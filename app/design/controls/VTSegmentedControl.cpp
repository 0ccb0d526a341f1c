/*
 * Shows a row of titles of which one is current, picked by mouse or arrow keys. Both kinds of
 * input go through choose(), which ignores an index out of range, calls setCurrentIndex() and then
 * emits activated. segmentRect() is the one source of the segments' places, for painting and for
 * hit tests, so a click lands on the segment seen there. Sizes are measured in the font of the
 * selected segment, so moving the selection does not shift the layout.
 */
#include "app/design/controls/VTSegmentedControl.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTPalette.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

QFont segmentFont(bool selected)
{
    return VTFont::system(13, selected ? VTFont::Weight::semibold : VTFont::Weight::medium);
}

} // namespace

VTSegmentedControl::VTSegmentedControl(const QStringList& titles, QWidget* parent)
    : VTWidget(parent)
    , m_titles(titles)
{
    // Takes focus by Tab and by click, which the arrow keys need to reach the control.
    setFocusPolicy(Qt::StrongFocus);
    VTFocusRing::track(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// An unchanged index emits nothing, which ends the loop when a slot sets the same index back. The
// index is stored before the signal, so slots read the new one.
void VTSegmentedControl::setCurrentIndex(int index)
{
    if (index < 0 || index >= m_titles.size() || index == m_current)
        return;
    m_current = index;
    update();
    emit currentIndexChanged(index);
}

// Emits activated even when the current segment is picked again, while currentIndexChanged comes
// only with a change, and comes first. Code that sets the index directly causes no activated.
void VTSegmentedControl::choose(int index)
{
    if (index < 0 || index >= m_titles.size())
        return;
    setCurrentIndex(index);
    emit activated(index);
}

QString VTSegmentedControl::vtAccessibleValue() const
{
    return m_titles.value(m_current);
}

// All segments get the width of the widest title plus padding on both sides; segmentRect()
// compares against this width to decide whether equal segments fit.
QSize VTSegmentedControl::sizeHint() const
{
    const QFontMetricsF metrics(segmentFont(true));
    qreal widest = 0;
    for (const QString& title : m_titles)
        widest = std::max(widest, metrics.horizontalAdvance(title));
    const int segment = static_cast<int>(std::ceil(widest)) + 2 * segmentPadding;
    return {segment * static_cast<int>(m_titles.size()) + 2 * inset, minimumHeight};
}

QSize VTSegmentedControl::minimumSizeHint() const
{
    // Narrower than its ideal, each segment keeps its own title whole with a
    // little room: the short titles give up their share first.
    const QFontMetricsF metrics(segmentFont(true));
    int total = 0;
    // The 8 has to agree with the one in segmentRect() and with what paintEvent() takes off before
    // it elides; otherwise titles would be cut at the minimum width.
    for (const QString& title : m_titles)
        total += static_cast<int>(std::ceil(metrics.horizontalAdvance(title))) + 8;
    return {total + 2 * inset, minimumHeight};
}

QRect VTSegmentedControl::segmentRect(int index) const
{
    // At least 1, so that a control with no titles does not divide by zero.
    const int count = std::max<int>(1, static_cast<int>(m_titles.size()));
    const QRect track = rect().adjusted(inset, inset, -inset, -inset);
    if (width() >= sizeHint().width()) {
        // Both edges come from the same formula, so neighbours meet without a gap and the last one
        // ends at the track's end: a track of 100 with three segments has edges at 0, 33, 66 and
        // 100.
        const int left = track.left() + track.width() * index / count;
        const int right = track.left() + track.width() * (index + 1) / count;
        return QRect(left, track.top(), right - left, track.height());
    }
    // Each segment its title and a little room, the rest shared evenly.
    const QFontMetricsF metrics(segmentFont(true));
    QList<int> needs;
    int needed = 0;
    for (const QString& title : m_titles) {
        needs << static_cast<int>(std::ceil(metrics.horizontalAdvance(title))) + 8;
        needed += needs.back();
    }
    // With needs of 30, 50 and 40 in a track of 130, the spare 10 is split into 3, 3 and 4, giving
    // widths of 33, 53 and 44, which fill the track exactly.
    const int spare = std::max(0, track.width() - needed);
    int left = track.left();
    for (int i = 0; i < index; ++i)
        left += needs.at(i) + spare * (i + 1) / count - spare * i / count;
    const int segmentWidth = needs.value(index) + spare * (index + 1) / count - spare * index / count;
    return QRect(left, track.top(), segmentWidth, track.height());
}

int VTSegmentedControl::segmentAt(const QPoint& point) const
{
    for (int i = 0; i < m_titles.size(); ++i) {
        if (segmentRect(i).contains(point))
            return i;
    }
    // A point on the inset around the segments belongs to none; choose() ignores the -1.
    return -1;
}

void VTSegmentedControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        VTWidget::mousePressEvent(event);
        return;
    }
    choose(segmentAt(event->position().toPoint()));
}

// Stepping past either end gives an index that choose() ignores, so the selection stops there and
// does not wrap round.
void VTSegmentedControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left)
        choose(m_current - 1);
    else if (event->key() == Qt::Key_Right)
        choose(m_current + 1);
    else
        VTWidget::keyPressEvent(event);
}

void VTSegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    vtPaintShape(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius,
        VTPalette::mutedFill.resolved(), VTPalette::hairline.resolved(), 1);
    for (int i = 0; i < m_titles.size(); ++i) {
        const QRect box = segmentRect(i);
        const bool selected = i == m_current;
        if (selected) {
            // The radius is smaller by the inset, so the corners of the selected box run parallel
            // to those of the track around it.
            vtPaintShape(painter, QRectF(box), cornerRadius - inset, VTPalette::cardBackground.resolved(),
                VTPalette::hairline.resolved(), 1);
        }
        const QFont font = segmentFont(selected);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen((selected ? VTPalette::primaryText : VTPalette::secondaryText).resolved());
        const QString shown = metrics.elidedText(m_titles.at(i), Qt::ElideRight, box.width() - 8);
        const qreal x = box.left() + (box.width() - metrics.horizontalAdvance(shown)) / 2;
        painter.drawText(QPointF(x, box.top() + vtCentredBaseline(metrics, box.height())), shown);
    }
    // Painted last, so that no segment covers the ring.
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(painter, rect(), cornerRadius);
}
