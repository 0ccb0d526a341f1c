#pragma once

#include "app/design/tokens/VTLook.h"

#include <QAccessible>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <optional>

class QMenu;

class QBoxLayout;
class QFontMetricsF;
class QPainter;
// How a design-kit widget presents itself to assistive technologies. Composite
// components are single elements with a composed name; containers keep their
// children reachable.
class VTAccessibleElement
{
public:
    virtual ~VTAccessibleElement() = default;
    virtual QAccessible::Role vtAccessibleRole() const { return QAccessible::Grouping; }
    // True: the component is one element and its child widgets are hidden.
    virtual bool vtIsSingleElement() const { return false; }
    virtual QString vtAccessibleValue() const { return {}; }
    virtual bool vtIsSelected() const { return false; }
    // Present for disclosures: whether the content is shown.
    virtual std::optional<bool> vtIsExpanded() const { return std::nullopt; }
    // Decoration that assistive technologies skip (reported as invisible).
    virtual bool vtIsHiddenFromAccessibility() const { return false; }

    // Makes Qt ask these elements for their accessibility (once per process).
    static void installFactory();
};

// Base of the design kit's widgets: repaints when the app's appearance
// changes, asserts that it is used on the GUI thread, and reports the first
// text baseline for rows aligned on it.
class VTWidget : public QWidget, public VTAccessibleElement
{
    Q_OBJECT

public:
    explicit VTWidget(QWidget* parent = nullptr);

    // Distance from the top to the first text baseline (-1: none).
    virtual int firstBaseline() const { return -1; }

protected:
    // Called when the appearance changes; repaints by default.
    virtual void appearanceChanged();
};

// Makes any widget repaint on a change of appearance.
void vtFollowAppearance(QWidget* widget);

// Whether the pointer is over `widget` now, where the screen has it: the
// toolkit's under-mouse state stands after a menu opened from the widget
// closes with the pointer elsewhere.
bool vtPointerIsOver(const QWidget* widget);

// Repaints `widget` once `menu`, opened from it, has closed (and the button
// that opened it was let go), so that a hover it drew while open goes.
void vtRepaintOnceMenuCloses(QWidget* widget, QMenu* menu);

// The first text baseline of any widget: what a design-kit widget reports,
// else the baseline of its font centred in its height.
int vtFirstBaseline(const QWidget* widget, int height = -1);

// The baseline of one line of text centred in `height`, from the top.
qreal vtCentredBaseline(const QFontMetricsF& metrics, qreal height);

// How a border lies against its shape. Qt clips a widget to its rectangle, so
// a line "centred on the outline" of the widget's own shape would lose its
// outer half; such borders are drawn inside instead.
enum class VTBorderPlacement { inside, centred };

// Fills and strokes a rounded rectangle (radius 0: plain; radius of half the
// height or more: a capsule).
void vtPaintShape(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill,
    const QColor& border, qreal borderWidth, VTBorderPlacement placement = VTBorderPlacement::inside);
void vtPaintShape(QPainter& painter, const QRectF& rect, qreal radius, const VTResolvedLook& look,
    VTBorderPlacement placement = VTBorderPlacement::inside);

// The rounded-rectangle outline used for fills, borders, clips and hit areas.
QPainterPath vtRoundedPath(const QRectF& rect, qreal radius);

// Puts `content` at the end of `layout` in place of `current`, which leaves
// the layout and is deleted later; nothing happens when they are the same.
void vtReplaceContent(QBoxLayout* layout, QPointer<QWidget>& current, QWidget* content);

// Composes an accessibility label from its non-empty parts, joined with ", ".
QString vtJoinedLabel(const QStringList& parts);
