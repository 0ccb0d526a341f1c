/*
 * Turns the button's state into a look and paints it. currentLook asks the style of the button's
 * kind, syncLook hands the result to the transition, and paintEvent draws what the transition
 * shows at that moment rather than the look itself. Pointer, press, enabling and tint changes
 * arrive through refresh, which syncs the look and tells the layout. sizeHint and paintEvent both
 * measure with labelFont and symbolWidth, so the room asked for fits the label drawn.
 */
#include "app/design/controls/VTButton.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/tokens/VTFont.h"
#include "app/design/tokens/VTSymbol.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

VTLook PrimaryButtonStyle::look(bool enabled, bool pressed, bool hovered)
{
    VTLook look;
    look.borderWidth = 1;
    // Returns before pressed and hovered are read, so a disabled button looks the same whatever
    // the pointer does.
    if (!enabled) {
        look.fill = VTPalette::amber.withOpacity(0.16f);
        look.border = VTPalette::amber.withOpacity(0.32f);
        look.label = VTPalette::amber.withOpacity(0.85f);
        return look;
    }
    look.label = VTPalette::primaryButtonLabel;
    // Pressed is tested first because a button under the mouse is usually hovered as well: it then
    // takes 0.82, not 0.91.
    if (pressed)
        look.fill = VTPalette::primaryButtonFill.withOpacity(0.82f);
    else if (hovered)
        look.fill = VTPalette::primaryButtonFill.withOpacity(0.91f);
    else
        look.fill = VTPalette::primaryButtonFill;
    // The border goes the other way from the fill: a press strengthens it from 0.72 to 0.95 while
    // the fill fades, which keeps the outline distinct.
    look.border = VTPalette::primaryButtonFill.withOpacity(pressed ? 0.95f : 0.72f);
    return look;
}

QFont PrimaryButtonStyle::font()
{
    return VTFont::textStyle(VTFont::TextStyle::callout, VTFont::Weight::semibold);
}

VTLook VTSecondaryButtonStyle::look(bool enabled, bool pressed)
{
    VTLook look;
    look.borderWidth = 1;
    look.label = enabled ? VTPalette::primaryText : VTPalette::tertiaryText;
    look.fill = pressed ? VTPalette::hoverFill : VTPalette::controlBackground;
    look.border = VTPalette::hairline;
    // paintEvent sets this on the painter, so it dims box and label together, on top of the weaker
    // label colour chosen above.
    look.opacity = enabled ? 1.0 : VTButton::disabledSecondaryOpacity;
    return look;
}

QFont VTSecondaryButtonStyle::font()
{
    return VTFont::system(14, VTFont::Weight::medium);
}

VTLook VTDestructiveButtonStyle::look(bool enabled, bool pressed)
{
    VTLook look;
    look.borderWidth = 1;
    look.label = enabled ? VTPalette::red : VTPalette::tertiaryText;
    look.fill = VTPalette::red.withOpacity(pressed ? 0.14f : 0.07f);
    look.border = VTPalette::red.withOpacity(enabled ? 0.24f : 0.10f);
    return look;
}

QFont VTDestructiveButtonStyle::font()
{
    return VTFont::system(14, VTFont::Weight::semibold);
}

VTLook VTLinkButtonStyle::look(VTColor tint, bool enabled, bool pressed, bool hovered)
{
    VTLook look;
    if (!enabled) {
        look.label = VTPalette::tertiaryText;
        return look;
    }
    look.label = pressed ? tint.withOpacity(0.7f) : tint;
    // The underline copies the label colour chosen just before, so on a hovered link that is
    // pressed it fades to 0.7 with the text.
    if (hovered)
        look.underline = look.label;
    return look;
}

const QFont& VTLinkButtonStyle::font()
{
    return VTFont::link();
}

// Secondary and destructive buttons get a duration of 0, as their looks take no hover flag. The
// transition has to exist before the refresh that ends the constructor, since syncLook uses it at
// once.
VTButton::VTButton(Kind kind, const QString& text, QWidget* parent)
    : QAbstractButton(parent)
    , m_kind(kind)
    , m_transition(new VTLookTransition(this,
          kind == Kind::primary    ? PrimaryButtonStyle::animationMs
              : kind == Kind::link ? VTLinkButtonStyle::animationMs
                                   : 0))
{
    setText(text);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    VTFocusRing::track(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (kind == Kind::link)
        setCursor(Qt::PointingHandCursor);
    // Passing the button as context ends the connection with it; the appearance object outlives
    // single buttons.
    QObject::connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] { update(); });
    // isDown already has its new value when Qt emits these signals, so refresh reads the right
    // state.
    connect(this, &QAbstractButton::pressed, this, &VTButton::refresh);
    connect(this, &QAbstractButton::released, this, &VTButton::refresh);
    refresh();
}

void VTButton::setTint(VTColor tint)
{
    // Only the link look reads the tint; the other kinds keep their colours.
    m_tint = tint;
    refresh();
}

void VTButton::setSystemImage(const QString& systemImage)
{
    if (systemImage == m_systemImage)
        return; // screens set it again on every tick
    m_systemImage = systemImage;
    updateGeometry();
    update();
}

void VTButton::setMinimumLabelWidth(int width)
{
    m_minimumLabelWidth = width;
    updateGeometry();
    update();
}

qreal VTButton::symbolWidth() const
{
    // Zero without a symbol lets callers add this width unconditionally, and paintEvent takes a
    // width above zero as the sign that there is a symbol to draw.
    if (m_systemImage.isEmpty())
        return 0;
    // pixelSize is -1 for a font sized in points, hence the fallback of 14. paintEvent uses the
    // same fallback; if the two differed, the symbol would not fit the room kept for it.
    return VTSymbol::size(labelFont().pixelSize() > 0 ? labelFont().pixelSize() : 14).width() + symbolSpacing;
}

VTLook VTButton::currentLook() const
{
    const bool enabled = isEnabled();
    const bool pressed = isDown();
    switch (m_kind) {
    case Kind::primary:
        return PrimaryButtonStyle::look(enabled, pressed, m_hovered);
    case Kind::secondary:
        return VTSecondaryButtonStyle::look(enabled, pressed);
    case Kind::destructive:
        return VTDestructiveButtonStyle::look(enabled, pressed);
    case Kind::link:
        return VTLinkButtonStyle::look(m_tint, enabled, pressed, m_hovered);
    }
    return {};
}

QFont VTButton::labelFont() const
{
    switch (m_kind) {
    case Kind::primary:
        return PrimaryButtonStyle::font();
    case Kind::secondary:
        return VTSecondaryButtonStyle::font();
    case Kind::destructive:
        return VTDestructiveButtonStyle::font();
    case Kind::link:
        // The link font is returned below the switch, which also covers a value outside the
        // enumerators.
        break;
    }
    return VTLinkButtonStyle::font();
}

void VTButton::refresh()
{
    syncLook();
    updateGeometry();
}

void VTButton::syncLook()
{
    const VTLook look = currentLook();
    // Only the pointer animates, and for the primary button also the pressed
    // state; every other change (enabling, a link's press) shows at once.
    const bool animated
        = m_hovered != m_lookHovered || (m_kind == Kind::primary && isDown() != m_lookPressed);
    // Stored only after the comparison above, so that one change of pointer or press animates
    // once. paintEvent calls this method on each paint, and the next call then finds equal flags
    // and an equal look and leaves the transition alone.
    m_lookHovered = m_hovered;
    m_lookPressed = isDown();
    if (animated)
        m_transition->setLook(look);
    else if (!(look == m_transition->look()))
        m_transition->setLookNow(look);
}

QSize VTButton::sizeHint() const
{
    // The minimum applies to symbol and title together, before padding. A title 50.2 wide with 20
    // for the symbol needs 71; a minimum of 90 raises that to 90, and a boxed button adds 2 * 14
    // for 118. A link adds 12 to the width and 8 to the height instead, and has no minimum height.
    const QFontMetricsF metrics(labelFont());
    const qreal textWidth
        = std::max<qreal>(m_minimumLabelWidth, std::ceil(metrics.horizontalAdvance(text()) + symbolWidth()));
    const qreal textHeight = std::ceil(metrics.height());
    if (m_kind == Kind::link)
        return {static_cast<int>(textWidth) + 2 * linkFocusMargin.width(),
            static_cast<int>(textHeight) + 2 * linkFocusMargin.height()};
    return {static_cast<int>(textWidth) + 2 * horizontalPadding,
        std::max(minimumBoxHeight, static_cast<int>(textHeight))};
}

QSize VTButton::minimumSizeHint() const
{
    return sizeHint();
}

bool VTButton::event(QEvent* event)
{
    // Keep the hover flag honest when the button is hidden or disabled under
    // the pointer.
    if (event->type() == QEvent::Hide && m_hovered) {
        // Cleared before the base class handles the hiding, so that the button does not come back
        // with a hover look when it is shown elsewhere than under the pointer.
        m_hovered = false;
        refresh();
    }
    return QAbstractButton::event(event);
}

void VTButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void VTButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}

void VTButton::changeEvent(QEvent* event)
{
    // Qt sends EnabledChange after the state has changed, so isEnabled is already current when
    // refresh builds the look.
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        refresh();
}

void VTButton::paintEvent(QPaintEvent*)
{
    // The pressed flag can change without a signal (setDown); catch up here.
    syncLook();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const VTResolvedLook look = m_transition->current();
    painter.setOpacity(look.opacity);
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    if (m_kind != Kind::link)
        vtPaintShape(painter, rect(), cornerRadius, look);
    const qreal symbol = symbolWidth();
    const qreal textWidth = metrics.horizontalAdvance(text());
    // Centres symbol and title as one group; origin is where the title starts. At a width of 118
    // with a title of 50 and a symbol width of 20, it starts at 48 / 2 + 20 = 44, and the symbol
    // at 24.
    const QPointF origin((width() - textWidth - symbol) / 2 + symbol, vtCentredBaseline(metrics, height()));
    if (symbol > 0) {
        const int size = font.pixelSize() > 0 ? font.pixelSize() : 14;
        const QSizeF box = VTSymbol::size(size);
        VTSymbol::paint(painter, QRectF(QPointF(origin.x() - symbol, (height() - box.height()) / 2), box),
            m_systemImage, look.label, size, VTFont::Weight::semibold);
    }
    painter.setFont(font);
    painter.setPen(look.label);
    painter.drawText(origin, text());
    // The line runs under the title only, not under the symbol, and is at least 1 thick even where
    // the font asks for less.
    if (look.underline.alpha() > 0) {
        const qreal y = origin.y() + metrics.underlinePos();
        painter.setPen(QPen(look.underline, std::max<qreal>(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(origin.x(), y), QPointF(origin.x() + textWidth, y));
    }
    // Painted last so that neither the box nor the label covers the ring.
    if (VTFocusRing::isVisible(this))
        VTFocusRing::paint(painter, rect(), m_kind == Kind::link ? linkFocusRadius : cornerRadius);
}
