#pragma once

#include "app/design/controls/VTFocusRing.h"
#include "app/design/controls/VTWidget.h"

#include <QAbstractButton>

// One entry of the main window's sidebar and of the settings' navigation: a
// symbol and a title on a rounded background that shows selection, hover and
// keyboard focus. The row is the caller's button; its action belongs to the
// caller (connect to `clicked`).
class VTNavigationRow : public QAbstractButton, public VTAccessibleElement
{
    Q_OBJECT

public:
    VTNavigationRow(
        const QString& title, const QString& systemImage, bool isSelected, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSystemImage(const QString& systemImage);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // Keyboard focus of the row's button, shown as a ring only when it came
    // from keyboard navigation (Tab, Backtab or a shortcut), not when the
    // window hands its first focus to the row.
    bool isFocused() const { return VTFocusRing::isVisible(this); }
    bool isHovering() const { return m_hovering; }

    static VTLook look(bool selected, bool hovering, bool focused, bool increasedContrast);
    static VTColor iconColor(bool selected);
    static VTColor titleColor(bool selected);
    static QFont titleFont(bool selected);
    static constexpr qreal cornerRadius = 7;
    static constexpr int minimumRowHeight = 38;
    static constexpr int horizontalPadding = 11;
    static constexpr int animationMs = 100;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::Role vtAccessibleRole() const override { return QAccessible::Button; }
    bool vtIsSingleElement() const override { return true; }
    bool vtIsSelected() const override { return m_selected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Up and Down move the keyboard to the row above or below among the
    // rows of the same list (the parent's), and stop at its ends; Left and
    // Right stay: arrow keys never take the keyboard out of the list.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    QString m_systemImage;
    bool m_selected;
    bool m_hovering = false;
    VTLookTransition* m_transition;
};
