/*
 * Resolves looks from palette roles to plain colours and animates a widget between looks or
 * numbers. Both transitions run a 0-to-1 animation: each step stores the progress or the number
 * and asks the widget to repaint, and current() gives what to draw. When another animated target
 * interrupts a run, the new run starts from the values current at that moment. The widget is the
 * parent of its transition and is used without a null check.
 */
#include "app/design/tokens/VTLook.h"

#include <QVariantAnimation>
#include <QWidget>

namespace {

QColor mixColor(const QColor& a, const QColor& b, qreal t)
{
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    // Mixing through premultiplied components keeps a fade from clear free of
    // a dark fringe.
    const qreal aa = a.alphaF();
    const qreal ba = b.alphaF();
    const qreal alpha = aa + (ba - aa) * t;
    // Two clear ends would otherwise divide by zero below.
    if (alpha <= 0)
        return QColor(Qt::transparent);
    // Weights each channel by its own alpha, then divides by the mixed alpha. From clear to opaque
    // white at t 0.5, alpha is 0.5 and each channel is (0 + 1 × 0.5) / 0.5 = 1: white at half
    // strength, not grey.
    auto channel = [&](qreal ac, qreal bc) { return (ac * aa + (bc * ba - ac * aa) * t) / alpha; };
    return QColor::fromRgbF(
        channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()), alpha);
}

bool reduceMotion()
{
    return VTAppearance::instance().reduceMotion();
}

// The 0-to-1 run behind both transitions; each maps its progress itself.
QVariantAnimation* progressAnimation(QObject* owner, int durationMs, const QEasingCurve& curve)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setDuration(durationMs);
    animation->setEasingCurve(curve);
    // Doubles, because integer ends would make the animation step in whole numbers.
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

} // namespace

QString toString(const VTLook& look)
{
    return QStringLiteral("{fill %1, border %2 × %3, label %4, underline %5, opacity %6}")
        .arg(toString(look.fill), toString(look.border))
        .arg(look.borderWidth)
        .arg(toString(look.label), toString(look.underline))
        .arg(look.opacity);
}

VTResolvedLook VTResolvedLook::of(const VTLook& look, VTColorScheme scheme)
{
    return {look.fill.resolved(scheme), look.border.resolved(scheme), look.borderWidth,
        look.label.resolved(scheme), look.underline.resolved(scheme), look.opacity};
}

VTResolvedLook VTResolvedLook::of(const VTLook& look)
{
    return of(look, VTAppearance::instance().effectiveScheme());
}

VTResolvedLook VTResolvedLook::mix(const VTResolvedLook& a, const VTResolvedLook& b, qreal t)
{
    return {mixColor(a.fill, b.fill, t), mixColor(a.border, b.border, t),
        a.borderWidth + (b.borderWidth - a.borderWidth) * t, mixColor(a.label, b.label, t),
        mixColor(a.underline, b.underline, t), a.opacity + (b.opacity - a.opacity) * t};
}

VTLookTransition::VTLookTransition(QWidget* target, int durationMs, QEasingCurve curve)
    : QObject(target)
    , m_target(target)
    , m_animation(progressAnimation(this, durationMs, curve))
{
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toReal();
        m_target->update();
    });
}

void VTLookTransition::setLook(const VTLook& look)
{
    // Also covers a run already heading for this look, which goes on undisturbed instead of
    // starting over.
    if (m_hasLook && look == m_look)
        return;
    // The first look has nothing to start from and a hidden widget nothing to show, so both take
    // the new look at once.
    const bool animate = m_hasLook && m_animation->duration() > 0 && !reduceMotion() && m_target->isVisible();
    // Must come before m_look and m_progress are overwritten, since current() is computed from
    // them.
    if (animate)
        m_from = current();
    m_animation->stop();
    m_look = look;
    m_hasLook = true;
    m_progress = 1.0;
    if (animate) {
        m_progress = 0.0;
        m_animation->start();
    }
    m_target->update();
}

void VTLookTransition::setLookNow(const VTLook& look)
{
    m_animation->stop();
    m_look = look;
    m_hasLook = true;
    m_progress = 1.0;
    m_target->update();
}

bool VTLookTransition::isRunning() const
{
    return m_animation->state() == QAbstractAnimation::Running;
}

VTResolvedLook VTLookTransition::current() const
{
    // The destination is resolved afresh on each call, so a change of scheme during a run shows in
    // it at once, while m_from keeps the colours it was captured with.
    const VTResolvedLook to = VTResolvedLook::of(m_look);
    return m_progress >= 1.0 ? to : VTResolvedLook::mix(m_from, to, m_progress);
}

VTNumberTransition::VTNumberTransition(QWidget* target, int durationMs, QEasingCurve curve)
    : QObject(target)
    , m_widget(target)
    , m_animation(progressAnimation(this, durationMs, curve))
{
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_current = m_from + (m_target - m_from) * v.toReal();
        m_widget->update();
    });
}

void VTNumberTransition::setValue(qreal value)
{
    // An equal target is ignored only when no run is active; during one, it starts a fresh run
    // from the current number.
    if (value == m_target && m_animation->state() != QAbstractAnimation::Running)
        return;
    if (m_animation->duration() <= 0 || reduceMotion() || !m_widget->isVisible()) {
        setValueNow(value);
        return;
    }
    m_animation->stop();
    m_from = m_current;
    m_target = value;
    m_animation->start();
}

void VTNumberTransition::setValueNow(qreal value)
{
    m_animation->stop();
    m_target = m_current = m_from = value;
    m_widget->update();
}

void VTNumberTransition::setValueNow(qreal value, const QRegion& changed)
{
    m_animation->stop();
    m_target = m_current = m_from = value;
    // The rest of the widget is not asked to repaint, so `changed` must cover where the old number
    // showed as well as the new one.
    m_widget->update(changed);
}
