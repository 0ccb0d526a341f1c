/*
 * Shows a short message whose tone picks both its symbol and its colour, through two static
 * lookups, once in the constructor. The label and the accessible name take the same text.
 */
#include "app/settings/view/SettingsNotice.h"

#include "app/design/controls/VTTextBlock.h"

#include <QVBoxLayout>

SettingsNotice::SettingsNotice(const QString& text, Tone tone, QWidget* parent)
    : VTWidget(parent)
    , m_text(text)
    , m_tone(tone)
    , m_label(new VTTextBlock(this))
{
    setObjectName(QStringLiteral("settings.notice"));
    VTTextLine line = VTTextLine::of(text, VTFont::caption(), color(tone));
    line.systemImage = systemImage(tone);
    m_label->setLines({line});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->addWidget(m_label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setAccessibleName(text);
}

QString SettingsNotice::systemImage(Tone tone)
{
    // Any tone other than warning gets the check mark, and green in color(), so a further tone
    // needs a case in both.
    return tone == Tone::warning ? QStringLiteral("exclamationmark.triangle.fill")
                                 : QStringLiteral("checkmark.circle.fill");
}

VTColor SettingsNotice::color(Tone tone)
{
    return tone == Tone::warning ? VTPalette::gold : VTPalette::green;
}
