/*
 * Connects the design kit's widgets to Qt's accessibility and supplies shared helpers for
 * baselines, shapes and menus. Constructing a VTWidget registers vtAccessibleFactory; when Qt
 * later asks for an interface, the factory wraps an object that is both a QWidget and a
 * VTAccessibleElement in a VTAccessibleInterface, which combines Qt's own answers with those of
 * the element's virtual methods. The constructor also subscribes to VTAppearance, so a change of
 * appearance reaches the virtual appearanceChanged.
 */
#include "app/design/controls/VTWidget.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QThread>
#include <QTimer>

namespace {

// The element and the widget are the same object seen through two bases; the element pointer is
// borrowed and not deleted here.
class VTAccessibleInterface : public QAccessibleWidget
{
public:
    VTAccessibleInterface(QWidget* widget, const VTAccessibleElement* element)
        : QAccessibleWidget(widget, element->vtAccessibleRole())
        , m_element(element)
    {
        // Objects connected to the button's clicked signal are then reported as controlled by it.
        if (qobject_cast<QAbstractButton*>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return m_element->vtAccessibleValue();
        // Names and descriptions come from the widget's own properties, such as the accessible
        // name that a text block composes.
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (m_element->vtIsSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        if (m_element->vtIsHiddenFromAccessibility())
            s.invisible = true;
        // No value leaves all three flags as they were; false reports an expandable element that
        // is collapsed.
        if (const auto expanded = m_element->vtIsExpanded()) {
            s.expandable = true;
            s.expanded = *expanded;
            s.collapsed = !*expanded;
        }
        return s;
    }

    // childCount, child and indexOfChild must give the same answer about single elements, or a
    // reader would be told of children that it cannot reach.
    int childCount() const override
    {
        return m_element->vtIsSingleElement() ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override
    {
        return m_element->vtIsSingleElement() ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return m_element->vtIsSingleElement() ? -1 : QAccessibleWidget::indexOfChild(child);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (qobject_cast<QAbstractButton*>(widget()) && widget()->isEnabled())
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == pressAction()) {
            // Checked again here, since the button may have been disabled after its actions were
            // listed. A press on anything else ends without reaching the base class.
            if (auto* button = qobject_cast<QAbstractButton*>(widget()); button && button->isEnabled())
                button->click();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

private:
    const VTAccessibleElement* m_element;
};

// Returning null lets Qt go on to its other factories, so ordinary widgets keep their standard
// interfaces.
QAccessibleInterface* vtAccessibleFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* element = dynamic_cast<VTAccessibleElement*>(object))
        return new VTAccessibleInterface(widget, element);
    return nullptr;
}

} // namespace

void VTAccessibleElement::installFactory()
{
    // The static's initialiser runs on the first call, so constructing further widgets registers
    // nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(vtAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

VTWidget::VTWidget(QWidget* parent)
    : QWidget(parent)
{
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    installFactory();
    // With the widget as context, the connection ends when it is destroyed. The lambda calls a
    // virtual method, so overrides in subclasses take effect.
    connect(&VTAppearance::instance(), &VTAppearance::changed, this, [this] { appearanceChanged(); });
}

void VTWidget::appearanceChanged()
{
    update();
}

void vtFollowAppearance(QWidget* widget)
{
    QObject::connect(
        &VTAppearance::instance(), &VTAppearance::changed, widget, [widget] { widget->update(); });
}

int vtFirstBaseline(const QWidget* widget, int height)
{
    if (!widget)
        return -1;
    if (auto* vt = qobject_cast<const VTWidget*>(widget); vt && vt->firstBaseline() >= 0)
        return vt->firstBaseline();
    const QFontMetrics metrics(widget->font());
    // A negative height means the current one, or the size hint's while the widget has not been
    // given a height.
    if (height < 0)
        height = widget->height() > 0 ? widget->height() : widget->sizeHint().height();
    // Integer arithmetic: a height of 40 with metrics of 16 and an ascent of 12 gives 12 + 12 =
    // 24. vtCentredBaseline keeps the fraction.
    return (height - metrics.height()) / 2 + metrics.ascent();
}

qreal vtCentredBaseline(const QFontMetricsF& metrics, qreal height)
{
    return (height - metrics.height()) / 2 + metrics.ascent();
}

QPainterPath vtRoundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // The radius is held to half the shorter side: 50 on a 100 by 20 rectangle becomes 10, a
    // capsule. An empty rectangle or a radius of 0 takes the plain branch.
    const qreal r = std::min(radius, std::min(rect.width(), rect.height()) / 2);
    if (r <= 0)
        path.addRect(rect);
    else
        path.addRoundedRect(rect, r, r);
    return path;
}

void vtPaintShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
    const QColor& border, qreal borderWidth, VTBorderPlacement)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0)
        painter.fillPath(vtRoundedPath(rect, radius), fill);
    if (border.alpha() > 0 && borderWidth > 0) {
        // A pen straddles its path, so the path moves in by half the width to keep the stroke
        // within the shape. A border of 2 on a radius of 8 follows a path 1 further in with a
        // radius of 7.
        const qreal half = borderWidth / 2;
        const QRectF line = rect.adjusted(half, half, -half, -half);
        painter.setPen(QPen(border, borderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(vtRoundedPath(line, std::max<qreal>(0, radius - half)));
    }
    painter.restore();
}

void vtPaintShape(QPainter& painter, const QRectF& rect, qreal radius, const VTResolvedLook& look,
    VTBorderPlacement placement)
{
    vtPaintShape(painter, rect, radius, look.fill, look.border, look.borderWidth, placement);
}

void vtReplaceContent(QBoxLayout* layout, QPointer<QWidget>& current, QWidget* content)
{
    if (current == content)
        return;
    // The QPointer is null if the old content was already deleted elsewhere. deleteLater allows
    // the replacement to be triggered from a signal of the old content itself.
    if (current) {
        layout->removeWidget(current);
        current->deleteLater();
    }
    current = content;
    if (content)
        layout->addWidget(content);
}

// The parts "Title", "" and "Subtitle" give "Title, Subtitle", without a doubled separator.
QString vtJoinedLabel(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            kept << part;
    }
    return kept.join(QStringLiteral(", "));
}

bool vtPointerIsOver(const QWidget* widget)
{
    return widget->underMouse() && widget->rect().contains(widget->mapFromGlobal(QCursor::pos()));
}

void vtRepaintOnceMenuCloses(QWidget* widget, QMenu* menu)
{
    // aboutToHide arrives while the menu is still up, so the repaint waits for the next turn of
    // the event loop. The widget is the context of both steps, so neither runs after its
    // destruction.
    QObject::connect(menu, &QMenu::aboutToHide, widget,
        [widget] { QTimer::singleShot(0, widget, [widget] { widget->update(); }); });
}
