#pragma once

#include "app/design/controls/VTWidget.h"

#include <QAbstractButton>

// The design kit's four button looks, as decisions of the button's state.
struct PrimaryButtonStyle
{
    static VTLook look(bool enabled, bool pressed, bool hovered);
    static QFont font();
    static constexpr int animationMs = 100;
};

struct VTSecondaryButtonStyle
{
    static VTLook look(bool enabled, bool pressed);
    static QFont font();
};

struct VTDestructiveButtonStyle
{
    static VTLook look(bool enabled, bool pressed);
    static QFont font();
};

struct VTLinkButtonStyle
{
    // Callers pass `VTPalette::amber` as the tint.
    static VTLook look(VTColor tint, bool enabled, bool pressed, bool hovered);
    static const QFont& font();
    static constexpr int animationMs = 100;
};

// A push button drawn in one of the kit's looks. The boxed looks are at least
// 38 high with 14 of padding either side; the link look is its label with
// room around it for the keyboard's focus ring. Keyboard focus is drawn as a
// ring inside the button's outline; Return and keypad Enter press the
// button that shows it, as Space does (VTFocusRing).
class VTButton : public QAbstractButton
{
    Q_OBJECT

public:
    enum class Kind { primary, secondary, destructive, link };

    VTButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    void setTint(VTColor tint);
    // A symbol drawn before the title in the label's colour; empty: none.
    void setSystemImage(const QString& systemImage);
    QString systemImage() const { return m_systemImage; }
    // The label (symbol and title) takes at least this width.
    void setMinimumLabelWidth(int width);
    bool isHovered() const { return m_hovered; }
    // The look for the button's current state.
    VTLook currentLook() const;

    static constexpr int minimumBoxHeight = 38;
    static constexpr int horizontalPadding = 14;
    static constexpr qreal cornerRadius = 11;
    static constexpr qreal disabledSecondaryOpacity = 0.62;
    static constexpr int symbolSpacing = 6;
    // Room around a link's label, where its focus ring goes.
    static constexpr QSize linkFocusMargin {6, 4};
    static constexpr qreal linkFocusRadius = 5;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QFont labelFont() const;
    void refresh();
    // Hands the current look to the transition, animated or at once.
    void syncLook();

    qreal symbolWidth() const;

    Kind m_kind;
    QString m_systemImage;
    int m_minimumLabelWidth = 0;
    VTColor m_tint = VTPalette::amber;
    bool m_hovered = false;
    // The pointer and pressed flags of the look last handed to the transition.
    bool m_lookHovered = false;
    bool m_lookPressed = false;
    VTLookTransition* m_transition;
};
