/*
 * Gives a text block a leading symbol and a single text, both in the same size and colour, and
 * keeps the plain text for its getter.
 */
#include "app/design/controls/VTPrivacyNote.h"

VTPrivacyNote::VTPrivacyNote(const QString& text, QWidget* parent)
    : VTTextBlock(parent)
{
    LeadingSymbol symbol;
    symbol.name = QString::fromLatin1(symbolName);
    symbol.size = fontSize;
    symbol.color = VTPalette::secondaryText;
    symbol.spacing = 6;
    setLeadingSymbol(symbol);
    setText(text);
}

void VTPrivacyNote::setText(const QString& text)
{
    m_text = text;
    setLines({VTTextLine::of(text, VTFont::system(fontSize), VTPalette::secondaryText)});
}
