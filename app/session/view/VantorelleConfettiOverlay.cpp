/*
 * Two animations drive the painting: the scatter runs m_progress from 0 to 1, and the fade moves
 * m_presence from its current value to a target. Each new value asks for a repaint, and paintEvent
 * hands both numbers to paintParticles, which gets every piece's geometry from particle(). Those
 * two functions use no widget state, so a frame depends only on the numbers passed in. present()
 * starts both animations; dismiss() only fades, and the scatter runs on beneath it.
 */
#include "app/session/view/VantorelleConfettiOverlay.h"

#include <QPainter>
#include <QVariantAnimation>
#include <array>

namespace {

// Where each piece ends, as fractions of the overlay's width and height
// (positive y is downwards).
constexpr std::array<qreal, VantorelleConfettiOverlay::particleCount> travelX {
    -0.34, -0.26, -0.18, -0.11, -0.05, 0.06, 0.12, 0.19, 0.27, 0.35, -0.30, 0.30};
// A list shorter than particleCount still compiles and is filled up with zeros, so a larger count
// needs new entries in both tables.
constexpr std::array<qreal, VantorelleConfettiOverlay::particleCount> travelY {
    0.22, 0.31, 0.18, 0.37, 0.26, 0.34, 0.20, 0.39, 0.29, 0.24, 0.35, 0.17};

constexpr qreal turnPerIndex = 47;
constexpr qreal stackedOpacity = 0.92;
constexpr qreal cornerRadius = 2;

} // namespace

VantorelleConfettiOverlay::VantorelleConfettiOverlay(QWidget* parent)
    : VTWidget(parent)
    , m_scatter(new QVariantAnimation(this))
    , m_fade(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("confettiOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    m_scatter->setDuration(scatterMs);
    m_scatter->setEasingCurve(QEasingCurve::OutCubic);
    m_scatter->setStartValue(0.0);
    m_scatter->setEndValue(1.0);
    connect(m_scatter, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_progress = value.toReal();
        update();
    });
    // Duration and end values are missing here because animatePresence sets them for each fade.
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_presence = value.toReal();
        update();
    });
    // An explicit hide keeps the overlay hidden when its parent is shown; it waits for present().
    hide();
}

VTColor VantorelleConfettiOverlay::particleColor(int index)
{
    static constexpr std::array<VTColor, 5> colours {
        VTPalette::amber, VTPalette::green, VTPalette::blue, VTPalette::purple, VTPalette::gold};
    // The remainder of a negative number is negative in C++, so 5 is added before the second one:
    // -1 gives 4, gold.
    return colours[std::size_t(((index % 5) + 5) % 5)];
}

VantorelleConfettiOverlay::Particle VantorelleConfettiOverlay::particle(
    int index, QSizeF area, qreal progress)
{
    const qreal width = index % 3 == 0 ? 7 : 5;
    const qreal height = index % 2 == 0 ? 12 : 8;
    // The index must lie in 0 to particleCount - 1, as the tables are read unchecked.
    const auto i = std::size_t(index);
    // Piece 0 starts at half the width and 0.22 of the height, and ends at 0.5 - 0.34 = 0.16 of
    // the width and 0.44 of the height.
    const QPointF centre(
        area.width() * (0.5 + travelX[i] * progress), area.height() * (0.22 + travelY[i] * progress));
    Particle p;
    p.rect = QRectF(centre.x() - width / 2, centre.y() - height / 2, width, height);
    // Piece 3 ends turned by 141 degrees, while piece 0 keeps its angle.
    p.angle = turnPerIndex * index * progress;
    p.opacity = stackedOpacity * (1.0 - progress);
    p.color = particleColor(index);
    return p;
}

void VantorelleConfettiOverlay::paintParticles(QPainter& painter, QSizeF area, qreal progress, qreal presence)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int index = 0; index < particleCount; ++index) {
        const Particle p = particle(index, area, progress);
        const qreal opacity = p.opacity * presence;
        if (opacity <= 0)
            continue;
        painter.save();
        // Moving the origin to the piece's centre before rotating makes it turn in place; the
        // other order would swing it around the overlay's corner.
        painter.translate(p.rect.center());
        painter.rotate(p.angle);
        painter.setOpacity(opacity);
        painter.setBrush(p.color.resolved());
        const QRectF local(-p.rect.width() / 2, -p.rect.height() / 2, p.rect.width(), p.rect.height());
        painter.drawPath(vtRoundedPath(local, cornerRadius));
        painter.restore();
    }
}

void VantorelleConfettiOverlay::present()
{
    show();
    raise();
    animatePresence(1.0, fadeInMs);
    m_scattered = true;
    // Starting a running animation does nothing, so it is stopped first to make a repeated call
    // scatter from the beginning.
    m_scatter->stop();
    m_scatter->start();
}

void VantorelleConfettiOverlay::dismiss()
{
    animatePresence(0.0, fadeOutMs);
}

void VantorelleConfettiOverlay::animatePresence(qreal to, int ms)
{
    m_fade->stop();
    // Drops the hide left by an earlier dismiss(), which would otherwise hide the overlay at the
    // end of a fade in.
    disconnect(m_fade, &QVariantAnimation::finished, this, nullptr);
    m_fade->setDuration(ms);
    // Starting from the current opacity avoids a jump when a fade is reversed midway.
    m_fade->setStartValue(m_presence);
    m_fade->setEndValue(to);
    if (to <= 0)
        connect(m_fade, &QVariantAnimation::finished, this, &QWidget::hide);
    m_fade->start();
}

void VantorelleConfettiOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintParticles(painter, QSizeF(size()), m_progress, m_presence);
}
