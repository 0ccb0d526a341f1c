#include "app/design/controls/VTSwitchStyle.h"

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTSharedStyle.h"
#include "app/design/controls/VTWidget.h"
#include "app/design/tokens/VTPalette.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

namespace {

// The ring of a switch with keyboard focus, drawn outside the switch with a
// gap of the background between them: over the track (in the accent colour
// itself once on) it could not be told from the track. The switch itself
// keeps its small size, so the ring lies on the room its parent leaves round
// it, in a widget of the parent's over the switch.
class SwitchRing final : public QWidget
{
public:
    static constexpr int gap = 2;
    static constexpr int reach = gap + int(VTFocusRing::width);

    static void follow(QAbstractButton* toggle)
    {
        if (!toggle->findChild<Watcher*>(QString(), Qt::FindDirectChildrenOnly))
            new Watcher(toggle);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        VTFocusRing::paint(painter, QRectF(rect()), height() / 2.0);
    }

private:
    // Lives on the switch: makes, moves and shows the ring as the switch
    // gains and loses focus, moves, or changes parent.
    class Watcher final : public QObject
    {
    public:
        explicit Watcher(QAbstractButton* toggle)
            : QObject(toggle)
            , m_toggle(toggle)
        {
            toggle->installEventFilter(this);
        }
        ~Watcher() override { delete m_ring.data(); }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            // A parent between the switch and its ring: only its moves count.
            if (watched != m_toggle && event->type() != QEvent::Move && event->type() != QEvent::Resize)
                return false;
            switch (event->type()) {
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
            case QEvent::StyleChange:
            case QEvent::EnabledChange:
                place();
                break;
            default:
                break;
            }
            return false;
        }

    private:
        void place()
        {
            const bool shows = m_toggle->parentWidget() && m_toggle->isVisible()
                && VTFocusRing::isVisible(m_toggle) && m_toggle->style() == VTSwitchStyle::shared();
            if (!shows) {
                if (m_ring)
                    m_ring->hide();
                return;
            }
            QStyleOptionButton option;
            option.initFrom(m_toggle);
            const QRect indicator
                = m_toggle->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, m_toggle);
            const QRect track = indicator.adjusted(VTSwitchStyle::focusMarginX, VTSwitchStyle::focusMarginY,
                -VTSwitchStyle::focusMarginX, -VTSwitchStyle::focusMarginY);
            const QRect around = track.adjusted(-reach, -reach, reach, reach);
            // The nearest parent with room for the ring (a row's trailing
            // control sits flush with its holder's edge), not past the window;
            // the ring follows the switch as the parents between them move.
            QWidget* parent = m_toggle->parentWidget();
            while (!parent->isWindow() && parent->parentWidget()
                && !parent->rect().contains(
                    QRect(m_toggle->mapTo(parent, around.topLeft()), around.size()))) {
                parent->installEventFilter(this);
                parent = parent->parentWidget();
            }
            if (!m_ring || m_ring->parentWidget() != parent) {
                delete m_ring.data();
                m_ring = new SwitchRing(parent);
            }
            m_ring->setGeometry(QRect(m_toggle->mapTo(parent, around.topLeft()), around.size()));
            m_ring->show();
            m_ring->raise();
            m_ring->update();
        }

        QAbstractButton* m_toggle;
        QPointer<SwitchRing> m_ring;
    };

    explicit SwitchRing(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("vtSwitchFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
};

} // namespace

VTSwitchStyle* VTSwitchStyle::shared()
{
    return vtSharedStyle<VTSwitchStyle>();
}

VTSwitchStyle::VTSwitchStyle()
    : QProxyStyle(vtPlatformStyleCopy())
{ }

int VTSwitchStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
        return trackWidth + 2 * focusMarginX;
    case PM_IndicatorHeight:
        return trackHeight + 2 * focusMarginY;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void VTSwitchStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    VTFocusRing::track(widget);
    if (auto* toggle = qobject_cast<QAbstractButton*>(widget))
        SwitchRing::follow(toggle);
}

void VTSwitchStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    // The switch shows keyboard focus with its own ring, and a click shows none.
    if (element == PE_FrameFocusRect)
        return;
    if (element != PE_IndicatorCheckBox) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool on = option->state & State_On;
    const bool enabled = option->state & State_Enabled;
    const QRectF outer = QRectF(option->rect);
    const QRectF track
        = outer.adjusted(focusMarginX + 0.5, focusMarginY + 0.5, -focusMarginX - 0.5, -focusMarginY - 0.5);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter->setOpacity(0.5);
    const QColor trackFill = on ? VTPalette::amber.resolved() : VTPalette::mutedFill.resolved();
    const QColor trackBorder = on ? VTPalette::amber.resolved() : VTPalette::strongBorder.resolved();
    vtPaintShape(*painter, track, track.height() / 2, trackFill, trackBorder, 1);
    const qreal knob = track.height() - 3;
    const qreal x = on ? track.right() - 1.5 - knob : track.left() + 1.5;
    const QRectF knobRect(x, track.top() + 1.5, knob, knob);
    painter->setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter->setBrush(QColor(Qt::white));
    painter->drawEllipse(knobRect);
    painter->restore();
}
