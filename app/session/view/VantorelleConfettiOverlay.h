#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTPalette.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

class QPainter;
class QVariantAnimation;

// A short burst of twelve confetti pieces over the post-session summary. It
// covers the summary, lets every click through and is skipped by assistive
// technologies. Once shown it scatters: over one second each piece flies out
// from a point near the top, turns and fades.
class VantorelleConfettiOverlay : public VTWidget
{
    Q_OBJECT

public:
    explicit VantorelleConfettiOverlay(QWidget* parent = nullptr);

    static constexpr int particleCount = 12;
    static constexpr int scatterMs = 1000;
    static constexpr int fadeInMs = 140;
    static constexpr int fadeOutMs = 180;

    // Amber, green, blue, purple, gold, repeating.
    static VTColor particleColor(int index);

    // One piece at a point of the scatter (0: stacked, 1: scattered).
    struct Particle
    {
        QRectF rect; // unrotated, centred where the piece is
        qreal angle = 0; // degrees, about the rect's centre
        qreal opacity = 0;
        VTColor color;
    };
    static Particle particle(int index, QSizeF area, qreal progress);
    // Draws every piece over an area of `area` at `progress`, times `presence`
    // (the overlay's own fade).
    static void paintParticles(QPainter& painter, QSizeF area, qreal progress, qreal presence = 1.0);

    bool isScattered() const { return m_scattered; }
    // The overlay's own opacity while it fades in or out.
    qreal presence() const { return m_presence; }
    qreal progress() const { return m_progress; }

    // Fades in and starts scattering; or fades out and hides.
    void present();
    void dismiss();

    bool vtIsHiddenFromAccessibility() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animatePresence(qreal to, int ms);

    bool m_scattered = false;
    qreal m_progress = 0;
    qreal m_presence = 0;
    QVariantAnimation* m_scatter;
    QVariantAnimation* m_fade;
};
