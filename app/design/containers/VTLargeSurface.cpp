/*
 * Holds one content widget in a padded layout and paints the card behind it, with one padding
 * value serving both.
 */
#include "app/design/containers/VTLargeSurface.h"

#include <QPainter>
#include <QVBoxLayout>

VTLargeSurface::VTLargeSurface(int padding, QWidget* content, QWidget* parent)
    : VTWidget(parent)
    , m_padding(padding)
    , m_layout(new QVBoxLayout(this))
{
    setPadding(padding);
    setContent(content);
}

VTSurface VTLargeSurface::surface(int padding)
{
    return {padding, cornerRadius, VTPalette::cardBackground, VTPalette::hairline, 1};
}

void VTLargeSurface::setPadding(int padding)
{
    // Painting reads m_padding and the layout its margins, so both are set together; a padding of
    // 20 leaves the content 40 narrower than the card.
    m_padding = padding;
    m_layout->setContentsMargins(padding, padding, padding, padding);
}

void VTLargeSurface::setContent(QWidget* content)
{
    vtReplaceContent(m_layout, m_content, content);
}

void VTLargeSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    vtPaintSurface(painter, rect(), surface(m_padding));
}
