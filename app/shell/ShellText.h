#pragma once

#include "app/design/controls/VTTextBlock.h"

// A plain text drawn by the design kit (never rich text, never a mnemonic).
inline VTTextBlock* shellText(const QString& text, const QFont& font, VTColor color = VTPalette::primaryText,
    int maxLines = 0, QWidget* parent = nullptr)
{
    auto* block = new VTTextBlock(parent);
    VTTextLine line = VTTextLine::of(text, font, color);
    line.style.maxLines = maxLines;
    block->setLines({line});
    return block;
}
