#pragma once

#include "app/design/controls/VTWidget.h"

#include <QPointer>

class QVBoxLayout;

// A container that shows hover, selection and keyboard focus around its
// content: a rounded fill and border that follow the three flags.
class VTInteractiveRow : public VTWidget
{
    Q_OBJECT

public:
    VTInteractiveRow(
        bool isSelected, bool isFocused, qreal cornerRadius, QWidget* content, QWidget* parent = nullptr);

    void setSelected(bool selected);
    void setFocused(bool focused);
    void setCornerRadius(qreal radius);
    void setContent(QWidget* content);

    bool isSelected() const { return m_selected; }
    bool isFocused() const { return m_focused; }
    bool isHovering() const { return m_hovering; }
    QWidget* content() const { return m_content; }

    // Fill and border for the flags, first matching rule first.
    static VTLook look(bool selected, bool hovering, bool focused, bool increasedContrast);
    static constexpr int animationMs = 120;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void appearanceChanged() override;

private:
    void refresh();

    bool m_selected;
    bool m_focused;
    bool m_hovering = false;
    qreal m_radius;
    QPointer<QWidget> m_content;
    QVBoxLayout* m_layout;
    VTLookTransition* m_transition;
};
