/*
 * Lays out and paints a tool button by hand as an optional symbol, a label and a chevron. The size
 * hints and the painting add up the same paddings, gaps and text measurements, so a change to one
 * must be made in the others or the label is cut off. When shortening is allowed, a layout may
 * narrow the button from its size hint down to its minimum, and painting then fits the label into
 * what the surround leaves.
 */
#include "app/design/controls/VTMenuButton.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
constexpr int textFlags = Qt::TextSingleLine | Qt::TextHideMnemonic;

// The label as read: "&&" stands for "&", and a single "&" marks nothing
// drawn.
QString plainLabel(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                plain += text.at(++i);
            continue;
        }
        plain += text.at(i);
    }
    return plain;
}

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
    // Measured with the flags the whole label is drawn with, so that "&" marks take no room.
    return text().isEmpty() ? 0 : fontMetrics().size(textFlags, text()).width();
}

int VTMenuButton::surroundWidth() const
{
    int width = 2 * horizontalPadding + chevronGap + chevronWidth;
    if (showsSymbol())
        width += iconSize().width() + symbolGap;
    return width;
}

void VTMenuButton::setElidesLabel(bool elides)
{
    if (m_elidesLabel == elides)
        return;
    m_elidesLabel = elides;
    // A tool button keeps its size; one that shortens its label may be
    // given less, down to its minimum, and never more than its label needs.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(elides ? QSizePolicy::Maximum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    // The minimum size depends on the flag too, so the layout has to ask for it again.
    updateGeometry();
    update();
}

QString VTMenuButton::shownLabel() const
{
    const QString plain = plainLabel(text());
    if (!m_elidesLabel || width() >= sizeHint().width())
        return plain;
    // Elided from the plain text, since eliding would count each "&" as a visible character. A
    // button narrower than its surround gets a width of 0, not a negative one.
    return fontMetrics().elidedText(plain, Qt::ElideRight, std::max(0, width() - surroundWidth()));
}

QSize VTMenuButton::minimumSizeHint() const
{
    const QSize whole = sizeHint();
    if (!m_elidesLabel)
        return whole;
    // A few of its first characters and the ellipsis.
    const QString plain = plainLabel(text());
    // For a very short label such as "Hi", adding the ellipsis would be wider than the label
    // itself; the smaller width keeps the minimum from exceeding the size hint.
    const int shortest = std::min(labelWidth(), fontMetrics().horizontalAdvance(plain.left(3) + u'\u2026'));
    return {surroundWidth() + shortest, whole.height()};
}

QSize VTMenuButton::sizeHint() const
{
    const int width = surroundWidth() + labelWidth();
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
    // The active colours serve even in a window without focus, so only disabling dims the label.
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
    // Shortened to the room it has where it may be.
    const int label
        = m_elidesLabel ? std::min(labelWidth(), std::max(0, width() - surroundWidth())) : labelWidth();
    if (label > 0) {
        p.setPen(ink);
        // The shortened label already has its "&" marks resolved, so it is drawn without hiding
        // mnemonics; otherwise a real "&" would vanish.
        if (label < labelWidth())
            p.drawText(QRect(x, 0, label, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                shownLabel());
        else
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
