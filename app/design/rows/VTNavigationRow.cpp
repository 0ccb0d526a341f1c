/*
 * A checkable-looking list entry built on a plain button, drawn entirely by its own paintEvent.
 * Selection, hover, focus and contrast are combined by look and passed to the transition through
 * refresh, while the icon and font are chosen from the selection alone at paint time. Arrow keys
 * move focus between sibling rows found through the parent, so the rows of one list must share a
 * direct parent.
 */
#include "app/design/rows/VTNavigationRow.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int symbolSize = 14;
constexpr int iconFrame = 20;
constexpr int spacing = 11;

} // namespace

VTNavigationRow::VTNavigationRow(
    const QString& title, const QString& systemImage, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_selected(isSelected)
    , m_transition(new VTLookTransition(this, animationMs))
{
    VTAccessibleElement::installFactory();
    vtFollowAppearance(this);
    QObject::connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] { refresh(); });
    setText(title);
    setAccessibleName(title);
    setAttribute(Qt::WA_Hover);
    // Focus comes from the keyboard only, as a ring; clicks do not take it.
    setFocusPolicy(Qt::TabFocus);
    VTFocusRing::track(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The first look is set at once, so a new row does not fade in. Focus is passed as false
    // because a row under construction cannot have it yet.
    m_transition->setLookNow(look(m_selected, false, false, VTAppearance::instance().increasedContrast()));
}

// Focus decides the border before contrast does, and the contrast border is given to selected rows
// only. The fill is chosen separately, so a focused row keeps its selection or hover fill.
VTLook VTNavigationRow::look(bool selected, bool hovering, bool focused, bool increasedContrast)
{
    VTLook look;
    if (selected)
        look.fill = VTPalette::hoverFill;
    else if (hovering)
        look.fill = VTPalette::mutedFill.withOpacity(0.75f);
    if (focused) {
        look.border = VTPalette::amber;
        look.borderWidth = 2;
    } else if (increasedContrast && selected) {
        look.border = VTPalette::hairline;
        look.borderWidth = 1;
    }
    // The title colour travels with the look and so follows the transition; the icon colour is
    // read directly in paintEvent and switches at once.
    look.label = titleColor(selected);
    return look;
}

VTColor VTNavigationRow::iconColor(bool selected)
{
    return selected ? VTPalette::amber : VTPalette::secondaryText;
}

VTColor VTNavigationRow::titleColor(bool selected)
{
    return selected ? VTPalette::primaryText : VTPalette::secondaryText;
}

QFont VTNavigationRow::titleFont(bool selected)
{
    return VTFont::system(13, selected ? VTFont::Weight::semibold : VTFont::Weight::regular);
}

void VTNavigationRow::setTitle(const QString& title)
{
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

void VTNavigationRow::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    update();
}

void VTNavigationRow::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    refresh();
    // The selected title is semibold, which can change its width and with it the size hint.
    updateGeometry();
}

void VTNavigationRow::refresh()
{
    m_transition->setLook(
        look(m_selected, m_hovering, isFocused(), VTAppearance::instance().increasedContrast()));
}

QSize VTNavigationRow::sizeHint() const
{
    const QFontMetricsF metrics(titleFont(m_selected));
    // A title 60.3 wide gives 22 + 20 + 11 + 61 = 114; rounding up keeps the last glyph from being
    // elided.
    const int width = 2 * horizontalPadding + iconFrame + spacing
        + static_cast<int>(std::ceil(metrics.horizontalAdvance(text())));
    return {width, std::max(minimumRowHeight, static_cast<int>(std::ceil(metrics.height())))};
}

QSize VTNavigationRow::minimumSizeHint() const
{
    // Room for the icon and its padding only, 22 + 20 = 42: the title may be elided away
    // completely.
    return {2 * horizontalPadding + iconFrame, sizeHint().height()};
}

void VTNavigationRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void VTNavigationRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}

void VTNavigationRow::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    // No focus flag is stored; refresh asks isFocused again after the base class has handled the
    // change.
    refresh();
}

void VTNavigationRow::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    refresh();
}

void VTNavigationRow::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Arrows from the numeric keypad carry KeypadModifier and count as plain arrows. With Shift,
    // Ctrl or another modifier the key goes to the button's own handling.
    if ((key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right)
        || (event->modifiers() & ~Qt::KeypadModifier)) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // Qt's button hands an arrow key to the next control of the window
    // (past the last row, into the page beside the list).
    event->accept();
    if (key == Qt::Key_Left || key == Qt::Key_Right || !parentWidget())
        return;
    QList<VTNavigationRow*> rows;
    for (VTNavigationRow* row : parentWidget()->findChildren<VTNavigationRow*>(Qt::FindDirectChildrenOnly)) {
        // Rows that are hidden, disabled or closed to Tab are stepped over, not stopped at.
        if (row->isVisible() && row->isEnabled() && (row->focusPolicy() & Qt::TabFocus))
            rows << row;
    }
    // Children come in the parent's child order, which need not be the order on screen, so they
    // are sorted by position. Rows at the same height keep their child order.
    std::stable_sort(
        rows.begin(), rows.end(), [](const QWidget* a, const QWidget* b) { return a->y() < b->y(); });
    const qsizetype at = rows.indexOf(this);
    const qsizetype next = at + (key == Qt::Key_Down ? 1 : -1);
    // With three rows, Up on the first gives -1 and Down on the last gives 3, and both stay put.
    // The check on at matters by itself: if this row was filtered out, at is -1 and Down would
    // otherwise jump to row 0.
    if (at < 0 || next < 0 || next >= rows.size())
        return;
    // The Tab reason marks this as keyboard navigation, which the focus ring needs in order to
    // show.
    rows[next]->setFocus(Qt::TabFocusReason);
}

void VTNavigationRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const VTResolvedLook look = m_transition->current();
    vtPaintShape(painter, rect(), cornerRadius, look);
    const qreal centreY = height() / 2.0;
    const QSizeF icon = VTSymbol::size(symbolSize);
    VTSymbol::paint(painter, QRectF(horizontalPadding, centreY - icon.height() / 2, iconFrame, icon.height()),
        m_systemImage, iconColor(m_selected).resolved(), symbolSize, VTFont::Weight::medium);
    const QFont font = titleFont(m_selected);
    const QFontMetricsF metrics(font);
    const qreal x = horizontalPadding + iconFrame + spacing;
    painter.setFont(font);
    painter.setPen(look.label);
    // The title starts at 11 + 20 + 11 = 42, so a row 200 wide leaves it 147. At the minimum width
    // of 42 the result would be -11, hence the floor of zero.
    const QString shown
        = metrics.elidedText(text(), Qt::ElideRight, std::max<qreal>(0, width() - x - horizontalPadding));
    painter.drawText(QPointF(x, vtCentredBaseline(metrics, height())), shown);
}
