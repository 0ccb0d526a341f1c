#pragma once

#include "app/design/tokens/VTPalette.h"

#include <QColor>
#include <QEasingCurve>
#include <QObject>

class QRegion;
class QVariantAnimation;
class QWidget;

// What a component's state decides about its surface: fill, border, label
// colour, underline and overall opacity, all as palette roles so that the
// decision can be tested without painting and resolved at paint time.
struct VTLook
{
    VTColor fill;
    VTColor border;
    qreal borderWidth = 0;
    VTColor label;
    VTColor underline;
    qreal opacity = 1.0;

    friend bool operator==(const VTLook&, const VTLook&) = default;
};

// Test output.
QString toString(const VTLook& look);

// A look resolved against one appearance, as painted.
struct VTResolvedLook
{
    QColor fill = Qt::transparent;
    QColor border = Qt::transparent;
    qreal borderWidth = 0;
    QColor label = Qt::transparent;
    QColor underline = Qt::transparent;
    qreal opacity = 1.0;

    static VTResolvedLook of(const VTLook& look, VTColorScheme scheme);
    static VTResolvedLook of(const VTLook& look);
    // `t` of the way from `a` to `b`.
    static VTResolvedLook mix(const VTResolvedLook& a, const VTResolvedLook& b, qreal t);
};

// Moves a widget's drawn look to a new one: at once under reduced motion or
// when the duration is 0, otherwise eased over the duration, repainting the
// widget on each step.
class VTLookTransition : public QObject
{
    Q_OBJECT

public:
    VTLookTransition(QWidget* target, int durationMs, QEasingCurve curve = QEasingCurve::OutQuad);

    void setLook(const VTLook& look);
    // Jumps to `look` without animating.
    void setLookNow(const VTLook& look);
    const VTLook& look() const { return m_look; }
    bool isRunning() const;
    // What to paint now.
    VTResolvedLook current() const;

private:
    QWidget* m_target;
    VTLook m_look;
    VTResolvedLook m_from;
    bool m_hasLook = false;
    qreal m_progress = 1.0;
    QVariantAnimation* m_animation;
};

// The same for one number (an angle, a fraction).
class VTNumberTransition : public QObject
{
    Q_OBJECT

public:
    VTNumberTransition(QWidget* target, int durationMs, QEasingCurve curve = QEasingCurve::OutQuad);

    void setValue(qreal value);
    // Jumps without animating.
    void setValueNow(qreal value);
    // The same, repainting only `changed`, where the caller knows the change shows.
    void setValueNow(qreal value, const QRegion& changed);
    qreal target() const { return m_target; }
    qreal current() const { return m_current; }

private:
    QWidget* m_widget;
    qreal m_target = 0;
    qreal m_current = 0;
    qreal m_from = 0;
    QVariantAnimation* m_animation;
};
