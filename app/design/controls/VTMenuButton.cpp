#include "app/design/controls/VTMenuButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
constexpr int textFlags = Qt::TextSingleLine | Qt::TextHideMnemonic;
} // namespace

VTMenuButton::VTMenuButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
}

bool VTMenuButton::showsSymbol() const
{
    return !icon().isNull() && toolButtonStyle() != Qt::ToolButtonTextOnly;
}

int VTMenuButton::labelWidth() const
{
    return text().isEmpty() ? 0 : fontMetrics().size(textFlags, text()).width();
}

QSize VTMenuButton::sizeHint() const
{
    int width = 2 * horizontalPadding + labelWidth() + chevronGap + chevronWidth;
    if (showsSymbol())
        width += iconSize().width() + symbolGap;
    const int content = std::max(fontMetrics().height(), showsSymbol() ? iconSize().height() : 0);
    return {width, std::max(content + 12, QToolButton::sizeHint().height())};
}

void VTMenuButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (isEnabled() && (option.state & (QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On))) {
        option.features &= ~QStyleOptionToolButton::HasMenu;
        p.drawPrimitive(QStyle::PE_PanelButtonTool, option);
    }
    const QColor ink
        = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    const int middle = height() / 2;
    int x = horizontalPadding;
    if (showsSymbol()) {
        const QSize size = iconSize();
        const QPixmap symbol
            = icon().pixmap(size, devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        p.drawPixmap(QPoint(x, middle - size.height() / 2), symbol);
        x += size.width() + symbolGap;
    }
    const int label = labelWidth();
    if (label > 0) {
        p.setPen(ink);
        p.drawText(QRect(x, 0, label, height()), Qt::AlignLeft | Qt::AlignVCenter | textFlags, text());
        x += label;
    }
    x += chevronGap;
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath chevron(QPointF(x + 0.5, middle - 1.5));
    chevron.lineTo(QPointF(x + chevronWidth / 2.0, middle + 2.5));
    chevron.lineTo(QPointF(x + chevronWidth - 0.5, middle - 1.5));
    p.drawPath(chevron);
}
