#pragma once

#include "app/design/controls/VTWidget.h"
#include "app/settings/SettingsMessage.h"

class VTTextBlock;

// A result or warning under a group's rows: the tone's symbol and the text,
// both in the tone's colour, wrapping across the container's full width.
// One accessibility element.
class SettingsNotice : public VTWidget
{
    Q_OBJECT
public:
    using Tone = SettingsNoticeTone;

    SettingsNotice(const QString& text, Tone tone, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    Tone tone() const { return m_tone; }
    VTTextBlock* label() const { return m_label; }

    static QString systemImage(Tone tone);
    static VTColor color(Tone tone);
    static constexpr int verticalPadding = 10;

    bool vtIsSingleElement() const override { return true; }
    QAccessible::Role vtAccessibleRole() const override { return QAccessible::StaticText; }

private:
    QString m_text;
    Tone m_tone;
    VTTextBlock* m_label;
};
