/*
 * Implements the screen's small building blocks: a spinner driven by a timer, a layout that picks
 * a row or a column, and a two-column list of labels and values. The layout uses one fit test for
 * both its height and its placement, so the two agree for the same width. The list keeps the text
 * blocks it has made and hides those it does not need.
 */
#include "app/diagnostics/view/DiagnosticsViewParts.h"

#include "app/design/controls/VTTextBlock.h"
#include "app/design/tokens/VTFont.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QPainter>
#include <QTimer>
#include <algorithm>

BusyIndicator::BusyIndicator(QWidget* parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("In progress"));
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms each make a full turn in 960 ms. The modulo takes
        // 330 + 30 back to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is 2 wide and centred on the outline, so it reaches 1 beyond the box. The inset of 2
    // keeps the stroke and its soft edge inside the widget: 16 by 16 leaves a circle of 12 by 12.
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    QPen track(VTPalette::secondaryText.withOpacity(0.25f).resolved(), 2);
    painter.setPen(track);
    painter.drawEllipse(box);
    QPen arc(VTPalette::secondaryText.resolved(), 2);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    // Qt measures arcs in sixteenths of a degree, anticlockwise from three o'clock. At angle 0 the
    // arc starts at the top; at 30 it starts at 60 degrees, or 960 units, so it moves clockwise.
    // The negative span draws 100 degrees clockwise from there.
    painter.drawArc(box, (90 - m_angle) * 16, -100 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void BusyIndicator::hideEvent(QHideEvent* event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------------------

InlineOrStackedLayout::InlineOrStackedLayout(QWidget* parent, int spacing)
    : QLayout(parent)
    , m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// A layout owns its items, so it must delete them itself. takeAt(0) returns null once the list is
// empty, which ends the loop.
InlineOrStackedLayout::~InlineOrStackedLayout()
{
    while (auto* item = takeAt(0))
        delete item;
}

void InlineOrStackedLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

// Qt walks a layout by raising the index until this returns null, so an index out of range must
// give null.
QLayoutItem* InlineOrStackedLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* InlineOrStackedLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

// An item counts as empty while its widget is hidden, so a hidden spinner takes up neither width
// nor spacing.
QList<QLayoutItem*> InlineOrStackedLayout::visibleItems() const
{
    QList<QLayoutItem*> items;
    for (auto* item : m_items) {
        if (!item->isEmpty())
            items << item;
    }
    return items;
}

// Items 100, 80 and 60 wide with a spacing of 8 need 240 + 16 = 256. The max() keeps an empty
// layout at 0 instead of minus one spacing.
int InlineOrStackedLayout::inlineWidth() const
{
    const auto items = visibleItems();
    int width = 0;
    for (auto* item : items)
        width += item->sizeHint().width();
    return width + m_spacing * std::max(0, int(items.size()) - 1);
}

bool InlineOrStackedLayout::fitsInline(int width) const
{
    return inlineWidth() <= width;
}

QSize InlineOrStackedLayout::sizeHint() const
{
    int height = 0;
    for (auto* item : visibleItems())
        height = std::max(height, item->sizeHint().height());
    return QSize(inlineWidth(), height);
}

// The narrowest width is that of the widest single item; the height is what the arrangement at
// that width needs.
QSize InlineOrStackedLayout::minimumSize() const
{
    int width = 0;
    for (auto* item : visibleItems())
        width = std::max(width, item->sizeHint().width());
    return QSize(width, heightForWidth(width));
}

// With three items 30 high that need 256 in a row, a width of 256 gives 30, while 255 stacks them
// and gives 90 + 16 = 106.
int InlineOrStackedLayout::heightForWidth(int width) const
{
    const auto items = visibleItems();
    if (fitsInline(width))
        return sizeHint().height();
    int height = 0;
    for (auto* item : items)
        height += item->sizeHint().height();
    return height + m_spacing * std::max(0, int(items.size()) - 1);
}

void InlineOrStackedLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const auto items = visibleItems();
    // Decided anew at each placement, so isStacked() describes the latest one.
    m_stacked = !fitsInline(rect.width());
    if (!m_stacked) {
        const int rowHeight = sizeHint().height();
        int x = rect.x();
        for (auto* item : items) {
            const QSize size = item->sizeHint();
            // Centres the item on the row: one 16 high in a row of 30 starts 7 below the top.
            item->setGeometry(
                QRect(x, rect.y() + (rowHeight - size.height()) / 2, size.width(), size.height()));
            x += size.width() + m_spacing;
        }
        return;
    }
    int y = rect.y();
    for (auto* item : items) {
        const QSize size = item->sizeHint();
        // An item wider than the column is cut to the column's width; narrower ones keep their
        // ideal width.
        item->setGeometry(QRect(rect.x(), y, std::min(size.width(), rect.width()), size.height()));
        y += size.height() + m_spacing;
    }
}

// ---------------------------------------------------------------------------

LabelledValueList::LabelledValueList(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // Every list of a row lines its values up on the same column: as wide as
    // the longest label any of them has.
    const QFontMetrics metrics(VTFont::textStyle(VTFont::TextStyle::caption));
    // The width comes from this fixed text, not from the labels in use. If a longer label is
    // added, the text must change too, or lists stop lining up.
    grid->setColumnMinimumWidth(0, metrics.horizontalAdvance(QStringLiteral("Vantorelle readiness")) + 4);
}

void LabelledValueList::setValues(const QList<std::pair<QString, QString>>& values)
{
    // Equal values leave the text blocks untouched, so repeated updates cost no new layout.
    if (values == m_values)
        return;
    m_values = values;
    // The cast relies on the constructor having installed a grid as this widget's layout.
    auto* grid = static_cast<QGridLayout*>(layout());
    const QFont& font = VTFont::textStyle(VTFont::TextStyle::caption);
    while (m_rows.size() < values.size()) {
        auto* label = new VTTextBlock(this);
        auto* value = new VTTextBlock(this);
        const int row = int(m_rows.size());
        // Filling their cells: a label given only its own ideal width can
        // lose its last letter to rounding.
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        m_rows.append(std::make_pair(label, value));
    }
    // Goes over all rows ever made. After a change from five values to three, the last two rows
    // are hidden and wait for reuse.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        auto [label, value] = m_rows.at(i);
        const bool used = i < values.size();
        label->setVisible(used);
        value->setVisible(used);
        if (!used)
            continue;
        label->setLines({VTTextLine::of(values.at(i).first, font, VTPalette::secondaryText)});
        value->setLines({VTTextLine::of(values.at(i).second, font, VTPalette::primaryText)});
        // Named after the label again on each change, because a reused row may now show a
        // different one.
        label->setObjectName(QStringLiteral("label:") + values.at(i).first);
        value->setObjectName(QStringLiteral("value:") + values.at(i).first);
    }
}
