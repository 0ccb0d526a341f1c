#include "app/design/controls/VTChipButton.h"

#include "app/design/controls/VTButton.h"
#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

VTChipButton::VTChipButton(const QString& systemImage, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_systemImage(systemImage)
    , m_title(title)
{
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    VTFocusRing::track(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(title);
    connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] { update(); });
}

QFont VTChipButton::font()
{
    return VTFont::system(fontSize, VTFont::Weight::medium);
}

void VTChipButton::setTitle(const QString& title)
{
    m_title = title;
    refreshSize();
    update();
}

void VTChipButton::setSystemImage(const QString& systemImage)
{
    m_systemImage = systemImage;
    refreshSize();
    update();
}

void VTChipButton::refreshSize()
{
    // Only a change of size concerns the layout: a long list of rows would
    // otherwise be laid out again for a symbol swapped in place.
    const QSize before = m_sizeHint.value_or(QSize());
    m_sizeHint.reset();
    if (sizeHint() != before)
        updateGeometry();
    update();
}

void VTChipButton::setSymbolColor(VTColor color)
{
    m_symbolColor = color;
    update();
}

void VTChipButton::setSymbolSize(int size)
{
    m_symbolSize = size;
    refreshSize();
    update();
}

void VTChipButton::setBordered(bool bordered)
{
    m_bordered = bordered;
    update();
}

QSize VTChipButton::sizeHint() const
{
    // Asked for on every layout pass; long lists of rows hold many chips.
    if (m_sizeHint)
        return *m_sizeHint;
    const QFontMetricsF metrics(font());
    qreal width = 2 * horizontalPadding;
    if (!m_systemImage.isEmpty())
        width += VTSymbol::size(m_symbolSize).width();
    if (!m_systemImage.isEmpty() && !m_title.isEmpty())
        width += spacing;
    if (!m_title.isEmpty())
        width += metrics.horizontalAdvance(m_title);
    m_sizeHint = QSize(static_cast<int>(std::ceil(width)), chipHeight);
    return *m_sizeHint;
}

void VTChipButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VTChipButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void VTChipButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The label's face is the desktop's, read as it is drawn: when the
    // desktop's look changes, the size kept from before is measured again.
    if (event->type() == QEvent::ThemeChange || event->type() == QEvent::StyleChange)
        refreshSize();
}

void VTChipButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    VTLook look = VTSecondaryButtonStyle::look(isEnabled(), isDown());
    if (m_hovered && isEnabled() && !isDown())
        look.fill = VTPalette::hoverFill;
    if (!m_bordered) {
        look.border = VTColor();
        if (!m_hovered && !isDown())
            look.fill = VTColor();
    }
    const VTResolvedLook resolved = VTResolvedLook::of(look);
    painter.setOpacity(resolved.opacity);
    vtPaintShape(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, resolved);

    const QFont labelFont = font();
    const QFontMetricsF metrics(labelFont);
    qreal x = horizontalPadding;
    if (!m_systemImage.isEmpty()) {
        const QSizeF box = VTSymbol::size(m_symbolSize);
        // A symbol alone sits in the middle, whatever size it was given.
        if (m_title.isEmpty())
            x = (width() - box.width()) / 2;
        const QColor color = m_symbolColor.isClear() ? resolved.label : m_symbolColor.resolved();
        VTSymbol::paint(painter, QRectF(QPointF(x, (height() - box.height()) / 2), box), m_systemImage, color,
            m_symbolSize, VTFont::Weight::medium);
        x += box.width() + (m_title.isEmpty() ? 0 : spacing);
    }
    if (!m_title.isEmpty()) {
        painter.setFont(labelFont);
        painter.setPen(resolved.label);
        const qreal available = width() - horizontalPadding - x;
        // Plain text: drawText with a point never treats "&" as a mnemonic.
        const QString shown = metrics.elidedText(m_title, Qt::ElideRight, available);
        painter.drawText(QPointF(x, vtCentredBaseline(metrics, height())), shown);
    }
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(painter, rect(), cornerRadius);
}
