/*
 * Lays out a title that takes the spare width beside a key cap, and joins both strings into one
 * accessible name for the row.
 */
#include "app/settings/view/SettingsShortcutRow.h"

#include "app/design/controls/VTTextBlock.h"
#include "app/settings/view/SettingsKeyCap.h"

#include <QHBoxLayout>

SettingsShortcutRow::SettingsShortcutRow(const QString& title, const QString& keys, QWidget* parent)
    : VTWidget(parent)
    , m_keyCap(new SettingsKeyCap(keys, this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(10);
    auto* label = new VTTextBlock(this);
    label->setLines({VTTextLine::of(title, VTFont::body())});
    layout->addWidget(label, 1, Qt::AlignVCenter);
    // Adds to the layout's own spacing, so the cap stands further off than spacing alone would put
    // it.
    layout->addSpacing(10);
    layout->addWidget(m_keyCap, 0, Qt::AlignVCenter);
    setMinimumHeight(minimumRowHeight);
    setAccessibleName(vtJoinedLabel({title, keys}));
}
