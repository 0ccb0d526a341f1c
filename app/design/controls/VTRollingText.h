#pragma once

#include "app/design/controls/VTWidget.h"

class VTNumberTransition;

// One centred line whose changing tail rolls upwards when the text changes,
// as counting numbers do (the part shared with the old text stays put). Qt
// has no numeric-text transition; this is its stand-in. Under reduced motion
// the new text simply replaces the old.
class VTRollingText : public VTWidget
{
    Q_OBJECT

public:
    VTRollingText(const QFont& font, VTColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    bool isRolling() const;

    // Length of the part two texts share at their start, which does not roll.
    static qsizetype sharedPrefixLength(const QString& before, const QString& after);
    static constexpr int rollMs = 200;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    VTColor m_color;
    QString m_text;
    QString m_previous;
    VTNumberTransition* m_roll;
};
