/*
 * Paints a centred row of dots with the current one enlarged, and keeps the accessible name in
 * step with the position.
 */
#include "app/settings/onboarding/view/OnboardingProgressDots.h"

#include <QPainter>

OnboardingProgressDots::OnboardingProgressDots(int count, int current, QWidget* parent)
    : VTWidget(parent)
    , m_count(count)
    , m_current(current)
{
    setAccessibleName(label());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void OnboardingProgressDots::setCurrent(int current)
{
    if (current == m_current)
        return;
    m_current = current;
    // The label is built from m_current, so the new position must be stored first.
    setAccessibleName(label());
    // A repaint is enough: the total width is the same whichever dot is the large one.
    update();
}

QString OnboardingProgressDots::label() const
{
    return QStringLiteral("Step %1 of %2").arg(m_current + 1).arg(m_count);
}

QSize OnboardingProgressDots::sizeHint() const
{
    // One large dot, then a small dot and a gap for each of the others: ten steps take 7 + 9 * (5
    // + 6) = 106.
    const int width = currentDiameter + (m_count - 1) * (otherDiameter + spacing);
    return {width, currentDiameter};
}

void OnboardingProgressDots::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal centreY = height() / 2.0;
    qreal x = (width() - sizeHint().width()) / 2.0;
    for (int i = 0; i < m_count; ++i) {
        const bool current = i == m_current;
        const qreal d = current ? currentDiameter : otherDiameter;
        painter.setBrush(current ? VTPalette::amber.resolved() : VTPalette::hairline.resolved());
        painter.drawEllipse(QRectF(x, centreY - d / 2.0, d, d));
        // Advancing by this dot's own diameter keeps the gaps equal on both sides of the large
        // one.
        x += d + spacing;
    }
}
