#pragma once

#include "app/design/tokens/VTLook.h"

#include <QObject>

class QWidget;

// Gives any list row a hover and selection background: attached to the row,
// it paints a rounded fill and border behind the row's own drawing.
class HoverableRowModifier : public QObject
{
    Q_OBJECT

public:
    // Attaches a modifier to `row` (owned by the row).
    static HoverableRowModifier* apply(QWidget* row, bool isSelected);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    bool isHovered() const { return m_hovered; }
    // For a row that moves under a still pointer, where no enter or leave
    // comes: sets the hover at once, without animation.
    void setHovered(bool hovered);

    // Selected: amber 0.11 with an amber 0.38 border; hovered: the platform's
    // unemphasised selection at 0.7; otherwise clear.
    static VTLook look(bool selected, bool hovered);
    static constexpr qreal cornerRadius = 9;
    static constexpr int animationMs = 120;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverableRowModifier(QWidget* row, bool isSelected);
    void refresh(bool animateHover);

    QWidget* m_row;
    bool m_selected;
    bool m_hovered = false;
    VTLookTransition* m_transition;
};
