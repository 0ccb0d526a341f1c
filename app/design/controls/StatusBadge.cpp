/*
 * Paints a status capsule whose colours all come from one tone: toneColor picks the base colour,
 * look derives fill, border and label from it, and paintEvent resolves that look afresh at each
 * paint. sizeHint and paintEvent walk the same row (padding, optional symbol, gap, title) with the
 * same font and constants, so a change to one must be made in the other. Each setter ignores an
 * unchanged value. A new title or symbol goes through refresh because it can alter the size, while
 * a new tone only repaints.
 */
#include "app/design/controls/StatusBadge.h"

#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace {

constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 4;
constexpr int symbolSpacing = 4;

QFont badgeFont()
{
    return VTFont::textStyle(VTFont::TextStyle::caption, VTFont::Weight::semibold);
}

} // namespace

StatusBadge::StatusBadge(
    const QString& title, const QString& systemImage, QuellmarchStatusTone tone, QWidget* parent)
    : VTWidget(parent)
    , m_title(title)
    , m_systemImage(systemImage)
    , m_tone(tone)
{
    // With a fixed policy a layout keeps the badge at its sizeHint, so a longer title gets its
    // room only because refresh calls updateGeometry.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    refresh();
}

VTColor StatusBadge::toneColor(QuellmarchStatusTone tone)
{
    switch (tone) {
    case QuellmarchStatusTone::accent:
        return VTPalette::amber;
    case QuellmarchStatusTone::success:
        return VTPalette::green;
    case QuellmarchStatusTone::warning:
        return VTPalette::gold;
    case QuellmarchStatusTone::danger:
        return VTPalette::red;
    case QuellmarchStatusTone::neutral:
        return VTPalette::platformSecondaryLabel;
    case QuellmarchStatusTone::focused:
        return VTPalette::green;
    case QuellmarchStatusTone::distracted:
        return VTPalette::red;
    case QuellmarchStatusTone::unclassified:
        return VTPalette::purple;
    }
    // The switch names each tone and has no default, so a compiler can warn when a tone is added
    // without a colour. This return serves a value outside the enumerators.
    return VTPalette::platformSecondaryLabel;
}

VTLook StatusBadge::look(QuellmarchStatusTone tone)
{
    const VTColor color = toneColor(tone);
    VTLook look;
    look.fill = color.withOpacity(0.12f);
    look.border = color.withOpacity(0.18f);
    look.borderWidth = 1;
    look.label = color;
    return look;
}

void StatusBadge::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    refresh();
}

void StatusBadge::setSystemImage(const QString& systemImage)
{
    if (systemImage == m_systemImage)
        return;
    m_systemImage = systemImage;
    refresh();
}

void StatusBadge::setTone(QuellmarchStatusTone tone)
{
    if (tone == m_tone)
        return;
    m_tone = tone;
    update();
}

void StatusBadge::refresh()
{
    setAccessibleName(m_title);
    updateGeometry();
    update();
}

QSize StatusBadge::sizeHint() const
{
    // Both sides round up, so that the title is not cut. Without a symbol, a title 40.3 wide and
    // 14.2 high gives 40.3 + 16 = 56.3, so 57, by 14.2 + 8 = 22.2, so 23.
    const QFontMetricsF metrics(badgeFont());
    qreal width = metrics.horizontalAdvance(m_title) + 2 * horizontalPadding;
    qreal content = metrics.height();
    if (!m_systemImage.isEmpty()) {
        const QSizeF symbol = VTSymbol::size(badgeFont().pixelSize());
        width += symbol.width() + symbolSpacing;
        // The taller of title and symbol sets the height; paintEvent centres both on the same
        // middle line.
        content = std::max(content, symbol.height());
    }
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(content + 2 * verticalPadding))};
}

int StatusBadge::firstBaseline() const
{
    const QFontMetricsF metrics(badgeFont());
    // A badge that has no height yet answers for the height it asks for.
    const int h = height() > 0 ? height() : sizeHint().height();
    return static_cast<int>(std::round(vtCentredBaseline(metrics, h)));
}

void StatusBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const VTResolvedLook resolved = VTResolvedLook::of(look(m_tone));
    const QRectF capsule = QRectF(rect());
    // A radius of half the height rounds the two ends into half circles at whatever height the
    // badge has.
    vtPaintShape(painter, capsule, capsule.height() / 2, resolved);
    const QFont font = badgeFont();
    const QFontMetricsF metrics(font);
    qreal x = horizontalPadding;
    const qreal centreY = height() / 2.0;
    if (!m_systemImage.isEmpty()) {
        const QSizeF symbol = VTSymbol::size(font.pixelSize());
        VTSymbol::paint(painter, QRectF(QPointF(x, centreY - symbol.height() / 2), symbol), m_systemImage,
            resolved.label, font.pixelSize(), VTFont::Weight::semibold);
        x += symbol.width() + symbolSpacing;
    }
    painter.setFont(font);
    painter.setPen(resolved.label);
    painter.drawText(QPointF(x, vtCentredBaseline(metrics, height())), m_title);
}
